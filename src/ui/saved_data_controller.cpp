/*
 * Holds the half that both saved-data tabs share. The constructor finds the tab's buttons and
 * labels by object name plus suffix and wires them to a folder chooser, reference loading and CSV
 * writing. A reference is read through _opener, and its outcome comes back through
 * _reference_read. That method either reports the Russian error or stores the export and calls the
 * subclass's _show_reference. The label's earlier text is kept during the read, so a loaded
 * reference puts it back in place of «Открытие…».
 */
#include "saved_data_controller.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <cmath>

#include "export_error.h"
#include "export_writer.h"
#include "form_widget.h"
#include "label_report.h"
#include "native_path.h"
#include "plot_canvas.h"
#include "plot_legend.h"

SavedDataController::SavedDataController(QWidget* form, const QString& suffix)
    : QObject(),
      _form(form),
      _button_open_data(
          form_widget<QPushButton>(form, QStringLiteral("button_open_data") + suffix)),
      _label_open_data(form_widget<QLabel>(form, QStringLiteral("label_open_data") + suffix)),
      _button_save_csv(form_widget<QPushButton>(form, QStringLiteral("button_save_csv") + suffix)),
      _button_reference(
          form_widget<QPushButton>(form, QStringLiteral("button_reference") + suffix)),
      _button_reference_clear(
          form_widget<QPushButton>(form, QStringLiteral("button_reference_clear") + suffix)),
      _label_save_data(form_widget<QLabel>(form, QStringLiteral("label_save_data") + suffix)) {
    // The default chooser starts in ExportWriter::BASE_FOLDER only when that is an existing
    // directory. Otherwise it gives an empty start. The dialog is parented to the form's window.
    choose_folder = [this](const QString& caption) {
        const QString start =
            QFileInfo(ExportWriter::BASE_FOLDER).isDir() ? ExportWriter::BASE_FOLDER : QString();
        return QFileDialog::getExistingDirectory(_form->window(), caption, start);
    };
    // A dialog lists names as Qt decodes them; the folder chosen is carried by its own bytes.
    connect(_button_open_data, &QPushButton::clicked, this, [this] {
        // A cancelled dialog gives an empty text, and then nothing is emitted.
        const QString folder =
            NativePath::resolve(choose_folder(QStringLiteral("Открыть выгруженные данные")));
        if (!folder.isEmpty()) emit open_requested(folder);
    });
    connect(_button_reference, &QPushButton::clicked, this, [this] {
        const QString folder =
            NativePath::resolve(choose_folder(QStringLiteral("Сравнить с выгруженными данными")));
        if (!folder.isEmpty()) start_reference(folder);
    });
    connect(_button_reference_clear, &QPushButton::clicked, this, [this] { clear_reference(); });
    connect(_button_save_csv, &QPushButton::clicked, this, [this] { save_csv(); });
    // There is nothing to clear until a reference loads.
    _button_reference_clear->setEnabled(false);
}

int SavedDataController::start_reference(const QString& folder) {
    // What the label said before, for a reference that loads; an earlier error is replaced.
    const QString text = _label_open_data->text();
    // If the label already shows «Открытие…», a read is still running, and the text saved by that
    // read is kept. An error text is saved as empty, so a successful load clears it.
    if (text != OPENING_TEXT)
        _text_before_reading = text.startsWith(OPEN_ERROR_TEXT) ? QString() : text;
    report_opening();
    // Returns the opener's read number. The callback brings back this folder's outcome.
    return _opener.read(folder, [this, folder](const ExportReader::Outcome& outcome) {
        _reference_read(folder, outcome);
    });
}

bool SavedDataController::set_reference(const QString& folder) {
    // Waits on this read's own number, so other reads do not end the wait.
    _opener.wait(start_reference(folder));
    return _reference_loaded;
}

void SavedDataController::_reference_read(const QString& folder,
                                          const ExportReader::Outcome& outcome) {
    // Records only the latest outcome, which set_reference returns.
    _reference_loaded = outcome.opened.has_value();
    // A failed read leaves _reference and _reference_folder as they were, so an earlier reference
    // stays shown.
    if (!_reference_loaded) {
        // The reader has logged its English error line already.
        report_open_error(outcome.russian);
        return;
    }
    _reference = outcome.opened;
    LabelReport::show(_label_open_data, _text_before_reading);
    _reference_folder = folder;
    _button_reference_clear->setEnabled(true);
    _show_reference();
}

void SavedDataController::clear_reference() {
    _reference.reset();
    _reference_folder.clear();
    _button_reference_clear->setEnabled(false);
    _show_reference();
}

void SavedDataController::save_csv() {
    try {
        // The window's title becomes the CSV's title, and the path that is returned is reported as
        // saved.
        LabelReport::show_saved(_label_save_data, _write_csv(_form->window()->windowTitle()));
    } catch (const ExportError& error) {
        // The writer has logged its English error line already.
        LabelReport::show_save_error(_label_save_data, error);
    }
}

TraceStyle SavedDataController::reference_style(const QColor& color, double line_width) {
    TraceStyle style;
    const auto lighter = [](int channel) {
        // Moves each colour channel REFERENCE_LIGHTEN of its distance towards 255. Red 100 becomes
        // 100 + round(155 × 0.55) = 185, and 255 stays 255.
        return channel + static_cast<int>(std::lround((255 - channel) * REFERENCE_LIGHTEN));
    };
    style.color = QColor(lighter(color.red()), lighter(color.green()), lighter(color.blue()));
    // For example, a trace 2.0 wide gives a reference 1.2 wide.
    style.line_width = line_width * REFERENCE_WIDTH;
    style.reference = true;
    return style;
}

void SavedDataController::report_opened(const QString& folder) {
    LabelReport::show(_label_open_data, OPENED_TEXT + NativePath::shown(folder));
}

void SavedDataController::report_opening() {
    LabelReport::show(_label_open_data, OPENING_TEXT);
}

void SavedDataController::report_open_error(const QString& reason) {
    LabelReport::show_error(_label_open_data, OPEN_ERROR_TEXT + reason);
}

void SavedDataController::clear_opening() {
    // Only the opening text is emptied. A result or error shown there is left as it is.
    if (_label_open_data->text() == OPENING_TEXT) LabelReport::show(_label_open_data, QString());
}

void SavedDataController::_set_legend(PlotCanvas* canvas, const QColor& color) {
    if (!_reference) {
        canvas->legend()->set_entries({});
        return;
    }
    // The legend names only the reference folder's last path component, after LEGEND_TEXT.
    canvas->legend()->set_entries({LegendEntry{
        LEGEND_TEXT + NativePath::shown(QDir(_reference_folder).dirName()), color, 1.5}});
}
