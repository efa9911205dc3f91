// The field lookups with arbitrary names and indexes. parse_field_name must find exactly the
// names of fields_map, at their position, and refuse everything else with its fixed message;
// get_mask_by_index the same for indexes. Half of the names start from a real friendly name and
// are then changed a little, so near misses (a blank, a case, a digit) are tried often.
#include <fuzzer/FuzzedDataProvider.h>

#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lookup_error.h"
#include "output_streamer_structure.h"

namespace {

[[noreturn]] void fail(const char* what, const QString& detail) {
    std::fprintf(stderr, "lookup fault: %s: %s\n", what, detail.toUtf8().constData());
    std::abort();
}

// Position of the name in fields_map by a plain walk, or -1.
int reference_index(const FieldsMap& map, const QString& name) {
    for (std::size_t i = 0; i < map.size(); ++i) {
        if (map[i].first == name) return static_cast<int>(i);
    }
    return -1;
}

// what() is a C string: a name holding U+0000 is compared up to it, like any reader would see it.
bool same_message(const LookupError& error, const QString& expected) {
    return std::strcmp(error.what(), expected.toStdString().c_str()) == 0;
}

QString fuzzed_name(FuzzedDataProvider& input, const FieldsMap& map) {
    if (input.ConsumeBool())
        return QString::fromUtf8(input.ConsumeRandomLengthString(64).c_str());
    QString name = map[input.ConsumeIntegralInRange<std::size_t>(0, map.size() - 1)].first;
    switch (input.ConsumeIntegralInRange<int>(0, 4)) {
        case 0: break;
        case 1: name.append(QString::fromUtf8(input.ConsumeRandomLengthString(4).c_str())); break;
        case 2: name.prepend(QString::fromUtf8(input.ConsumeRandomLengthString(4).c_str())); break;
        case 3:
            if (!name.isEmpty()) {
                const int at = input.ConsumeIntegralInRange<int>(0, name.size() - 1);
                name[at] = QChar(input.ConsumeIntegral<char16_t>());
            }
            break;
        default: name = name.toUpper(); break;
    }
    return name;
}

void check_name(const OutputStreamerStructure& layout, const QString& name) {
    const int expected = reference_index(layout.fields_map, name);
    try {
        const int index = layout.parse_field_name(name);
        if (index != expected) fail("name found at the wrong index", name);
    } catch (const LookupError& error) {
        if (expected >= 0) fail("field name not found", name);
        const QString message =
            QStringLiteral("We don't have ") + name +
            QStringLiteral(" in map dictionary so we can't find its index.");
        if (!same_message(error, message)) fail("wrong message", error.what());
    }
}

void check_index(const OutputStreamerStructure& layout, int index) {
    const bool known = index >= 0 && static_cast<std::size_t>(index) < layout.fields_map.size();
    try {
        const auto [mask, real_index] = layout.get_mask_by_index(index);
        if (!known) fail("unknown index found", QString::number(index));
        const FieldMapEntry& entry = layout.fields_map[static_cast<std::size_t>(index)].second;
        if (entry.index != index || mask != entry.mask || real_index != entry.real_index)
            fail("entry differs from the map", QString::number(index));
        if (layout.parse_field_name(layout.fields_map[static_cast<std::size_t>(index)].first) !=
            index)
            fail("name of the index leads elsewhere", QString::number(index));
    } catch (const LookupError& error) {
        if (known) fail("field index not found", QString::number(index));
        const QString message =
            QStringLiteral("We don't have object in mask dictionary with index ") +
            QString::number(index);
        if (!same_message(error, message)) fail("wrong message", error.what());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const OutputStreamerStructure layout;
    FuzzedDataProvider input(data, size);
    while (input.remaining_bytes() > 0) {
        if (input.ConsumeBool())
            check_name(layout, fuzzed_name(input, layout.fields_map));
        else
            check_index(layout, input.ConsumeIntegral<int>());
    }
    return 0;
}
