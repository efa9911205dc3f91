/*
 * Checks the status text for each link state. A connected link says nothing until more than 1000
 * ms pass without a block, then counts whole seconds rounded down, so 2999 ms gives 2 s.
 * Reconnecting and stopped show fixed texts whatever the time, and the stopped one carries the
 * reason for the error code passed in.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "link_state_label.h"

struct LinkTextCase {
    OSClient::LinkState state;
    qint64 ms_since_block;
    const char* text;
};

TEST(LinkStateLabel, TextForEachState) {
    using State = OSClient::LinkState;
    const LinkTextCase cases[] = {
        {State::CONNECTED, 0, ""},
        {State::CONNECTED, 1000, ""},
        {State::CONNECTED, 1001, "Нет данных: 1 с"},
        {State::CONNECTED, 2999, "Нет данных: 2 с"},
        {State::CONNECTED, 65000, "Нет данных: 65 с"},
        {State::RECONNECTING, 0, "Нет связи, переподключение…"},
        {State::RECONNECTING, 30000, "Нет связи, переподключение…"},
        {State::STOPPED, 0, "Приём остановлен: неверный дескриптор файла"},
        {State::STOPPED, 5000, "Приём остановлен: неверный дескриптор файла"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LinkStateLabel::text_for(c.state, c.ms_since_block, EBADF),
                  QString::fromUtf8(c.text))
            << static_cast<int>(c.state) << " " << c.ms_since_block;
}
