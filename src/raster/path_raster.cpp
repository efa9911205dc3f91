#include "path_raster.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "path_cells.h"
#include "path_outline.h"
#include "premultiplied.h"
#include "processor_builds.h"
#include "shared_parts.h"

using path_raster_detail::Cells;
using path_raster_detail::Pen;
using path_raster_detail::pen_for;

namespace {
// Lines of more segments than this are shared between two threads, in parts of about so many
// segments, at most so many parts: drawing them takes about a millisecond, while waking the
// second thread takes some tens of microseconds.
constexpr int SEGMENTS_TO_SPLIT = 10000;
constexpr int SEGMENTS_A_PART = 2500;
constexpr int MOST_PARTS = 64;
// Pictures of more cells than this are summed by two threads, in bands of rows.
constexpr long CELLS_TO_SPLIT = 200000;
constexpr int ROWS_A_BAND = 32;

// Whether none of the n cells from cells on holds anything (a cell of -0 counts as holding
// something: it is only slower).
BUILT_WITH_CALLER bool empty(const float* cells, int n) {
    uint32_t bits = 0;
    for (int k = 0; k < n; ++k) {
        uint32_t b;
        std::memcpy(&b, &cells[k], sizeof b);
        bits |= b;
    }
    return bits == 0;
}

// Rows first to last of the cells (count sets of them, added together), from cell left on,
// into the pixels of cells from to to: each pixel takes the sum of its cells and those left
// of it (left of from they only carry their sums on), clipped at full, in the shade of that
// level, written or (when over) painted over the pixel, when the cells read are left clear.
// Runs of empty cells where the sum is nothing are skipped (when over) or written clear. The
// pixels lie in rows of step, without the cells' margin; the bounds of those painted are
// returned.
FOR_EACH_PROCESSOR QRect sum_cells(Cells* const sets[2], int count, int first, int last, int left,
                                   int from, int to, int margin, uint32_t* pixels, size_t step,
                                   const uint32_t shades[256], bool over) {
    constexpr int RUN = 8;
    const size_t stride = size_t(sets[0]->stride);
    int left_most = INT_MAX, right_most = -1, top_most = INT_MAX, bottom_most = -1;
    const auto level_of = [](float sum) { return int(std::min(1.0f, std::abs(sum)) * 255 + 0.5f); };
    for (int row = first; row <= last; ++row) {
        float* a = &sets[0]->data[size_t(row) * stride];
        float* b = count == 2 ? &sets[1]->data[size_t(row) * stride] : a;
        // The cells of cell, taken out of the sets when painting over.
        const auto take = [&](int cell) {
            const float value = count == 2 ? a[cell] + b[cell] : a[cell];
            if (over) {
                a[cell] = 0;
                b[cell] = 0;
            }
            return value;
        };
        float sum = 0;
        for (int cell = left; cell < from; ++cell) sum += take(cell);
        uint32_t* row_pixels = pixels + size_t(row - margin) * step;
        int first_painted = -1, last_painted = -1;
        const auto each_pixel = [&](auto write) {
            int cell = from;
            while (cell <= to) {
                const int run_end = std::min(to + 1, cell + RUN);
                if (run_end - cell == RUN && empty(a + cell, RUN) && empty(b + cell, RUN)) {
                    const int level = level_of(sum);
                    if (level == 0) {
                        if (!over) std::fill_n(&row_pixels[cell - margin], RUN, shades[0]);
                        cell = run_end;
                        continue;
                    }
                }
                for (; cell < run_end; ++cell) {
                    sum += take(cell);
                    const int level = level_of(sum);
                    write(row_pixels[cell - margin], level);
                    if (level > 0) {
                        if (first_painted < 0) first_painted = cell;
                        last_painted = cell;
                    }
                }
            }
        };
        if (over)
            each_pixel([&](uint32_t& pixel, int level) {
                if (level > 0) pixel = premultiplied::over(shades[level], pixel);
            });
        else
            each_pixel([&](uint32_t& pixel, int level) { pixel = shades[level]; });
        if (first_painted >= 0) {
            left_most = std::min(left_most, first_painted - margin);
            right_most = std::max(right_most, last_painted - margin);
            top_most = std::min(top_most, row - margin);
            bottom_most = row - margin;
        }
    }
    return right_most < 0
               ? QRect()
               : QRect(left_most, top_most, right_most - left_most + 1, bottom_most - top_most + 1);
}
}  // namespace

