#include "trace_plottable.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "block_extremes.h"
#include "path_raster.h"
#include "plot_trace.h"
#include "polyline_builder.h"
#include "span_raster.h"
#include "stroke_outline.h"

namespace {
// From this many points per pixel column on, a sorted series is reduced per column and drawn as
// its columns' bars: a min/max envelope (two points a column, as the recording viewer draws) too,
// whose full-height strokes Qt's antialiased lines draw many times slower.
constexpr int POINTS_PER_COLUMN_TO_REDUCE = 2;
// Above this many blocks of samples per pixel column (on average) a sorted series keeps its
// block extremes: below it, reading every sample costs about as much.
constexpr int BLOCK_COLUMNS = 2;
// Points of an X-Y path within this many pixels of a straight run are drawn as that run.
constexpr double PATH_TOLERANCE = 0.1;
// A kept picture of a path is moved when the path moved by whole pixels to within this.
constexpr double KEPT_PICTURE_SHIFT = 1e-3;
// Paths of more points than this are reduced in two halves on two threads.
constexpr int POINTS_TO_SPLIT_REDUCTION = 200000;
// Scales closer than this (relatively) are the same: a pan moves both ends of an axis's range,
// which changes its scale in the last bits, and a path reduced at one scale lies within a
// ten-thousandth of a pixel of itself at the other (up to 100000 pixels from the origin).
constexpr double SAME_SCALE = 1e-9;

// The pixels of a premultiplied ARGB32 or RGB32 image, for the raster engine to paint on.
Pixels pixels_of(QImage& image) {
    return Pixels{reinterpret_cast<uint32_t*>(image.bits()), image.width(), image.height(),
                  image.bytesPerLine() / qsizetype(sizeof(uint32_t))};
}

// The engine's pixels as an image that shares their memory.
QImage image_of(const Pixels& pixels) {
    return QImage(reinterpret_cast<const uchar*>(pixels.first), pixels.width, pixels.height,
                  int(pixels.stride * qsizetype(sizeof(uint32_t))),
                  QImage::Format_ARGB32_Premultiplied);
}

bool same_scale(double a, double b) {
    return std::abs(a - b) <= SAME_SCALE * std::abs(b);
}

// Whether the painter puts antialiased pixels on its device one to one: the raster engine,
// unscaled, on a device of one pixel a point.
bool paints_pixels_one_to_one(const QCPPainter* painter) {
    return painter->paintEngine() && painter->paintEngine()->type() == QPaintEngine::Raster &&
           painter->device()->devicePixelRatioF() == 1 &&
           painter->testRenderHint(QPainter::Antialiasing) &&
           painter->combinedTransform().type() <= QTransform::TxTranslate;
}
}  // namespace

TracePlottable::TracePlottable(QCPAxis* key_axis, QCPAxis* value_axis, const PlotTrace* trace,
                               double pixels_per_point)
    : QCPAbstractPlottable(key_axis, value_axis),
      _trace(trace),
      _pixels_per_point(pixels_per_point) {
    setSelectable(QCP::stNone);
}

double TracePlottable::selectTest(const QPointF&, bool, QVariant*) const {
    return -1;
}

QCPRange TracePlottable::getKeyRange(bool& found_range, QCP::SignDomain) const {
    const auto limits = _trace->x_limits();
    found_range = limits.has_value();
    return limits ? QCPRange(limits->first, limits->second) : QCPRange();
}

QCPRange TracePlottable::getValueRange(bool& found_range, QCP::SignDomain, const QCPRange&) const {
    const auto limits = _trace->y_limits();
    found_range = limits.has_value();
    return limits ? QCPRange(limits->first, limits->second) : QCPRange();
}

void TracePlottable::draw(QCPPainter* painter) {
    if (_trace->size() == 0) return;
    if (_trace->line_style() != LineStyle::None && _trace->size() > 1) _draw_lines(painter);
    if (_trace->marker() != MarkerShape::None) _draw_markers(painter);
}

