#pragma once

#include <QColor>
#include <QString>
#include <QVector>
#include <utility>

class ColorPathPlottable;
class PlotCanvas;
class QCPColorScale;
class QCustomPlot;

// A path drawn in colours that follow a value given per point, with a colour scale beside the
// axes; made and owned by its PlotCanvas (PlotCanvas::color_path). The path is drawn per screen
// segment: consecutive points closer than MIN_SEGMENT_PIXELS on the screen are joined into one
// segment coloured by their largest value, so a long path costs what its screen length costs.
// A point with a missing value (NaN) breaks the path there.
class ColorPath {
public:
    static constexpr int COLOR_LEVELS = 64;
    static constexpr double MIN_SEGMENT_PIXELS = 2;
    static constexpr double DEFAULT_LINE_WIDTH = 1.5;

    ColorPath(const ColorPath&) = delete;
    ColorPath& operator=(const ColorPath&) = delete;
    ~ColorPath();

    // Drawn up to the length of the shortest sequence. The scale spans the finite values.
    void set_data(QVector<double> x, QVector<double> y, QVector<double> value);
    int size() const;

    // Shown and hidden together with its colour scale; made hidden.
    void set_visible(bool visible);
    bool visible() const { return _visible; }

    // Smallest and largest finite value, the span of the scale; (0, 1) without any.
    std::pair<double, double> value_range() const { return _range; }
    // The colour a segment whose largest value is `value` is drawn in.
    QColor color_of(double value) const;
    // Segments drawn at the last rendering.
    int drawn_segments() const { return _drawn_segments; }

private:
    friend class PlotCanvas;
    friend class ColorPathPlottable;
    ColorPath(PlotCanvas* canvas, QCustomPlot* plot, const QString& scale_label);
    int _level(double value) const;
    // Lays the colour scale into the space right of the axes area.
    void _place_scale();

    PlotCanvas* _canvas;
    QCustomPlot* _plot;
    ColorPathPlottable* _plottable;
    QCPColorScale* _scale;
    QVector<double> _x;
    QVector<double> _y;
    QVector<double> _value;
    std::pair<double, double> _range{0, 1};
    bool _visible = false;
    int _drawn_segments = 0;
};
