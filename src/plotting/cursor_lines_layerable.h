#pragma once

#include <qcustomplot.h>

class CursorLines;

// Draws the A/B cursor lines of a CursorLines across the axes area, with their labels at the top.
class CursorLinesLayerable : public QCPLayerable {
public:
    CursorLinesLayerable(QCustomPlot* plot, const QString& layer, const CursorLines* lines,
                         double pixels_per_point);

protected:
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override;
    QRect clipRect() const override;
    void draw(QCPPainter* painter) override;

private:
    const CursorLines* _lines;
    double _pixels_per_point;
};
