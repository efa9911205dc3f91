#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <optional>
#include <utility>

#include "field_descriptor.h"
#include "field_map_entry.h"
#include "input_streamer_structure.h"

// The whole sample record: the output streamer part (raw fields 0 to 68) followed by the input
// streamer part (69 to 103), and the 205 fields derived from it. Built once, never changed, so
// it is read from every thread without locking.
class OutputStreamerStructure {
public:
    static constexpr int AXES_NUMBER = 8;
    static inline const QString AXIS_NAME = QStringLiteral(" / Ось ");
    static constexpr int FIELD_LENGTH_BYTES = 4;
    // Headings of the field picker's bit groups; for membership tests only.
    static inline const QSet<QString> GROUP_NAMES = {
        QStringLiteral("DIN"),          QStringLiteral("DOUT"),
        QStringLiteral("Гальво REF"),   QStringLiteral("DIN Серво"),
        QStringLiteral("DIN Модуль 1"), QStringLiteral("DIN Модуль 2"),
        QStringLiteral("DIN Модуль 3"), QStringLiteral("DIN Модуль 4"),
        QStringLiteral("DIN Резерв")};

    // Drive values of one axis, under base keys (without the "_<axis>" suffix).
    class AxisStructure {
    public:
        explicit AxisStructure(int axis);
        StructureTable structure;
    };

    OutputStreamerStructure();

    // Fills fields_map from structure.
    void create_data_map();

    // The fields of a structure table: one per word without a bit map, one per mapped bit.
    static FieldsMap build_fields_map(const StructureTable& table);

    // Field index of a friendly name; throws LookupError.
    int parse_field_name(const QString& field_name) const;
    // (mask, real_index) of a field index; throws LookupError.
    std::pair<std::optional<quint32>, int> get_mask_by_index(int index) const;

    StructureTable structure;
    FieldsMap fields_map;
    InputStreamerStructure input_streamer_structure;

private:
    QHash<QString, int> _index_by_name;
};
