#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

#include "control_choices.h"
#include "series.h"

class ProcessThread;
class QLabel;
class QPushButton;
class QWidget;
class RecordingCursors;
class RecordingPlot;
class RecordingReader;
class ScopeTable;

// The recording viewer on the recorder tab: «Открыть запись…» opens an HDF5 recording (read,
// never written), the channel table binds its fields to the plot's rows, the plot shows the
// whole recording first and zooms down to single samples, «Следующее событие» / «Предыдущее
// событие» centre the view on events, the cursors measure every sample between them, and
// «Сохранить диапазон» writes the cursors' range (or the view) as an export folder and a CSV.
// Its widgets come from the window's form by object name. Lives on the GUI thread.
class RecordingViewer : public QObject {
    Q_OBJECT

public:
    static constexpr int ROWS = ControlChoices::SCOPE_CHANNELS;
    static inline const QString FILTER = QStringLiteral("Записи (*.h5)");
    // A range longer than this asks before it is saved, and the frequency tab refuses it.
    static constexpr qint64 LARGE_RANGE = 2200000;

    // Asks for a recording to open, starting in `folder`; empty when cancelled.
    using FileDialog = std::function<QString(const QString& folder)>;
    // Asks the user a yes/no question; true for yes.
    using Confirm = std::function<bool(const QString& question)>;

    explicit RecordingViewer(QWidget* form);
    ~RecordingViewer() override;

    // Whether a path given to open names a recording (a .h5 file) rather than an export folder.
    static bool is_recording(const QString& path);
    // Opens `path`; a file that cannot be read leaves the view as it was and says why in the
    // label. Returns whether it opened.
    bool open(const QString& path);
    // The same on the recorder tab, made the current one.
    bool open_on_tab(const QString& path);
    void open_with_dialog();
    // Centre the view on the first event right (or left) of the view's middle.
    void next_event();
    void previous_event();
    // «Сохранить диапазон».
    void save_range();

    // Samples [first, last) between the cursors (both included) while they are on, else those
    // of the view; nothing without a recording.
    std::optional<std::pair<qint64, qint64>> chosen_range() const;
    // A field's samples over chosen_range(), or the reason in Russian that there are none.
    std::variant<Series, QString> field_samples(const QString& field) const;
    // field_samples() as the frequency tab's source «Запись на диск» takes it.
    std::function<std::variant<Series, QString>(const QString& field)> samples_source() const {
        return [this](const QString& field) { return field_samples(field); };
    }

    // The set-up part "viewer": {"rows": [{"field": name or null, "multiplier": m}, ...]}.
    QJsonObject setup_part() const;
    // Applies a part; a row naming a field the open recording lacks keeps the choice for the
    // next recording that has it. Returns the problems found, one line each (English).
    QStringList apply_setup(const QJsonObject& part);

    void set_file_dialog(FileDialog dialog) { _dialog = std::move(dialog); }
    void set_confirm(Confirm confirm) { _confirm = std::move(confirm); }

    const RecordingReader* reader() const { return _reader.get(); }
    RecordingPlot& plot() { return *_plot; }
    RecordingCursors& cursors() { return *_cursors; }
    ScopeTable& table() { return *_table; }

signals:
    // A range save has ended, written or refused.
    void range_saved(bool saved);

private:
    void _bind(int row);
    void _offer_fields();
    void _show_opened();
    void _step_event(bool forward);
    int _slot_of(const QString& field) const;
    static QString _ask(const QString& folder);
    static bool _ask_confirm(const QString& question);

    QWidget* _form;
    QPushButton* _button_record_open;
    QLabel* _label_record_open;
    QPushButton* _button_record_next_event;
    QPushButton* _button_record_prev_event;
    QPushButton* _button_record_save_range;
    QLabel* _label_record_save_range;

    std::shared_ptr<const RecordingReader> _reader;
    std::unique_ptr<ScopeTable> _table;
    std::unique_ptr<RecordingPlot> _plot;
    // Last: it reads the plot and the table.
    std::unique_ptr<RecordingCursors> _cursors;
    // Each row's chosen field, kept across recordings that lack it.
    std::array<QString, ROWS> _wanted;
    FileDialog _dialog;
    Confirm _confirm;
    // Writes saved ranges; first to go, with the task in hand.
    std::unique_ptr<ProcessThread> _saver;
};
