#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <memory>

#include "plot_canvas.h"

// A shown canvas of 800 x 600 pixels, so that pixel and data coordinates are the real ones.
inline std::unique_ptr<PlotCanvas> shown_canvas() {
    auto canvas = std::make_unique<PlotCanvas>();
    canvas->resize(800, 600);
    canvas->show();
    if (!QTest::qWaitForWindowExposed(canvas.get())) return nullptr;
    canvas->repaint_now();
    return canvas;
}

// Draws the data again, mirrored, as a wide translucent trace over the first.
inline void mirrored_translucent_trace(PlotCanvas& canvas, const QVector<double>& x,
                                       QVector<double> y) {
    TraceStyle translucent;
    translucent.color = QColor(0, 128, 0, 120);
    translucent.line_width = 4;
    for (double& v : y) v = -v;
    canvas.trace(x, y, translucent);
}

// The widget's picture after a repaint and a saved picture of the same canvas, both of the axes
// and a pixel more on each side, where a trace could spill over.
struct WidgetAndSaved {
    QRect axes;
    QImage widget, saved;
};

inline WidgetAndSaved widget_and_saved(PlotCanvas& canvas) {
    canvas.repaint_now();
    PlotCanvas::process_pending_events();
    WidgetAndSaved pictures;
    pictures.axes = canvas.axes_rect().toAlignedRect().adjusted(-1, -1, 1, 1);
    pictures.widget =
        canvas.grab().toImage().copy(pictures.axes).convertToFormat(QImage::Format_RGB32);
    pictures.saved =
        canvas.render_pixmap().toImage().copy(pictures.axes).convertToFormat(QImage::Format_RGB32);
    return pictures;
}

inline QPoint pixel_of(const PlotCanvas& canvas, double x, double y) {
    return canvas.data_to_pixel(QPointF(x, y)).toPoint();
}

// QTest::mouseMove carries no buttons in Qt 5: drags need hand-made move events.
inline void drag_move(QWidget* widget, const QPoint& pos, Qt::MouseButtons buttons,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QMouseEvent move(QEvent::MouseMove, pos, widget->mapToGlobal(pos), Qt::NoButton, buttons,
                     modifiers);
    QApplication::sendEvent(widget, &move);
}

inline void drag(QWidget* widget, Qt::MouseButton button, const QPoint& from, const QPoint& to,
                 Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::mousePress(widget, button, modifiers, from);
    drag_move(widget, (from + to) / 2, button, modifiers);
    drag_move(widget, to, button, modifiers);
    QTest::mouseRelease(widget, button, modifiers, to);
}

// What the window system delivers for a double click: press, release, double-click, release.
// (QTest::mouseDClick on a widget sends the double-click event alone.)
inline void double_click(QWidget* widget, Qt::MouseButton button, const QPoint& pos) {
    QTest::mousePress(widget, button, Qt::NoModifier, pos);
    QTest::mouseRelease(widget, button, Qt::NoModifier, pos);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, pos, widget->mapToGlobal(pos), button, button,
                    Qt::NoModifier);
    QApplication::sendEvent(widget, &dbl);
    QTest::mouseRelease(widget, button, Qt::NoModifier, pos);
}
