/*
 * Shows two cursor lines on a recording's plot, each snapped to the nearest sample, with a table
 * of span statistics for every channel between them. refresh blanks the rows and hands a task to
 * its own worker thread; the task reads each channel's figures and posts them back through
 * queue_call. A generation counter drops results from requests that were superseded, and a shared
 * flag cancels the older task between channels. set_recording and switching off both bump the
 * generation and cancel any task still running.
 */
#include "recording_cursors.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QTableWidget>
#include <cmath>

#include "logger.h"
#include "plot_canvas.h"
#include "process_thread.h"
#include "recording_plot.h"
#include "recording_range.h"
#include "recording_reader.h"
#include "span_statistics.h"
#include "thread_order.h"

namespace {
using Cells = std::array<double, 8>;

// When there are no statistics, for example after a read error, all eight cells are NaN. Otherwise
// the order is at A, at B, difference, min, max, range, mean, rms.
Cells cells_of(const std::optional<SpanStatistics>& s) {
    if (!s) return {NAN, NAN, NAN, NAN, NAN, NAN, NAN, NAN};
    return {s->at_a, s->at_b, s->difference, s->min, s->max, s->range, s->mean, s->rms};
}
}  // namespace

// The worker is started before _switch, because switching on can queue a statistics task.
RecordingCursors::RecordingCursors(QObject* form, RecordingPlot& plot, Channels channels)
    : _w(CursorReadout::form_widgets(form, QStringLiteral("_record"))),
      _plot(plot),
      _channels(std::move(channels)),
      _lines(std::make_unique<CursorLines>(plot.canvas())),
      _worker(std::make_unique<ProcessThread>()) {
    CursorReadout::prepare(
        this, _w, *_lines, [this](bool on) { _switch(on); },
        [this](CursorLines::Cursor cursor, double x) { _move(cursor, x); });
    _worker->start();
    _switch(is_on());
}

// The worker thread is stopped and joined, so no queued task runs against a destroyed object.
RecordingCursors::~RecordingCursors() {
    _worker->stop_thread();
    _worker->wait_finished();
}

// Figures for the old reader are dropped and its task is cancelled. If the cursors are on, they
// are placed and snapped again for the new reader.
void RecordingCursors::set_recording(std::shared_ptr<const RecordingReader> reader) {
    ++_generation;
    _cancel->store(true);
    _computing = false;
    _reader = std::move(reader);
    if (is_on()) _switch(true);
}

bool RecordingCursors::is_on() const {
    return _w.check_box->isChecked();
}

// Switching off also invalidates any pending figures. Switching on brings the lines into view and
// then snaps both through _move.
void RecordingCursors::_switch(bool on) {
    _lines->set_visible(on);
    _w.panel->setVisible(on);
    if (!on) {
        ++_generation;
        _cancel->store(true);
        _computing = false;
        return;
    }
    _lines->place_in_view();
    for (CursorLines::Cursor cursor : {CursorLines::A, CursorLines::B})
        _move(cursor, _lines->position(cursor));
}

// Seconds times rate, rounded and then clamped to [0, samples−1]. For example, 0.0123 s at 1000 Hz
// gives 12.3, which becomes 12, and −1 s gives 0. With no reader or an empty recording the result
// is 0.
qint64 RecordingCursors::_sample(CursorLines::Cursor cursor) const {
    if (!_reader || _reader->info().samples == 0) return 0;
    const double rate = _reader->info().rate_hz;
    const auto k = static_cast<qint64>(std::llround(_lines->position(cursor) * rate));
    return std::clamp<qint64>(k, 0, _reader->info().samples - 1);
}

// Ordered as min and max, so a cursor B to the left of A still gives a forward span.
std::optional<std::pair<qint64, qint64>> RecordingCursors::range() const {
    if (!is_on() || !_reader) return std::nullopt;
    const qint64 a = _sample(CursorLines::A);
    const qint64 b = _sample(CursorLines::B);
    return std::pair{std::min(a, b), std::max(a, b)};
}

