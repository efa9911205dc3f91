#pragma once

#include <qcustomplot.h>

// QCustomPlot with its paint buffers held as images (ImagePaintBuffer), so that long traces can
// write their pixels straight into the buffer they are drawn on. The bottom buffer holds the
// background itself, and a layer that wants a buffer of its own only while it shows something
// (the overlay of rulers and cursors) costs no buffer while it is empty: each buffer is cleared
// and composed onto the widget on every repaint, at the full size of the plot.
class ImagePlot : public QCustomPlot {
    Q_OBJECT

public:
    explicit ImagePlot(QWidget* parent = nullptr);

    // The layer gets a buffer of its own at each full repaint that finds something shown on
    // it, and shares the buffer below it otherwise.
    void set_buffered_while_shown(QCPLayer* layer) { _buffered_while_shown = layer; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Makes the buffers the layers will need before QCustomPlot would make its own.
    void _prepare_buffers();
    bool _opaque_bottom() const;

    QCPLayer* _buffered_while_shown = nullptr;
};
