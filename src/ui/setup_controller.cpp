/*
 * Saves and loads the window's whole set-up as JSON files. collect gathers the connection fields,
 * each tab's setup_part, and the window size and current tab on top of the carried set-up; _apply
 * gives each present part back to its tab's apply_setup. Files are picked through a dialog opened
 * in FOLDER under the working directory, or passed by path to save and load. restore_at_start and
 * save_at_close go through the SetupStore, whose restore flag the check box sets. Each SetupError
 * is caught, logged in English and shown in Russian in the set-up label.
 */
#include "setup_controller.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>

#include "form_widget.h"
#include "frequency_tab.h"
#include "label_report.h"
#include "logger.h"
#include "math_channels.h"
#include "recorder_tab.h"
#include "recording_viewer.h"
#include "scope_tab.h"
#include "setup_error.h"
#include "setup_reader.h"
#include "setup_writer.h"
#include "trajectory_tab.h"

// _dialog starts as the static _ask, and every file dialog below is opened through this member.
SetupController::SetupController(Window window, SetupStore store)
    : _window(std::move(window)),
      _store(std::move(store)),
      _dialog(&SetupController::_ask),
      _button_save(form_widget<QPushButton>(_window.window, QStringLiteral("button_setup_save"))),
      _button_load(form_widget<QPushButton>(_window.window, QStringLiteral("button_setup_load"))),
      _check_box_restore(
          form_widget<QCheckBox>(_window.window, QStringLiteral("check_box_setup_restore"))),
      _label(form_widget<QLabel>(_window.window, QStringLiteral("label_setup"))) {
    {
        // The blocker keeps the initial tick from running the toggled handler, which would write
        // the flag straight back to the store.
        const QSignalBlocker quiet(_check_box_restore);
        _check_box_restore->setChecked(_store.restore());
    }
    connect(_button_save, &QPushButton::clicked, this, [this] { save_with_dialog(); });
    connect(_button_load, &QPushButton::clicked, this, [this] { load_with_dialog(); });
    connect(_check_box_restore, &QCheckBox::toggled, this, [this](bool on) {
        try {
            // When the store refuses, the error is shown but the box keeps its new state.
            _store.set_restore(on);
        } catch (const SetupError& error) {
            _refused(error.english(), error.russian());
        }
    });
}

QString SetupController::folder() {
    // Resolved against the working directory at each call, not when the program starts.
    return QDir::current().filePath(FOLDER);
}

QString SetupController::_ask(Dialog kind, const QString& folder) {
    const QString filter = QStringLiteral("Настройки (*.json)");
    if (kind == Dialog::Save)
        return QFileDialog::getSaveFileName(nullptr, QStringLiteral("Сохранить настройку"), folder,
                                            filter);
    return QFileDialog::getOpenFileName(nullptr, QStringLiteral("Загрузить настройку"), folder,
                                        filter);
}

Setup SetupController::collect() const {
    // Starts from _carried, so any part not overwritten below keeps the value it had there.
    Setup setup = _carried;
    QWidget* window = _window.window;
    auto* address = form_widget<QLineEdit>(window, QStringLiteral("line_ip_address"));
    auto* port = form_widget<QSpinBox>(window, QStringLiteral("box_port_data"));
    setup.connection = Setup::Connection{address->text(), port->value()};
    setup.scope = _window.scope.setup_part();
    setup.math = _window.scope.math().setup_part();
    setup.trajectory = _window.trajectory.setup_part();
    setup.frequency = _window.frequency.setup_part();
    setup.recorder = _window.recorder.setup_part();
    setup.viewer = _window.viewer.setup_part();
    auto* tabs = form_widget<QTabWidget>(window, QStringLiteral("tab_widget"));
    setup.window =
        Setup::Window{window->width(), window->height(), tabs->currentWidget()->objectName()};
    return setup;
}

