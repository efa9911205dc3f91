/*
 * Checks that SetupWriter::write replaces an existing file entirely, and that a failed save throws
 * a SetupError whose English and Russian texts name the path. A failed save must also leave the
 * folder exactly as it was. everything_in lists hidden entries too, so a temporary file left
 * behind by the writer would show up in the comparisons.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "setup_error.h"
#include "setup_fixture.h"
#include "setup_reader.h"
#include "setup_writer.h"

namespace {

// Lists every entry, hidden ones included but without "." and "..", so any stray file counts.
QStringList everything_in(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

TEST(SetupWriter, ReplacesAnOlderFileWhole) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("setup.json"));
    SetupWriter::write(full_setup(), path);
    ::Setup smaller;
    smaller.window = ::Setup::Window{640, 480, QStringLiteral("tab_2d")};
    // The smaller set-up has only a window part. Reading back exactly that shows no part of the
    // earlier full file survived.
    SetupWriter::write(smaller, path);
    EXPECT_TRUE(SetupReader::read_file(path) == smaller);
    EXPECT_EQ(everything_in(dir.path()), QStringList{QStringLiteral("setup.json")});
}

// Root may write anywhere, so the failures are made with paths no one can write: a plain file
// where a folder should be, and a folder where the set-up should be.
TEST(SetupWriter, AFailedSaveSaysWhyAndLeavesNothing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile plain(dir.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write("kept");
    plain.close();
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.json")));
    // A file inside folder.json lets the test check afterwards that the folder's contents were not
    // touched.
    ASSERT_TRUE(QFile::copy(plain.fileName(), dir.filePath(QStringLiteral("folder.json/inside"))));
    const QStringList before = everything_in(dir.path());

    // The first path lies beneath a plain file, and the second path is an existing folder, so
    // neither can be written as a file.
    for (const QString& path : {dir.filePath(QStringLiteral("plain/setup.json")),
                                dir.filePath(QStringLiteral("folder.json"))}) {
        try {
            SetupWriter::write(full_setup(), path);
            ADD_FAILURE() << "saved " << path.toStdString();
        } catch (const SetupError& error) {
            EXPECT_TRUE(error.english().startsWith(QStringLiteral("cannot save ") + path + ": "))
                << error.english().toStdString();
            EXPECT_TRUE(error.russian().startsWith(QStringLiteral("не удаётся сохранить ") + path))
                << error.russian().toStdString();
        }
        // Nothing may have been added, removed or renamed in either folder after a failed save.
        EXPECT_EQ(everything_in(dir.path()), before);
        EXPECT_EQ(everything_in(dir.filePath(QStringLiteral("folder.json"))),
                  QStringList{QStringLiteral("inside")});
    }
    ASSERT_TRUE(plain.open(QIODevice::ReadOnly));
    // The plain file still holds its original bytes.
    EXPECT_EQ(plain.readAll(), QByteArray("kept"));
}

}  // namespace
