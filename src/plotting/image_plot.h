#pragma once

#include <qcustomplot.h>

// QCustomPlot with its paint buffers held as images (ImagePaintBuffer), so that long traces can
// write their pixels straight into the buffer they are drawn on.
class ImagePlot : public QCustomPlot {
    Q_OBJECT

public:
    explicit ImagePlot(QWidget* parent = nullptr);

private:
    // Makes the buffers the layers will need before QCustomPlot would make its own.
    void _prepare_buffers();
};
