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
#include "open_error.h"
#include "plot_canvas.h"
#include "plot_legend.h"

SavedDataController::SavedDataController(QWidget* form, const QString& suffix)
    : QObject(),
      button_open_data(form_widget<QPushButton>(form, QStringLiteral("button_open_data") + suffix)),
      label_open_data(form_widget<QLabel>(form, QStringLiteral("label_open_data") + suffix)),
      button_save_csv(form_widget<QPushButton>(form, QStringLiteral("button_save_csv") + suffix)),
      button_reference(form_widget<QPushButton>(form, QStringLiteral("button_reference") + suffix)),
      button_reference_clear(
          form_widget<QPushButton>(form, QStringLiteral("button_reference_clear") + suffix)),
      label_save_data(form_widget<QLabel>(form, QStringLiteral("label_save_data") + suffix)),
      _form(form) {
    choose_folder = [this](const QString& caption) {
        const QString start =
            QFileInfo(ExportWriter::BASE_FOLDER).isDir() ? ExportWriter::BASE_FOLDER : QString();
        return QFileDialog::getExistingDirectory(_form->window(), caption, start);
    };
    connect(button_open_data, &QPushButton::clicked, this, [this] {
        const QString folder = choose_folder(QStringLiteral("Открыть выгруженные данные"));
        if (!folder.isEmpty()) emit open_requested(folder);
    });
    connect(button_reference, &QPushButton::clicked, this, [this] {
        const QString folder = choose_folder(QStringLiteral("Сравнить с выгруженными данными"));
        if (!folder.isEmpty()) set_reference(folder);
    });
    connect(button_reference_clear, &QPushButton::clicked, this, [this] { clear_reference(); });
    connect(button_save_csv, &QPushButton::clicked, this, [this] { save_csv(); });
    button_reference_clear->setEnabled(false);
}

bool SavedDataController::set_reference(const QString& folder) {
    try {
        _reference = ExportReader::read(folder);
    } catch (const OpenError& error) {
        // The reader has logged its English error line already.
        report_open_error(error.russian());
        return false;
    }
    // A reference loaded replaces an earlier error of this label.
    if (label_open_data->text().startsWith(OPEN_ERROR_TEXT)) LabelReport::show(label_open_data, {});
    _reference_folder = folder;
    button_reference_clear->setEnabled(true);
    _show_reference();
    return true;
}

void SavedDataController::clear_reference() {
    _reference.reset();
    _reference_folder.clear();
    button_reference_clear->setEnabled(false);
    _show_reference();
}

void SavedDataController::save_csv() {
    try {
        LabelReport::show_saved(label_save_data, _write_csv(_form->window()->windowTitle()));
    } catch (const ExportError& error) {
        // The writer has logged its English error line already.
        LabelReport::show_save_error(label_save_data, error);
    }
}

TraceStyle SavedDataController::reference_style(const QColor& color, double line_width) {
    TraceStyle style;
    const auto lighter = [](int channel) {
        return channel + static_cast<int>(std::lround((255 - channel) * REFERENCE_LIGHTEN));
    };
    style.color = QColor(lighter(color.red()), lighter(color.green()), lighter(color.blue()));
    style.line_width = line_width * REFERENCE_WIDTH;
    style.reference = true;
    return style;
}

void SavedDataController::report_opened(const QString& folder) {
    LabelReport::show(label_open_data, OPENED_TEXT + folder);
}

void SavedDataController::report_opening() {
    LabelReport::show(label_open_data, OPENING_TEXT);
}

void SavedDataController::report_open_error(const QString& reason) {
    LabelReport::show_error(label_open_data, OPEN_ERROR_TEXT + reason);
}

void SavedDataController::_set_legend(PlotCanvas* canvas, const QColor& color) {
    if (!_reference) {
        canvas->legend()->set_entries({});
        return;
    }
    canvas->legend()->set_entries(
        {LegendEntry{LEGEND_TEXT + QDir(_reference_folder).dirName(), color, 1.5}});
}