PathRaster::PathRaster() : _cells(2), _shared(std::make_unique<SharedParts>()) {}

PathRaster::~PathRaster() = default;

void PathRaster::begin(const QRect& area, Argb color, double pen_width) {
    _half_width = float(std::max(0.0, pen_width) / 2);
    const int width = std::max(0, area.width()), height = std::max(0, area.height());
    // What is drawn lies within the pen's reach of the area (see pen_for), and its outline,
    // a join's or an end's within a pen's width of that.
    _margin = int(std::ceil(2.5f * _half_width)) + 3;
    for (Cells& cells : _cells) cells.release(width + 2 * _margin + 2, height + 2 * _margin);
    // Every pixel of the image is written by the final pass: the rest need no clearing.
    if (area.size() != _area.size()) _pixels.assign(size_t(std::max(1, width * height)), 0);
    _area = area;
    _painted = QRect();
    _finished = true;
    const uint32_t alpha = premultiplied::alpha(color.value);
    for (uint32_t level = 0; level < 256; ++level) {
        const uint32_t shade_alpha = (alpha * level + 127) / 255;
        _shades[level] = premultiplied::of(Argb{(color.value & 0x00ffffffu) | shade_alpha << 24});
    }
}

void PathRaster::add_segment(const QPointF& a, const QPointF& b, float passes) {
    if (_area.isEmpty()) return;
    const Pen pen = pen_for(_area, _margin, _half_width);
    const QPointF shift(_margin - _area.left(), _margin - _area.top());
    _cells[0].take();
    path_raster_detail::body(_cells[0], pen, a + shift, b + shift, passes);
    _cells[0].flush();
    _finished = false;
}

void PathRaster::add_polyline(const QVector<QPointF>& line, const QPointF& offset,
                              const QVector<float>& passes) {
    add_polylines({line}, offset, {passes});
}

void PathRaster::add_polylines(const std::vector<QVector<QPointF>>& lines, const QPointF& offset,
                               const std::vector<QVector<float>>& passes) {
    if (_area.isEmpty()) return;
    _finished = false;
    const Pen pen = pen_for(_area, _margin, _half_width);
    const QPointF shift = offset + QPointF(_margin - _area.left(), _margin - _area.top());
    // The lines from line k, point p on (the first part: up to it), into cells.
    const auto draw = [&](Cells& cells, size_t from_line, int from_point, size_t to_line,
                          int to_point) {
        cells.take();
        path_raster_detail::add_lines(cells, pen, lines, from_line, from_point, to_line, to_point,
                                      shift, passes);
    };
    long long segments = 0;
    for (const auto& line : lines) segments += std::max(0, line.size() - 1);
    if (segments < SEGMENTS_TO_SPLIT) {
        draw(_cells[0], 0, 0, lines.size(), 0);
        return;
    }
    // Parts of about equal numbers of segments, shared between two threads. Part n runs from
    // point p of line k to point q of line j, where the next part starts: (k, p) and (j, q)
    // are bounds n and n + 1.
    const int parts = int(std::min<long long>(MOST_PARTS, segments / SEGMENTS_A_PART));
    std::vector<std::pair<size_t, int>> bounds = {{0, 0}};
    size_t k = 0;
    long long before = 0;
    for (int part = 1; part < parts; ++part) {
        const long long start = segments * part / parts;
        while (before + std::max(0, lines[k].size() - 1) < start) {
            before += std::max(0, lines[k].size() - 1);
            ++k;
        }
        bounds.emplace_back(k, int(start - before));
    }
    bounds.emplace_back(lines.size(), 0);
    _shared->run(parts, [&](int part, int worker) {
        const auto& [from_line, from_point] = bounds[size_t(part)];
        const auto& [to_line, to_point] = bounds[size_t(part) + 1];
        draw(_cells[size_t(worker)], from_line, from_point, to_line, to_point);
    });
}

