#pragma once

#include <QString>

#include "field_descriptor.h"

// The input streamer part of the sample record (raw fields 69 to 103): reference time stamp,
// position/velocity/acceleration references of ten axes, register access and reserved words.
class InputStreamerStructure {
public:
    static constexpr int AXES_NUMBER = 10;
    static inline const QString AXIS_NAME = QStringLiteral(" / Ось ");
    static constexpr int FIELD_LENGTH_BYTES = 4;

    // Reference block of one axis, under base keys (without the "_<axis>" suffix).
    class AxisStructure {
    public:
        explicit AxisStructure(int axis);
        StructureTable structure;
    };

    InputStreamerStructure();

    StructureTable structure;
};
