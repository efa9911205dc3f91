#pragma once

#include <QObject>

class QEvent;
class QScrollArea;

// Keeps a tab's scrolling side panel exactly as wide as its contents need, with room for the
// vertical scroll bar: a short window scrolls the panel instead of clipping it, no group is cut at
// its right edge, and the rest of the width goes to the plot. Follows the contents when their
// layout changes (rows added or hidden). Owned by the scroll area.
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

    QScrollArea* _area;
};
