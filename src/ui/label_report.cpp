#include "label_report.h"

#include <QLabel>

#include "file_error.h"
#include "oscilloscope.h"

namespace {

void set(QLabel* label, const QString& text, const QString& style) {
    label->setText(text);
    label->setStyleSheet(style);
    // A wrapped label in a side panel is otherwise given the height of its first lines only.
    label->setMinimumHeight(text.isEmpty() ? 0 : label->heightForWidth(label->width()));
}

}  // namespace

void LabelReport::show(QLabel* label, const QString& text) {
    set(label, text, QString());
}

void LabelReport::show_error(QLabel* label, const QString& text) {
    set(label, text, Oscilloscope::ERROR_STYLE);
}

void LabelReport::show_saved(QLabel* label, const QString& path) {
    show(label, SAVED_TEXT + path);
}

void LabelReport::show_save_error(QLabel* label, const FileError& error) {
    show_error(label, SAVE_ERROR_TEXT + error.russian());
}
