#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "native_path.h"

namespace {

// Names as a file system may hold them: valid UTF-8, and bytes that are not.
const QByteArray NAMES[] = {
    "plain",
    "экспорт 2026-12-17",
    "\xef\xbf\xbd literal replacement",  // U+FFFD written as such: valid
    "latin1 caf\xe9",                    // a lone lead byte
    "export_\xff\xfe",                   // bytes no UTF-8 sequence starts with
    "cut \xd0",                          // a sequence cut at the end
    "overlong \xc0\xaf",                 // an overlong '/'
    "surrogate \xed\xa0\x80",            // UTF-8 of a surrogate
    "\x80\x81 mixed \xd0\xb0\xff",
};

}  // namespace

TEST(NativePath, EveryNameComesBackByteForByte) {
    for (const QByteArray& name : NAMES) {
        SCOPED_TRACE(name.toHex().toStdString());
        const QString carried = NativePath::from_bytes(name);
        EXPECT_EQ(NativePath::to_bytes(carried), name);
        // A valid name is the string Qt makes of it; shown, an odd byte is U+FFFD, as Qt shows it.
        const QString decoded = QFile::decodeName(name);
        const QString shown = NativePath::shown(carried);
        if (QFile::encodeName(decoded) == name) {
            EXPECT_EQ(carried, decoded);
            EXPECT_EQ(shown, decoded);
        } else {
            EXPECT_TRUE(shown.contains(QChar(0xFFFD)));
            for (const QChar c : shown) EXPECT_FALSE(c.isLowSurrogate());
        }
    }
}

TEST(NativePath, ADialogsDecodedNameIsResolvedToTheEntry) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray root = QFile::encodeName(dir.path());
    const QByteArray odd = root + "/export_\xff\xfe";
    const QByteArray inner = odd + "/\xe9t\xe9";
    ASSERT_TRUE(QDir().mkpath(QFile::decodeName(root + "/plain")));
    ASSERT_EQ(::mkdir(odd.constData(), 0755), 0);
    ASSERT_EQ(::mkdir(inner.constData(), 0755), 0);

    // Qt's listing gives U+FFFD for the odd bytes; the path as decoded names nothing.
    const QString decoded = QFile::decodeName(inner);
    ASSERT_FALSE(QFile::exists(decoded));
    const QString resolved = NativePath::resolve(decoded);
    EXPECT_EQ(NativePath::to_bytes(resolved), inner);
    // A path without U+FFFD, or one no entry decodes to, is left as it is.
    EXPECT_EQ(NativePath::resolve(dir.path() + "/plain"), dir.path() + "/plain");
    const QString missing = dir.path() + "/gone_" + QChar(0xFFFD);
    EXPECT_EQ(NativePath::resolve(missing), missing);
    // Two entries Qt decodes alike cannot be told apart: left as it is.
    ASSERT_EQ(::mkdir((root + "/twin\xff").constData(), 0755), 0);
    ASSERT_EQ(::mkdir((root + "/twin\xfe").constData(), 0755), 0);
    const QString twin = dir.path() + "/twin" + QChar(0xFFFD);
    EXPECT_EQ(NativePath::resolve(twin), twin);
}
