#include "input_streamer_structure.h"

namespace {
FieldDescriptor word(const char* name, std::optional<int> axis = std::nullopt) {
    return FieldDescriptor{QString::fromUtf8(name), axis, {}};
}
}  // namespace

InputStreamerStructure::AxisStructure::AxisStructure(int axis) {
    structure = {
        {QStringLiteral("position_ref"), word("Позиция REF", axis)},
        {QStringLiteral("velocity_ref"), word("Скорость REF", axis)},
        {QStringLiteral("acceleration_ref"), word("Ускорение REF", axis)},
    };
}

InputStreamerStructure::InputStreamerStructure() {
    structure.emplace_back(QStringLiteral("timestamp_ref"), word("Метка времени REF"));
    for (int axis = 1; axis <= AXES_NUMBER; ++axis) {
        for (auto& [base_key, descriptor] : AxisStructure(axis).structure) {
            structure.emplace_back(base_key + QLatin1Char('_') + QString::number(axis),
                                   descriptor);
        }
    }
    structure.emplace_back(QStringLiteral("register_address"), word("Адрес регистрового доступа"));
    structure.emplace_back(QStringLiteral("register_data"), word("Данные для записи в регистр"));
    structure.emplace_back(QStringLiteral("reserved_33"), word("Reserved_33"));
    structure.emplace_back(QStringLiteral("reserved_34"), word("Reserved_34"));
}