// Non-finite positions are ignored. The blocker keeps the spin box's update from emitting its own
// change signal.
void RecordingCursors::_move(CursorLines::Cursor cursor, double x) {
    if (!is_on() || !std::isfinite(x)) return;
    // Snapped to the nearest sample inside the recording.
    _lines->set_position(cursor, x);
    const double snapped = _reader ? _plot.seconds(static_cast<double>(_sample(cursor))) : x;
    _lines->set_position(cursor, snapped);
    const QSignalBlocker blocker(cursor == CursorLines::A ? _w.spin_a : _w.spin_b);
    (cursor == CursorLines::A ? _w.spin_a : _w.spin_b)->setValue(snapped);
    refresh();
}

// Δt is signed, as B minus A. For example, a = 1 and b = 1.5 give Δt 0.5 and 1/Δt 2 Гц. With Δt
// equal to 0 the frequency is shown as NONE.
void RecordingCursors::_show_times() {
    const double a = _lines->position(CursorLines::A);
    const double b = _lines->position(CursorLines::B);
    const double dt = b - a;
    const QString frequency =
        dt == 0 ? CursorReadout::NONE : CursorReadout::number_text(1 / dt) + QStringLiteral(" Гц");
    QString text =
        QStringLiteral("t_A = %1 с (%2); t_B = %3 с (%4); Δt = %5 с; 1/Δt = %6")
            .arg(CursorReadout::number_text(a), _plot.time_of_day(a), CursorReadout::number_text(b),
                 _plot.time_of_day(b), CursorReadout::number_text(dt), frequency);
    if (_computing) text += QStringLiteral("; ") + COMPUTING;
    _w.label_times->setText(text);
}

// With no reader or no channels, shown is emitted at once and no task is queued.
void RecordingCursors::refresh() {
    if (!is_on()) return;
    const int generation = ++_generation;
    const std::vector<Channel> channels = _reader ? _channels() : std::vector<Channel>();
    QTableWidget* table = _w.table;
    table->setRowCount(static_cast<int>(channels.size()));
    for (size_t r = 0; r < channels.size(); ++r) {
        CursorReadout::show_row(table, static_cast<int>(r), channels[r].name, channels[r].color,
                                cells_of(std::nullopt));
        for (int c = 0; c < table->columnCount(); ++c) table->item(int(r), c)->setText(QString());
    }
    _computing = !channels.empty();
    _show_times();
    if (!_computing) {
        emit shown();
        return;
    }
    // The request before this one stops at its next chunk.
    _cancel->store(true);
    // Each request gets a fresh flag. The task keeps its own pointer to it, so replacing _cancel
    // here does not affect a task already running.
    _cancel = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<const std::atomic<bool>> cancel = _cancel;
    const qint64 a = _sample(CursorLines::A);
    const qint64 b = _sample(CursorLines::B);
    std::shared_ptr<const RecordingReader> reader = _reader;
    // The task captures copies of the channels and the reader pointer, so it keeps working on the
    // recording it was given even if set_recording replaces it.
    _worker->add_task([this, generation, channels, reader, a, b, cancel] {
        std::vector<Cells> figures;
        for (const Channel& channel : channels) {
            if (cancel->load()) return;
            std::optional<SpanStatistics> stats;
            try {
                stats = RecordingRange::statistics(*reader, channel.slot, a, b, channel.scale,
                                                   cancel.get());
            } catch (const RecordingReadError& error) {
                qCWarning(logger()).noquote()
                    << QStringLiteral("Cursor figures not read: ") + error.english();
            }
            figures.push_back(cells_of(stats));
        }
        queue_call(this, [this, generation, channels, figures] {
            // Results from a superseded request or an older recording are dropped here.
            if (generation != _generation) return;
            _computing = false;
            for (size_t r = 0; r < channels.size(); ++r)
                CursorReadout::show_row(_w.table, static_cast<int>(r), channels[r].name,
                                        channels[r].color, figures[r]);
            _show_times();
            emit shown();
        });
    });
}
