#pragma once

#include <QPoint>
#include <QToolBar>
#include <vector>

#include "plot_mouse_event.h"
#include "plot_view.h"

class PlotCanvas;
class QAction;
class QRubberBand;

// Navigation toolbar of one PlotCanvas: home, back, forward, pan and zoom modes, save image.
// Made by the plot's owner with the canvas as target and no parent widget.
//
// View history: a list of views with a current position. Every pan or zoom records the view
// it ends in right after the current position, drops the views that followed and makes the
// new view current; when the history is empty, the view before the pan or zoom is recorded
// first. While pan or zoom is on, the toolbar holds its canvas.
class NavigationToolbar : public QToolBar {
    Q_OBJECT

public:
    enum class Mode { None, Pan, Zoom };

    explicit NavigationToolbar(PlotCanvas* canvas, QWidget* parent = nullptr);

    // Another plot under this toolbar (stacked plots): pan and zoom work on whichever plot the
    // drag starts on, and every history entry holds the views of all of them. view_history()
    // keeps the first plot's views.
    void add_canvas(PlotCanvas* canvas);

    void home();
    void back();
    void forward();
    // Switch pan or zoom on, or off when it is already on; the other mode goes off.
    void pan();
    void zoom();
    Mode mode() const { return _mode; }
    // Empty the history and record the current view as its only entry.
    void reset_view_history();
    const std::vector<PlotView>& view_history() const { return _views; }
    int view_position() const { return _position; }
    // Ask for a file name and write the figure there.
    void save_figure();
    bool save_image(const QString& path);

    QAction* action_home() const { return _home; }
    QAction* action_back() const { return _back; }
    QAction* action_forward() const { return _forward; }
    QAction* action_pan() const { return _pan; }
    QAction* action_zoom() const { return _zoom; }
    QAction* action_save() const { return _save; }

private:
    void _set_mode(Mode mode);
    void _push_current(const PlotView& before, const std::vector<PlotView>& linked_before);
    void _connect_canvas(PlotCanvas* canvas);
    std::vector<PlotView> _linked_current() const;
    void _show(int position);
    void _update_actions();
    void _on_press(const PlotMouseEvent& event);
    void _on_move(const PlotMouseEvent& event);
    void _on_release(const PlotMouseEvent& event);

    PlotCanvas* _canvas;
    std::vector<PlotCanvas*> _linked;
    // The plot the current or last drag started on.
    PlotCanvas* _active;
    QAction* _home;
    QAction* _back;
    QAction* _forward;
    QAction* _pan;
    QAction* _zoom;
    QAction* _save;
    QRubberBand* _rubber_band;
    Mode _mode = Mode::None;
    std::vector<PlotView> _views;
    // Per history entry, the views of the linked plots.
    std::vector<std::vector<PlotView>> _linked_views;
    int _position = -1;
    bool _dragging = false;
    QPoint _drag_start;
    QPoint _drag_end;
    PlotView _drag_view;
    PlotView _drag_before;
    std::vector<PlotView> _drag_linked;
};
