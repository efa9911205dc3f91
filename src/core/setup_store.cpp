/*
 * Keeps the restore flag in an INI file and the last set-up as a JSON file, both in one folder
 * that is given or taken from XDG_CONFIG_HOME or the home folder. Saving and loading the last
 * set-up both do nothing while the flag is off.
 */
#include "setup_store.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include "setup_error.h"
#include "setup_reader.h"
#include "setup_writer.h"

SetupStore::SetupStore() : SetupStore(default_folder()) {}

SetupStore::SetupStore(const QString& folder) : _folder(folder) {}

QString SetupStore::default_folder() {
    // A relative XDG_CONFIG_HOME is invalid and ignored, as the XDG base directories say.
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // An empty or relative XDG_CONFIG_HOME falls back to ~/.config.
    const QString base = !config.isEmpty() && QDir::isAbsolutePath(config)
                             ? config
                             : QDir::homePath() + QStringLiteral("/.config");
    return QDir::cleanPath(base + QLatin1Char('/') + FOLDER_NAME);
}

QString SetupStore::settings_path() const {
    return _folder + QLatin1Char('/') + SETTINGS_FILE;
}

QString SetupStore::last_path() const {
    return _folder + QLatin1Char('/') + LAST_FILE;
}

bool SetupStore::restore() const {
    // No settings file means off; QSettings is only opened when the file exists.
    if (!QFileInfo(settings_path()).isFile()) return false;
    return QSettings(settings_path(), QSettings::IniFormat).value(RESTORE_KEY, false).toBool();
}

void SetupStore::set_restore(bool on) {
    // Switching off with no settings file writes nothing; otherwise the folder is made first, so
    // the INI file has somewhere to go.
    if (!on && !QFileInfo::exists(settings_path())) return;
    const auto failed = [this] {
        throw SetupError(QStringLiteral("cannot write %1").arg(settings_path()),
                         QStringLiteral("не удаётся записать %1").arg(settings_path()));
    };
    if (!QDir().mkpath(_folder)) failed();
    QSettings settings(settings_path(), QSettings::IniFormat);
    settings.setValue(RESTORE_KEY, on);
    settings.sync();
    // sync() writes at once, so a write failure shows in status() here and becomes SetupError.
    if (settings.status() != QSettings::NoError) failed();
}

bool SetupStore::save_last(const Setup& setup) const {
    if (!restore()) return false;
    SetupWriter::write(setup, last_path());
    return true;
}

std::optional<Setup> SetupStore::load_last() const {
    // An absent last.json gives nothing rather than a refusal; a present one that is refused
    // throws.
    if (!restore() || !QFileInfo::exists(last_path())) return std::nullopt;
    return SetupReader::read_file(last_path());
}
