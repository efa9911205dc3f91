#include "side_panel.h"

#include <QEvent>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>

void SidePanel::fit_all(QObject* form) {
    for (QScrollArea* area : form->findChildren<QScrollArea*>()) {
        if (area->objectName().startsWith(QLatin1String(PREFIX))) new SidePanel(area);
    }
}

SidePanel::SidePanel(QScrollArea* area) : QObject(area), _area(area) {
    if (QWidget* contents = _area->widget()) {
        // The groups line up with the panel's edges, as they did before it scrolled.
        if (QLayout* layout = contents->layout()) layout->setContentsMargins(0, 0, 0, 0);
        contents->installEventFilter(this);
    }
    _fit();
}

int SidePanel::needed_width() const {
    const QWidget* contents = _area->widget();
    if (!contents) return 0;
    const int contents_width =
        std::max(contents->minimumSizeHint().width(), contents->minimumWidth());
    return contents_width + 2 * _area->frameWidth() +
           _area->verticalScrollBar()->sizeHint().width();
}

bool SidePanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::LayoutRequest) _fit();
    return QObject::eventFilter(watched, event);
}

void SidePanel::_fit() {
    // As narrow as the contents allow: the room beside it belongs to the plot.
    _area->setFixedWidth(needed_width());
}
