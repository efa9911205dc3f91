/*
 * Sizes each tab's scrolling side panel to the width its contents need and keeps the wheel from
 * changing combo or spin boxes the user has not focused. The object filters the contents widget
 * and every guarded box. A layout request on the contents guards any new boxes and fits the width
 * again. A wheel event over an unfocused box is forwarded to the vertical scroll bar and
 * swallowed.
 */
#include "side_panel.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>

void SidePanel::fit_all(QObject* form) {
    for (QScrollArea* area : form->findChildren<QScrollArea*>()) {
        // Each matching area gets a SidePanel parented to it, so the area deletes it.
        if (area->objectName().startsWith(QLatin1String(PREFIX))) new SidePanel(area);
    }
}

SidePanel::SidePanel(QScrollArea* area) : QObject(area), _area(area) {
    if (QWidget* contents = _area->widget()) {
        // The groups line up with the panel's edges, as they did before it scrolled.
        if (QLayout* layout = contents->layout()) layout->setContentsMargins(0, 0, 0, 0);
        // Filtering the contents lets later layout requests (rows added or hidden) refit the width
        // and guard new boxes.
        contents->installEventFilter(this);
    }
    _guard_wheel();
    _fit();
}

int SidePanel::needed_width() const {
    const QWidget* contents = _area->widget();
    if (!contents) return 0;
    const int contents_width =
        std::max(contents->minimumSizeHint().width(), contents->minimumWidth());
    // Example: contents needing 240 px, a 1 px frame and a 16 px bar give 240 + 2 + 16 = 258.
    return contents_width + 2 * _area->frameWidth() +
           _area->verticalScrollBar()->sizeHint().width();
}

bool SidePanel::eventFilter(QObject* watched, QEvent* event) {
    // Returning true consumes the wheel, so the box under the mouse never sees it.
    if (event->type() == QEvent::Wheel && _passes_wheel(watched, event)) return true;
    if (event->type() == QEvent::LayoutRequest && watched == _area->widget()) {
        _guard_wheel();
        _fit();
    }
    return QObject::eventFilter(watched, event);
}

void SidePanel::_guard_wheel() {
    QWidget* contents = _area->widget();
    if (!contents) return;
    static const char* const GUARDED = "side_panel_wheel_guarded";
    for (QWidget* box : contents->findChildren<QWidget*>()) {
        if (!qobject_cast<QComboBox*>(box) && !qobject_cast<QAbstractSpinBox*>(box)) continue;
        // The property marks a box already set up, so repeated layout requests set each box up
        // once.
        if (box->property(GUARDED).toBool()) continue;
        box->setProperty(GUARDED, true);
        box->setFocusPolicy(Qt::StrongFocus);
        box->installEventFilter(this);
    }
}

bool SidePanel::_passes_wheel(QObject* watched, QEvent* event) {
    auto* box = qobject_cast<QWidget*>(watched);
    // Non-widgets, the contents themselves and a focused box keep the wheel as usual.
    if (!box || box == _area->widget() || box->hasFocus()) return false;
    // The same wheel event goes to the scroll bar, so the panel scrolls as if the wheel were over
    // empty space.
    QCoreApplication::sendEvent(_area->verticalScrollBar(), event);
    return true;
}

void SidePanel::_fit() {
    // As narrow as the contents allow: the room beside it belongs to the plot.
    _area->setFixedWidth(needed_width());
}
