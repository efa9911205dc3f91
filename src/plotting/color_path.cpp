/*
 * Draws a ColorPath through a custom QCustomPlot plottable and keeps its colour scale in step with
 * the data. set_data stores the three sequences, takes the value range from their finite values
 * and hands it to the scale. draw walks the points in pixel space, joins runs shorter than
 * MIN_SEGMENT_PIXELS into segments, and sorts each segment into one of COLOR_LEVELS batches by its
 * largest value. Each batch is stroked with a single pen. _level maps a value to its batch and
 * color_of maps that level back to a gradient colour, so lines, legend icon and scale agree.
 */
#include "color_path.h"

#include <qcustomplot.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "plot_canvas.h"

// Draws a ColorPath: one batch of lines per colour level.
class ColorPathPlottable : public QCPAbstractPlottable {
public:
    ColorPathPlottable(QCPAxis* key_axis, QCPAxis* value_axis, ColorPath* path)
        : QCPAbstractPlottable(key_axis, value_axis), _path(path) {}

    // A negative result: a click never hits or selects the path.
    double selectTest(const QPointF&, bool, QVariant* = nullptr) const override { return -1; }
    // The path takes no part in fitting the axes: the canvas fits them to its traces.
    QCPRange getKeyRange(bool& found_range, QCP::SignDomain = QCP::sdBoth) const override {
        found_range = false;
        return QCPRange();
    }
    QCPRange getValueRange(bool& found_range, QCP::SignDomain = QCP::sdBoth,
                           const QCPRange& = QCPRange()) const override {
        found_range = false;
        return QCPRange();
    }

protected:
    void draw(QCPPainter* painter) override {
        const ColorPath& path = *_path;
        const int n = path.size();
        // One batch of lines per colour level, each stroked with one pen below.
        std::array<QVector<QLineF>, ColorPath::COLOR_LEVELS> levels;
        const double* x = path._x.constData();
        const double* y = path._y.constData();
        const double* v = path._value.constData();
        const QCPAxis* key = keyAxis();
        const QCPAxis* value = valueAxis();
        const double min_squared = ColorPath::MIN_SEGMENT_PIXELS * ColorPath::MIN_SEGMENT_PIXELS;
        // started: a segment start is held; pending: points past the start are taken but not yet
        // emitted; peak: the largest value since the start.
        bool started = false;
        bool pending = false;
        QPointF start;
        QPointF last;
        double peak = 0;
        int segments = 0;
        auto emit_segment = [&](const QPointF& end) {
            levels[static_cast<size_t>(path._level(peak))].append(QLineF(start, end));
            ++segments;
        };
        for (int i = 0; i < n; ++i) {
            // A non-finite coordinate or value breaks the path: the open segment is closed at the
            // last good point, and the next finite point starts afresh.
            if (!std::isfinite(x[i]) || !std::isfinite(y[i]) || !std::isfinite(v[i])) {
                if (pending) emit_segment(last);
                started = pending = false;
                continue;
            }
            const QPointF p(key->coordToPixel(x[i]), value->coordToPixel(y[i]));
            // The first point after a break only opens a segment, so a lone finite point between
            // breaks draws nothing.
            if (!started) {
                start = p;
                peak = v[i];
                started = true;
                continue;
            }
            peak = std::max(peak, v[i]);
            last = p;
            pending = true;
            const QPointF d = p - start;
            // Squared lengths spare a root per point: with a 2 px minimum, a point 1 px from the
            // start stays pending, and one 2.5 px away (6.25 ≥ 4) closes the segment.
            if (d.x() * d.x() + d.y() * d.y() < min_squared) continue;
            // This point ends the segment and starts the next, whose peak restarts from its own
            // value.
            emit_segment(p);
            start = p;
            peak = v[i];
            pending = false;
        }
        // The tail shorter than the minimum is still drawn, so the path reaches its last point.
        if (pending) emit_segment(last);

        const double width = _path->_canvas->points_to_pixels(ColorPath::DEFAULT_LINE_WIDTH);
        for (int level = 0; level < ColorPath::COLOR_LEVELS; ++level) {
            const QVector<QLineF>& lines = levels[static_cast<size_t>(level)];
            if (lines.isEmpty()) continue;
            // The level's place on the gradient from 0 to 1, turned back into a value so color_of
            // lands on the same level; level 63 gives the top of the range.
            const double position = static_cast<double>(level) / (ColorPath::COLOR_LEVELS - 1);
            const double at =
                path._range.first + position * (path._range.second - path._range.first);
            painter->setPen(QPen(path.color_of(at), width, Qt::SolidLine, Qt::RoundCap));
            painter->drawLines(lines);
        }
        _path->_drawn_segments = segments;
    }

