/*
 * Checks the --setup command-line option. raw_value finds the set-up file's path among the raw
 * arguments. load reads that file and turns a refusal into a message naming the option and the
 * path. ends_before_window tells whether the program must end before showing its window.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <vector>

#include "setup_fixture.h"
#include "setup_option.h"
#include "setup_writer.h"

namespace {

std::optional<QString> raw_value(std::vector<const char*> arguments) {
    // The program name goes first, as in argv, so the case lists hold only the arguments after it.
    arguments.insert(arguments.begin(), "zemrik-oscilloscope");
    return SetupOption::raw_value(int(arguments.size()), arguments.data());
}

TEST(SetupOption, FindsTheFileAmongTheRawArguments) {
    struct Case {
        std::vector<const char*> arguments;
        std::optional<QString> file;
    };
    // nullopt means the option is absent, while an empty QString means it is present without a
    // file. Both the spaced form and the "=" form are taken, the last occurrence wins, and
    // "--setupx" counts as another option.
    const Case cases[] = {
        {{}, std::nullopt},
        {{"--connect", "10.0.0.1:50602", "folder"}, std::nullopt},
        {{"--setup", "a.json"}, QStringLiteral("a.json")},
        {{"--setup=b c.json", "--connect", "10.0.0.1:1"}, QStringLiteral("b c.json")},
        {{"--setup", "a.json", "--setup", "last.json"}, QStringLiteral("last.json")},
        {{"--setup"}, QString()},
        {{"--setup="}, QString()},
        {{"--setupx", "a.json"}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(raw_value(c.arguments), c.file);
}

TEST(SetupOption, AGoodFileLoadsABadOneEndsWithItsReason) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString good = dir.filePath(QStringLiteral("good.json"));
    const QString bad = dir.filePath(QStringLiteral("bad.json"));
    SetupWriter::write(full_setup(), good);
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Twelve channels lie outside the allowed 1 to 8, so this file is refused.
    file.write(json_bytes(with_value(full_setup_object(), {"scope", "channels"}, 12)));
    file.close();

    QString error;
    const std::optional<::Setup> loaded = SetupOption::load(good, error);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(*loaded == full_setup());
    EXPECT_TRUE(error.isEmpty());
    EXPECT_FALSE(SetupOption::load(bad, error));
    // The message is the option, the quoted path, a colon, the reason and a newline.
    EXPECT_EQ(error, "--setup \"" + bad + "\": scope.channels: 12 is outside 1 to 8\n");

    const QByteArray good_bytes = good.toLocal8Bit(), bad_bytes = bad.toLocal8Bit();
    const char* with_good[] = {"program", "--setup", good_bytes.constData()};
    const char* with_bad[] = {"program", "--setup", bad_bytes.constData()};
    const char* without_file[] = {"program", "--setup"};
    const char* without_option[] = {"program", "--connect", "10.0.0.1:50602"};
    // The program ends before its window only when --setup is given and its file is missing or
    // refused; without the option it goes on.
    EXPECT_FALSE(SetupOption::ends_before_window(3, with_good));
    EXPECT_TRUE(SetupOption::ends_before_window(3, with_bad));
    EXPECT_TRUE(SetupOption::ends_before_window(2, without_file));
    EXPECT_FALSE(SetupOption::ends_before_window(3, without_option));
}

}  // namespace
