#pragma once

#include <QPointF>
#include <QString>

// Measures of a ruler line from its start p0 to its end p1. The angle is in degrees from the
// upward y direction towards positive x: 0 up, 90 right, -90 left, 180 down.
struct RulerMeasures {
    double length = 0;
    double dx = 0;
    double dy = 0;
    double angle = 0;

    static RulerMeasures of(const QPointF& p0, const QPointF& p1);
    // "L: 5.000; dx: 3.000; dy: 4.000; ang: 36.870 deg"
    QString text() const;
};
