#pragma once

#include <QColor>
#include <QString>
#include <QVector>
#include <vector>

#include "series.h"

// What a cursor readout measures: the channels that are on, in channel order, each with the times
// and full-resolution samples it is drawn from and the multiplier of its displayed units, and the
// times of the plot's x axis, which the cursors snap to. Series and times are implicitly shared
// snapshots: taking them is O(1).
struct ReadoutFrame {
    struct Channel {
        QString name;  // the row's heading, «<number>: <field>»
        QVector<double> times;
        Series values;
        double scale = 1;
        int number = 0;  // 1-based channel number, for the step figures' choice
        QColor color;    // the trace's colour, shown as a swatch beside the heading
        // A computed channel's values in displayed units, used in place of values when set;
        // a NaN is a sample that has no value.
        QVector<double> computed;
    };

    QVector<double> times;
    std::vector<Channel> channels;
};
