#pragma once

#include <QObject>
#include <QString>
#include <memory>

#include "cursor_readout.h"

class Oscilloscope;
class QWidget;

// The window's two cursor readouts: on the scope plot, over the channels shown there, and on the
// trajectory tab's time view, over the captured series shown there. Finds its widgets in the
// window's form and follows the channel controls by itself; the window tells it when a new frame
// or capture has been drawn.
class WindowCursors : public QObject {
    Q_OBJECT

public:
    explicit WindowCursors(Oscilloscope& window);
    ~WindowCursors() override;

    // The scope has drawn a frame (or kept the one it shows).
    void scope_frame_shown();
    // The time view has taken newer capture data.
    void capture_shown();

    CursorReadout& scope() { return *_scope; }
    CursorReadout& trajectory() { return *_trajectory; }

private:
    template <typename T>
    T* _find(const QString& name) const;
    // The widgets of one readout: their names end in suffix.
    CursorReadout::Widgets _widgets(const QString& suffix) const;
    void _build_scope();
    void _build_trajectory();
    bool _time_view_current() const;

    Oscilloscope& _window;
    std::unique_ptr<CursorReadout> _scope;
    std::unique_ptr<CursorReadout> _trajectory;
};
