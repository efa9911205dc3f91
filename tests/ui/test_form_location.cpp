#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <vector>

#include "form_error.h"
#include "form_loader.h"
#include "form_location.h"

namespace {

void put_form(const QString& dir) {
    ASSERT_TRUE(QDir().mkpath(dir));
    QFile form(QDir(dir).filePath(FormLoader::FORM_FILE));
    ASSERT_TRUE(form.open(QIODevice::WriteOnly));
}

}  // namespace

// A tree like an installed one: <root>/bin for the program, <root>/share/zemrik-oscilloscope.
TEST(FormLocation, BesideTheProgramFirstThenTheShareFolder) {
    struct Case {
        bool beside;
        bool shared;
        const char* found;  // relative to the tree's root
    };
    const std::vector<Case> cases = {
        {true, false, "bin"},
        {false, true, "share/zemrik-oscilloscope"},
        {true, true, "bin"},
    };
    for (const Case& c : cases) {
        QTemporaryDir root;
        const QString bin = QDir(root.path()).filePath("bin");
        QDir().mkpath(bin);
        if (c.beside) put_form(bin);
        if (c.shared) put_form(QDir(root.path()).filePath("share/zemrik-oscilloscope"));
        EXPECT_EQ(FormLocation::find_form_dir(bin), QDir(root.path()).filePath(c.found))
            << c.beside << c.shared;
        // The program's folder as given by a relative or untidy path resolves the same way.
        EXPECT_EQ(FormLocation::find_form_dir(bin + "/../bin/"),
                  QDir(root.path()).filePath(c.found));
    }
}

TEST(FormLocation, NeitherPlaceNamesBoth) {
    QTemporaryDir root;
    const QString bin = QDir(root.path()).filePath("bin");
    QDir().mkpath(bin);
    // A share folder without the form does not count.
    QDir().mkpath(QDir(root.path()).filePath("share/zemrik-oscilloscope/gui"));
    try {
        FormLocation::find_form_dir(bin);
        FAIL() << "found a form where there is none";
    } catch (const FormError& error) {
        const QString message = error.what();
        EXPECT_TRUE(message.contains(QDir(bin).filePath("oscilloscope_window.ui"))) << error.what();
        EXPECT_TRUE(message.contains(
            QDir(root.path()).filePath("share/zemrik-oscilloscope/oscilloscope_window.ui")))
            << error.what();
    }
}
