/*
 * Ties the recording tab's widgets to a RecordingReader, a RecordingPlot, a ScopeTable of field
 * choices and RecordingCursors. Opening a file builds a reader, and only when that succeeds are
 * the plot, the fields and the cursors switched to it. Each row keeps its last wanted field if the
 * new file has it. Every table change goes through _bind, which maps the row's field name to a
 * slot, binds the plot row and refreshes the cursors. The event buttons recentre the view, and
 * chosen_range gives the samples a save covers: the cursors' span, or else the visible samples.
 */
#include "recording_viewer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "cursor_readout.h"
#include "export_writer.h"
#include "form_widget.h"
#include "label_report.h"
#include "logger.h"
#include "navigation_toolbar.h"
#include "plot_canvas.h"
#include "process_thread.h"
#include "recording_cursors.h"
#include "recording_plot.h"
#include "recording_reader.h"
#include "recording_texts.h"
#include "scope_colors.h"
#include "scope_table.h"
#include "tree_combo_box.h"

// _cursors is made after _offer_fields, so the `if (_cursors)` in _bind skips the refresh during
// construction.
RecordingViewer::RecordingViewer(QWidget* form)
    : _form(form),
      _button_record_open(form_widget<QPushButton>(form, QStringLiteral("button_record_open"))),
      _label_record_open(form_widget<QLabel>(form, QStringLiteral("label_record_open"))),
      _button_record_next_event(
          form_widget<QPushButton>(form, QStringLiteral("button_record_next_event"))),
      _button_record_prev_event(
          form_widget<QPushButton>(form, QStringLiteral("button_record_prev_event"))),
      _button_record_save_range(
          form_widget<QPushButton>(form, QStringLiteral("button_record_save_range"))),
      _label_record_save_range(
          form_widget<QLabel>(form, QStringLiteral("label_record_save_range"))),
      _plot(std::make_unique<RecordingPlot>()),
      _dialog(&RecordingViewer::_ask),
      _confirm(&RecordingViewer::_ask_confirm),
      _saver(std::make_unique<ProcessThread>()) {
    _saver->start();
    auto* plot_layout = new QVBoxLayout();
    plot_layout->setContentsMargins(0, 0, 0, 0);
    _plot->place_in(*plot_layout);
    form_widget<QWidget>(form, QStringLiteral("widget_plot_record"))->setLayout(plot_layout);

    _table = std::make_unique<ScopeTable>(
        form_widget<QGridLayout>(form, QStringLiteral("grid_layout_record")), ROWS, ROWS);
    _table->name_widgets(QStringLiteral("record"));
    connect(_table.get(), &ScopeTable::ticked, this, [this](int row) { _bind(row); });
    connect(_table.get(), &ScopeTable::field_chosen, this, [this](int row) {
        const QString text = _table->field_text(row);
        // A heading of the tree combo is not a field, so choosing one leaves the wanted field and
        // the binding unchanged.
        if (TreeComboBox::is_heading(text)) return;
        // The choice is remembered apart from the table so that _offer_fields can restore it for a
        // later file.
        _wanted[static_cast<size_t>(row)] = text;
        _bind(row);
    });
    connect(_table.get(), &ScopeTable::multiplier_chosen, this, [this](int row) { _bind(row); });
    _offer_fields();

    // Slots are looked up on each call, so the channels follow the current reader; only ticked
    // rows whose field the recording holds are given, headed by their 1-based row number.
    _cursors = std::make_unique<RecordingCursors>(form, *_plot, [this] {
        const ScopeTable& table = *_table;
        std::vector<RecordingCursors::Channel> channels;
        for (int row = 0; row < ROWS; ++row) {
            const int slot = _slot_of(table.field_text(row));
            if (!table.is_on(row) || slot < 0) continue;
            channels.push_back({CursorReadout::row_heading(row + 1, table.field_text(row)),
                                QColor(ScopeColors::PLOT_COLORS.at(static_cast<size_t>(row))), slot,
                                table.multiplier(row)});
        }
        return channels;
    });

    connect(_button_record_open, &QPushButton::clicked, this, [this] { open_with_dialog(); });
    connect(_button_record_next_event, &QPushButton::clicked, this, [this] { next_event(); });
    connect(_button_record_prev_event, &QPushButton::clicked, this, [this] { previous_event(); });
    connect(_button_record_save_range, &QPushButton::clicked, this, [this] { save_range(); });
}

RecordingViewer::~RecordingViewer() = default;

QString RecordingViewer::_ask(const QString& folder) {
    return QFileDialog::getOpenFileName(nullptr, QStringLiteral("Открыть запись"), folder, FILTER);
}

bool RecordingViewer::_ask_confirm(const QString& question) {
    return QMessageBox::question(nullptr, QStringLiteral("Сохранить диапазон"), question) ==
           QMessageBox::Yes;
}

// Only the name is checked: "data.H5" counts, a folder never does, and the contents are not
// opened.
bool RecordingViewer::is_recording(const QString& path) {
    const QFileInfo info(path);
    return !info.isDir() && info.suffix().compare(QStringLiteral("h5"), Qt::CaseInsensitive) == 0;
}

void RecordingViewer::open_with_dialog() {
    const QString saved = QDir::current().filePath(ExportWriter::BASE_FOLDER);
    // The dialog starts in BASE_FOLDER under the current directory when that folder exists; a
    // cancelled dialog returns an empty path and nothing is opened.
    const QString path = _dialog(QFileInfo(saved).isDir() ? saved : QDir::currentPath());
    if (!path.isEmpty()) open(path);
}

