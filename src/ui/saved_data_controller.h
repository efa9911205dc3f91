#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "csv_writer.h"
#include "export_opener.h"
#include "export_reader.h"
#include "trace_style.h"

class PlotCanvas;
class QLabel;
class QPushButton;

// What the two tabs share in handling saved data: choosing a folder, reading an export for a
// reference, writing CSV and reporting in the tab's labels. Each tab has its own subclass. Exports
// are read on the controller's own worker (its ExportOpener), «Открытие…» in the label meanwhile.
class SavedDataController : public QObject {
    Q_OBJECT

public:
    static inline const QString OPENED_TEXT = QStringLiteral("Открыто: ");
    static inline const QString OPEN_ERROR_TEXT = QStringLiteral("Ошибка открытия: ");
    static inline const QString OPENING_TEXT = QStringLiteral("Открытие…");
    static inline const QString LEGEND_TEXT = QStringLiteral("сравнение: ");
    // A reference trace: this much of the trace's width, and its colour this far towards white.
    static constexpr double REFERENCE_WIDTH = 0.6;
    static constexpr double REFERENCE_LIGHTEN = 0.55;

    // Asks for a folder, starting in "data_saved"; an empty text means none was chosen. Tests
    // and scripts put their own chooser here.
    std::function<QString(const QString& caption)> choose_folder;

    // `form`: the window's form, where this tab's widgets are found by object name; `suffix`:
    // the object name ending of this tab's widgets ("" or "_2d").
    SavedDataController(QWidget* form, const QString& suffix);

    // The reference shown now, if any, and its folder.
    const std::optional<ExportReader::Opened>& reference() const { return _reference; }
    const QString& reference_folder() const { return _reference_folder; }

    // «Сравнить с…»: starts reading `folder` as the reference on the worker; a folder that cannot
    // be read is reported when its read ends and changes nothing. Returns the read's number.
    int start_reference(const QString& folder);
    // start_reference, then waits for the read's end with the window painted meanwhile (user
    // input waits). Returns whether it was loaded.
    bool set_reference(const QString& folder);
    void clear_reference();
    // Writes the CSV of what the tab shows and reports it in label_save_data.
    void save_csv();

    static TraceStyle reference_style(const QColor& color, double line_width);

    void report_opened(const QString& folder);
    // An export is being read on a worker.
    void report_opening();
    // `reason`: in Russian.
    void report_open_error(const QString& reason);
    // Empties the open label if it still shows «Открытие…» (the export went to another tab).
    void clear_opening();

    // The worker this tab's exports are read on.
    ExportOpener& opener() { return _opener; }

signals:
    // «Открыть»: the user chose a folder; the window reads it and shows it in its tab.
    void open_requested(const QString& folder);

protected:
    // The tab's own parts: draw or drop the reference, gather the CSV.
    virtual void _show_reference() = 0;
    virtual QString _write_csv(const QString& title) = 0;
    // The legend line of the reference on `canvas`, or none.
    void _set_legend(PlotCanvas* canvas, const QColor& color);

    QWidget* _form;

private:
    void _reference_read(const QString& folder, const ExportReader::Outcome& outcome);

    QPushButton* _button_open_data;
    QLabel* _label_open_data;
    QPushButton* _button_save_csv;
    QPushButton* _button_reference;
    QPushButton* _button_reference_clear;
    QLabel* _label_save_data;
    std::optional<ExportReader::Opened> _reference;
    QString _reference_folder;
    bool _reference_loaded = false;
    QString _text_before_reading;
    // Last, so that it goes first: its worker ends before what its outcomes reach.
    ExportOpener _opener;
};
