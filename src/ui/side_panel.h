#pragma once

#include <QObject>

class QEvent;
class QScrollArea;

// Keeps a tab's scrolling side panel exactly as wide as its contents need, with room for the
// vertical scroll bar: a short window scrolls the panel instead of clipping it, no group is cut at
// its right edge, and the rest of the width goes to the plot. Follows the contents when their
// layout changes (rows added or hidden). Owned by the scroll area.
//
// The mouse wheel over a combo box or spin box that the user has not clicked into scrolls the
// panel instead of changing the box's value: scrolling a long panel must never change a setting
// it passes over. A box takes focus by click or Tab only, and then takes the wheel as usual.
class SidePanel : public QObject {
    Q_OBJECT

public:
    // Fits every scroll area of the window form whose object name starts with PREFIX.
    static inline const char* const PREFIX = "scroll_area_";
    static void fit_all(QObject* form);

    explicit SidePanel(QScrollArea* area);
    // The width the panel takes: its contents' minimum width plus frame and scroll bar.
    int needed_width() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _fit();
    // The panel's combo and spin boxes not yet guarded (rows may come later) take focus by click
    // or Tab only, and hand the wheel to the panel while unfocused.
    void _guard_wheel();
    bool _passes_wheel(QObject* watched, QEvent* event);

    QScrollArea* _area;
};
