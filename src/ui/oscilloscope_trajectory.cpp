// Trajectory tab of the main window. Minimal: lays out the two view pages and keeps the capture
// buttons disabled until a connection; the trajectory handlers are filled in separately.
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QWidget>

#include "canvas_2d.h"
#include "navigation_toolbar.h"
#include "oscilloscope.h"
#include "plot_canvas.h"
#include "scope_canvas.h"

namespace {
QWidget* plot_page(NavigationToolbar* toolbar, PlotCanvas* plot) {
    auto* page = new QWidget();
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(toolbar);
    layout->addWidget(plot, 1);
    return page;
}
}  // namespace

void Oscilloscope::_init_2d_widgets() {
    layout_plot_2d = new QStackedLayout();
    layout_plot_2d->addWidget(plot_page(canvas->toolbar_2d_plot.get(), canvas->canvas_2d_plot.get()));
    layout_plot_2d->addWidget(plot_page(canvas->toolbar_2d_time.get(), canvas->canvas_2d_time.get()));
    widget_plot_2d->setLayout(layout_plot_2d);
    layout_plot_2d->setCurrentIndex(0);
    button_start_2d->setEnabled(false);
    button_stop_2d->setEnabled(false);
    button_pause_2d->setEnabled(false);
}

void Oscilloscope::_change_2d_view(int) {}
void Oscilloscope::_start_2d() {}
void Oscilloscope::_stop_2d() {}
void Oscilloscope::_pause_2d() {}
void Oscilloscope::_choose_2d_x() {}
void Oscilloscope::_choose_2d_y() {}
void Oscilloscope::_choose_2d_frequency() {}
void Oscilloscope::_bind_ch_2d(int) {}
void Oscilloscope::_change_2d_time_view(int) {}
void Oscilloscope::_change_2d_time_multiply_coef(int) {}
void Oscilloscope::save_to_file_2d() {}
void Oscilloscope::update_canvas_2d_task() {}
void Oscilloscope::_check_2d_size() {}
