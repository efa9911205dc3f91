#pragma once

#include <qcustomplot.h>

class PlotTrace;

// Draws one PlotTrace on QCustomPlot. The data stay in the trace (no copy into QCustomPlot's
// containers). Long series are reduced in screen space before stroking so that the picture
// is the one all points would give: sorted x per pixel column (first, extremes, last),
// unsorted x (an X-Y path) by dropping points that stay within a fraction of a pixel.
class TracePlottable : public QCPAbstractPlottable {
public:
    TracePlottable(QCPAxis* key_axis, QCPAxis* value_axis, const PlotTrace* trace,
                   double pixels_per_point);

    double selectTest(const QPointF& pos, bool only_selectable,
                      QVariant* details = nullptr) const override;
    QCPRange getKeyRange(bool& found_range,
                         QCP::SignDomain in_sign_domain = QCP::sdBoth) const override;
    QCPRange getValueRange(bool& found_range, QCP::SignDomain in_sign_domain = QCP::sdBoth,
                           const QCPRange& in_key_range = QCPRange()) const override;

protected:
    void draw(QCPPainter* painter) override;
    void drawLegendIcon(QCPPainter* painter, const QRectF& rect) const override;

private:
    void _draw_lines(QCPPainter* painter);
    void _stroke(QCPPainter* painter, const std::vector<QVector<QPointF>>& lines);
    void _fill_outlines(QCPPainter* painter, const std::vector<QVector<QPointF>>& lines);
    void _draw_markers(QCPPainter* painter);

    const PlotTrace* _trace;
    double _pixels_per_point;
};
