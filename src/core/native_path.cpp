/*
 * Converts file names between raw bytes and QStrings without losing bytes that are not valid
 * UTF-8. from_bytes keeps Qt's decoding when that re-encodes exactly. Otherwise it walks the bytes
 * and carries each invalid one as a lone surrogate, which to_bytes turns back into the byte. shown
 * and resolve deal with strings in which Qt has put U+FFFD: shown for display, resolve by matching
 * directory entries.
 */
#include "native_path.h"

#include <dirent.h>

#include <QFile>
#include <QStringList>
#include <memory>

namespace {

constexpr ushort REPLACEMENT = 0xFFFD;

// The length of the UTF-8 sequence that `lead` starts, 0 when no valid sequence starts so.
int sequence_length(uchar lead) {
    // Continuation bytes, 0xC0, 0xC1 and 0xF5 and above get 0 and are escaped alone.
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

bool is_escape(const QString& path, int i) {
    const ushort unit = path[i].unicode();
    // Only bytes from 0x80 up are ever escaped, hence the range. A unit right after a high
    // surrogate is half of a real pair, not an escape.
    return unit >= 0xDC80 && unit <= 0xDCFF && (i == 0 || !path[i - 1].isHighSurrogate());
}

// The entries of `folder` whose names Qt decodes to `decoded`, by their bytes.
QList<QByteArray> entries_decoded_as(const QByteArray& folder, const QString& decoded) {
    QList<QByteArray> found;
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.constData()), ::closedir);
    if (!dir) return found;
    while (const dirent* entry = ::readdir(dir.get())) {
        const QByteArray name(entry->d_name);
        if (QFile::decodeName(name) == decoded) found.append(name);
    }
    return found;
}

}  // namespace

QString NativePath::from_bytes(const QByteArray& bytes) {
    const QString decoded = QFile::decodeName(bytes);
    // When the bytes round-trip, nothing is lost and Qt's own string is kept.
    if (QFile::encodeName(decoded) == bytes) return decoded;
    QString carried;
    carried.reserve(bytes.size());
    for (int i = 0; i < bytes.size();) {
        const auto lead = static_cast<uchar>(bytes[i]);
        if (lead < 0x80) {
            carried.append(QChar(lead));
            ++i;
            continue;
        }
        const int length = sequence_length(lead);
        // A sequence cut short by the end of the bytes fails here, and its lead byte is escaped
        // alone.
        if (length > 0 && i + length <= bytes.size()) {
            // Valid exactly when it comes back byte for byte: an invalid sequence decodes to
            // U+FFFD, whose own bytes differ.
            const QByteArray sequence = bytes.mid(i, length);
            const QString character = QString::fromUtf8(sequence);
            if (character.toUtf8() == sequence) {
                carried.append(character);
                i += length;
                continue;
            }
        }
        // For example, byte 0xFF becomes U+DCFF, and to_bytes subtracts ESCAPE_BASE to restore
        // 0xFF.
        carried.append(QChar(ushort(ESCAPE_BASE + lead)));
        ++i;
    }
    return carried;
}

QByteArray NativePath::to_bytes(const QString& path) {
    QByteArray bytes;
    int run_start = 0;
    for (int i = 0; i < path.size(); ++i) {
        if (!is_escape(path, i)) continue;
        bytes += QFile::encodeName(path.mid(run_start, i - run_start));
        bytes += static_cast<char>(path[i].unicode() - ESCAPE_BASE);
        run_start = i + 1;
    }
    if (run_start == 0) return QFile::encodeName(path);
    return bytes + QFile::encodeName(path.mid(run_start));
}

QString NativePath::shown(const QString& path) {
    QString text = path;
    for (int i = 0; i < text.size(); ++i)
        if (is_escape(path, i)) text[i] = QChar(REPLACEMENT);
    return text;
}

QString NativePath::resolve(const QString& decoded) {
    if (!decoded.contains(QChar(REPLACEMENT))) return decoded;
    const QStringList parts = decoded.split(QLatin1Char('/'));
    QString resolved;
    for (int i = 0; i < parts.size(); ++i) {
        QString part = parts[i];
        if (part.contains(QChar(REPLACEMENT))) {
            // An absolute path splits into an empty first part, so the second part is searched in
            // "/"; a relative first part is searched in ".".
            const QString parent = i == 0 ? QStringLiteral(".")
                                          : (resolved.isEmpty() ? QStringLiteral("/") : resolved);
            const QList<QByteArray> found = entries_decoded_as(to_bytes(parent), part);
            // With no match or several, the part keeps its U+FFFD.
            if (found.size() == 1) part = from_bytes(found.first());
        }
        resolved += i == 0 ? part : QLatin1Char('/') + part;
    }
    return resolved;
}
