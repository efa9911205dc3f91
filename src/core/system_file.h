#pragma once

#include <QDir>
#include <QString>

// A file written through its descriptor, so that every failure carries the system's own reason
// and error number. Failures are logged and thrown as ExportError: "<failure>: cannot
// <create|write> file <path>: <reason>".
class SystemFile {
public:
    // New: creates `path`, which must not exist yet. Rewrite: creates or empties `path`
    // (following a link) and writes it in place.
    enum class Mode { New, Rewrite };

    // `what` and `what_russian` name the file in messages, "file <path>" («файл <path>») when
    // empty.
    SystemFile(const QString& path, const QString& failure, Mode mode = Mode::New,
               const QString& what = QString(), const QString& what_russian = QString());
    // Takes an open descriptor of a new file.
    SystemFile(int fd, const QString& path, const QString& failure);
    ~SystemFile();

    SystemFile(const SystemFile&) = delete;
    SystemFile& operator=(const SystemFile&) = delete;

    void write(const char* data, qint64 size);
    // Closes: a full disk or quota that shows only at the close is reported here.
    void finish();

    // Creates `path`, writes the bytes and closes it.
    static void write_whole(const QString& path, const char* data, qint64 size,
                            const QString& failure);
    // Gives the entry `from` of `folder` the first free name of stem + suffix, stem + "_2" +
    // suffix, ... up to `max_names` tries, never replacing an entry; returns the name taken.
    static QString publish(const QDir& folder, const QString& from, const QString& stem,
                           const QString& suffix, int max_names, const QString& failure);

private:
    enum class Step { Create, Write };
    [[noreturn]] void _fail(Step step, int error);

    int _fd = -1;
    QString _what;
    QString _what_russian;
    QString _failure;
};