    void drawLegendIcon(QCPPainter* painter, const QRectF& rect) const override {
        painter->setPen(QPen(_path->color_of(_path->_range.second)));
        painter->drawLine(QLineF(rect.left(), rect.center().y(), rect.right(), rect.center().y()));
    }

private:
    ColorPath* _path;
};

namespace {
QCPColorGradient gradient() {
    return QCPColorGradient(QCPColorGradient::gpJet);
}
}  // namespace

ColorPath::ColorPath(PlotCanvas* canvas, QCustomPlot* plot, const QString& scale_label)
    : _canvas(canvas),
      _plot(plot),
      _plottable(new ColorPathPlottable(plot->xAxis, plot->yAxis, this)),
      _scale(new QCPColorScale(plot)) {
    _scale->setType(QCPAxis::atRight);
    _scale->setGradient(gradient());
    _scale->setDataRange(QCPRange(_range.first, _range.second));
    _scale->axis()->setLabel(scale_label);
    _scale->setBarWidth(qRound(canvas->points_to_pixels(10)));
    // At first the scale sits just right of the axes area, in fractions of it; _place_scale fits
    // it to the free space later.
    plot->axisRect()->insetLayout()->addElement(_scale, QRectF(1, 0, 0.1, 1));
    _scale->setVisible(false);
    _plottable->setVisible(false);
}

ColorPath::~ColorPath() = default;

void ColorPath::set_data(QVector<double> x, QVector<double> y, QVector<double> value) {
    _x = std::move(x);
    _y = std::move(y);
    _value = std::move(value);
    double lo = std::numeric_limits<double>::infinity();
    double hi = -lo;
    for (int i = 0; i < size(); ++i) {
        if (!std::isfinite(_value[i])) continue;
        lo = std::min(lo, _value[i]);
        hi = std::max(hi, _value[i]);
    }
    // lo > hi only when no value is finite; equal values get a span of one so _level never divides
    // by zero, e.g. all 5 gives (5, 6).
    if (lo > hi)
        _range = {0, 1};
    else if (lo == hi)
        _range = {lo, lo + 1};
    else
        _range = {lo, hi};
    _scale->setDataRange(QCPRange(_range.first, _range.second));
    _canvas->_mark_changed(false);
}

int ColorPath::size() const {
    // The path ends with the shortest of the three sequences.
    return std::min({_x.size(), _y.size(), _value.size()});
}

void ColorPath::set_visible(bool visible) {
    _visible = visible;
    _plottable->setVisible(visible);
    _scale->setVisible(visible);
    // The scale appears or goes with the path, so the canvas margins are updated.
    _canvas->_update_margins();
    _canvas->_mark_changed(false);
}

// Values of one level share a colour.
QColor ColorPath::color_of(double value) const {
    const int level = _level(value);
    const double position = static_cast<double>(level) / (COLOR_LEVELS - 1);
    QCPColorGradient g = gradient();
    return QColor(g.color(position, QCPRange(0, 1)));
}

// For range (0, 10), value 5 gives 0.5 × 63 = 31.5, rounded to level 32; values outside the range
// clamp to level 0 or 63.
int ColorPath::_level(double value) const {
    const double span = _range.second - _range.first;
    const double position = span > 0 ? (value - _range.first) / span : 0;
    return std::clamp(static_cast<int>(std::lround(position * (COLOR_LEVELS - 1))), 0,
                      COLOR_LEVELS - 1);
}

void ColorPath::_place_scale() {
    // The space right of the axes area, in fractions of the axes area (the scale's layout).
    const QRect axes = _plot->axisRect()->rect();
    // Before the plot is laid out the scale stays where it is, which also avoids a division by
    // zero.
    if (axes.width() <= 0 || axes.height() <= 0) return;
    const double width = _plot->viewport().width();
    const double left = axes.right() + 0.02 * width;
    const double right = width - 2;
    QCPLayoutInset* inset = _plot->axisRect()->insetLayout();
    // Inset rects are set by index, so the scale's index is looked up; its rect runs from 2 % of
    // the viewport width past the axes to 2 px short of the viewport edge.
    for (int i = 0; i < inset->elementCount(); ++i) {
        if (inset->elementAt(i) != _scale) continue;
        inset->setInsetRect(i, QRectF((left - axes.left()) / axes.width(), 0,
                                      std::max(0.0, right - left) / axes.width(), 1));
    }
    _plot->plotLayout()->update(QCPLayoutElement::upLayout);
}
