/*
 * Tests the layout that OutputStreamerStructure builds. structure holds 104 raw words. fields_map
 * holds 205 named fields, each with its own index, the real_index of the word it reads, and a bit
 * mask only when it is part of a word. parse_field_name turns a display name into an index, and
 * get_mask_by_index returns a mask and word index. Each of these throws LookupError with a fixed
 * message on a miss. field_value then reads a field out of a raw word through its mask.
 */
#include <gtest/gtest.h>

#include <QSet>
#include <limits>

#include "field_value.h"
#include "lookup_error.h"
#include "output_streamer_structure.h"

namespace {

// Built on the first call and shared by every test in the file, so the table is constructed once.
const OutputStreamerStructure& layout() {
    static const OutputStreamerStructure instance;
    return instance;
}

struct FieldRow {
    int index;
    const char* name;
    int real_index;
    int bit;  // -1: whole word
};

class FieldMapRow : public ::testing::TestWithParam<FieldRow> {};

TEST_P(FieldMapRow, NameIndexRawIndexAndMask) {
    const FieldRow row = GetParam();
    const QString name = QString::fromUtf8(row.name);
    // fields_map is ordered by index, so position row.index holds that field's name and entry.
    const auto& [key, entry] = layout().fields_map.at(static_cast<size_t>(row.index));
    EXPECT_EQ(key, name);
    EXPECT_EQ(entry.index, row.index);
    EXPECT_EQ(entry.real_index, row.real_index);
    EXPECT_EQ(layout().parse_field_name(name), row.index);
    const auto [mask, real_index] = layout().get_mask_by_index(row.index);
    EXPECT_EQ(real_index, row.real_index);
    // Whole-word fields carry no mask. A bit field's mask is the single bit row.bit inside word
    // real_index.
    if (row.bit < 0) {
        EXPECT_FALSE(mask.has_value());
    } else {
        ASSERT_TRUE(mask.has_value());
        EXPECT_EQ(*mask, quint32{1} << row.bit);
    }
}

// The rows sit on boundaries. Word 65 packs PSO at bit 0 and DOUT 0 to 7 at bits 16 to 23. Each of
// words 66 to 68 carries 32 DIN inputs, and "Модуль 1" runs on from word 66 bit 31 into word 67
// bit 0. After the bit fields, index and word index differ by a constant 101 (170 gives 69, 204
// gives 103).
INSTANTIATE_TEST_SUITE_P(
    TellingRows, FieldMapRow,
    ::testing::Values(
        FieldRow{0, "Метка времени", 0, -1}, FieldRow{1, "Позиция / Ось 1", 1, -1},
        FieldRow{2, "Скорость / Ось 1", 2, -1}, FieldRow{9, "Позиция / Ось 2", 9, -1},
        FieldRow{64, "Заданное напряжение Y / Ось 8", 64, -1}, FieldRow{65, "PSO", 65, 0},
        FieldRow{66, "DOUT 0", 65, 16}, FieldRow{73, "DOUT 7", 65, 23},
        FieldRow{74, "DIN 0 / Серво", 66, 0}, FieldRow{97, "DIN 23 / Серво", 66, 23},
        FieldRow{98, "DIN 1 / Модуль 1", 66, 24}, FieldRow{105, "DIN 8 / Модуль 1", 66, 31},
        FieldRow{106, "DIN 9 / Модуль 1", 67, 0}, FieldRow{114, "DIN 1 / Модуль 2", 67, 8},
        FieldRow{137, "DIN 8 / Модуль 3", 67, 31}, FieldRow{138, "DIN 9 / Модуль 3", 68, 0},
        FieldRow{146, "DIN 1 / Модуль 4", 68, 8}, FieldRow{162, "DIN 1 / Резерв", 68, 24},
        FieldRow{169, "DIN 8 / Резерв", 68, 31}, FieldRow{170, "Метка времени REF", 69, -1},
        FieldRow{171, "Позиция REF / Ось 1", 70, -1}, FieldRow{195, "Позиция REF / Ось 9", 94, -1},
        FieldRow{200, "Ускорение REF / Ось 10", 99, -1},
        FieldRow{201, "Адрес регистрового доступа", 100, -1},
        FieldRow{202, "Данные для записи в регистр", 101, -1},
        FieldRow{204, "Reserved_34", 103, -1}));

TEST(Layout, CountsKeysAndContiguousIndexes) {
    const OutputStreamerStructure& s = layout();
    // The 104 words expand to 205 fields because the three DIN words and word 65 split into bits.
    ASSERT_EQ(s.structure.size(), 104u);
    ASSERT_EQ(s.fields_map.size(), 205u);
    EXPECT_EQ(s.input_streamer_structure.structure.size(), 35u);

    EXPECT_EQ(s.structure[1].first, "position_1");
    EXPECT_EQ(s.structure[9].first, "position_2");
    EXPECT_EQ(s.structure[64].first, "u_y_ref_8");
    EXPECT_EQ(s.structure[65].first, "pso_din_dout");
    EXPECT_EQ(s.structure[68].first, "din_2");
    EXPECT_EQ(s.structure[70].first, "position_ref_1");
    EXPECT_EQ(s.structure[94].first, "position_ref_9");
    EXPECT_EQ(s.structure[99].first, "acceleration_ref_10");
    EXPECT_EQ(s.structure[103].first, "reserved_34");
    EXPECT_EQ(s.structure[70].second.axis, 1);
    EXPECT_FALSE(s.structure[0].second.axis.has_value());

    QSet<QString> names;
    // Each entry's index equals its position, and its field key names the structure word at its
    // real_index.
    for (size_t i = 0; i < s.fields_map.size(); ++i) {
        const auto& [name, entry] = s.fields_map[i];
        EXPECT_EQ(entry.index, static_cast<int>(i));
        EXPECT_EQ(entry.field, s.structure[static_cast<size_t>(entry.real_index)].first);
        names.insert(name);
    }
    // All 205 names are distinct, so looking a field up by name gives one answer.
    EXPECT_EQ(names.size(), 205);

    // Every DIN input at DIN position p is field 74 + p, numbered and grouped by its unit.
    for (int p = 0; p < 96; ++p) {
        const auto& [name, entry] = s.fields_map[static_cast<size_t>(74 + p)];
        EXPECT_EQ(entry.real_index, 66 + p / 32) << p;
        EXPECT_EQ(*entry.mask, quint32{1} << (p % 32)) << p;
        EXPECT_TRUE(name.startsWith("DIN ")) << p;
    }
    const auto& din_0 = s.structure[66].second;
    EXPECT_EQ(din_0.map[0].second.group, QString("DIN Серво"));
    // The first bit of din_0 belongs to one of the nine groups, while the bits of word 65 carry no
    // group.
    EXPECT_TRUE(s.GROUP_NAMES.contains(*din_0.map[0].second.group));
    EXPECT_EQ(s.GROUP_NAMES.size(), 9);
    EXPECT_FALSE(s.structure[65].second.map[0].second.group.has_value());
}

TEST(Layout, LookupFailuresCarryTheirMessages) {
    const OutputStreamerStructure& s = layout();
    // Only exact field names resolve: a group name, a partial label or a name with a trailing
    // space is rejected with the name quoted in the message.
    for (const char* name : {"PSO, DIN, DOUT", "DIN Group 0", "DOUT", "DIN Серво",
                             "Позиция / Ось 9", "Позиция / Ось 1 ", "Ось 1"}) {
        const QString text = QString::fromUtf8(name);
        try {
            s.parse_field_name(text);
            ADD_FAILURE() << name << " was found";
        } catch (const LookupError& e) {
            EXPECT_EQ(QString::fromStdString(e.what()),
                      "We don't have " + text + " in map dictionary so we can't find its index.");
        }
    }
    // One past the last field and a negative index both fail, and the message ends with the number
    // asked for.
    for (int index : {205, -1}) {
        try {
            s.get_mask_by_index(index);
            ADD_FAILURE() << index << " was found";
        } catch (const LookupError& e) {
            EXPECT_EQ(std::string(e.what()), "We don't have object in mask dictionary with index " +
                                                 std::to_string(index));
        }
    }
}

TEST(FieldValue, WholeWordsAndBits) {
    const OutputStreamerStructure& s = layout();
    // All bits set: -1 for a whole word, 1 for every bit field, bit 31 included.
    for (const auto& [name, entry] : s.fields_map) {
        // With every bit set, a whole word comes back unchanged as -1. A single-bit field gives 1
        // even at bit 31, so the masked value is shifted down rather than read as a sign.
        EXPECT_EQ(field_value(-1, entry.mask), entry.mask ? 1 : -1) << name.toStdString();
    }
    // din_0 with only bit 31: "DIN 8 / Модуль 1" (field 105) is 1, the rest of the word 0.
    const qint32 bit_31 = static_cast<qint32>(0x80000000u);
    for (int i = 74; i <= 105; ++i) {
        // Fields 74 to 105 are bits 0 to 31 of din_0, so only the top bit's field sees a 1.
        EXPECT_EQ(field_value(bit_31, s.get_mask_by_index(i).first), i == 105 ? 1 : 0) << i;
    }
    // pso_din_dout with only the unmapped bits 1-15 and 24-31 set: every field of it is 0.
    const qint32 unmapped = static_cast<qint32>(0xFF00FFFEu);
    // Fields 65 to 73 are PSO and DOUT 0 to 7, none of which sits on the bits set here.
    for (int i = 65; i <= 73; ++i) {
        EXPECT_EQ(field_value(unmapped, s.get_mask_by_index(i).first), 0) << i;
    }
    // Without a mask the word is returned as it is, even the most negative value.
    EXPECT_EQ(field_value(std::numeric_limits<qint32>::min(), std::nullopt),
              std::numeric_limits<qint32>::min());
}

TEST(FieldValue, GroupOfBitsYieldsTheWholeGroup) {
    StructureTable table;
    // The third BitDescriptor value is a width. "Mode" at bit 4, 3 wide, gets mask 0x70, "Top" at
    // bit 29 gets 0xE0000000, and "All" at bit 0, 32 wide, covers the whole word.
    FieldDescriptor word{QStringLiteral("Group word"), std::nullopt, {}};
    word.map.emplace_back(4, BitDescriptor{QStringLiteral("Mode"), std::nullopt, 3});
    word.map.emplace_back(29, BitDescriptor{QStringLiteral("Top"), std::nullopt, 3});
    word.map.emplace_back(0, BitDescriptor{QStringLiteral("All"), std::nullopt, 32});
    table.emplace_back(QStringLiteral("group_word"), word);

    // build_fields_map makes one field per bit entry, in table order, so map[0] to map[2] follow
    // the emplace order.
    const FieldsMap map = OutputStreamerStructure::build_fields_map(table);
    ASSERT_EQ(map.size(), 3u);
    EXPECT_EQ(*map[0].second.mask, 0x70u);
    EXPECT_EQ(*map[1].second.mask, 0xE0000000u);
    EXPECT_EQ(*map[2].second.mask, 0xFFFFFFFFu);
    // Bits 4..6 hold 0b101, bits 29..31 hold 0b110.
    const qint32 w = static_cast<qint32>(0xC0000050u);
    // Masking 0xC0000050 with 0x70 leaves 0x50, and shifting right by 4 gives 5. The full mask
    // returns w itself, negative sign included.
    EXPECT_EQ(field_value(w, map[0].second.mask), 5);
    EXPECT_EQ(field_value(w, map[1].second.mask), 6);
    EXPECT_EQ(field_value(w, map[2].second.mask), w);
}

}  // namespace
