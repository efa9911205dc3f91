#pragma once

#include <QObject>
#include <QString>
#include <functional>

#include "setup.h"
#include "setup_store.h"

class FrequencyTab;
class QCheckBox;
class QLabel;
class QPushButton;
class QWidget;
class RecorderTab;
class RecordingViewer;
class ScopeTab;
class TrajectoryTab;

// The window's set-ups: «Сохранить настройку…» and «Загрузить настройку…» with their file
// dialogs in setups/ of the working folder, the label that tells what came of it, and
// «Восстанавливать при запуске» with last.json in the configuration folder. Collects the set-up
// from the tabs and the window, and applies a loaded one through the controls' own handlers;
// loading never connects, and while connected it leaves the address and port as they are.
class SetupController : public QObject {
    Q_OBJECT

public:
    enum class Dialog { Save, Load };
    // Asks for a file to save to or load from, starting in `folder`; empty when cancelled.
    using FileDialog = std::function<QString(Dialog kind, const QString& folder)>;

    static inline const QString FOLDER = QStringLiteral("setups");
    static inline const QString SUFFIX = QStringLiteral("json");

    // What a set-up reads and sets: the window (its size, and the form's connection row, tabs
    // and set-up controls, found by name), the tabs, and whether the window is connected.
    struct Window {
        QWidget* window;
        ScopeTab& scope;
        TrajectoryTab& trajectory;
        FrequencyTab& frequency;
        RecorderTab& recorder;
        RecordingViewer& viewer;
        // Whether a connection is up: its address and port are then left as they are.
        std::function<bool()> connected;
    };

    explicit SetupController(Window window, SetupStore store = SetupStore());

    // setups/ in the working folder.
    static QString folder();

    // The set-up the window shows now.
    Setup collect() const;
    // Reads the file whole, then applies it; a refused file changes nothing but the label.
    bool load(const QString& path);
    // Applies a set-up already read from `path`.
    void apply_loaded(const Setup& setup, const QString& path);
    bool save(const QString& path);
    void save_with_dialog();
    void load_with_dialog();
    // At start: last.json when restoring is on. At close: last.json written when it is on.
    void restore_at_start();
    void save_at_close();

    void set_file_dialog(FileDialog dialog) { _dialog = std::move(dialog); }
    const SetupStore& store() const { return _store; }

private:
    void _apply(const Setup& setup);
    void _show(const QString& text, bool error);
    void _refused(const QString& english, const QString& russian);
    static QString _ask(Dialog kind, const QString& folder);

    Window _window;
    SetupStore _store;
    FileDialog _dialog;
    // Parts kept in their own format by other areas: carried from the last load to the next save.
    Setup _carried;
    QPushButton* _button_save;
    QPushButton* _button_load;
    QCheckBox* _check_box_restore;
    QLabel* _label;
};
