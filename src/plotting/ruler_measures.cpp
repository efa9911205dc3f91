#include "ruler_measures.h"

#include <cmath>

RulerMeasures RulerMeasures::of(const QPointF& p0, const QPointF& p1) {
    RulerMeasures m;
    m.dx = p1.x() - p0.x();
    m.dy = p1.y() - p0.y();
    m.length = std::sqrt(m.dx * m.dx + m.dy * m.dy);
    // Measured from the upward y direction, hence (dx, dy) rather than (dy, dx).
    m.angle = std::atan2(m.dx, m.dy) * 180.0 / M_PI;
    return m;
}

QString RulerMeasures::text() const {
    const auto fixed = [](double v) { return QString::number(v, 'f', 3); };
    return QStringLiteral("L: %1; dx: %2; dy: %3; ang: %4 deg")
        .arg(fixed(length), fixed(dx), fixed(dy), fixed(angle));
}
