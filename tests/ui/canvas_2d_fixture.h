#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cmath>
#include <memory>
#include <vector>

#include "../core/block_builder.h"
#include "acquisition_session.h"
#include "canvas_2d.h"
#include "navigation_toolbar.h"
#include "plot_canvas.h"
#include "plot_data.h"
#include "plot_trace.h"

// A block of slow sine waves, a different one per raw field: smooth like real motion, so the
// plots stay quick to render.
inline QByteArray smooth_block(int raw_fields, int block) {
    return make_block(raw_fields, [block](int s, int k) {
        const double t = (block * PlotData::SEGMENT_LENGTH + s) / 20000.0;
        return static_cast<qint32>(
            std::lround((100000.0 + 1000 * k) * std::sin(t * (1 + k % 5) + k)));
    });
}

// The trajectory views on their two plots and a real capture fed with synthetic blocks.
class Canvas2DFixture : public ::testing::Test {
protected:
    void SetUp() override {
        session.change_capture_axis_x(1);
        session.change_capture_axis_y(2);
        views = std::make_unique<Canvas2D>(&canvas, &toolbar, session, &canvas_time, &toolbar_time);
    }

    // Parses `count` more blocks of the synthetic stream.
    void feed(int count) {
        static std::vector<QByteArray> blocks;
        const int distinct = 4;
        while (static_cast<int>(blocks.size()) < distinct)
            blocks.push_back(
                smooth_block(session.num_fields_raw(), static_cast<int>(blocks.size())));
        for (int i = 0; i < count; ++i) session.parse_new_block(blocks[_next_block++ % distinct]);
    }

    // A refresh now, whatever the call counter says, with its plot changes carried out.
    void refresh() {
        views->refresh_on_next_update();
        views->update();
        QCoreApplication::processEvents();
    }

    Series series(int s) { return session.capture().series[static_cast<size_t>(s)]; }
    QVector<double> time_base() { return session.capture().time; }
    // End of the time view's page.
    int page_end() {
        return session.read_capture(
            [](const Plot2D& capture) { return capture.time_x_max.load(); });
    }

    AcquisitionSession session;
    PlotCanvas canvas{20, 10, 100};
    NavigationToolbar toolbar{&canvas};
    PlotCanvas canvas_time{20, 10, 100};
    NavigationToolbar toolbar_time{&canvas_time};
    std::unique_ptr<Canvas2D> views;

private:
    int _next_block = 0;
};
