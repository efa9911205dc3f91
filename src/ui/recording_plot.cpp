/*
 * Draws a recording's bound fields as traces on a PlotCanvas and its events as vertical marks, and
 * redraws them whenever the x range changes. Each redraw takes its sample range from drawn_columns
 * and reads each shown row through _points. Rows are split between the GUI thread and one async
 * helper, and the points go to the traces only after both have finished. A canvas range change
 * first passes through _align_view, which may move the range onto the reader's aligned runs and
 * draw once. The _aligning flag keeps the resulting x_range_changed from drawing again.
 */
#include "recording_plot.h"

#include <QBoxLayout>
#include <QColor>
#include <QEvent>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <future>

#include "navigation_toolbar.h"
#include "plot_canvas.h"
#include "plot_trace.h"
#include "recording_reader.h"
#include "scope_colors.h"
#include "vertical_line.h"

namespace {
constexpr double GRID_WIDTH = 0.5;
constexpr double MARK_WIDTH = 0.6;
// Marks drawn at most in one view; a view holding more shows the first ones.
constexpr size_t MOST_MARKS = 1000;

// Kinds are indexed by RecordingEventKind cast to size_t; a larger value gets no mark and is named
// by its number in event_text.
constexpr size_t KINDS = 4;
const std::array<QString, KINDS> KIND_NAMES = {
    QStringLiteral("подключение"), QStringLiteral("пропуск"), QStringLiteral("срабатывание"),
    QStringLiteral("метка")};
const std::array<QColor, KINDS> KIND_COLORS = {QColor(0x2c, 0xa0, 0x2c), QColor(0xd6, 0x27, 0x28),
                                               QColor(0x94, 0x67, 0xbd), QColor(0x20, 0x20, 0x20)};

// Only the GAP text carries a figure, the event's count of records not written.
QString kind_text(const RecordingEvent& event) {
    switch (event.kind) {
        case RecordingEventKind::CONNECTION:
            return QStringLiteral("новое подключение");
        case RecordingEventKind::GAP:
            return QStringLiteral("не записано записей: %1").arg(event.count);
        case RecordingEventKind::TRIGGER:
            return QStringLiteral("условие синхронизации выполнено");
        case RecordingEventKind::MARK:
            return QStringLiteral("метка пользователя");
    }
    // Reached for a kind value outside the four enumerators, which gives an empty text.
    return QString();
}
}  // namespace

// One trace per row is made and cleared here, so trace(row) is valid for every row before any
// recording is opened; colours follow PLOT_COLORS by row index.
RecordingPlot::RecordingPlot()
    : _canvas(std::make_unique<PlotCanvas>(FIGURE_WIDTH, FIGURE_HEIGHT, FIGURE_DPI)),
      _toolbar(std::make_unique<NavigationToolbar>(_canvas.get())) {
    _canvas->set_grid(QColor(Qt::gray), LineStyle::Dashed, GRID_WIDTH);
    for (int row = 0; row < ROWS; ++row) {
        TraceStyle style;
        style.color = QColor(ScopeColors::PLOT_COLORS.at(static_cast<size_t>(row)));
        style.line_width = 1.0;
        _traces.push_back(_canvas->trace({}, {}, style));
        _traces.back()->clear();
    }
    // The view moved onto the runs draws once, after it is set.
    connect(_canvas.get(), &PlotCanvas::x_range_changed, this, [this] {
        // While _align_view sets the range itself, nothing happens here; otherwise an alignment
        // that moves the view draws on its own, and only a view already aligned is drawn here, so
        // each change draws exactly once.
        if (!_aligning && !_align_view()) redraw();
    });
    connect(_canvas.get(), &PlotCanvas::mouse_moved, this,
            [this](const PlotMouseEvent& event) { _hover(event); });
    // The filter takes the canvas's wheel and resize events, see eventFilter.
    _canvas->installEventFilter(this);
}

RecordingPlot::~RecordingPlot() = default;

void RecordingPlot::set_recording(std::shared_ptr<const RecordingReader> reader) {
    _reader = std::move(reader);
    // Rows are unbound (slot -1) so that a slot number from the previous file is never read from
    // the new one.
    for (Row& row : _rows) row = Row();
    for (PlotTrace* trace : _traces) trace->clear();
    show_all();
}

