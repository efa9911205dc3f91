#pragma once

#include <QString>
#include <optional>

#include "setup.h"

// Where the program keeps what it restores at start: settings.ini (whether to restore) and
// last.json (the set-up of the last close) in its configuration folder,
// $XDG_CONFIG_HOME/zemrik-oscilloscope/ (~/.config/zemrik-oscilloscope/ by default). Nothing is
// written there until restoring is first switched on.
class SetupStore {
public:
    static inline const QString FOLDER_NAME = QStringLiteral("zemrik-oscilloscope");
    static inline const QString SETTINGS_FILE = QStringLiteral("settings.ini");
    static inline const QString RESTORE_KEY = QStringLiteral("restore");
    static inline const QString LAST_FILE = QStringLiteral("last.json");

    // In the configuration folder of the environment.
    SetupStore();
    explicit SetupStore(const QString& folder);

    // $XDG_CONFIG_HOME/zemrik-oscilloscope when XDG_CONFIG_HOME is an absolute path,
    // ~/.config/zemrik-oscilloscope otherwise.
    static QString default_folder();

    const QString& folder() const { return _folder; }
    QString settings_path() const;
    QString last_path() const;

    // Off until it is first switched on.
    bool restore() const;
    // Switching off before it was ever on writes nothing. Throws SetupError when the setting
    // cannot be written.
    void set_restore(bool on);

    // While restoring is on: writes the set-up to last.json (atomically) and returns true;
    // otherwise writes nothing. Throws SetupError when the file cannot be written.
    bool save_last(const Setup& setup) const;
    // While restoring is on and last.json exists: the set-up it holds. Throws SetupError when it
    // is refused.
    std::optional<Setup> load_last() const;

private:
    QString _folder;
};
