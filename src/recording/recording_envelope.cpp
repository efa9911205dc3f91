#include "recording_envelope.h"

#include <algorithm>
#include <cmath>

#include "overview_levels.h"

namespace {

// Rows read at once in the pass over whole rows.
constexpr qint64 ROWS_AT_ONCE = 4096;

qint64 run_length(int level) {
    return OverviewLevels::LENGTHS[static_cast<size_t>(level)];
}

// The columns of one envelope: their sample ranges and what is known of them so far.
class Columns {
public:
    Columns(const RecordingEnvelope::Source& source, double first, double last, int columns)
        : _source(source), _samples(source.samples()), _result(static_cast<size_t>(columns)) {
        const double width = (last - first) / columns;
        _edges.resize(static_cast<size_t>(columns) + 1);
        // Column c holds the samples k with first + c * width <= k < first + (c + 1) * width:
        // its first sample is the smallest whole number at or past its left edge.
        for (int c = 0; c <= columns; ++c) {
            const double edge = std::ceil(first + c * width);
            _edges[static_cast<size_t>(c)] =
                static_cast<qint64>(std::clamp(edge, 0.0, static_cast<double>(_samples)));
        }
    }

    std::vector<EnvelopeColumn> take() { return std::move(_result); }
    qint64 begin() const { return _edges.front(); }
    qint64 end() const { return _edges.back(); }

    // Column holding sample k, begin() <= k < end().
    int column_of(qint64 k) const {
        return static_cast<int>(std::upper_bound(_edges.begin(), _edges.end(), k) -
                                _edges.begin()) -
               1;
    }
    qint64 edge(int c) const { return _edges[static_cast<size_t>(c)]; }

    void add(int c, qint32 low, qint32 high) {
        EnvelopeColumn& column = _result[static_cast<size_t>(c)];
        if (column.empty || low < column.min) column.min = low;
        if (column.empty || high > column.max) column.max = high;
        column.empty = false;
    }

    // Samples [from, to) of the view, each to its column.
    void add_samples(qint64 from, qint64 to) {
        if (from >= to) return;
        _buffer.resize(static_cast<size_t>(to - from));
        _source.read(-1, from, to - from, _buffer.data());
        int c = column_of(from);
        for (qint64 k = from; k < to; ++c) {
            const qint64 stop = std::min(to, edge(c + 1));
            if (stop <= k) continue;
            const auto begin = _buffer.begin() + (k - from);
            const auto range = std::minmax_element(begin, _buffer.begin() + (stop - from));
            add(c, *range.first, *range.second);
            k = stop;
        }
    }

    // Row r of `level` with values low .. high: to its column when it lies whole in one,
    // otherwise looked at more closely.
    void add_row(int level, qint64 r, qint32 low, qint32 high) {
        const qint64 from = r * run_length(level);
        const qint64 to = std::min(from + run_length(level), _samples);
        if (from >= begin() && to <= end()) {
            const int c = column_of(from);
            if (to <= edge(c + 1)) {
                add(c, low, high);
                return;
            }
        }
        _straddling.push_back({level, r, low, high});
    }

    // Rows added whole so far are part of every column's final min/max; a straddling row whose
    // values lie inside them in every column it reaches changes none of them.
    void resolve_straddling() {
        std::vector<Row> rows;
        rows.swap(_straddling);
        for (const Row& row : rows) _resolve(row);
    }

private:
    struct Row {
        int level;
        qint64 r;
        qint32 low;
        qint32 high;
    };

    bool _inside_known(const Row& row, qint64 from, qint64 to) const {
        for (int c = column_of(from), last = column_of(to - 1); c <= last; ++c) {
            const EnvelopeColumn& column = _result[static_cast<size_t>(c)];
            if (column.empty || row.low < column.min || row.high > column.max) return false;
        }
        return true;
    }

    void _resolve(const Row& row) {
        const qint64 length = run_length(row.level);
        const qint64 from = std::max(row.r * length, begin());
        const qint64 to = std::min({row.r * length + length, _samples, end()});
        if (from >= to || _inside_known(row, from, to)) return;
        if (row.level == 0) {
            add_samples(from, to);
            return;
        }
        // The next finer level's rows of this run.
        const int finer = row.level - 1;
        const qint64 finer_length = run_length(finer);
        const qint64 first = row.r * OverviewLevels::FAN;
        const qint64 count = std::min<qint64>(OverviewLevels::FAN,
                                              (_samples + finer_length - 1) / finer_length - first);
        qint32 values[2 * OverviewLevels::FAN];
        _source.read(finer, first, count, values);
        std::vector<Row> pending;
        for (qint64 i = 0; i < count; ++i) {
            const Row sub{finer, first + i, values[2 * i], values[2 * i + 1]};
            const qint64 sub_from = sub.r * finer_length;
            const qint64 sub_to = std::min(sub_from + finer_length, _samples);
            if (sub_to <= begin() || sub_from >= end()) continue;
            if (sub_from >= begin() && sub_to <= end()) {
                const int c = column_of(sub_from);
                if (sub_to <= edge(c + 1)) {
                    add(c, sub.low, sub.high);
                    continue;
                }
            }
            pending.push_back(sub);
        }
        // After the whole rows, which may make the straddling ones needless.
        for (const Row& sub : pending) _resolve(sub);
    }

