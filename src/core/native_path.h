#pragma once

#include <QByteArray>
#include <QString>

// A path as the file system gives it, carried in a QString without losing a byte. Linux names are
// bytes: one that is not valid UTF-8 would come out of Qt's own decoding with U+FFFD in place of
// its odd bytes, and could never be opened again. Here each such byte b is held as the lone
// surrogate U+DC00 + b (as Python's "surrogateescape" does), and turned back into b on the way
// to the file system. A valid name is the QString Qt itself makes of it.
class NativePath {
public:
    // The QString that carries `bytes` (a command-line argument, a directory entry).
    static QString from_bytes(const QByteArray& bytes);
    // The bytes a QString made by from_bytes (or any path Qt made) names.
    static QByteArray to_bytes(const QString& path);
    // The path for a label or a log line: odd bytes shown as U+FFFD, as Qt shows them.
    static QString shown(const QString& path);
    // A path that Qt's own listing decoded (a file dialog's answer), with U+FFFD for odd bytes:
    // each part holding U+FFFD is matched to the one entry of its parent folder that Qt decodes
    // to it, and carried by its bytes. Unchanged where there is no such part, or no single match.
    static QString resolve(const QString& decoded);

private:
    static constexpr ushort ESCAPE_BASE = 0xDC00;
};