void TracePlottable::_draw_lines(QCPPainter* painter) {
    QPen pen(_trace->color(), _trace->line_width() * _pixels_per_point);
    pen.setJoinStyle(Qt::RoundJoin);
    if (_trace->line_style() == LineStyle::Dashed) {
        pen.setDashPattern({3.7, 1.6});
        pen.setCapStyle(Qt::FlatCap);
    } else {
        pen.setCapStyle(Qt::SquareCap);
    }
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);

    QCPAxis* key = mKeyAxis.data();
    QCPAxis* value = mValueAxis.data();
    // Both axes are linear: pixel = a * coordinate + b.
    const double bx = key->coordToPixel(0);
    const double ax = key->coordToPixel(1) - bx;
    const double by = value->coordToPixel(0);
    const double ay = value->coordToPixel(1) - by;

    std::vector<QVector<QPointF>> lines;
    const PolylineBuilder::Sink collect = [&lines](const QVector<QPointF>& line) {
        lines.push_back(line);
    };
    const double* x = _trace->x_data().constData();
    const double* y = _trace->y_data().constData();
    const int size = _trace->size();
    if (key->scaleType() == QCPAxis::stLogarithmic) {
        // A logarithmic x: each point's pixel column from the axis itself, then straight on.
        QVector<double> columns(size);
        for (int i = 0; i < size; ++i)
            columns[i] = x[i] > 0 ? key->coordToPixel(x[i]) : std::nan("");
        PolylineBuilder::unsorted(columns.constData(), y, 0, size, 1, 0, ay, by, 0, collect);
        _stroke(painter, lines);
        return;
    }
    if (_trace->x_sorted()) {
        // Only the visible part, with one point beyond each end so the line reaches the edge.
        const QCPRange range = key->range();
        int begin = int(std::lower_bound(x, x + size, range.lower) - x);
        int end = int(std::upper_bound(x, x + size, range.upper) - x);
        begin = std::max(0, begin - 1);
        end = std::min(size, end + 1);
        const double columns = std::max(1, mKeyAxis->axisRect()->width());
        const bool dense = end - begin >= POINTS_PER_COLUMN_TO_REDUCE * columns;
        // A pen of width 0 is Qt's one-pixel cosmetic pen, which has no outline to fill.
        // Columns of many samples take their extremes from the series' blocks, made at the
        // first such drawing of these data and kept for every pan and zoom after it.
        const BlockExtremes* blocks = nullptr;
        if (end - begin >= BLOCK_COLUMNS * BlockExtremes::BLOCK * columns) {
            if (!_blocks) _blocks = std::make_unique<BlockExtremes>(y, size);
            blocks = _blocks.get();
        }
        if (dense && _trace->line_style() == LineStyle::Solid && pen.widthF() > 0) {
            PolylineBuilder::sorted(x, y, begin, end, ax, bx, ay, by, collect, blocks);
            _fill_outlines(painter, lines);
            return;
        }
        if (dense)
            PolylineBuilder::sorted(x, y, begin, end, ax, bx, ay, by, collect, blocks);
        else
            PolylineBuilder::unsorted(x, y, begin, end, ax, bx, ay, by, 0, collect);
    } else {
        const double columns = std::max(1, mKeyAxis->axisRect()->width());
        const bool dense = size > POINTS_PER_COLUMN_TO_REDUCE * columns;
        if (dense && _path_rendering != PathRendering::Stroked) {
            const bool accumulate =
                _path_rendering == PathRendering::Accumulated && _can_accumulate(painter, pen);
            _reduce(ax, ay);
            if (accumulate) {
                _accumulate(painter, bx, by);
                return;
            }
            painter->translate(bx, by);
            _stroke(painter, _reduced.lines);
            painter->translate(-bx, -by);
            return;
        }
        const double step = dense ? PATH_TOLERANCE : 0;
        PolylineBuilder::unsorted(x, y, 0, size, ax, bx, ay, by, step, collect);
    }
    _stroke(painter, lines);
}