void RecordingPlot::bind(int row, int slot, double multiplier) {
    // Without a reader the slot is forced to -1, which makes _shown false and clears the trace.
    _rows[static_cast<size_t>(row)] = Row{_reader ? slot : -1, multiplier};
    _draw(row);
    _canvas->rescale_y();
    _canvas->request_repaint();
}

// Gives 0 for every sample without a reader or with a rate of 0 or less; at 1000 Hz, sample 500
// gives 0.5 s.
double RecordingPlot::seconds(double sample) const {
    const int rate = _reader ? _reader->info().rate_hz : 0;
    return rate > 0 ? sample / rate : 0;
}

double RecordingPlot::duration() const {
    return _reader ? seconds(static_cast<double>(_reader->info().samples)) : 0;
}

int RecordingPlot::columns() const {
    // Kept at least 1 so that the envelope has a column and the step in _points never divides by
    // zero.
    return std::max(1, static_cast<int>(std::lround(_canvas->axes_rect().width())));
}

std::pair<double, double> RecordingPlot::view_samples() const {
    const auto [lower, upper] = _canvas->x_range();
    const double rate = _reader ? _reader->info().rate_hz : 0;
    return {lower * rate, upper * rate};
}

void RecordingPlot::show_all() {
    const double end = duration();
    // set_x_range draws the traces through x_range_changed.
    _canvas->set_x_range(0, end > 0 ? end : 1);
    redraw();
    _canvas->rescale_y();
    // Resetting after the range is set makes this whole view the toolbar's home.
    _toolbar->reset_view_history();
    _canvas->request_repaint();
}

void RecordingPlot::centre_on(double seconds) {
    const auto [lower, upper] = _canvas->x_range();
    const double half = (upper - lower) / 2;
    // The new range is not clamped, so a view centred near either end reaches past the recording.
    _canvas->set_x_range(seconds - half, seconds + half);
    _canvas->request_repaint();
}

void RecordingPlot::redraw() {
    const auto [first, last] = drawn_columns();
    const int width = columns();
    std::vector<int> shown;
    for (int row = 0; row < ROWS; ++row) {
        if (_shown(row))
            shown.push_back(row);
        else
            _traces[static_cast<size_t>(row)]->clear();
    }
    // Every other row on a helper thread: the reader decodes the file's chunks outside the HDF5
    // library's lock, so two rows are read at once.
    std::array<Points, ROWS> points;
    // Worker number `from` reads shown[from], shown[from+2] and so on; with shown = {0, 2, 3} the
    // helper reads row 2 and this thread rows 0 and 3. Each row writes its own element of points,
    // so the two never share one.
    auto read_rows = [&](size_t from) {
        for (size_t i = from; i < shown.size(); i += 2)
            points[static_cast<size_t>(shown[i])] = _points(shown[i], first, last, width);
    };
    std::future<void> helper;
    // A helper only pays off with two or more shown rows.
    if (shown.size() > 1) helper = std::async(std::launch::async, read_rows, 1);
    read_rows(0);
    // Waits for the helper before its points are used; get also rethrows an exception raised on
    // the helper.
    if (helper.valid()) helper.get();
    for (int row : shown) {
        Points& drawn = points[static_cast<size_t>(row)];
        _traces[static_cast<size_t>(row)]->set_data(std::move(drawn.x), std::move(drawn.y));
    }
    _place_marks();
    _canvas->request_repaint();
}

// Positions are compared in samples; a view already within ALIGNED of its aligned form is left
// alone and false tells the caller to draw it.
bool RecordingPlot::_align_view() {
    if (!_reader) return false;
    const auto [first, last] = view_samples();
    const auto [aligned_first, aligned_last] =
        RecordingReader::aligned_view(first, last, columns());
    if (std::abs(aligned_first - first) < ALIGNED && std::abs(aligned_last - last) < ALIGNED)
        return false;
    // The flag makes the x_range_changed handler ignore the change this call causes, so it is not
    // drawn twice.
    _aligning = true;
    _canvas->set_x_range(seconds(aligned_first), seconds(aligned_last));
    _aligning = false;
    redraw();
    return true;
}

// Uses the same test as _align_view but never moves the view; a view within ALIGNED gets the exact
// aligned edges so that the reads land on the runs.
std::pair<double, double> RecordingPlot::drawn_columns() const {
    const auto [first, last] = view_samples();
    const auto aligned = RecordingReader::aligned_view(first, last, columns());
    // An aligned view: its edges exactly on the runs, not a rounding error off them.
    if (std::abs(aligned.first - first) < ALIGNED && std::abs(aligned.second - last) < ALIGNED)
        return aligned;
    return {first, last};
}

