#pragma once

#include <QColor>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <array>

class CursorLinesLayerable;
class PlotCanvas;
class QCustomPlot;

// Two vertical time cursors, A and B, on a plot: dashed lines across the axes area labelled at
// the top. They lie on the plot's overlay layer, so moving them repaints that layer alone, and
// they are not data: a rescale leaves them out. A left press within PICK_PIXELS of a line drags
// it unless the plot is held by pan or zoom; the press, the moves and the release of that drag go
// to the lines alone, every other press goes on to the plot's other users.
class CursorLines : public QObject {
    Q_OBJECT

public:
    enum Cursor { A = 0, B = 1 };
    static constexpr double PICK_PIXELS = 5;
    static constexpr double LINE_WIDTH = 1.2;  // points
    // Apart from every colour of the trace palette.
    static inline const std::array<QColor, 2> COLORS = {QColor(0x20, 0x20, 0x20),
                                                        QColor(0xb0, 0x00, 0xb0)};

    explicit CursorLines(PlotCanvas* canvas);
    ~CursorLines() override;

    void set_visible(bool visible);
    bool is_visible() const { return _visible; }
    // Put A and B at 25 % and 75 % of the visible x range.
    void place_in_view();
    void set_position(Cursor cursor, double x);
    double position(Cursor cursor) const { return _x[cursor]; }
    bool is_dragging() const { return _dragged >= 0; }
    // Widget pixel column of a cursor.
    double pixel_x(Cursor cursor) const;

signals:
    // A drag moved the cursor to x (the pointer's x, not yet snapped to anything); the line
    // follows only when its owner sets the position.
    void dragged(CursorLines::Cursor cursor, double x);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _changed();
    int _pick(const QPointF& pixel) const;

    // The plot may go before its cursors: then there is nothing to take off it.
    QPointer<PlotCanvas> _canvas;
    QPointer<QCustomPlot> _plot;
    CursorLinesLayerable* _layerable = nullptr;
    std::array<double, 2> _x{{0, 0}};
    bool _visible = false;
    int _dragged = -1;
};