void SetupController::_apply(const Setup& setup) {
    QWidget* window = _window.window;
    if (setup.connection) {
        // As the user's edits: the window's handlers take a refused Connect's tint away.
        auto* address = form_widget<QLineEdit>(window, QStringLiteral("line_ip_address"));
        auto* port = form_widget<QSpinBox>(window, QStringLiteral("box_port_data"));
        address->setText(setup.connection->address);
        port->setValue(setup.connection->port);
        // setText never emits textEdited, and setValue emits valueChanged only on a change, so
        // both are emitted here to run the window's edit handlers in every case.
        emit address->textEdited(address->text());
        emit port->valueChanged(port->value());
    }
    // The scope's part comes before the computed channels, which come before the frequency tab.
    if (setup.scope) _window.scope.apply_setup(*setup.scope);
    // Before the frequency tab, which offers the computed channels that are on.
    if (setup.math) _window.scope.math().apply_setup(*setup.math);
    if (setup.trajectory) _window.trajectory.apply_setup(*setup.trajectory);
    if (setup.frequency) _window.frequency.apply_setup(*setup.frequency);
    if (setup.recorder) _window.recorder.apply_setup(*setup.recorder);
    if (setup.viewer)
        for (const QString& problem : _window.viewer.apply_setup(*setup.viewer))
            qCWarning(logger()).noquote() << QStringLiteral("Set-up: ") + problem;
    if (setup.window) {
        window->resize(setup.window->width, setup.window->height);
        auto* tabs = form_widget<QTabWidget>(window, QStringLiteral("tab_widget"));
        // A tab name not found in the widget leaves the current tab as it is.
        if (auto* tab = tabs->findChild<QWidget*>(setup.window->tab)) tabs->setCurrentWidget(tab);
    }
}

void SetupController::apply_loaded(const Setup& setup, const QString& path) {
    const QString name = QFileInfo(path).fileName();
    Setup applied = setup;
    const bool connected = _window.connected();
    // While connected, the connection part is dropped from the copy, so the address and port of
    // the live link stay as they are.
    if (connected) applied.connection.reset();
    _apply(applied);
    qCInfo(logger()).noquote() << QStringLiteral("Set-up loaded from %1%2")
                                      .arg(path, connected
                                                     ? QStringLiteral(" (connection left as it is "
                                                                      "while connected)")
                                                     : QString());
    _show(QStringLiteral("Настройка загружена: ") + name +
              (connected ? QStringLiteral(" (адрес и порт не изменены: связь установлена)")
                         : QString()),
          false);
}

bool SetupController::load(const QString& path) {
    Setup setup;
    try {
        setup = SetupReader::read_file(path);
    } catch (const SetupError& error) {
        _refused(error.english(), error.russian());
        return false;
    }
    apply_loaded(setup, path);
    return true;
}

bool SetupController::save(const QString& path) {
    try {
        SetupWriter::write(collect(), path);
    } catch (const SetupError& error) {
        _refused(error.english(), error.russian());
        return false;
    }
    qCInfo(logger()).noquote() << QStringLiteral("Set-up saved to %1").arg(path);
    _show(QStringLiteral("Настройка сохранена: ") + QFileInfo(path).fileName(), false);
    return true;
}

void SetupController::save_with_dialog() {
    // The folder is created first, so the save dialog can open inside it.
    QDir().mkpath(folder());
    QString path = _dialog(Dialog::Save, folder());
    if (path.isEmpty()) return;
    // The suffix check ignores case, so "a.JSON" is kept as it is, while "a" or "a.txt" gets "."
    // and SUFFIX appended.
    if (QFileInfo(path).suffix().compare(SUFFIX, Qt::CaseInsensitive) != 0)
        path += QLatin1Char('.') + SUFFIX;
    save(path);
}

void SetupController::load_with_dialog() {
    // Loading never creates the folder; when it is missing, the dialog opens in the working
    // directory instead.
    const QString start = QFileInfo(folder()).isDir() ? folder() : QDir::currentPath();
    const QString path = _dialog(Dialog::Load, start);
    // An empty path means the dialog was cancelled, so nothing is loaded.
    if (!path.isEmpty()) load(path);
}

void SetupController::restore_at_start() {
    try {
        // When load_last returns no set-up, nothing is applied and nothing is reported.
        if (const std::optional<Setup> last = _store.load_last())
            apply_loaded(*last, _store.last_path());
    } catch (const SetupError& error) {
        _refused(error.english(), error.russian());
    }
}

void SetupController::save_at_close() {
    try {
        // Logged only when save_last reports that it wrote the file.
        if (_store.save_last(collect()))
            qCInfo(logger()).noquote()
                << QStringLiteral("Set-up saved to %1").arg(_store.last_path());
    } catch (const SetupError& error) {
        _refused(error.english(), error.russian());
    }
}

void SetupController::_refused(const QString& english, const QString& russian) {
    // The English text goes to the log and the Russian text to the label, shown in the error
    // style.
    qCWarning(logger()).noquote() << QStringLiteral("Set-up error: ") + english;
    _show(QStringLiteral("Ошибка настройки: ") + russian, true);
}

void SetupController::_show(const QString& text, bool error) {
    if (error)
        LabelReport::show_error(_label, text);
    else
        LabelReport::show(_label, text);
}
