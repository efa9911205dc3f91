#pragma once

#include <QString>

class FileError;
class QLabel;

// How a tab's report label shows the outcome of an action: a success replaces an earlier error
// (text and colour), an error shows on the error colour with its Russian reason. The label grows
// to hold every line of its text.
class LabelReport {
public:
    static inline const QString SAVED_TEXT = QStringLiteral("Сохранено в: ");
    static inline const QString SAVE_ERROR_TEXT = QStringLiteral("Ошибка сохранения: ");

    static void show(QLabel* label, const QString& text);
    static void show_error(QLabel* label, const QString& text);
    // «Сохранено в: <path>» or «Ошибка сохранения: <reason in Russian>».
    static void show_saved(QLabel* label, const QString& path);
    static void show_save_error(QLabel* label, const FileError& error);
};
