#include "cursor_lines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "navigation_toolbar.h"
#include "plot_test_helpers.h"
#include "ruler_2d.h"
#include "ruler_style.h"

namespace {

// A shown plot with data 0 to 10 on both axes, the cursors on, and an active ruler that wants
// left presses too (as on the trajectory views).
struct CursorFixture {
    std::unique_ptr<PlotCanvas> canvas = shown_canvas();
    std::unique_ptr<NavigationToolbar> toolbar;
    std::unique_ptr<Ruler2D> ruler;
    std::unique_ptr<CursorLines> lines;
    std::vector<std::pair<CursorLines::Cursor, double>> drags;

    CursorFixture() {
        if (!canvas) return;
        toolbar = std::make_unique<NavigationToolbar>(canvas.get());
        canvas->trace({0, 10}, {0, 10});
        canvas->set_view(PlotView{0, 10, 0, 10});
        ruler =
            std::make_unique<Ruler2D>(canvas.get(), true, RulerStyle::line(), RulerStyle::marker());
        lines = std::make_unique<CursorLines>(canvas.get());
        // The owner's part: a drag moves the line where the pointer is.
        QObject::connect(lines.get(), &CursorLines::dragged,
                         [this](CursorLines::Cursor c, double x) {
                             drags.emplace_back(c, x);
                             lines->set_position(c, x);
                         });
        lines->set_visible(true);
        lines->place_in_view();
        canvas->repaint_now();
        PlotCanvas::process_pending_events();
    }

    QPoint at(double x, double y) const { return pixel_of(*canvas, x, y); }
    bool ruler_drawn() const {
        const auto p = ruler->line()->points();
        return p.size() == 2 && std::isfinite(p[1].x());
    }
    // Whether some pixel near the column at data x, inside the axes away from labels and ticks, is
    // of the colour (the line's edges may be blended with the white behind).
    bool column_has(double x, const QColor& color) {
        const QImage image = canvas->grab().toImage();
        const QRectF axes = canvas->axes_rect();
        const int column = qRound(canvas->data_to_pixel(QPointF(x, 0)).x());
        for (int c = column - 1; c <= column + 1; ++c) {
            for (int y = qRound(axes.top()) + 30; y < qRound(axes.bottom()) - 30; ++y) {
                const QColor p = image.pixelColor(c, y);
                const int distance = std::abs(p.red() - color.red()) +
                                     std::abs(p.green() - color.green()) +
                                     std::abs(p.blue() - color.blue());
                if (distance < 100) return true;
            }
        }
        return false;
    }
};

TEST(CursorLines, AppearAtAQuarterAndThreeQuartersOfTheView) {
    CursorFixture f;
    ASSERT_TRUE(f.canvas);
    EXPECT_DOUBLE_EQ(f.lines->position(CursorLines::A), 2.5);
    EXPECT_DOUBLE_EQ(f.lines->position(CursorLines::B), 7.5);
    EXPECT_TRUE(f.column_has(2.5, CursorLines::COLORS[CursorLines::A]));
    EXPECT_TRUE(f.column_has(7.5, CursorLines::COLORS[CursorLines::B]));
    EXPECT_FALSE(f.column_has(5, CursorLines::COLORS[CursorLines::A]));

    f.lines->set_visible(false);
    PlotCanvas::process_pending_events();
    EXPECT_FALSE(f.column_has(2.5, CursorLines::COLORS[CursorLines::A]));
}

TEST(CursorLines, MovingALineRepaintsTheOverlayAlone) {
    CursorFixture f;
    ASSERT_TRUE(f.canvas);
    const int renders = f.canvas->render_count();
    f.lines->set_position(CursorLines::B, 4);
    PlotCanvas::process_pending_events();
    EXPECT_EQ(f.canvas->render_count(), renders);
    EXPECT_TRUE(f.column_has(4, CursorLines::COLORS[CursorLines::B]));
    EXPECT_FALSE(f.column_has(7.5, CursorLines::COLORS[CursorLines::B]));
}

TEST(CursorLines, AreLeftOutOfTheAutoscale) {
    CursorFixture f;
    ASSERT_TRUE(f.canvas);
    f.lines->set_position(CursorLines::A, -100);
    f.lines->set_position(CursorLines::B, 500);
    f.canvas->rescale();
    EXPECT_NEAR(f.canvas->x_range().first, -0.5, 1e-9);
    EXPECT_NEAR(f.canvas->x_range().second, 10.5, 1e-9);
}

TEST(CursorLines, LeftDragNearALineMovesItAndKeepsThePressFromOthers) {
    CursorFixture f;
    ASSERT_TRUE(f.canvas);
    // A few pixels beside line A.
    const QPoint grab = f.at(2.5, 5) + QPoint(3, 0);
    drag(f.canvas.get(), Qt::LeftButton, grab, f.at(6, 4));
    ASSERT_FALSE(f.drags.empty());
    EXPECT_EQ(f.drags.back().first, CursorLines::A);
    EXPECT_NEAR(f.drags.back().second, f.canvas->pixel_to_data(f.at(6, 4)).x(), 1e-9);
    EXPECT_DOUBLE_EQ(f.lines->position(CursorLines::B), 7.5);
    EXPECT_FALSE(f.lines->is_dragging());
    EXPECT_FALSE(f.ruler_drawn());

    // Away from the lines a press goes to the ruler as before.
    f.drags.clear();
    drag(f.canvas.get(), Qt::LeftButton, f.at(1, 1), f.at(9, 9));
    EXPECT_TRUE(f.drags.empty());
    EXPECT_TRUE(f.ruler_drawn());
}

TEST(CursorLines, PressesOtherThanALeftGrabGoOn) {
    struct Case {
        const char* what;
        Qt::MouseButton button;
        bool pan;
        bool visible;
    };
    for (const Case& c : {Case{"right button", Qt::RightButton, false, true},
                          Case{"pan mode", Qt::LeftButton, true, true},
                          Case{"hidden cursors", Qt::LeftButton, false, false}}) {
        CursorFixture f;
        ASSERT_TRUE(f.canvas);
        if (c.pan) f.toolbar->pan();
        f.lines->set_visible(c.visible);
        const PlotView before = f.canvas->view();
        drag(f.canvas.get(), c.button, f.at(2.5, 5), f.at(6, 5));
        EXPECT_TRUE(f.drags.empty()) << c.what;
        EXPECT_DOUBLE_EQ(f.lines->position(CursorLines::A), 2.5) << c.what;
        // Pan mode had the press: the view moved.
        if (c.pan) {
            EXPECT_NE(f.canvas->view(), before) << c.what;
        }
        // With the left button free, the ruler had it.
        if (c.button == Qt::LeftButton && !c.pan) {
            EXPECT_TRUE(f.ruler_drawn()) << c.what;
        }
    }
}

}  // namespace
