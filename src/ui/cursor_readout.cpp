/*
 * Keeps a pair of A/B cursor lines on a plot canvas and fills a readout from a ReadoutFrame
 * snapshot that the Source callback supplies. prepare() connects the check box, both spin boxes
 * and line drags to _switch() and _move(). refresh() takes a new frame and snaps both cursors,
 * while _move() snaps only the one that moved. Both paths end in _show(), which writes the time
 * label, the statistics table and the step figures, in that order. Snapping sets the line and its
 * spin box with the box's signals blocked, and switching off drops the frame.
 */
#include "cursor_readout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QSignalBlocker>
#include <QTableWidget>
#include <algorithm>
#include <cmath>
#include <optional>

#include "form_widget.h"
#include "plot_canvas.h"
#include "sample_times.h"
#include "span_statistics.h"
#include "step_figures.h"

namespace {

// The samples usable for a channel: the shorter of its times and of the value list that measured()
// reads, which is the computed values whenever any exist. Example: 100 times and 98 computed
// values give 98.
size_t usable_count(const ReadoutFrame::Channel& channel) {
    const int values = channel.computed.isEmpty() ? channel.values.size() : channel.computed.size();
    return static_cast<size_t>(std::min(channel.times.size(), values));
}

// The channel's statistics or step figures, from its raw samples or its computed values.
template <typename Measure, typename... Rest>
auto measured(const ReadoutFrame::Channel& channel, Measure measure, Rest... rest) {
    // Computed values replace the raw ones whenever they are present; both branches pass the same
    // trailing arguments to measure.
    if (channel.computed.isEmpty()) return measure(channel.values.constData(), rest...);
    return measure(channel.computed.constData(), rest...);
}

QIcon swatch(const QColor& color) {
    // An invalid colour gives an empty icon, so the row heading shows no swatch.
    if (!color.isValid()) return QIcon();
    QPixmap pixmap(CursorReadout::SWATCH_SIZE, CursorReadout::SWATCH_SIZE);
    pixmap.fill(color);
    return QIcon(pixmap);
}

QString figure(const std::optional<double>& value, const QString& unit) {
    // A missing figure shows as NONE alone, without its unit.
    if (!value) return CursorReadout::NONE;
    return CursorReadout::number_text(*value) + QStringLiteral(" ") + unit;
}

}  // namespace

CursorReadout::CursorReadout(PlotCanvas* canvas, const Widgets& widgets, Source source,
                             int channels)
    : _w(widgets), _source(std::move(source)), _lines(std::make_unique<CursorLines>(canvas)) {
    // With no panel, the table itself is what gets shown and hidden with the cursors.
    if (!_w.panel) _w.panel = _w.table;
    prepare(this, _w, *_lines, [this](bool on) { _switch(on); },
            [this](CursorLines::Cursor cursor, double x) { _move(cursor, x); });
    if (_w.step_channel) {
        _w.step_channel->clear();
        // Item data holds the channel number, with 0 for «—»; _fill_step and setup_part read it
        // back. With channels = 3 the list is —, 1, 2, 3.
        _w.step_channel->addItem(NONE, 0);
        for (int n = 1; n <= channels; ++n) _w.step_channel->addItem(QString::number(n), n);
        connect(_w.step_channel, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                [this] { _fill_step(); });
    }
    // Brings the lines, the panel and the readout into line with the box's state at construction.
    _switch(is_on());
}

CursorReadout::~CursorReadout() = default;

void CursorReadout::prepare(QObject* owner, const Widgets& w, CursorLines& lines,
                            const std::function<void(bool)>& on_switch,
                            const std::function<void(CursorLines::Cursor, double)>& on_move) {
    w.table->setColumnCount(COLUMNS.size());
    w.table->setHorizontalHeaderLabels(COLUMNS);
    w.table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Columns as narrow as their numbers: the whole row fits beside the headings more often.
    w.table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    for (QDoubleSpinBox* spin : {w.spin_a, w.spin_b}) {
        // With keyboard tracking off, valueChanged fires once an edit is finished, not on every
        // keystroke, so a typed value moves the cursor once.
        spin->setKeyboardTracking(false);
        // Narrower than its widest value would ask for, so the plot's column fits a small screen.
        spin->setMinimumWidth(SPIN_MIN_WIDTH);
    }
    QObject::connect(w.check_box, &QCheckBox::toggled, owner, on_switch);
    QObject::connect(w.spin_a, QOverload<double>::of(&QDoubleSpinBox::valueChanged), owner,
                     [on_move](double x) { on_move(CursorLines::A, x); });
    QObject::connect(w.spin_b, QOverload<double>::of(&QDoubleSpinBox::valueChanged), owner,
                     [on_move](double x) { on_move(CursorLines::B, x); });
    // A drag reports its cursor and x directly to on_move, the same handler the spin boxes reach.
    QObject::connect(&lines, &CursorLines::dragged, owner, on_move);
}

