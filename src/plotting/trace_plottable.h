#pragma once

#include <qcustomplot.h>

#include <memory>

#include "block_extremes.h"
#include "path_rendering.h"

class PlotTrace;

// Draws one PlotTrace on QCustomPlot. The data stay in the trace (no copy into QCustomPlot's
// containers). Long series are reduced in screen space before stroking so that the picture
// is the one all points would give: sorted x per pixel column (first, extremes, last),
// unsorted x (an X-Y path) by dropping points that stay within a fraction of a pixel; a long
// solid X-Y path is reduced once for each scale and drawn as PathRendering says.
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

    void set_path_rendering(PathRendering rendering) { _path_rendering = rendering; }
    // Called when the trace's data change.
    void drop_reduced_path();
    // Counts the reductions and drops of the long X-Y path.
    int reduced_version() const { return _reduced.version; }
    // While set, an accumulated path keeps its picture (and half the view's size around it),
    // so that a pan by whole pixels moves those pixels instead of drawing the path again.
    void set_keep_picture(bool keep);

protected:
    void draw(QCPPainter* painter) override;
    void drawLegendIcon(QCPPainter* painter, const QRectF& rect) const override;

private:
    void _draw_lines(QCPPainter* painter);
    void _stroke(QCPPainter* painter, const std::vector<QVector<QPointF>>& lines);
    void _fill_outlines(QCPPainter* painter, const std::vector<QVector<QPointF>>& lines);
    // The image the painter paints on, when its pixels may be written directly.
    QImage* _writable_image(const QCPPainter* painter) const;
    void _draw_markers(QCPPainter* painter);
    bool _can_accumulate(const QCPPainter* painter, const QPen& pen) const;
    void _reduce(double ax, double ay);
    void _accumulate(QCPPainter* painter, double bx, double by);

    const PlotTrace* _trace;
    double _pixels_per_point;
    PathRendering _path_rendering = PathRendering::Accumulated;
    // The long X-Y path as last reduced, in pixels before the axes' offsets: a pan shifts it
    // whole, and only new data or a new scale make it again.
    struct ReducedPath {
        bool valid = false;
        int version = 0;  // counts the reductions and drops
        double ax = 0, ay = 0;
        std::vector<QVector<QPointF>> lines;
        std::vector<QVector<float>> passes;
    };
    ReducedPath _reduced;
    bool _keep_picture = false;
    struct KeptPicture {
        bool valid = false;
        QImage image;  // the painted pixels, drawn at position (device pixels)
        QPoint position;
        QPointF offset;   // the reduced path's offset in device pixels
        QRect area;       // the device pixels it holds the picture of
        int version = 0;  // of the reduced path
        QColor color;
        double width = 0;
    };
    KeptPicture _kept;
    // Extremes of a long sorted series' blocks, while its data stay as they are.
    std::unique_ptr<BlockExtremes> _blocks;
};
