/*
 * Builds the layout of one sample record as a table of words: a timestamp, the drive values of
 * axes 1 to AXES_NUMBER, a word with PSO and DOUT bits, three DIN group words, and then the input
 * streamer's fields. create_data_map flattens that table into fields, one per word without a bit
 * map and one per mapped bit, and indexes them by friendly name. A field keeps two numbers: index
 * counts fields in order, while real_index is the word's row in the table. Every bit of a word
 * therefore shares that word's real_index.
 */
#include "output_streamer_structure.h"

#include "lookup_error.h"

namespace {

// Inputs first_number, first_number + 1, ... of a unit on bits first_bit to last_bit, filed under
// the group "DIN <unit>".
void add_din_bits(FieldDescriptor& descriptor, int first_bit, int last_bit, int first_number,
                  const QString& unit) {
    // The group heading is shared by all bits of one call, so bits of the same unit spread over
    // two words still fall under one group.
    const QString group = QStringLiteral("DIN ") + unit;
    for (int bit = first_bit; bit <= last_bit; ++bit) {
        // Numbers continue from first_number. For example, add_din_bits(din_1, 0, 7, 9, module 1)
        // names bits 0 to 7 "DIN 9" to "DIN 16", following the module 1 inputs 1 to 8 already
        // placed on din_0 bits 24 to 31.
        const QString name =
            QStringLiteral("DIN %1 / %2").arg(bit - first_bit + first_number).arg(unit);
        // No length is given, so build_fields_map treats each bit as one bit wide.
        descriptor.map.emplace_back(bit, BitDescriptor{name, group, std::nullopt});
    }
}
}  // namespace

OutputStreamerStructure::AxisStructure::AxisStructure(int axis) {
    // The axis number travels in each descriptor; build_fields_map adds it to the friendly name.
    structure = {
        {QStringLiteral("position"), plain_word("Позиция", axis)},
        {QStringLiteral("velocity"), plain_word("Скорость", axis)},
        {QStringLiteral("electrical_angle"), plain_word("Электрический угол", axis)},
        {QStringLiteral("i_ref"), plain_word("Выход регулятора", axis)},
        {QStringLiteral("i_x"), plain_word("Измеренный ток X", axis)},
        {QStringLiteral("i_y"), plain_word("Измеренный ток Y", axis)},
        {QStringLiteral("u_x_ref"), plain_word("Заданное напряжение X", axis)},
        {QStringLiteral("u_y_ref"), plain_word("Заданное напряжение Y", axis)},
    };
}

OutputStreamerStructure::OutputStreamerStructure() {
    structure.emplace_back(QStringLiteral("timestamp"), plain_word("Метка времени"));
    // Axes are appended in order right after the timestamp. Their table rows are their real
    // indices, so changing this order renumbers every later word.
    for (int axis = 1; axis <= AXES_NUMBER; ++axis) {
        append_axis_block(structure, AxisStructure(axis).structure, axis);
    }

    FieldDescriptor pso_din_dout = plain_word("PSO, DIN, DOUT");
    // PSO sits on bit 0 with no group heading.
    pso_din_dout.map.emplace_back(0,
                                  BitDescriptor{QStringLiteral("PSO"), std::nullopt, std::nullopt});
    // DOUT 0 to 7 occupy bits 16 to 23 of the same word.
    for (int k = 0; k < 8; ++k) {
        pso_din_dout.map.emplace_back(16 + k, BitDescriptor{QStringLiteral("DOUT %1").arg(k),
                                                            QStringLiteral("DOUT"), std::nullopt});
    }
    structure.emplace_back(QStringLiteral("pso_din_dout"), pso_din_dout);

    const QString servo = QStringLiteral("Серво");
    const QString module = QStringLiteral("Модуль %1");
    const QString reserve = QStringLiteral("Резерв");

    FieldDescriptor din_0 = plain_word("DIN Group 0");
    add_din_bits(din_0, 0, 23, 0, servo);
    add_din_bits(din_0, 24, 31, 1, module.arg(1));
    structure.emplace_back(QStringLiteral("din_0"), din_0);

    FieldDescriptor din_1 = plain_word("DIN Group 1");
    add_din_bits(din_1, 0, 7, 9, module.arg(1));
    add_din_bits(din_1, 8, 23, 1, module.arg(2));
    add_din_bits(din_1, 24, 31, 1, module.arg(3));
    structure.emplace_back(QStringLiteral("din_1"), din_1);

    FieldDescriptor din_2 = plain_word("DIN Group 2");
    add_din_bits(din_2, 0, 7, 9, module.arg(3));
    add_din_bits(din_2, 8, 23, 1, module.arg(4));
    add_din_bits(din_2, 24, 31, 1, reserve);
    structure.emplace_back(QStringLiteral("din_2"), din_2);

    // The input streamer's words follow all output streamer words, so their real indices start
    // after the last DIN group.
    for (const auto& entry : input_streamer_structure.structure) structure.push_back(entry);

    // This must come last: the name index only covers what structure holds at this point.
    create_data_map();
}

FieldsMap OutputStreamerStructure::build_fields_map(const StructureTable& table) {
    FieldsMap result;
    int n = 0;
    // r is the word's row in the table and becomes the real_index of every field taken from it.
    for (int r = 0; r < static_cast<int>(table.size()); ++r) {
        const auto& [key, descriptor] = table[r];
        if (!descriptor.has_map()) {
            QString name = descriptor.name;
            // An axis word gets the suffix, giving for example "Позиция / Ось 3".
            if (descriptor.axis) name += AXIS_NAME + QString::number(*descriptor.axis);
            // n grows with every entry, so a field's index equals its position in the result.
            // get_mask_by_index relies on this.
            result.emplace_back(name, FieldMapEntry{key, std::nullopt, n++, r});
            continue;
        }
        for (const auto& [bit, bit_descriptor] : descriptor.map) {
            const int length = bit_descriptor.length.value_or(1);
            // Bits bit .. bit + length - 1; 64-bit arithmetic so a 32-bit group does not overflow.
            const quint32 mask = static_cast<quint32>(((quint64{1} << length) - 1) << bit);
            result.emplace_back(bit_descriptor.name, FieldMapEntry{key, mask, n++, r});
        }
    }
    return result;
}

void OutputStreamerStructure::create_data_map() {
    fields_map = build_fields_map(structure);
    _index_by_name.clear();
    // If two fields share a name, insert keeps only the later index.
    for (const auto& [name, entry] : fields_map) _index_by_name.insert(name, entry.index);
}

int OutputStreamerStructure::parse_field_name(const QString& field_name) const {
    const auto it = _index_by_name.constFind(field_name);
    // An unknown name throws rather than returning a sentinel; callers such as Plot2D catch the
    // exception to detect a missing field.
    if (it == _index_by_name.constEnd()) {
        throw LookupError(
            QStringLiteral("We don't have %1 in map dictionary so we can't find its index.")
                .arg(field_name));
    }
    return it.value();
}

std::pair<std::optional<quint32>, int> OutputStreamerStructure::get_mask_by_index(int index) const {
    // Indices outside the fields map throw instead of reading out of range.
    if (index < 0 || index >= static_cast<int>(fields_map.size())) {
        throw LookupError(
            QStringLiteral("We don't have object in mask dictionary with index %1").arg(index));
    }
    const FieldMapEntry& entry = fields_map[index].second;
    return {entry.mask, entry.real_index};
}
