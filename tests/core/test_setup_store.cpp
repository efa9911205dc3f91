/*
 * Checks that SetupStore places settings.ini and last.json in a folder chosen from
 * XDG_CONFIG_HOME, and that it writes nothing until restoring is first switched on. While
 * restoring is on, it saves and loads the last set-up; while off, it neither reads nor writes
 * last.json. The fixture points XDG_CONFIG_HOME at a temporary folder before each test and puts
 * the old value back afterwards, so no test touches the real configuration. Further tests check
 * that a file with too new a version is refused with its reason, and that a folder that cannot be
 * made is reported.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include "setup_error.h"
#include "setup_fixture.h"
#include "setup_store.h"

namespace {

// Points XDG_CONFIG_HOME at a fresh folder for the test's lifetime.
class SetupStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(config.isValid());
        // Both the value and whether the variable is set are kept, because qgetenv gives an empty
        // array for an unset variable and for an empty one alike.
        previous = qgetenv("XDG_CONFIG_HOME");
        had_previous = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    }
    void TearDown() override {
        if (had_previous)
            qputenv("XDG_CONFIG_HOME", previous);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }
    // The folder the store is expected to use inside the temporary XDG_CONFIG_HOME.
    QString folder() const { return config.filePath(QStringLiteral("zemrik-oscilloscope")); }

    QTemporaryDir config;
    QByteArray previous;
    bool had_previous = false;
};

TEST_F(SetupStoreTest, TheFolderFollowsXdgConfigHome) {
    EXPECT_EQ(SetupStore::default_folder(), folder());
    const SetupStore store;
    EXPECT_EQ(store.settings_path(), folder() + "/settings.ini");
    EXPECT_EQ(store.last_path(), folder() + "/last.json");

    // Unset, empty or relative: the home folder's .config.
    const QString home = QDir::homePath() + "/.config/zemrik-oscilloscope";
    // An empty or relative value is ignored just as an unset one is, and the folder falls back to
    // .config under the home folder.
    for (const char* value : {"", "relative/config"}) {
        qputenv("XDG_CONFIG_HOME", value);
        EXPECT_EQ(SetupStore::default_folder(), home) << value;
    }
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(SetupStore::default_folder(), home);
}

TEST_F(SetupStoreTest, NothingIsWrittenUntilRestoringIsFirstSwitchedOn) {
    SetupStore store;
    EXPECT_FALSE(store.restore());
    // Switching restoring off on a fresh store must not create the folder either.
    store.set_restore(false);
    EXPECT_FALSE(store.save_last(full_setup()));
    EXPECT_FALSE(store.load_last());
    EXPECT_FALSE(QFileInfo::exists(folder()));
}

TEST_F(SetupStoreTest, WhileOnTheLastSetUpIsKeptAndRestored) {
    SetupStore store;
    store.set_restore(true);
    EXPECT_TRUE(store.restore());
    // The choice is kept in settings.ini under the key "restore".
    EXPECT_TRUE(QSettings(store.settings_path(), QSettings::IniFormat).value("restore").toBool());
    EXPECT_FALSE(store.load_last());  // on, but nothing saved yet

    EXPECT_TRUE(store.save_last(full_setup()));
    // A second store has only the disk to read from, so a match shows that the set-up was really
    // saved.
    const std::optional<::Setup> restored = SetupStore().load_last();
    ASSERT_TRUE(restored);
    EXPECT_TRUE(*restored == full_setup());

    // Off again: the choice is kept, last.json is neither read nor written.
    store.set_restore(false);
    EXPECT_FALSE(SetupStore().restore());
    EXPECT_FALSE(store.load_last());
    ::Setup other;
    other.window = ::Setup::Window{800, 600, QStringLiteral("tab_scope")};
    EXPECT_FALSE(store.save_last(other));
    store.set_restore(true);
    EXPECT_TRUE(*store.load_last() == full_setup());
}

TEST_F(SetupStoreTest, ABrokenLastSetUpIsRefusedWithItsReason) {
    SetupStore store;
    store.set_restore(true);
    QFile last(store.last_path());
    ASSERT_TRUE(last.open(QIODevice::WriteOnly));
    // The file has only a header, with a version above 1. Loading it must throw SetupError instead
    // of returning nothing.
    last.write("{\"format\": \"zemrik-oscilloscope-setup\", \"version\": 7}");
    last.close();
    try {
        store.load_last();
        FAIL() << "accepted";
    } catch (const SetupError& error) {
        EXPECT_EQ(error.english(), QStringLiteral("version: 7 is newer than this program's 1"));
    }
}

TEST_F(SetupStoreTest, AFolderThatCannotBeMadeIsReported) {
    // A plain file at the folder's path makes creating the folder fail.
    QFile blocker(folder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    SetupStore store;
    EXPECT_THROW(store.set_restore(true), SetupError);
    // When switching on fails, restoring stays off.
    EXPECT_FALSE(store.restore());
}

}  // namespace
