/*
 * Tests the command-line parser in three ways: CommandLine::parse on full argument lists, the
 * static ends_before_window on raw argc/argv, and the built program run as a child process. parse
 * returns a CommandLineResult whose start flag says whether the window should open. If start is
 * false, exit_code and the standard_output or standard_error text say how the program ends
 * instead. The process test checks that these texts and codes reach the real stdout, stderr and
 * exit status before any window is made.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <vector>

#include "command_line.h"
#include "setup_writer.h"

namespace {

// Prepends a program name because the parser reads the first element as the program, not as an
// option or folder.
CommandLineResult parse(const QStringList& options) {
    return CommandLine().parse(QStringList{"zemrik-oscilloscope"} + options);
}

}  // namespace

// Ports at both ends of 1 to 65535 are accepted, and a leading zero in the port is read as decimal
// (080 gives 80). A valid connect prints nothing on either stream.
TEST(CommandLine, WellFormedConnectFillsTheTarget) {
    struct Case {
        QStringList options;
        QString address;
        int port;
    };
    const std::vector<Case> cases = {
        {{"--connect", "192.168.1.10:50602"}, "192.168.1.10", 50602},
        {{"--connect=127.0.0.1:1"}, "127.0.0.1", 1},
        {{"--connect", "0.0.0.0:65535"}, "0.0.0.0", 65535},
        {{"--connect", "10.0.0.1:080"}, "10.0.0.1", 80},
    };
    for (const Case& c : cases) {
        const CommandLineResult result = parse(c.options);
        // ASSERT ends the whole test at the first failing case, so the message carries that case's
        // options and the parser's error text.
        ASSERT_TRUE(result.start) << c.options.join(' ').toStdString() << ": "
                                  << result.standard_error.toStdString();
        ASSERT_TRUE(result.options.connect.has_value()) << c.options.join(' ').toStdString();
        EXPECT_EQ(result.options.connect->address, c.address);
        EXPECT_EQ(result.options.connect->port, c.port);
        EXPECT_TRUE(result.standard_output.isEmpty());
        EXPECT_TRUE(result.standard_error.isEmpty());
    }
}

// A folder may come positionally or after --open. The value after --open is taken as written even
// when it looks like --help or --version, so neither help nor version is triggered.
TEST(CommandLine, AFolderOpensByOptionOrAsTheArgument) {
    const std::vector<std::pair<QStringList, QString>> cases = {
        {{"--open", "/tmp/data_1"}, "/tmp/data_1"},
        {{"/tmp/data 2"}, "/tmp/data 2"},
        {{"--connect", "127.0.0.1:50602", "/tmp/data_3"}, "/tmp/data_3"},
        // A value is a value, even one that looks like an option.
        {{"--open", "--help"}, "--help"},
        {{"--open", "--version", "--connect", "127.0.0.1:80"}, "--version"},
    };
    for (const auto& [options, folder] : cases) {
        const CommandLineResult result = parse(options);
        ASSERT_TRUE(result.start) << result.standard_error.toStdString();
        EXPECT_EQ(result.options.open_folder, folder);
    }
}

// With no arguments the program starts with no connection target and no folder, and prints
// nothing.
TEST(CommandLine, NoOptionsStartAsBefore) {
    const CommandLineResult result = parse({});
    EXPECT_TRUE(result.start);
    EXPECT_FALSE(result.options.connect.has_value());
    EXPECT_TRUE(result.options.open_folder.isEmpty());
    EXPECT_TRUE(result.standard_output.isEmpty());
    EXPECT_TRUE(result.standard_error.isEmpty());
}

// Each case must refuse to start with EXIT_USAGE and an empty stdout. The reason is matched as a
// substring, so some cases check only the tail of the message. A leading zero in an address octet
// is refused, unlike one in the port. 4294967377 is 2^32 + 81: it must be refused, not reduced to
// the valid port 81. A repeated --open is refused even when both values are the same.
TEST(CommandLine, MalformedCommandLinesEndWithTheirReason) {
    struct Case {
        QStringList options;
        QString reason;
    };
    const std::vector<Case> cases = {
        {{"--connect", "192.168.1.10"},
         "--connect \"192.168.1.10\": the port is missing; expected <ipv4>:<port>"},
        {{"--connect", "192.168.1.10:"}, "--connect \"192.168.1.10:\": the port is missing"},
        {{"--connect", "192.168.1.300:50602"},
         "--connect \"192.168.1.300:50602\": \"192.168.1.300\" is not an IPv4 address"},
        {{"--connect", "192.168.01.1:50602"}, "\"192.168.01.1\" is not an IPv4 address"},
        {{"--connect", "localhost:50602"}, "\"localhost\" is not an IPv4 address"},
        {{"--connect", "::1:50602"}, "\"::1\" is not an IPv4 address"},
        {{"--connect", ":50602"}, "\"\" is not an IPv4 address"},
        {{"--connect", "10.0.0.1:0"},
         "--connect \"10.0.0.1:0\": the port \"0\" is not a whole number from 1 to 65535."},
        {{"--connect", "10.0.0.1:65536"},
         "the port \"65536\" is not a whole number from 1 to 65535."},
        {{"--connect", "10.0.0.1:4294967377"}, "the port \"4294967377\" is not a whole number"},
        {{"--connect", "10.0.0.1:+80"}, "the port \"+80\" is not a whole number"},
        {{"--connect", "10.0.0.1: 80"}, "the port \" 80\" is not a whole number"},
        {{"--connect", "10.0.0.1:80x"}, "the port \"80x\" is not a whole number"},
        {{"--connect"}, "Missing value after '--connect'."},
        {{"--conect", "10.0.0.1:80"}, "Unknown option 'conect'."},
        {{"--help-all"}, "Unknown option 'help-all'."},
        {{"/tmp/a", "/tmp/b"}, "Unexpected argument \"/tmp/b\": one folder opens at a time."},
        {{"--open", "/tmp/a", "/tmp/b"}, "Unexpected argument \"/tmp/b\": one folder opens"},
        {{"--open", "/tmp/a", "--open", "/tmp/b"},
         "--open given twice (\"/tmp/a\" and \"/tmp/b\"): one folder opens at a time."},
        {{"--open=/tmp/a", "--open", "/tmp/a"}, "--open given twice"},
    };
    for (const Case& c : cases) {
        const CommandLineResult result = parse(c.options);
        const std::string options = c.options.join(' ').toStdString();
        EXPECT_FALSE(result.start) << options;
        EXPECT_EQ(result.exit_code, CommandLine::EXIT_USAGE) << options;
        EXPECT_TRUE(result.standard_error.contains(c.reason))
            << options << ": " << result.standard_error.toStdString();
        EXPECT_TRUE(result.standard_output.isEmpty()) << options;
    }
}

// Version and help both end with exit code 0 and print to stdout, in long and short form. The help
// text is checked only for the options it must name.
TEST(CommandLine, HelpAndVersionArePrintedWithoutStarting) {
    for (const char* option : {"--version", "-v"}) {
        const CommandLineResult result = parse({option});
        EXPECT_FALSE(result.start);
        EXPECT_EQ(result.exit_code, 0);
        EXPECT_EQ(result.standard_output, "Zemrik Oscilloscope 2.0.9\n");
    }
    for (const char* option : {"--help", "-h"}) {
        const CommandLineResult result = parse({option});
        EXPECT_FALSE(result.start);
        EXPECT_EQ(result.exit_code, 0);
        for (const char* text : {"--connect <ipv4:port>", "--version", "--help"})
            EXPECT_TRUE(result.standard_output.contains(text)) << option << " lacks " << text;
    }
}

// ends_before_window is called on raw argv before any application object exists. It must return
// true for every refusal as well as for help and version. Qt's own options, with their values, are
// skipped and not taken as folders or unknown options. A value after --connect is consumed even if
// it looks like an option, so the bad address makes the line end.
TEST(CommandLine, EndingsWithATextAreSeenBeforeTheApplicationExists) {
    struct Case {
        std::vector<const char*> argv;
        bool ends;
    };
    const std::vector<Case> cases = {
        {{"p"}, false},
        {{"p", "--version"}, true},
        {{"p", "-platform", "offscreen", "-h"}, true},
        // Every refusal ends before the window too.
        {{"p", "--help-all"}, true},
        {{"p", "--versions"}, true},
        {{"p", "/tmp/a", "/tmp/b"}, true},
        {{"p", "--open", "/tmp/a", "--open", "/tmp/b"}, true},
        {{"p", "-platform", "offscreen", "--bogus"}, true},
        // Qt's own options and their values are Qt's, not folders or unknown options.
        {{"p", "-platform", "offscreen", "/tmp/a"}, false},
        {{"p", "--style=fusion", "-reverse", "-geometry", "100x100", "/tmp/a"}, false},
        // What follows --open is its value, not an option.
        {{"p", "--open", "--help"}, false},
        {{"p", "--open", "-v"}, false},
        {{"p", "--connect", "10.0.0.1:80"}, false},
        {{"p", "--connect=10.0.0.1:80"}, false},
        {{"p", "--connect", "10.0.0.1"}, true},
        {{"p", "--connect=10.0.0.1:0"}, true},
        {{"p", "--connect"}, true},
        // What follows --connect is its value, not an option.
        {{"p", "--connect", "--version"}, true},
        {{"p", "--connect", "10.0.0.1:80", "-v"}, true},
    };
    // The last argument labels a failure, since it is usually the one that decides the case.
    for (const Case& c : cases)
        EXPECT_EQ(CommandLine::ends_before_window(int(c.argv.size()), c.argv.data()), c.ends)
            << c.argv.back();
}

// The built program itself: what it prints and its exit code. The copy has no form beside it and
// no share folder, so a start that got as far as the window would end with the form's error (1).
// Texts come without any screen; the window needs one, offscreen here.
TEST(CommandLineProgram, PrintsAndEndsBeforeAnyWindow) {
    // The program is copied alone into a temporary folder, so a run that gets past argument checks
    // fails to find its form and exits with 1.
    QTemporaryDir dir;
    const QString program = QDir(dir.path()).filePath("zemrik-oscilloscope");
    ASSERT_TRUE(QFile::copy(OSC_PROGRAM_PATH, program));
    const QString bad_setup = dir.filePath("bad.json");
    const QString good_setup = dir.filePath("good.json");
    // One setup file is truncated JSON; the other is what SetupWriter writes for a default Setup,
    // so it should pass the setup check.
    for (const auto& [path, bytes] : {std::pair{bad_setup, QByteArray("{\"format\": 1")},
                                      std::pair{good_setup, SetupWriter::to_json(::Setup())}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    struct Case {
        QStringList arguments;
        int exit_code;
        QString standard_output;
        QString standard_error;
        // When set, the child gets the offscreen platform. Without it the child has no display, so
        // any case that reached the window would fail differently.
        bool screen = false;
    };
    // Exit code 2 is a usage refusal, 1 is the missing form, and 0 is the version. The refused
    // port 0 with a screen still gives 2, so refusal does not depend on a display. A bad or
    // missing --setup file gives 2, while a good one reaches the window and gives 1.
    const std::vector<Case> cases = {
        {{"--version"}, 0, "Zemrik Oscilloscope 2.0.9\n", ""},
        {{"--connect", "10.0.0.1"}, 2, "", "--connect \"10.0.0.1\": the port is missing"},
        {{"--connect", "10.0.0.256:50602"}, 2, "", "\"10.0.0.256\" is not an IPv4 address"},
        {{"--connect", "10.0.0.1:70000"}, 2, "", "the port \"70000\" is not a whole number from 1"},
        {{"--connect", "10.0.0.1:0"}, 2, "", "the port \"0\" is not a whole number", true},
        {{"--bogus"}, 2, "", "Unknown option 'bogus'."},
        {{"/tmp/a", "/tmp/b"}, 2, "", "Unexpected argument \"/tmp/b\": one folder opens"},
        {{"--open", "/tmp/a", "--open", "/tmp/b"}, 2, "", "--open given twice"},
        {{"--connect", "10.0.0.1:50602"}, 1, "", "Can't find the window form", true},
        {{"--setup", bad_setup}, 2, "", "--setup \"" + bad_setup + "\": "},
        {{"--setup", dir.filePath("none.json")}, 2, "", "--setup \"" + dir.filePath("none.json")},
        {{"--setup", good_setup}, 1, "", "Can't find the window form", true},
    };
    for (const Case& c : cases) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Removing every display variable makes printing without a screen part of what is tested.
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            environment.remove(name);
        if (c.screen) environment.insert("QT_QPA_PLATFORM", "offscreen");
        process.setProcessEnvironment(environment);
        process.start(program, c.arguments);
        const std::string arguments = c.arguments.join(' ').toStdString();
        // Waits up to 60 s; a hang fails the case instead of blocking the suite.
        ASSERT_TRUE(process.waitForFinished(60000)) << arguments;
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << arguments;
        EXPECT_EQ(process.exitCode(), c.exit_code) << arguments;
        const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
        const QString err = QString::fromLocal8Bit(process.readAllStandardError());
        EXPECT_EQ(out, c.standard_output) << arguments;
        // Qt may add warnings of its own (XDG_RUNTIME_DIR not set, for example).
        EXPECT_TRUE(err.contains(c.standard_error)) << arguments << ": " << err.toStdString();
    }
}
