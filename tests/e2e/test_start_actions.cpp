// The command line's start options carried out on the real window against the stand-in streamer.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include "oscilloscope.h"
#include "scope_client.h"
#include "standin_process.h"
#include "start_actions.h"
#include "window_form.h"

namespace {
constexpr int CONNECT_WAIT_MS = 10000;
}

TEST(StartActions, ConnectFillsTheFieldsAndPressesConnectOnceTheWindowIsUp) {
    StandinProcess server;
    ASSERT_NE(server.port(), 0);
    Oscilloscope window{OSC_FORM_DIR};
    WindowForm form{window};
    StartOptions options;
    options.connect = ConnectTarget{"127.0.0.1", server.port()};
    window.start(options);

    EXPECT_EQ(form.line_ip_address->text(), "127.0.0.1");
    EXPECT_EQ(form.box_port_data->value(), server.port());
    // Pressed from the event loop, not while the window is still being set up.
    EXPECT_EQ(window.client(), nullptr);
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.client() != nullptr; }, CONNECT_WAIT_MS));
    EXPECT_TRUE(form.button_disconnect->isEnabled());
    EXPECT_FALSE(form.button_connect->isEnabled());
    EXPECT_FALSE(form.line_ip_address->isEnabled());
}

TEST(StartActions, NoOptionsLeaveTheWindowAsTheFormHasIt) {
    StandinProcess server;
    ASSERT_NE(server.port(), 0);
    Oscilloscope window{OSC_FORM_DIR};
    WindowForm form{window};
    // The form's own address, pointed at the running stand-in: nothing must press Connect.
    form.box_port_data->setValue(server.port());
    const QString address = form.line_ip_address->text();
    window.start(StartOptions{});
    window.show();
    QTest::qWait(300);
    EXPECT_EQ(window.client(), nullptr);
    EXPECT_EQ(form.line_ip_address->text(), address);
    EXPECT_EQ(form.box_port_data->value(), server.port());
    EXPECT_TRUE(form.button_connect->isEnabled());
}