void TracePlottable::_reduce(double ax, double ay) {
    if (_reduced.valid && same_scale(ax, _reduced.ax) && same_scale(ay, _reduced.ay)) return;
    using Lines = std::vector<QVector<QPointF>>;
    using Passes = std::vector<QVector<float>>;
    const double* x = _trace->x_data().constData();
    const double* y = _trace->y_data().constData();
    const auto reduce = [=](int begin, int end, Lines& lines, Passes& passes) {
        PolylineBuilder::path(x, y, begin, end, ax, 0, ay, 0, PATH_TOLERANCE,
                              [&](const QVector<QPointF>& line, const QVector<float>& counts) {
                                  // Kept at its own size, not at the builder's reserve.
                                  lines.push_back(line);
                                  lines.back().squeeze();
                                  passes.push_back(counts);
                                  passes.back().squeeze();
                              });
    };
    _reduced.lines.clear();
    _reduced.passes.clear();
    const int size = _trace->size();
    if (size < POINTS_TO_SPLIT_REDUCTION) {
        reduce(0, size, _reduced.lines, _reduced.passes);
    } else {
        // The second half on a thread of its own; the halves share their middle point, where
        // a line running through it is joined again.
        const int middle = size / 2;
        Lines lines;
        Passes passes;
        std::thread second([&]() { reduce(middle, size, lines, passes); });
        reduce(0, middle + 1, _reduced.lines, _reduced.passes);
        second.join();
        size_t first = 0;
        if (!_reduced.lines.empty() && !lines.empty() &&
            _reduced.lines.back().back() == lines.front().front()) {
            _reduced.lines.back() += lines.front().mid(1);
            _reduced.passes.back() += passes.front();
            first = 1;
        }
        for (size_t k = first; k < lines.size(); ++k) {
            _reduced.lines.push_back(std::move(lines[k]));
            _reduced.passes.push_back(std::move(passes[k]));
        }
    }
    _reduced.valid = true;
    ++_reduced.version;
    _reduced.ax = ax;
    _reduced.ay = ay;
}

void TracePlottable::_accumulate(QCPPainter* painter, double bx, double by) {
    // One raster for every path drawn on this thread: each is drawn before the next. It is laid
    // out in device pixels (the plot shifts its painter by half a pixel).
    thread_local PathRaster raster;
    const QTransform transform = painter->combinedTransform();
    const QPointF shift(transform.dx(), transform.dy());
    QRect area(QPoint(0, 0), QSize(painter->device()->width(), painter->device()->height()));
    if (painter->hasClipping())
        area &= painter->clipBoundingRect().translated(shift).toAlignedRect();
    const QPointF offset = QPointF(bx, by) + shift;
    const QColor color = painter->pen().color();
    const double width = painter->pen().widthF();
    QImage* const target = _writable_image(painter);
    painter->save();
    painter->resetTransform();
    if (_keep_picture && _kept.valid && _kept.version == _reduced.version && _kept.color == color &&
        _kept.width == width) {
        // Moved by whole pixels within what the kept picture holds: the same pixels, moved.
        const QPointF moved = offset - _kept.offset;
        const QPoint whole = moved.toPoint();
        if (std::abs(moved.x() - whole.x()) < KEPT_PICTURE_SHIFT &&
            std::abs(moved.y() - whole.y()) < KEPT_PICTURE_SHIFT &&
            _kept.area.contains(area.translated(-whole))) {
            if (!_kept.image.isNull()) painter->drawImage(_kept.position + whole, _kept.image);
            painter->restore();
            return;
        }
    }
    // A picture kept for moving also holds half the area's size beyond each side.
    if (_keep_picture)
        area.adjust(-area.width() / 2, -area.height() / 2, area.width() / 2, area.height() / 2);
    raster.begin(area, Argb{color.rgba()}, width);
    raster.add_polylines(_reduced.lines, offset, _reduced.passes);
    if (!_keep_picture && target) {
        // Painted straight over the buffer's pixels.
        raster.paint_over(pixels_of(*target));
        painter->restore();
        return;
    }
    const QRect painted = raster.painted();
    if (!painted.isEmpty()) painter->drawImage(painted.topLeft(), image_of(raster.image()));
    painter->restore();
    if (!_keep_picture) return;
    _kept.valid = true;
    _kept.image = painted.isEmpty() ? QImage() : image_of(raster.image()).copy();
    _kept.position = painted.topLeft();
    _kept.offset = offset;
    _kept.area = area;
    _kept.version = _reduced.version;
    _kept.color = color;
    _kept.width = width;
}

void TracePlottable::set_keep_picture(bool keep) {
    _keep_picture = keep;
    if (!keep) {
        _kept.valid = false;
        _kept.image = QImage();
    }
}

void TracePlottable::drop_reduced_path() {
    _blocks.reset();
    _reduced.valid = false;
    ++_reduced.version;
    _reduced.lines.clear();
    _reduced.passes.clear();
}

bool TracePlottable::_can_accumulate(const QCPPainter* painter, const QPen& pen) const {
    // Pixels of an image only where the painter paints pixels one to one: a vector export
    // (PDF), a scaled rendering or a high-density screen keeps Qt's stroke.
    return _trace->line_style() == LineStyle::Solid && pen.widthF() > 0 &&
           paints_pixels_one_to_one(painter);
}