bool RecordingViewer::open_on_tab(const QString& path) {
    // The tab is switched before opening, so it changes even when the file fails to open.
    form_widget<QTabWidget>(_form, QStringLiteral("tab_widget"))
        ->setCurrentWidget(form_widget<QWidget>(_form, QStringLiteral("tab_recorder")));
    return open(path);
}

bool RecordingViewer::open(const QString& path) {
    std::shared_ptr<const RecordingReader> reader;
    try {
        reader = std::make_shared<const RecordingReader>(path);
    } catch (const RecordingReadError& error) {
        qCWarning(logger()).noquote()
            << QStringLiteral("Can't open the recording %1: %2").arg(path, error.english());
        LabelReport::show_error(_label_record_open,
                                QStringLiteral("Ошибка открытия записи: ") + error.russian());
        return false;
    }
    _reader = std::move(reader);
    // set_recording unbinds every row, then _offer_fields binds the rows again against the new
    // reader.
    _plot->set_recording(_reader);
    _offer_fields();
    // Again with the rows kept from before drawn: the toolbar's home view fits them.
    _plot->show_all();
    _cursors->set_recording(_reader);
    // A result left from saving the previous file's range is cleared.
    LabelReport::show(_label_record_save_range, QString());
    _show_opened();
    qCInfo(logger()).noquote() << QStringLiteral("Opened the recording %1").arg(path);
    return true;
}

void RecordingViewer::_show_opened() {
    const RecordingInfo& info = _reader->info();
    const double seconds = info.rate_hz > 0 ? double(info.samples) / info.rate_hz : 0;
    QString text = QStringLiteral("Открыта запись: %1, %2, %3 полей")
                       .arg(QFileInfo(info.path).fileName(), RecordingTexts::clock_text(seconds))
                       .arg(info.fields.size());
    if (!info.closed_cleanly) text += QStringLiteral(" (запись не была закрыта)");
    if (info.overview_recomputed)
        text += QStringLiteral("; обзор не совпал с отсчётами и пересчитан по ним");
    LabelReport::show(_label_record_open, text);
}

// The first field with that name wins; -1 without a reader or for an empty name.
int RecordingViewer::_slot_of(const QString& field) const {
    if (!_reader || field.isEmpty()) return -1;
    for (size_t slot = 0; slot < _reader->info().fields.size(); ++slot)
        if (_reader->info().fields[slot].name == field) return static_cast<int>(slot);
    return -1;
}

void RecordingViewer::_offer_fields() {
    QSet<QString> names;
    if (_reader)
        for (const RecordingFieldInfo& field : _reader->info().fields) names.insert(field.name);
    for (int row = 0; row < ROWS; ++row) {
        _table->show_fields(row, names);
        // A row keeps its choice when the recording holds that field.
        const QString& wanted = _wanted[static_cast<size_t>(row)];
        if (!wanted.isEmpty() && names.contains(wanted)) _table->choose_field(row, wanted, true);
        // Every row is rebound, including rows with no wanted field, so none keeps a slot of
        // another file.
        _bind(row);
    }
}

void RecordingViewer::_bind(int row) {
    // An unticked row is bound to -1, which clears its trace.
    const int slot = _table->is_on(row) ? _slot_of(_table->field_text(row)) : -1;
    _plot->bind(row, slot, _table->multiplier(row));
    if (_cursors) _cursors->refresh();
}

void RecordingViewer::next_event() {
    _step_event(true);
}

void RecordingViewer::previous_event() {
    _step_event(false);
}

void RecordingViewer::_step_event(bool forward) {
    if (!_reader) return;
    const auto [first, last] = _plot->view_samples();
    const double middle = (first + last) / 2;
    const auto& events = _reader->events();
    std::optional<qint64> found;
    // Half a sample either side: the event the view is centred on now is not found again.
    for (const RecordingEvent& event : events) {
        const double at = static_cast<double>(event.sample);
        // Events need not be sorted: the nearest sample past the margin is kept. With a view from
        // 100 to 200, going forward an event at 150 is skipped and one at 151 is found.
        if (forward && at > middle + 0.5 && (!found || event.sample < *found)) found = event.sample;
        if (!forward && at < middle - 0.5 && (!found || event.sample > *found))
            found = event.sample;
    }
    // Without an event beyond the middle the view stays where it is.
    if (found) _plot->centre_on(_plot->seconds(static_cast<double>(*found)));
}

std::optional<std::pair<qint64, qint64>> RecordingViewer::chosen_range() const {
    if (!_reader) return std::nullopt;
    if (const auto cursors = _cursors->range())
        return std::pair{cursors->first, cursors->second + 1};
    const qint64 samples = _reader->info().samples;
    const auto [first, last] = _plot->view_samples();
    // The result is half-open and clamped to the recording: a view from 10.2 to 20.0 gives [11,
    // 21), and a view wholly outside gives an empty range.
    const qint64 begin = std::clamp<qint64>(static_cast<qint64>(std::ceil(first)), 0, samples);
    const qint64 end =
        std::clamp<qint64>(static_cast<qint64>(std::floor(last)) + 1, begin, samples);
    return std::pair{begin, end};
}