// The step widgets stay null here, so _fill_step does nothing until the caller supplies both of
// them.
CursorReadout::Widgets CursorReadout::form_widgets(const QObject* form, const QString& suffix) {
    Widgets w;
    w.check_box = form_widget<QCheckBox>(form, QStringLiteral("check_box_cursors") + suffix);
    w.spin_a =
        form_widget<QDoubleSpinBox>(form, QStringLiteral("double_spin_box_cursor_a") + suffix);
    w.spin_b =
        form_widget<QDoubleSpinBox>(form, QStringLiteral("double_spin_box_cursor_b") + suffix);
    w.label_times = form_widget<QLabel>(form, QStringLiteral("label_cursor_times") + suffix);
    w.table = form_widget<QTableWidget>(form, QStringLiteral("table_cursor_readout") + suffix);
    w.panel = form_widget<QWidget>(form, QStringLiteral("widget_cursor_readout") + suffix);
    return w;
}

bool CursorReadout::is_on() const {
    return _w.check_box->isChecked();
}

void CursorReadout::set_panel_allowed(bool allowed) {
    _panel_allowed = allowed;
    // The panel is shown only while the cursors are on and the view allows it.
    _w.panel->setVisible(is_on() && _panel_allowed);
}

void CursorReadout::_switch(bool on) {
    _lines->set_visible(on);
    _w.panel->setVisible(on && _panel_allowed);
    if (!on) {
        // Let the snapshots go: nothing is computed while off.
        _frame = ReadoutFrame();
        return;
    }
    // The lines are placed in the view first; refresh() then snaps whatever positions
    // place_in_view() left.
    _lines->place_in_view();
    refresh();
}

QDoubleSpinBox* CursorReadout::_spin(CursorLines::Cursor cursor) const {
    return cursor == CursorLines::A ? _w.spin_a : _w.spin_b;
}

void CursorReadout::refresh() {
    if (!is_on()) return;
    // The frame is taken only here; _move() works on the last frame taken.
    _frame = _source();
    // A new time base moves each cursor to its nearest sample there.
    for (CursorLines::Cursor cursor : {CursorLines::A, CursorLines::B})
        _snap(cursor, _lines->position(cursor));
    _show();
}

void CursorReadout::_move(CursorLines::Cursor cursor, double x) {
    // A non-finite position, or any move while the cursors are off, is ignored.
    if (!is_on() || !std::isfinite(x)) return;
    _snap(cursor, x);
    _show();
}

void CursorReadout::_snap(CursorLines::Cursor cursor, double x) {
    const QVector<double>& times = _frame.times;
    // With no times, x stays as given; otherwise it becomes the time at the index that
    // SampleTimes::nearest returns for x.
    if (!times.isEmpty())
        x = times[static_cast<int>(SampleTimes::nearest(times.constData(), times.size(), x))];
    _lines->set_position(cursor, x);
    // Blocking the spin box's signals keeps setValue from calling _move again through
    // valueChanged.
    const QSignalBlocker blocker(_spin(cursor));
    _spin(cursor)->setValue(x);
}

void CursorReadout::_show() {
    _show_times();
    _fill_table();
    _fill_step();
}

QString CursorReadout::row_heading(int number, const QString& field) {
    return QStringLiteral("%1: %2").arg(number).arg(field);
}

QString CursorReadout::number_text(double value) {
    // NaN and the infinities show as NONE, which is how show_row renders a missing statistic.
    if (!std::isfinite(value)) return NONE;
    const double magnitude = std::abs(value);
    // Exponent form is used from 1e12 upward and below 1e-4, zero excepted, with 'g' and six
    // significant digits; for example, 5e-5 gives "5e-05".
    if (magnitude >= 1e12 || (magnitude != 0 && magnitude < 1e-4))
        return QString::number(value, 'g', DIGITS);
    // Otherwise six decimals are written, then trailing zeros and a bare point are cut: 2.5
    // becomes "2.500000" and then "2.5", and 3.0 ends as "3". A negative zero, "-0.000000", ends
    // as "0".
    QString text = QString::number(value, 'f', DIGITS);
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    if (text == QLatin1String("-0")) text = QStringLiteral("0");
    return text;
}

void CursorReadout::_show_times() {
    const double a = _lines->position(CursorLines::A);
    const double b = _lines->position(CursorLines::B);
    const double dt = b - a;
    // 1/Δt is computed only when the cursors differ: Δt = 0.02 s shows 50 Гц, and equal positions
    // show NONE.
    const QString frequency = dt == 0 ? NONE : number_text(1 / dt) + QStringLiteral(" Гц");
    _w.label_times->setText(QStringLiteral("t_A = %1 с; t_B = %2 с; Δt = %3 с; 1/Δt = %4")
                                .arg(number_text(a), number_text(b), number_text(dt), frequency));
}