bool RecordingPlot::_shown(int row) const {
    return _reader && _rows[static_cast<size_t>(row)].slot >= 0 && _reader->info().samples > 0;
}

RecordingPlot::Points RecordingPlot::_points(int row, double first, double last, int width) const {
    const Row& bound = _rows[static_cast<size_t>(row)];
    const qint64 samples = _reader->info().samples;
    // The view's samples that lie inside the recording: a view [-10, 90) over 50 samples gives 50.
    const double inside = std::min<double>(last, samples) - std::max(first, 0.0);
    Points points;
    QVector<double>& x = points.x;
    QVector<double>& y = points.y;
    // At 800 columns a view holding up to 1600 samples is drawn from the samples themselves.
    if (inside <= 2.0 * width) {
        // Fewer than two samples a column: the samples themselves, one beyond each edge of the
        // view so that the line runs to the border.
        const qint64 begin = std::max<qint64>(0, static_cast<qint64>(std::floor(first)) - 1);
        const qint64 end = std::min<qint64>(samples, static_cast<qint64>(std::ceil(last)) + 1);
        const qint64 count = std::max<qint64>(0, end - begin);
        std::vector<qint32> values(static_cast<size_t>(count));
        if (count > 0) _reader->read(bound.slot, begin, count, values.data());
        x.reserve(static_cast<int>(count));
        y.reserve(static_cast<int>(count));
        for (qint64 k = 0; k < count; ++k) {
            x.append(seconds(static_cast<double>(begin + k)));
            y.append(values[static_cast<size_t>(k)] * bound.multiplier);
        }
    } else {
        // Each column's min and max at its middle, ordered so that the line goes on from the
        // nearer end: no stroke crosses a column that the samples do not reach.
        const std::vector<EnvelopeColumn> envelope =
            _reader->envelope(bound.slot, first, last, width);
        // Samples per column; the x of column c is the middle of its span.
        const double step = (last - first) / width;
        x.reserve(2 * width);
        y.reserve(2 * width);
        double previous = 0;
        for (int c = 0; c < width; ++c) {
            const EnvelopeColumn& column = envelope[static_cast<size_t>(c)];
            // An empty column adds no points.
            if (column.empty) continue;
            const double low = column.min * bound.multiplier;
            const double high = column.max * bound.multiplier;
            const double at = seconds(first + (c + 0.5) * step);
            // With the previous point at 5 and a column of 4 to 9, 4 is nearer, so the column is
            // drawn 4 then 9.
            const bool rising =
                y.isEmpty() || std::abs(previous - low) <= std::abs(previous - high);
            x.append(at);
            x.append(at);
            y.append(rising ? low : high);
            y.append(rising ? high : low);
            previous = y.back();
        }
    }
    return points;
}

// Draws one row only, for bind; marks and the other rows stay as they are.
void RecordingPlot::_draw(int row) {
    PlotTrace* trace = _traces[static_cast<size_t>(row)];
    if (!_shown(row)) {
        trace->clear();
        return;
    }
    // Columns are the view's pixel columns; the reader leaves those outside the recording empty.
    const auto [first, last] = drawn_columns();
    Points points = _points(row, first, last, columns());
    trace->set_data(std::move(points.x), std::move(points.y));
}

// Lines are kept in a pool per kind: the first shown[kind] of each pool are reused for this view,
// new ones are made only when a pool runs out, and the rest are hidden.
void RecordingPlot::_place_marks() {
    std::array<size_t, KINDS> shown{};
    size_t total = 0;
    if (_reader) {
        const auto [first, last] = view_samples();
        for (const RecordingEvent& event : _reader->events()) {
            // Both edges count, so an event exactly on the view's last sample is marked.
            if (event.sample < first || event.sample > last) continue;
            const auto kind = static_cast<size_t>(event.kind);
            // The cap is over all kinds together, and the marks kept are the first in the reader's
            // event order.
            if (kind >= KINDS || total == MOST_MARKS) continue;
            ++total;
            auto& pool = _marks[kind];
            if (shown[kind] == pool.size())
                pool.push_back(std::make_unique<VerticalLine>(_canvas.get(), KIND_COLORS[kind],
                                                              LineStyle::Solid, MARK_WIDTH));
            VerticalLine& mark = *pool[shown[kind]++];
            mark.set_x(seconds(static_cast<double>(event.sample)));
            mark.set_visible(true);
        }
    }
    for (size_t kind = 0; kind < KINDS; ++kind)
        for (size_t k = shown[kind]; k < _marks[kind].size(); ++k)
            _marks[kind][k]->set_visible(false);
}

