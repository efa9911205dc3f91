#include "path_raster.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr float FULL = 4096;

// Cuts the segment from (x0, y0) to (x1, y1) to the rectangle [left, right] x [top, bottom]
// (Liang-Barsky); false when nothing of it lies inside.
bool clip(double& x0, double& y0, double& x1, double& y1, double left, double top, double right,
          double bottom) {
    double enter = 0, leave = 1;
    const double dx = x1 - x0, dy = y1 - y0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - left, right - x0, y0 - top, bottom - y0};
    for (int k = 0; k < 4; ++k) {
        if (p[k] == 0) {
            if (q[k] < 0) return false;
            continue;
        }
        const double t = q[k] / p[k];
        if (p[k] < 0)
            enter = std::max(enter, t);
        else
            leave = std::min(leave, t);
        if (enter > leave) return false;
    }
    const double ax = x0, ay = y0;
    x0 = ax + enter * dx;
    y0 = ay + enter * dy;
    x1 = ax + leave * dx;
    y1 = ay + leave * dy;
    return true;
}
// A straight edge whose normal is (a, b), a >= b >= 0: the distances from a pixel's centre at
// which it starts (half) and stops (inner) cutting a corner of the pixel.
struct Edge {
    float half, inner, inverse_a, inverse_2ab;

    Edge(float a, float b)
        : half((a + b) / 2),
          inner((a - b) / 2),
          inverse_a(1 / a),
          inverse_2ab(b > 1e-6f ? 1 / (2 * a * b) : 0) {}

    // Share of a pixel (a unit square about its centre) on the inner side of the edge at
    // signed distance s from the centre. Written without branches, to run on vector lanes.
    float area(float s) const {
        const float upper = half - s, lower = half + s;
        float share = 0.5f + s * inverse_a;
        share = s > inner ? 1 - upper * upper * inverse_2ab : share;
        share = s < -inner ? lower * lower * inverse_2ab : share;
        share = s >= half ? 1.0f : share;
        share = s <= -half ? 0.0f : share;
        return share;
    }
};
}  // namespace

void PathRaster::begin(const QRect& area, const QColor& color, double pen_width) {
    const int width = std::max(0, area.width()), height = std::max(0, area.height());
    const size_t size = size_t(width) * size_t(height);
    if (area.size() != _area.size() || _sum.size() != size) {
        _sum.assign(size, 0);
        _largest.assign(size, 0);
        _pixels.assign(size, 0);
        _row_left.assign(size_t(height), width);
        _row_right.assign(size_t(height), -1);
    } else {
        // Only what the last picture touched needs clearing.
        for (int row = _top; row <= _bottom; ++row) {
            const int left = _row_left[size_t(row)], count = _row_right[size_t(row)] - left + 1;
            if (count <= 0) continue;
            const size_t first = size_t(row) * _stride + left;
            std::fill_n(&_sum[first], count, 0);
            std::fill_n(&_largest[first], count, 0);
            std::fill_n(&_pixels[first], count, 0u);
            _row_left[size_t(row)] = width;
            _row_right[size_t(row)] = -1;
        }
    }
    _area = area;
    _stride = width;
    _top = height;
    _bottom = -1;
    _pixels_ready = false;
    _half_width = float(std::max(0.0, pen_width) / 2);
    _reach = _half_width + 0.5f;
    _span = _half_width + float(M_SQRT1_2);
    const QRgb rgb = color.rgba();
    for (int level = 0; level < 256; ++level) {
        const int alpha = (qAlpha(rgb) * level + 127) / 255;
        _shades[level] = qPremultiply(qRgba(qRed(rgb), qGreen(rgb), qBlue(rgb), alpha));
    }
}

void PathRaster::add_polyline(const QVector<QPointF>& line, const QPointF& offset,
                              const QVector<float>& passes) {
    if (line.size() == 1) add_segment(line[0] + offset, line[0] + offset);
    for (int i = 0; i + 1 < line.size(); ++i)
        add_segment(line[i] + offset, line[i + 1] + offset, passes.isEmpty() ? 1 : passes[i]);
}

