#pragma once

#include <QColor>
#include <QString>
#include <vector>

class PlotCanvas;
class QCPLegend;

// One line of a legend: a short line sample in the trace's colour and width (points), then text.
struct LegendEntry {
    QString text;
    QColor color;
    double line_width = 1;

    bool operator==(const LegendEntry& other) const {
        return text == other.text && color == other.color && line_width == other.line_width;
    }
};

// The legend of a plot, in the axes' upper right corner; made and owned by its PlotCanvas
// (PlotCanvas::legend). Shown while it has entries.
class PlotLegend {
public:
    PlotLegend(const PlotLegend&) = delete;
    PlotLegend& operator=(const PlotLegend&) = delete;

    void set_entries(std::vector<LegendEntry> entries);
    const std::vector<LegendEntry>& entries() const { return _entries; }
    bool shown() const { return !_entries.empty(); }

private:
    friend class PlotCanvas;
    PlotLegend(PlotCanvas* canvas, QCPLegend* legend);

    PlotCanvas* _canvas;
    QCPLegend* _legend;
    std::vector<LegendEntry> _entries;
};
