#pragma once

#include <QDir>
#include <QString>
#include <memory>

#include "system_file.h"

// A file or a folder made under a hidden temporary name in the folder where it belongs, and given
// its final name only once it is complete: nobody ever sees a half-written one under a name that
// looks whole. Dropped before publish() (a failure part way), it removes what it wrote.
class StagedEntry {
public:
    enum class Type { File, Folder };
    // Temporary names tried before giving up: another holder of one is a rare accident.
    static constexpr int MAX_ATTEMPTS = 100;

    // Creates the temporary entry in `folder`; `stem` names it and is the name publish() wants.
    // `failure` heads every error message (see SystemFile).
    StagedEntry(Type type, const QDir& folder, const QString& stem, const QString& failure);
    ~StagedEntry();

    StagedEntry(const StagedEntry&) = delete;
    StagedEntry& operator=(const StagedEntry&) = delete;

    // The temporary entry's full path: a folder's files go inside it.
    QString path() const { return _folder.filePath(_temporary); }
    // Appends to the file (Type::File only).
    void write(const char* data, qint64 size);
    // Closes the file and renames the entry to the first free name of stem +
    // suffix, stem + "_2" + suffix, ...; returns the name taken.
    QString publish(const QString& suffix, int max_names);

private:
    Type _type;
    QDir _folder;
    QString _stem;
    QString _failure;
    QString _temporary;
    std::unique_ptr<SystemFile> _file;
    bool _published = false;
};
