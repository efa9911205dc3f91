/*
 * Turns the client's link state, and the time since the last block, into the text of a warning
 * label. connected() and block_taken() restart one timer. refresh() is meant to be called
 * repeatedly: it builds the text with text_for and touches the label only when the text differs
 * from what it shows. A non-empty text gets the window's error style and an empty one clears it.
 */
#include "link_state_label.h"

#include <QLabel>

#include "oscilloscope.h"
#include "system_reason.h"

LinkStateLabel::LinkStateLabel(QLabel* label) : _label(label) {
    _label->clear();
}

QString LinkStateLabel::text_for(OSClient::LinkState state, qint64 ms_since_block, int stop_error) {
    switch (state) {
        case OSClient::LinkState::RECONNECTING:
            return QStringLiteral("Нет связи, переподключение…");
        case OSClient::LinkState::STOPPED:
            return QStringLiteral("Приём остановлен: ") + SystemReason::russian(stop_error);
        case OSClient::LinkState::CONNECTED:
            break;
    }
    // Connected and a block within NO_DATA_AFTER_MS gives an empty label. Later, whole seconds are
    // shown with truncation: 2500 ms shows "2 с".
    if (ms_since_block <= NO_DATA_AFTER_MS) return QString();
    return QStringLiteral("Нет данных: %1 с").arg(ms_since_block / 1000);
}

void LinkStateLabel::connected() {
    _since_block.start();
}

void LinkStateLabel::block_taken() {
    _since_block.start();
}

void LinkStateLabel::refresh(const OSClient* client) {
    QString text;
    if (client) {
        const OSClient::LinkState state = client->link_state();
        // Before the first connected() the timer is invalid and counts as 0 ms, so no seconds
        // show. stop_error is read only for a stopped link.
        text = text_for(state, _since_block.isValid() ? _since_block.elapsed() : 0,
                        state == OSClient::LinkState::STOPPED ? client->stop_error() : 0);
    }
    // Skips both setters when the text is unchanged, which is the usual case on repeated calls.
    if (text == _label->text()) return;
    _label->setText(text);
    _label->setStyleSheet(text.isEmpty() ? QString() : Oscilloscope::ERROR_STYLE);
}
