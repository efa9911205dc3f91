#pragma once

#include <QElapsedTimer>
#include <QString>

#include "os_client.h"

class QLabel;

// Shows the state of the link to the streamer beside the connection buttons: lost and
// reconnecting, connected but no data for a while, or receiving stopped on an error. Empty while
// blocks arrive and when the user has disconnected.
class LinkStateLabel {
public:
    // Blocks may pause this long before the label counts the seconds without data.
    static constexpr qint64 NO_DATA_AFTER_MS = 1000;

    explicit LinkStateLabel(QLabel* label);

    // The text for a state; ms_since_block is the time since the last block was taken;
    // stop_error: the system error that stopped receiving, shown in Russian.
    static QString text_for(OSClient::LinkState state, qint64 ms_since_block, int stop_error);

    // The user connected: the time without data counts from now.
    void connected();
    // A block was taken.
    void block_taken();
    // Renews the label from the client's state; a null client means disconnected by the user.
    void refresh(const OSClient* client);

private:
    QLabel* _label;
    QElapsedTimer _since_block;
};