    const RecordingEnvelope::Source& _source;
    const qint64 _samples;
    std::vector<qint64> _edges;
    std::vector<EnvelopeColumn> _result;
    std::vector<Row> _straddling;
    std::vector<qint32> _buffer;
};

}  // namespace

int RecordingEnvelope::level_for(double samples_per_column) {
    for (int level = OverviewLevels::LEVELS - 1; level >= 0; --level)
        if (samples_per_column >= 2.0 * run_length(level)) return level;
    return -1;
}

namespace {

bool valid_view(double first, double last, int columns) {
    return columns > 0 && last > first && std::isfinite(first) && std::isfinite(last);
}

// The longest run with at least ALIGNED_RUNS of them in `width` samples; 0: none.
qint64 run_for(double width) {
    qint64 run = 0;
    for (qint64 length : OverviewLevels::LENGTHS)
        if (width + RecordingReader::ALIGNED >= RecordingReader::ALIGNED_RUNS * length)
            run = length;
    return run;
}

// Whether x lies on a multiple of `step`, within `tolerance`.
bool on_grid(double x, double step, double tolerance) {
    return std::abs(x - std::round(x / step) * step) < tolerance;
}

// [first, last) moved onto runs of `run`: outward when its width is not whole runs a column,
// otherwise (a pan) to the nearest run edge.
std::pair<double, double> snap(double first, double last, int columns, double run) {
    const double width = (last - first) / columns;
    if (on_grid(width, run, RecordingReader::ALIGNED)) {
        const double snapped_first = std::round(first / run) * run;
        return {snapped_first, snapped_first + std::round(width / run) * run * columns};
    }
    const double tolerance = RecordingReader::ALIGNED / run;
    const double snapped_first = std::floor(first / run + tolerance) * run;
    const double snapped_width =
        std::ceil((last - snapped_first) / columns / run - tolerance) * run;
    return {snapped_first, snapped_first + snapped_width * columns};
}

// The run aligned_view puts the column edges of [first, last) on; 0: none.
qint64 aligned_run(double first, double last, int columns) {
    if (!valid_view(first, last, columns)) return 0;
    qint64 run = run_for((last - first) / columns);
    // Widened, the view may take a longer run: aligned on that one, it stays as it is when
    // aligned again.
    while (run > 0 && run < OverviewLevels::LENGTHS.back()) {
        const auto [snapped_first, snapped_last] =
            snap(first, last, columns, static_cast<double>(run));
        if (run_for((snapped_last - snapped_first) / columns) == run) break;
        run *= OverviewLevels::FAN;
    }
    return run;
}

}  // namespace

std::pair<double, double> RecordingEnvelope::aligned_view(double first, double last, int columns) {
    const qint64 run = aligned_run(first, last, columns);
    if (run == 0) return {first, last};
    return snap(first, last, columns, static_cast<double>(run));
}

std::vector<EnvelopeColumn> RecordingEnvelope::compute(const Source& source, double first,
                                                       double last, int columns) {
    if (columns <= 0) return {};
    if (!(last > first) || !std::isfinite(first) || !std::isfinite(last))
        return std::vector<EnvelopeColumn>(static_cast<size_t>(columns));
    Columns view(source, first, last, columns);
    if (view.begin() >= view.end()) return view.take();
    const double width = (last - first) / columns;
    const int level = level_for(width);
    // Columns on the samples, or on the finest runs with edges inside them: the samples of
    // nearly every chunk of the view are read, so all at once.
    const double finest = run_length(0);
    if (level < 0 || (level == 0 && !(on_grid(first, finest, RecordingReader::ALIGNED) &&
                                      on_grid(width, finest, RecordingReader::ALIGNED))))
        source.read_ahead(view.begin(), view.end() - view.begin());
    if (level < 0) {
        view.add_samples(view.begin(), view.end());
        return view.take();
    }
    const qint64 length = run_length(level);
    const qint64 first_row = view.begin() / length;
    const qint64 end_row = (view.end() + length - 1) / length;
    std::vector<qint32> rows;
    for (qint64 from = first_row; from < end_row; from += ROWS_AT_ONCE) {
        const qint64 count = std::min(ROWS_AT_ONCE, end_row - from);
        rows.resize(static_cast<size_t>(2 * count));
        source.read(level, from, count, rows.data());
        for (qint64 i = 0; i < count; ++i)
            view.add_row(level, from + i, rows[static_cast<size_t>(2 * i)],
                         rows[static_cast<size_t>(2 * i + 1)]);
    }
    view.resolve_straddling();
    return view.take();
}
