/*
 * Stacks count canvases, with no margins or spacing, under one toolbar that drives them all. Each
 * canvas's x_range_changed goes to _follow, which copies the new range onto the others. _following
 * keeps that copying from spreading again.
 */
#include "stacked_plots.h"

#include <QVBoxLayout>

#include "navigation_toolbar.h"
#include "plot_canvas.h"

StackedPlots::StackedPlots(int count, double width, double height, double dpi, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int k = 0; k < count; ++k) {
        auto* plot = new PlotCanvas(width, height, dpi, this);
        _plots.push_back(plot);
        connect(plot, &PlotCanvas::x_range_changed, this,
                [this, plot](double lower, double upper) { _follow(plot, lower, upper); });
    }
    // front() needs count of at least one.
    _toolbar = new NavigationToolbar(_plots.front(), this);
    for (size_t k = 1; k < _plots.size(); ++k) _toolbar->add_canvas(_plots[k]);
    layout->addWidget(_toolbar);
    // Equal stretch, so the plots share the height evenly.
    for (PlotCanvas* plot : _plots) layout->addWidget(plot, 1);
}

StackedPlots::~StackedPlots() = default;

void StackedPlots::set_x_log(bool log) {
    for (PlotCanvas* plot : _plots) plot->set_x_log(log);
}

void StackedPlots::set_x_range(double lower, double upper) {
    // Only the first plot is set; the others take the range through _follow when it reports the
    // change.
    _plots.front()->set_x_range(lower, upper);
}

void StackedPlots::request_repaint() {
    for (PlotCanvas* plot : _plots) plot->request_repaint();
}

void StackedPlots::align_axes() {
    bool right = false;
    for (PlotCanvas* plot : _plots) right = right || plot->has_right_axis();
    for (PlotCanvas* plot : _plots) plot->set_right_axis_room(right);
}

void StackedPlots::_follow(PlotCanvas* source, double lower, double upper) {
    // A range change caused by the copying itself returns here rather than starting another round.
    if (_following) return;
    _following = true;
    for (PlotCanvas* plot : _plots) {
        // Plots already at the range are skipped, so they are not repainted for nothing.
        if (plot == source || plot->x_range() == std::make_pair(lower, upper)) continue;
        plot->set_x_range(lower, upper);
        plot->request_repaint();
    }
    _following = false;
}
