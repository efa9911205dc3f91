/*
 * Tests the oscilloscope main window with real sockets and captured log lines. Cases cover the
 * form's starting state, the refusal of bad addresses before any connection, a refused connection
 * and its retry, the information lines of a connect and disconnect, and the data export's success
 * and failure reports. Loopback helpers supply one port with no listener and one whose socket
 * accepts connections but sends nothing. A scoped log filter turns on information messages for the
 * category named logger so they can be matched, and puts the previous filter back when it ends.
 * The IP format check is also tested on its own against accepted and rejected strings.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include "../core/log_capture.h"
#include "acquisition_session.h"
#include "canvas_2d.h"
#include "form_error.h"
#include "logger.h"
#include "oscilloscope.h"
#include "plot_canvas.h"
#include "scope_canvas.h"
#include "scope_tab.h"
#include "scope_table.h"
#include "trajectory_tab.h"
#include "window_form.h"

namespace {
// The style a flagged field or label carries, and the plain white one the tests reset fields to
// before each click.
const QString ERROR_TINT = "background: #ffd6d6;";
const QString WHITE = "background: white;";

// Binds the socket to a free loopback port; returns the port, or -1.
int bind_loopback(int fd) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port; getsockname then reads back which one it chose.
    addr.sin_port = 0;
    socklen_t len = sizeof(addr);
    const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 &&
                    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0;
    // The port comes back in host byte order, or -1 if bind or getsockname failed.
    return ok ? ntohs(addr.sin_port) : -1;
}

// A loopback port on which nothing listens: bound once to learn it, then closed.
int closed_loopback_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // After close the port stays free with nothing listening, so a connection attempt to it is
    // refused.
    const int port = bind_loopback(fd);
    ::close(fd);
    return port;
}

// A loopback port that accepts connections (the kernel completes them) and sends nothing.
class ListeningPort {
public:
    ListeningPort() : _fd(::socket(AF_INET, SOCK_STREAM, 0)) {
        const int bound = bind_loopback(_fd);
        // port stays -1 unless both bind and listen succeed; with a backlog of 4 the kernel
        // completes connections even though accept is never called.
        if (bound > 0 && ::listen(_fd, 4) == 0) port = bound;
    }
    // Owns the socket: it is closed on destruction, and copying is deleted so it is closed only
    // once.
    ~ListeningPort() { ::close(_fd); }
    ListeningPort(const ListeningPort&) = delete;
    ListeningPort& operator=(const ListeningPort&) = delete;
    int port = -1;

private:
    int _fd;
};

// Lets the information lines of the application logger through while it lives.
class ApplicationInfoLinesShown {
public:
    // installFilter returns the filter in force, which is kept to chain to and to restore.
    ApplicationInfoLinesShown() { _previous = QLoggingCategory::installFilter(&_filter); }
    ~ApplicationInfoLinesShown() { QLoggingCategory::installFilter(_previous); }

private:
    // Runs the previous filter first, then turns on information messages for the category named
    // logger only, so other categories keep their prior settings.
    static void _filter(QLoggingCategory* category) {
        if (_previous) _previous(category);
        if (qstrcmp(category->categoryName(), "logger") == 0) category->setEnabled(QtInfoMsg, true);
    }
    // Static because a category filter is a plain function pointer with no object to hold state,
    // so only one instance may be alive at a time.
    static inline QLoggingCategory::CategoryFilter _previous = nullptr;
};
}  // namespace

TEST(CheckIpFormat, AcceptsDottedQuadsOnly) {
    struct Case {
        const char* text;
        bool accepted;
    };
    // Accepted addresses are four decimal parts of 0 to 255 with nothing around them. Leading
    // zeros, a missing or fifth part, spaces, a trailing newline or dot, a sign, commas and a
    // non-ASCII digit are all refused.
    const Case cases[] = {
        {"0.0.0.0", true},     {"192.168.1.10", true},  {"255.255.255.255", true},
        {"127.0.0.1", true},   {"10.99.100.249", true}, {"192.168.01.10", false},
        {"256.1.1.1", false},  {"1.1.1.260", false},    {"10.0.0", false},
        {"10.0.0.1.", false},  {" 10.0.0.1", false},    {"10.0.0.1 ", false},
        {"10.0.0.1\n", false}, {"10..0.1", false},      {"+1.2.3.4", false},
        {"1.2.3.4.5", false},  {"a.b.c.d", false},      {"", false},
        {"1,2,3,4", false},    {"00.1.2.3", false},     {"1.2.3.٤", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(check_ip_format(QString::fromUtf8(c.text)), c.accepted) << c.text;
}

TEST(OscilloscopeForm, MissingFormIsReportedWithItsPath) {
    QTemporaryDir empty;
    try {
        // With no form file in the folder the constructor throws, and the message names the path
        // it looked for.
        Oscilloscope window(empty.path());
        FAIL() << "window built without a form";
    } catch (const FormError& error) {
        EXPECT_TRUE(
            QString(error.what()).contains(QDir(empty.path()).filePath("oscilloscope_window.ui")));
    }

    // A form file that holds only an empty main window must fail to build the window as well.
    QFile broken(QDir(empty.path()).filePath("oscilloscope_window.ui"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("<ui version=\"4.0\"><widget class=\"QMainWindow\" name=\"w\"></widget></ui>");
    broken.close();
    EXPECT_THROW(Oscilloscope window(empty.path()), FormError);
}

class OscilloscopeWindowTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so the window exists before WindowForm, which is
    // built from it.
    Oscilloscope window{OSC_FORM_DIR};
    WindowForm form{window};
};

TEST_F(OscilloscopeWindowTest, StartsDisconnectedWithTheFormsSettingsApplied) {
    EXPECT_EQ(window.windowTitle(), "Zemrik Oscilloscope 2.0.9");
    EXPECT_FALSE(window.windowIcon().isNull());
    EXPECT_EQ(window.client(), nullptr);
    EXPECT_TRUE(form.button_connect->isEnabled());
    EXPECT_FALSE(form.button_disconnect->isEnabled());
    EXPECT_TRUE(form.line_ip_address->isEnabled());
    EXPECT_TRUE(form.box_port_data->isEnabled());
    // Before connecting, only the connect button and the address fields are usable; the 2D start,
    // stop and pause buttons are off.
    for (QPushButton* b : {form.button_start_2d, form.button_stop_2d, form.button_pause_2d})
        EXPECT_FALSE(b->isEnabled());
    EXPECT_EQ(form.line_ip_address->text(), "127.0.0.1");
    EXPECT_EQ(form.box_port_data->value(), 50602);
    EXPECT_EQ(form.box_port_data->minimum(), 1);
    EXPECT_EQ(form.box_port_data->maximum(), 65535);
    EXPECT_EQ(form.combo_box_time_to_show->currentText(), "0.5");
    EXPECT_EQ(window.scope_tab().canvas().data_x().size(), 10000);
    EXPECT_TRUE(form.check_box_auto_redraw->isChecked());
    EXPECT_TRUE(window.session().auto_redraw());
    EXPECT_EQ(window.scope_tab().table().rows(), 4);
    for (int ch = 0; ch < Oscilloscope::CHANNELS_NUMBER; ++ch)
        EXPECT_FALSE(window.scope_tab().canvas().trace_visible(ch));
    // The new-data radio buttons are not auto-exclusive, so checking one does not uncheck the
    // others.
    EXPECT_FALSE(form.radio_button_new_data->autoExclusive());
    EXPECT_FALSE(form.radio_button_new_data_2d->autoExclusive());
    EXPECT_EQ(form.tab_widget->currentWidget(), form.tab_scope);
    // The trajectory views stand on the trajectory tab's holder.
    EXPECT_TRUE(form.widget_plot_2d->isAncestorOf(window.trajectory_tab().views().canvas()));
    EXPECT_TRUE(form.widget_plot_2d->isAncestorOf(window.trajectory_tab().views().canvas_time()));
    // Every offered trajectory frequency is a whole number of at least 1, and 10 is among them.
    for (int i = 0; i < form.combo_box_2d_frequency_view->count(); ++i)
        EXPECT_GE(form.combo_box_2d_frequency_view->itemText(i).toInt(), 1);
    EXPECT_GE(form.combo_box_2d_frequency_view->findText("10"), 0);
}

TEST_F(OscilloscopeWindowTest, UnusableAddressesAreRefusedBeforeAnyConnection) {
    struct Case {
        const char* text;
        const char* reason;
    };
    // Each bad address logs its own reason followed by the generic refusal; an empty field gets a
    // different reason from a badly formed one.
    const Case cases[] = {
        {"", "No IP address is set."},
        {"192.168.1.300", "IP address format is incorrect."},
        {"192.168.01.1", "IP address format is incorrect."},
        {"10.0.0", "IP address format is incorrect."},
        {" 127.0.0.1", "IP address format is incorrect."},
    };
    for (const Case& c : cases) {
        // A fresh capture per case, and both fields reset to white, so each click's lines and
        // tints are checked on their own.
        LogCapture log;
        form.line_ip_address->setText(QString::fromUtf8(c.text));
        form.line_ip_address->setStyleSheet(WHITE);
        form.box_port_data->setStyleSheet(WHITE);
        QTest::mouseClick(form.button_connect, Qt::LeftButton);
        EXPECT_EQ(log.error_lines(),
                  QStringList({c.reason, "Can't create a client since data is not valid."}))
            << c.text;
        // The same two lines must also appear at ERROR level in the logger category, in this
        // order.
        EXPECT_TRUE(LogCapture::match_in_order(
            log.lines(),
            {LogCapture::line_pattern("ERROR", "logger", c.reason),
             LogCapture::line_pattern("ERROR", "logger",
                                      "Can't create a client since data is not valid.")}))
            << log.lines().join("\n").toStdString();
        // No client is made, both fields are tinted, and the connect button stays usable for
        // another try.
        EXPECT_EQ(window.client(), nullptr);
        EXPECT_EQ(form.line_ip_address->styleSheet(), ERROR_TINT);
        EXPECT_EQ(form.box_port_data->styleSheet(), ERROR_TINT);
        EXPECT_TRUE(form.button_connect->isEnabled());
        EXPECT_FALSE(form.button_disconnect->isEnabled());
    }

    // Editing the address whitens it alone; the port waits for its own change.
    form.line_ip_address->setFocus();
    // Any edit of the address whitens it; the port keeps its tint until its own value changes.
    QTest::keyClick(form.line_ip_address, Qt::Key_Backspace);
    EXPECT_EQ(form.line_ip_address->styleSheet(), WHITE);
    EXPECT_EQ(form.box_port_data->styleSheet(), ERROR_TINT);
    form.box_port_data->setValue(form.box_port_data->value() + 1);
    EXPECT_EQ(form.box_port_data->styleSheet(), WHITE);
}

TEST_F(OscilloscopeWindowTest, RefusedConnectionTintsBothFieldsAndCanBeRetried) {
    // A freed loopback port, so the connection attempt is refused at once.
    const int port = closed_loopback_port();
    ASSERT_GT(port, 0);

    form.box_port_data->setValue(port);
    // Two attempts in a row show that a refused connection leaves the window ready to retry, with
    // the same result each time.
    for (int attempt = 0; attempt < 2; ++attempt) {
        LogCapture log;
        QTest::mouseClick(form.button_connect, Qt::LeftButton);
        EXPECT_EQ(
            log.error_lines(),
            QStringList({"Can't connect to the server. Please check IP address and port number."}));
        EXPECT_TRUE(LogCapture::match_in_order(
            log.lines_of("logger"),
            {LogCapture::line_pattern(
                "ERROR", "logger",
                "Can't connect to the server. Please check IP address and port number.")}))
            << log.lines().join("\n").toStdString();
        EXPECT_EQ(window.client(), nullptr);
        EXPECT_EQ(form.line_ip_address->styleSheet(), ERROR_TINT);
        EXPECT_EQ(form.box_port_data->styleSheet(), ERROR_TINT);
        EXPECT_TRUE(form.button_connect->isEnabled());
        EXPECT_TRUE(form.line_ip_address->isEnabled());
        EXPECT_FALSE(form.button_disconnect->isEnabled());
        EXPECT_FALSE(form.button_start_2d->isEnabled());
    }
}

// Connecting and disconnecting write information lines only: nothing at the program's levels.
TEST_F(OscilloscopeWindowTest, ConnectionLinesAreInformationNotShownAtTheDefaultLevel) {
    // Logging is set up as the program does it, so the first round runs at the program's default
    // levels.
    setup_logging();
    ListeningPort server;
    ASSERT_GT(server.port, 0);
    form.box_port_data->setValue(server.port);
    // Connecting must create a client and disconnecting must drop it; an ASSERT inside the lambda
    // returns only from the lambda.
    auto connect_and_disconnect = [this] {
        QTest::mouseClick(form.button_connect, Qt::LeftButton);
        ASSERT_NE(window.client(), nullptr);
        QTest::mouseClick(form.button_disconnect, Qt::LeftButton);
        ASSERT_EQ(window.client(), nullptr);
    };
    {
        LogCapture log;
        connect_and_disconnect();
        // Compared as one string, so any stray line is printed in the failure message.
        EXPECT_EQ(log.lines_of("logger").join("\n").toStdString(), "");
    }
    // From here on the logger's information lines pass through, and all three must appear in
    // order.
    ApplicationInfoLinesShown shown;
    LogCapture log;
    connect_and_disconnect();
    // The first line spans three lines of text and carries the port the listener was bound to.
    const QString trying =
        QStringLiteral(
            "Trying to connect to the server...\n   IP address: 127.0.0.1\n   Port data: %1")
            .arg(server.port);
    EXPECT_TRUE(LogCapture::match_in_order(
        log.lines_of("logger"),
        {LogCapture::line_pattern("INFO", "logger", trying),
         LogCapture::line_pattern("INFO", "logger",
                                  "Client connected to the server. Block length = 208000"),
         LogCapture::line_pattern("INFO", "logger", "Client is disconnected from the server.")}))
        << log.lines().join("\n").toStdString();
}

TEST_F(OscilloscopeWindowTest, ExportReportsWhereItWroteOrWhyItFailed) {
    QTemporaryDir work;
    const QString previous = QDir::currentPath();
    // The export writes relative to the current folder, so that is pointed at a temporary one and
    // set back at the end.
    ASSERT_TRUE(QDir::setCurrent(work.path()));

    QTest::mouseClick(form.button_save_data, Qt::LeftButton);
    const QString text = form.label_save_data->text();
    // The label names a folder under data_saved, which must hold one file per session field.
    ASSERT_TRUE(text.startsWith("Сохранено в: /data_saved/data_")) << text.toStdString();
    const QString folder = work.path() + text.mid(QString("Сохранено в: ").size());
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), window.session().num_fields());

    // A file where the export folder's parent should be makes every export fail.
    ASSERT_TRUE(QDir(work.path() + "/data_saved").removeRecursively());
    QFile blocker(work.path() + "/data_saved");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    LogCapture log;
    QTest::mouseClick(form.button_save_data, Qt::LeftButton);
    // The reason in Russian in the label, in English in the log.
    const QString failure = form.label_save_data->text();
    EXPECT_TRUE(failure.startsWith("Ошибка сохранения: не удаётся создать папку ") &&
                failure.endsWith("data_saved: уже существует"))
        << failure.toStdString();
    // The failure label carries the window's error style.
    EXPECT_EQ(form.label_save_data->styleSheet(), Oscilloscope::ERROR_STYLE);
    // Exactly one error line is logged, giving the same failure in English.
    ASSERT_EQ(log.error_lines().size(), 1);
    EXPECT_TRUE(log.error_lines()[0].startsWith("Export failed: cannot create folder ") &&
                log.error_lines()[0].endsWith("data_saved: File exists"))
        << log.error_lines()[0].toStdString();

    ASSERT_TRUE(QDir::setCurrent(previous));
}