void PathRaster::add_segment(const QPointF& a, const QPointF& b, float passes) {
    if (_sum.empty()) return;
    // Relative to the area; a segment reaching far outside is first cut to what can touch it.
    double x0 = a.x() - _area.left(), y0 = a.y() - _area.top();
    double x1 = b.x() - _area.left(), y1 = b.y() - _area.top();
    const double margin = _span + 1;
    if (!clip(x0, y0, x1, y1, -margin, -margin, _area.width() + margin, _area.height() + margin))
        return;
    _pixels_ready = false;
    const float fx0 = float(x0), fy0 = float(y0);
    const float dx = float(x1 - x0), dy = float(y1 - y0);
    const float length = std::sqrt(dx * dx + dy * dy);
    // The unit direction; any for a dot.
    const float ux = length > 0 ? dx / length : 1, uy = length > 0 ? dy / length : 0;
    const int top = std::max(0, int(std::floor(std::min(y0, y1) - _span)));
    const int bottom = std::min(_area.height() - 1, int(std::floor(std::max(y0, y1) + _span)));
    for (int row = top; row <= bottom; ++row) {
        // The pixels of this row within reach: those beside the part of the segment that lies
        // within reach of the row's centre line.
        const float centre = row + 0.5f;
        float from = 0, to = 1;
        if (std::abs(dy) > 1e-6f) {
            from = (centre - _span - fy0) / dy;
            to = (centre + _span - fy0) / dy;
            if (from > to) std::swap(from, to);
            from = std::max(from, 0.0f);
            to = std::min(to, 1.0f);
            if (from > to) continue;
        }
        const float xa = fx0 + from * dx, xb = fx0 + to * dx;
        const int left = std::max(0, int(std::floor(std::min(xa, xb) - _span)));
        const int right = std::min(_area.width() - 1, int(std::floor(std::max(xa, xb) + _span)));
        if (left <= right) _add_row(row, fx0, fy0, ux, uy, length, passes, left, right);
    }
}

void PathRaster::_add_row(int row, float x0, float y0, float ux, float uy, float length,
                          float passes, int left, int right) {
    uint16_t* sum = &_sum[size_t(row) * _stride];
    uint16_t* largest = &_largest[size_t(row) * _stride];
    const float py = row + 0.5f - y0;
    const Edge edge(std::max(std::abs(ux), std::abs(uy)), std::min(std::abs(ux), std::abs(uy)));
    const float half_width = _half_width, reach = _reach, weight = passes * FULL;
    for (int col = left; col <= right; ++col) {
        // The pixel's centre along the segment and across it.
        const float px = col + 0.5f - x0;
        const float along = px * ux + py * uy;
        const float across = std::abs(px * uy - py * ux);
        // The body: the share of the pixel between its two long edges, times the part of the
        // pixel's width along the segment that lies on it.
        const float beside = edge.area(half_width - across) - edge.area(-half_width - across);
        const float on =
            std::max(0.0f, std::min(along + 0.5f, length) - std::max(along - 0.5f, 0.0f));
        const int body = int(std::min(1.0f, on) * beside * weight + 0.5f);
        sum[col] = uint16_t(std::min(65535, sum[col] + body));
        // With round ends: the distance to the nearest point of the segment.
        const float beyond = std::max(0.0f, std::max(-along, along - length));
        const float round =
            std::min(1.0f, std::max(0.0f, reach - std::sqrt(beyond * beyond + across * across)));
        largest[col] = std::max(largest[col], uint16_t(round * FULL + 0.5f));
    }
    _row_left[size_t(row)] = std::min(_row_left[size_t(row)], left);
    _row_right[size_t(row)] = std::max(_row_right[size_t(row)], right);
    _top = std::min(_top, row);
    _bottom = std::max(_bottom, row);
}

QRect PathRaster::painted() const {
    if (_bottom < _top) return QRect();
    int left = _stride, right = -1;
    for (int row = _top; row <= _bottom; ++row) {
        left = std::min(left, _row_left[size_t(row)]);
        right = std::max(right, _row_right[size_t(row)]);
    }
    return QRect(_area.left() + left, _area.top() + _top, right - left + 1, _bottom - _top + 1);
}

QImage PathRaster::image() {
    const QRect rect = painted();
    if (rect.isEmpty()) return QImage();
    if (!_pixels_ready) {
        for (int row = _top; row <= _bottom; ++row) {
            const size_t first = size_t(row) * _stride;
            for (int col = _row_left[size_t(row)]; col <= _row_right[size_t(row)]; ++col) {
                const int coverage = std::max<int>(std::min<int>(_sum[first + col], int(FULL)),
                                                   _largest[first + col]);
                _pixels[first + col] = _shades[(coverage * 255 + int(FULL) / 2) / int(FULL)];
            }
        }
        _pixels_ready = true;
    }
    const int left = rect.left() - _area.left();
    const auto* first = reinterpret_cast<const uchar*>(&_pixels[size_t(_top) * _stride + left]);
    return QImage(first, rect.width(), rect.height(), _stride * int(sizeof(uint32_t)),
                  QImage::Format_ARGB32_Premultiplied);
}