int RecordingPlot::marks_shown() const {
    int shown = 0;
    for (const auto& pool : _marks)
        for (const auto& mark : pool) shown += mark->is_visible() ? 1 : 0;
    return shown;
}

// Every event is measured in pixels; best starts at EVENT_PICK_PIXELS, so nothing farther is
// picked, and with `<=` a later event at the same distance wins.
std::optional<size_t> RecordingPlot::event_at(double pixel_x) const {
    if (!_reader) return std::nullopt;
    std::optional<size_t> nearest;
    double best = EVENT_PICK_PIXELS;
    const auto& events = _reader->events();
    for (size_t k = 0; k < events.size(); ++k) {
        const double x = seconds(static_cast<double>(events[k].sample));
        const double distance = std::abs(_canvas->data_to_pixel({x, 0}).x() - pixel_x);
        if (distance <= best) {
            best = distance;
            nearest = k;
        }
    }
    return nearest;
}

QString RecordingPlot::time_of_day(double seconds) const {
    if (!_reader) return QString();
    // The time in seconds becomes whole milliseconds added to the recording's start; 1.2345 s adds
    // 1235 ms.
    return _reader->info()
        .started.addMSecs(static_cast<qint64>(std::llround(seconds * 1000)))
        .toString(QStringLiteral("HH:mm:ss.zzz"));
}

QString RecordingPlot::event_text(size_t index) const {
    // Needs a reader; at() throws for an index outside the events.
    const RecordingEvent& event = _reader->events().at(index);
    const double at = seconds(static_cast<double>(event.sample));
    const auto kind = static_cast<size_t>(event.kind);
    const QString name = kind < KIND_NAMES.size() ? KIND_NAMES[kind] : QString::number(kind);
    return QStringLiteral("%1: %2, t = %3 с (%4)")
        .arg(name, kind_text(event), QString::number(at, 'f', 6), time_of_day(at));
}

void RecordingPlot::_hover(const PlotMouseEvent& event) {
    const std::optional<size_t> found = event_at(event.pixel.x());
    if (found) {
        QToolTip::showText(_canvas->mapToGlobal(event.pixel.toPoint()), event_text(*found),
                           _canvas.get());
        _tooltip_shown = true;
    } else if (_tooltip_shown) {
        QToolTip::hideText();
        _tooltip_shown = false;
    }
}

void RecordingPlot::_zoom_at(double x, double factor) {
    const auto [lower, upper] = _canvas->x_range();
    const double least = seconds(LEAST_SAMPLES);
    // The data point under the pointer stays put: a view [0, 10] zoomed at 2 by 0.8 becomes [0.4,
    // 8.4].
    double new_lower = x - (x - lower) * factor;
    double new_upper = x + (upper - x) * factor;
    // A view narrower than LEAST_SAMPLES is widened to exactly that, around its middle.
    if (new_upper - new_lower < least) {
        const double middle = (new_lower + new_upper) / 2;
        new_lower = middle - least / 2;
        new_upper = middle + least / 2;
    }
    _canvas->set_x_range(new_lower, new_upper);
    _canvas->request_repaint();
}

bool RecordingPlot::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _canvas.get() && event->type() == QEvent::Wheel && _reader) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        // 120 angle units make one notch; -1 notch gives a factor of 1.25, which widens the view.
        const double notches = wheel->angleDelta().y() / 120.0;
        if (notches != 0) {
            const QPointF data = _canvas->pixel_to_data(wheel->position());
            _zoom_at(data.x(), std::pow(WHEEL_ZOOM, notches));
        }
        // The wheel is consumed even when it has no vertical turn, so the canvas never handles it
        // itself.
        return true;
    }
    // A new width: as many columns as it now has pixels.
    if (watched == _canvas.get() && event->type() == QEvent::Resize && _reader) redraw();
    return QObject::eventFilter(watched, event);
}

void RecordingPlot::place_in(QBoxLayout& layout) const {
    layout.addWidget(_toolbar.get());
    layout.addWidget(_canvas.get(), 1);
}
