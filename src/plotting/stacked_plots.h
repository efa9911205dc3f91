#pragma once

#include <QWidget>
#include <vector>

class NavigationToolbar;
class PlotCanvas;

// Plots stacked top to bottom on one shared x axis under one navigation toolbar: a change of
// the x range of any of them (by the program, pan or zoom) moves the others along.
class StackedPlots : public QWidget {
    Q_OBJECT

public:
    // count plots of width x height inches each.
    StackedPlots(int count, double width, double height, double dpi, QWidget* parent = nullptr);
    ~StackedPlots() override;

    int count() const { return int(_plots.size()); }
    PlotCanvas* plot(int index) const { return _plots.at(size_t(index)); }
    NavigationToolbar* toolbar() const { return _toolbar; }

    void set_x_log(bool log);
    // Every plot's x range; the y ranges stay.
    void set_x_range(double lower, double upper);
    void request_repaint();
    // Line the axes areas up: when one plot has a right axis, the others keep its room free.
    void align_axes();

private:
    void _follow(PlotCanvas* source, double lower, double upper);

    std::vector<PlotCanvas*> _plots;
    NavigationToolbar* _toolbar;
    bool _following = false;
};
