#pragma once

#include <qcustomplot.h>

class PlotTextBox;

// Draws one PlotTextBox at its place in the axes area of a QCustomPlot.
class TextBoxLayerable : public QCPLayerable {
public:
    TextBoxLayerable(QCustomPlot* plot, const QString& layer, const PlotTextBox* box,
                     double pixels_per_point);

protected:
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override;
    void draw(QCPPainter* painter) override;

private:
    const PlotTextBox* _box;
    double _pixels_per_point;
};
