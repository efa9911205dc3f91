/*
 * Fills the table of input streamer fields as key and descriptor pairs, in raw-index order: the
 * reference time stamp, then the three reference words of each axis, then the register and
 * reserved words. The order of the appends is the field order, so inserting a word shifts the raw
 * index of every later field.
 */
#include "input_streamer_structure.h"

InputStreamerStructure::AxisStructure::AxisStructure(int axis) {
    structure = {
        {QStringLiteral("position_ref"), plain_word("Позиция REF", axis)},
        {QStringLiteral("velocity_ref"), plain_word("Скорость REF", axis)},
        {QStringLiteral("acceleration_ref"), plain_word("Ускорение REF", axis)},
    };
}

InputStreamerStructure::InputStreamerStructure() {
    structure.emplace_back(QStringLiteral("timestamp_ref"), plain_word("Метка времени REF"));
    // Axes count from 1, so the keys run from position_ref_1 to acceleration_ref_10.
    for (int axis = 1; axis <= AXES_NUMBER; ++axis) {
        append_axis_block(structure, AxisStructure(axis).structure, axis);
    }
    structure.emplace_back(QStringLiteral("register_address"),
                           plain_word("Адрес регистрового доступа"));
    structure.emplace_back(QStringLiteral("register_data"),
                           plain_word("Данные для записи в регистр"));
    structure.emplace_back(QStringLiteral("reserved_33"), plain_word("Reserved_33"));
    structure.emplace_back(QStringLiteral("reserved_34"), plain_word("Reserved_34"));
}