void CursorReadout::_fill_table() {
    QTableWidget* table = _w.table;
    const int rows = static_cast<int>(_frame.channels.size());
    // One row per frame channel: setRowCount drops the rows of channels no longer present, and
    // show_row reuses the items already there.
    table->setRowCount(rows);
    for (int r = 0; r < rows; ++r) {
        const ReadoutFrame::Channel& channel = _frame.channels[static_cast<size_t>(r)];
        const size_t count = usable_count(channel);
        const double* times = channel.times.constData();
        // Statistics between the A and B sample indices, each found among the first count times.
        // Without a result the whole row is NaN and so shows NONE.
        const auto stats = measured(
            channel, [](auto* values, auto... rest) { return SpanStatistics::of(values, rest...); },
            count, SampleTimes::nearest(times, count, _lines->position(CursorLines::A)),
            SampleTimes::nearest(times, count, _lines->position(CursorLines::B)), channel.scale);
        show_row(
            table, r, channel.name, channel.color,
            {stats ? stats->at_a : NAN, stats ? stats->at_b : NAN, stats ? stats->difference : NAN,
             stats ? stats->min : NAN, stats ? stats->max : NAN, stats ? stats->range : NAN,
             stats ? stats->mean : NAN, stats ? stats->rms : NAN});
    }
}

void CursorReadout::show_row(QTableWidget* table, int r, const QString& name, const QColor& color,
                             const std::array<double, 8>& cells) {
    QTableWidgetItem* heading = table->verticalHeaderItem(r);
    // Heading and cell items are created once; after that they only get new text.
    if (!heading) {
        heading = new QTableWidgetItem();
        table->setVerticalHeaderItem(r, heading);
    }
    heading->setText(name);
    heading->setIcon(swatch(color));
    for (int c = 0; c < COLUMNS.size(); ++c) {
        QTableWidgetItem* item = table->item(r, c);
        if (!item) {
            item = new QTableWidgetItem();
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table->setItem(r, c, item);
        }
        item->setText(number_text(cells[static_cast<size_t>(c)]));
    }
}

QString CursorReadout::step_text(const StepFigures& f) {
    return QStringLiteral("Нарастание: %1; Перерегулирование: %2; Пик: %3; Установление (±2 %): %4")
        .arg(figure(f.rise_time, QStringLiteral("с")), figure(f.overshoot, QStringLiteral("%")),
             figure(f.peak_time, QStringLiteral("с")),
             figure(f.settling_time, QStringLiteral("с")));
}

void CursorReadout::_fill_step() {
    if (!_w.step_channel || !_w.step_figures) return;
    // The item data is the channel number, and 0 means «—».
    const int number = _w.step_channel->currentData().toInt();
    // No chosen channel, or cursors that are off, clears the figures line.
    if (number <= 0 || !is_on()) {
        _w.step_figures->clear();
        return;
    }
    StepFigures figures;
    // The frame channel with the chosen number is used; when none matches, step_text shows a
    // default-constructed StepFigures.
    for (const ReadoutFrame::Channel& channel : _frame.channels) {
        if (channel.number != number) continue;
        const size_t count = usable_count(channel);
        const double* times = channel.times.constData();
        figures = measured(
            channel, [](auto* values, auto... rest) { return StepFigures::of(values, rest...); },
            times, count, SampleTimes::nearest(times, count, _lines->position(CursorLines::A)),
            SampleTimes::nearest(times, count, _lines->position(CursorLines::B)), channel.scale);
    }
    _w.step_figures->setText(step_text(figures));
}

Setup::ScopeCursors CursorReadout::setup_part() const {
    Setup::ScopeCursors cursors;
    cursors.on = _w.check_box->isChecked();
    cursors.a_s = _w.spin_a->value();
    cursors.b_s = _w.spin_b->value();
    const int step = _w.step_channel ? _w.step_channel->currentData().toInt() : 0;
    // The step channel is set only for a real choice, so «—» leaves it unset.
    if (step > 0) cursors.step_channel = step;
    return cursors;
}

void CursorReadout::apply_setup(const Setup::Cursors& cursors, std::optional<int> step_channel) {
    // The spin boxes are set first. Their valueChanged reaches _move, which moves nothing while
    // the cursors are off.
    _w.spin_a->setValue(cursors.a_s);
    _w.spin_b->setValue(cursors.b_s);
    if (_w.step_channel)
        _w.step_channel->setCurrentIndex(
            std::max(0, _w.step_channel->findData(step_channel.value_or(0))));
    // The check box is set last. setChecked emits toggled only on a change, and that change runs
    // _switch with the new spin values already in place.
    _w.check_box->setChecked(cursors.on);
}