void TracePlottable::_stroke(QCPPainter* painter, const std::vector<QVector<QPointF>>& lines) {
    // Separate segments take the raster engine's fast path for thick antialiased lines;
    // a thick polyline would go through the general stroker, many times slower.
    QVector<QLineF> pieces;
    for (const auto& line : lines) {
        pieces.resize(line.size() - 1);
        for (int i = 0; i + 1 < line.size(); ++i) pieces[i] = QLineF(line[i], line[i + 1]);
        painter->drawLines(pieces.constData(), pieces.size());
    }
}

void TracePlottable::_fill_outlines(QCPPainter* painter,
                                    const std::vector<QVector<QPointF>>& lines) {
    // A dense line is as many bars as there are pixel columns, each overlapping its
    // neighbours: filling their union paints every pixel once.
    const QPen pen = painter->pen();
    QVector<QLineF> joins;
    if (QImage* image = _writable_image(painter)) {
        // The union's pixels written straight into the buffer the plot paints on.
        const QTransform transform = painter->combinedTransform();
        const QPointF shift(transform.dx(), transform.dy());
        const QRectF clip = painter->hasClipping() ? painter->clipBoundingRect().translated(shift)
                                                   : QRectF(image->rect());
        const QRect area(QPoint(qRound(clip.left()), qRound(clip.top())),
                         QPoint(qRound(clip.right()) - 1, qRound(clip.bottom()) - 1));
        thread_local std::vector<StrokeOutline::Span> spans;
        for (const auto& line : lines) {
            spans.clear();
            StrokeOutline::spans_of_bars(line, pen.widthF() / 2, spans, joins);
            SpanRaster::paint(pixels_of(*image), area, Argb{pen.color().rgba()}, spans, shift);
        }
    } else {
        // Cuts in the outlines fall on the device's pixel boundaries, which the plot's half-pixel
        // shift of antialiased drawing moves.
        const double seam_offset = painter->combinedTransform().dx();
        for (const auto& line : lines) {
            const StrokeOutline outline =
                StrokeOutline::of_bars(line, pen.widthF() / 2, seam_offset);
            painter->setPen(Qt::NoPen);
            painter->setBrush(pen.color());
            for (const auto& fill : outline.fills)
                painter->drawPolygon(fill.constData(), fill.size());
            joins += outline.joins;
        }
    }
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawLines(joins);
}

QImage* TracePlottable::_writable_image(const QCPPainter* painter) const {
    // Pixels are written one to one only on an image the raster engine paints as they are:
    // unscaled, antialiased, painted over, clipped (if at all) to one rectangle.
    QPaintDevice* device = painter->device();
    if (!device || device->devType() != QInternal::Image || !paints_pixels_one_to_one(painter))
        return nullptr;
    auto* image = static_cast<QImage*>(device);
    const QImage::Format format = image->format();
    if ((format != QImage::Format_ARGB32_Premultiplied && format != QImage::Format_RGB32) ||
        painter->compositionMode() != QPainter::CompositionMode_SourceOver ||
        painter->opacity() != 1)
        return nullptr;
    if (painter->hasClipping() && painter->clipRegion().rectCount() > 1) return nullptr;
    return image;
}

void TracePlottable::_draw_markers(QCPPainter* painter) {
    const double size = _trace->marker_size() * _pixels_per_point;
    const double edge = _trace->marker_edge_width() * _pixels_per_point;
    painter->setPen(edge > 0 ? QPen(_trace->marker_edge_color(), edge) : QPen(Qt::NoPen));
    painter->setBrush(_trace->marker_face_color());
    const QRectF visible = QRectF(clipRect()).adjusted(-size, -size, size, size);
    const double* x = _trace->x_data().constData();
    const double* y = _trace->y_data().constData();
    for (int i = 0; i < _trace->size(); ++i) {
        if (!std::isfinite(x[i]) || !std::isfinite(y[i])) continue;
        const QPointF c(mKeyAxis->coordToPixel(x[i]), mValueAxis->coordToPixel(y[i]));
        if (!visible.contains(c)) continue;
        const QRectF box(c.x() - size / 2, c.y() - size / 2, size, size);
        if (_trace->marker() == MarkerShape::Circle)
            painter->drawEllipse(box);
        else
            painter->drawRect(box);
    }
}

void TracePlottable::drawLegendIcon(QCPPainter* painter, const QRectF& rect) const {
    painter->setPen(QPen(_trace->color(), _trace->line_width() * _pixels_per_point));
    painter->drawLine(QLineF(rect.left(), rect.center().y(), rect.right(), rect.center().y()));
}