void PathRaster::_finish(const Pixels* over) {
    if (_finished && !over) return;
    _finished = true;
    const int width = _area.width(), height = _area.height();
    // The touched cells of the sets in use, and their rows and columns within the area.
    Cells* sets[2] = {nullptr, nullptr};
    int count = 0;
    int left = INT_MAX, right = -1, top = INT_MAX, bottom = -1;
    for (Cells& cells : _cells) {
        if (!cells.in_use || cells.bottom < cells.top) continue;
        sets[count++] = &cells;
        left = std::min(left, cells.left);
        right = std::max(right, cells.right);
        top = std::min(top, cells.top);
        bottom = std::max(bottom, cells.bottom);
    }
    _painted = QRect();
    const int from = std::max(left, _margin), to = std::min(right, _margin + width - 1);
    const int first_row = std::max(top, _margin), last_row = std::min(bottom, _margin + height - 1);
    if (count == 0 || from > to || first_row > last_row) return;
    const auto sum_rows = [&](int first, int last, QRect& painted) {
        if (over) {
            const size_t step = size_t(over->stride);
            uint32_t* pixels = over->row(_area.top()) + _area.left();
            painted = sum_cells(sets, count, first, last, left, from, to, _margin, pixels, step,
                                _shades, true);
        } else {
            painted = sum_cells(sets, count, first, last, left, from, to, _margin, _pixels.data(),
                                size_t(width), _shades, false);
        }
    };
    QRect painted;
    if (long(last_row - first_row + 1) * (to - from + 1) < CELLS_TO_SPLIT) {
        sum_rows(first_row, last_row, painted);
    } else {
        // Bands of rows shared between two threads, each widening its own painted bounds.
        const int bands = (last_row - first_row) / ROWS_A_BAND + 1;
        QRect painted_by[2];
        _shared->run(bands, [&](int band, int worker) {
            const int first = first_row + band * ROWS_A_BAND;
            QRect rows;
            sum_rows(first, std::min(last_row, first + ROWS_A_BAND - 1), rows);
            painted_by[worker] |= rows;
        });
        painted = painted_by[0] | painted_by[1];
    }
    if (over) {
        // The picture is used up, and its cells clear but for those beyond the area's rows and
        // right of it, which no sum reads.
        _painted = QRect();
        for (int k = 0; k < count; ++k) sets[k]->bottom = -1;
        return;
    }
    if (!painted.isEmpty()) _painted = painted.translated(_area.topLeft());
}

void PathRaster::paint_over(const Pixels& image) {
    if (_finished) {
        // Summed already: the picture as it was drawn.
        if (!_painted.isEmpty()) {
            const Pixels picture = this->image();
            for (int y = 0; y < picture.height; ++y) {
                const uint32_t* from = picture.row(y);
                uint32_t* to = image.row(_painted.top() + y) + _painted.left();
                for (int x = 0; x < picture.width; ++x) to[x] = premultiplied::over(from[x], to[x]);
            }
        }
        return;
    }
    _finish(&image);
}

QRect PathRaster::painted() {
    _finish();
    return _painted;
}

Pixels PathRaster::image() {
    _finish();
    if (_painted.isEmpty()) return Pixels();
    const int left = _painted.left() - _area.left(), top = _painted.top() - _area.top();
    return Pixels{&_pixels[size_t(top) * size_t(_area.width()) + size_t(left)], _painted.width(),
                  _painted.height(), _area.width()};
}
