/*
 * Drives Ruler2D with real mouse and key events on a shown canvas, then checks its line, its three
 * markers and its text box. Each entry in CASES pairs an act with a check, and both run on one
 * fresh RulerFixture. Expected positions go through snap, because a press lands on a whole pixel
 * whose data position differs slightly from the one asked for. Two separate tests cover rescaling
 * with a drawn ruler, removal without a repaint, and the default marker style.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "navigation_toolbar.h"
#include "plot_test_helpers.h"
#include "plot_text_box.h"
#include "ruler_2d.h"
#include "ruler_style.h"

namespace {
// A shown plot with data coordinates 0 to 10 on both axes and an active Ruler2D made as the
// trajectory views make theirs.
struct RulerFixture {
    std::unique_ptr<PlotCanvas> canvas = shown_canvas();
    std::unique_ptr<NavigationToolbar> toolbar;
    std::unique_ptr<Ruler2D> ruler;

    RulerFixture() {
        // When shown_canvas gives null, toolbar and ruler stay empty, and every test stops at its
        // ASSERT_TRUE(f.canvas).
        if (!canvas) return;
        toolbar = std::make_unique<NavigationToolbar>(canvas.get());
        canvas->set_view(PlotView{0, 10, 0, 10});
        // The ruler starts active. The inactive, M and Ctrl+M cases all start from that state.
        ruler =
            std::make_unique<Ruler2D>(canvas.get(), true, RulerStyle::line(), RulerStyle::marker());
    }

    QWidget* w() const { return canvas.get(); }
    // Converts data coordinates to a whole pixel of the canvas, so a press is off by up to half a
    // pixel in data terms.
    QPoint at(double x, double y) const { return pixel_of(*canvas, x, y); }
    // The data position a press at (x, y) really lands on, after rounding to a pixel.
    QPointF snap(double x, double y) const { return canvas->pixel_to_data(at(x, y)); }

    void key_down(Qt::Key key) { QTest::keyPress(w(), key); }
    void key_up(Qt::Key key) { QTest::keyRelease(w(), key); }
    // A left-button drag draws a new ruler. The right-button drag below grabs a marker under the
    // press and moves it.
    void draw(double x0, double y0, double x1, double y1) {
        drag(w(), Qt::LeftButton, at(x0, y0), at(x1, y1));
    }
    void grab_and_move(double x0, double y0, double x1, double y1) {
        drag(w(), Qt::RightButton, at(x0, y0), at(x1, y1));
    }

    QVector<QPointF> line() const { return ruler->line()->points(); }
    // A cleared ruler has an empty line, and a press without motion leaves no finite line, so both
    // the size and the finiteness are checked.
    bool line_drawn() const {
        const auto p = line();
        return p.size() == 2 && std::isfinite(p[0].x()) && std::isfinite(p[1].x());
    }
};

// Both sides come through the same pixel_to_data arithmetic, so only rounding noise is tolerated.
void expect_point(const QPointF& actual, const QPointF& expected) {
    EXPECT_NEAR(actual.x(), expected.x(), 1e-9);
    EXPECT_NEAR(actual.y(), expected.y(), 1e-9);
}

struct RulerCase {
    const char* name;
    std::function<void(RulerFixture&)> act;
    std::function<void(RulerFixture&)> check;
};

class RulerCases : public ::testing::TestWithParam<RulerCase> {};

// Each case gets a fresh fixture, so keys pressed with key_down and never released cannot reach
// another case.
const RulerCase CASES[] = {
    {"DrawShowsLineMarkersAndText", [](RulerFixture& f) { f.draw(2, 2, 5, 6); },
     [](RulerFixture& f) {
         ASSERT_TRUE(f.line_drawn());
         expect_point(f.line()[0], f.snap(2, 2));
         expect_point(f.line()[1], f.snap(5, 6));
         for (const PlotTrace* marker :
              {f.ruler->marker_a(), f.ruler->marker_b(), f.ruler->marker_c()})
             EXPECT_TRUE(marker->visible());
         expect_point(f.ruler->marker_a()->points()[0], f.snap(2, 2));
         expect_point(f.ruler->marker_b()->points()[0], (f.snap(2, 2) + f.snap(5, 6)) / 2);
         expect_point(f.ruler->marker_c()->points()[0], f.snap(5, 6));
         EXPECT_EQ(f.ruler->text_box()->text(),
                   RulerMeasures::of(f.snap(2, 2), f.snap(5, 6)).text());
     }},
    {"ShiftDrawsAHorizontalLine",
     [](RulerFixture& f) {
         // Shift stays down for the whole drag. It keeps y fixed, so dy is 0 and a rightward line
         // reads 90 degrees.
         f.key_down(Qt::Key_Shift);
         f.draw(2, 2, 7, 6);
     },
     [](RulerFixture& f) {
         ASSERT_TRUE(f.line_drawn());
         EXPECT_EQ(f.line()[1].y(), f.line()[0].y());
         EXPECT_TRUE(f.ruler->text_box()->text().contains("dy: 0.000; ang: 90.000 deg"));
     }},
    {"ControlDrawsAVerticalLineAndShiftWinsOverIt",
     [](RulerFixture& f) {
         // Control keeps x fixed, so a downward drag gives dx 0 and 180 degrees. The check then
         // adds Shift while Control is still down and expects a horizontal line.
         f.key_down(Qt::Key_Control);
         f.draw(2, 6, 7, 2);
     },
     [](RulerFixture& f) {
         ASSERT_TRUE(f.line_drawn());
         EXPECT_EQ(f.line()[1].x(), f.line()[0].x());
         EXPECT_TRUE(f.ruler->text_box()->text().contains("dx: 0.000;"));
         EXPECT_TRUE(f.ruler->text_box()->text().endsWith("ang: 180.000 deg"));
         f.key_down(Qt::Key_Shift);
         f.draw(2, 6, 7, 2);
         EXPECT_EQ(f.line()[1].y(), f.line()[0].y());
     }},
    {"PressWithoutMotionShowsNothing",
     [](RulerFixture& f) { QTest::mousePress(f.w(), Qt::LeftButton, Qt::NoModifier, f.at(3, 3)); },
     [](RulerFixture& f) {
         EXPECT_FALSE(f.line_drawn());
         EXPECT_FALSE(f.ruler->marker_a()->visible());
         EXPECT_TRUE(f.ruler->text_box()->text().isEmpty());
     }},
    {"InactiveRulerIgnoresPresses",
     [](RulerFixture& f) {
         // Clearing this public field alone must make the ruler ignore the drag.
         f.ruler->active = false;
         f.draw(2, 2, 5, 6);
     },
     [](RulerFixture& f) { EXPECT_FALSE(f.line_drawn()); }},
    {"PanModeHoldsThePlot",
     [](RulerFixture& f) {
         // With the toolbar in pan mode, the drag belongs to navigation and draws no ruler. Zoom
         // mode below behaves the same way.
         f.toolbar->pan();
         f.draw(2, 2, 5, 6);
     },
     [](RulerFixture& f) { EXPECT_FALSE(f.line_drawn()); }},
    {"ZoomModeHoldsThePlot",
     [](RulerFixture& f) {
         f.toolbar->zoom();
         f.draw(2, 2, 5, 6);
     },
     [](RulerFixture& f) { EXPECT_FALSE(f.line_drawn()); }},
    {"PressOutsideTheAxesIsIgnored",
     [](RulerFixture& f) { drag(f.w(), Qt::LeftButton, QPoint(5, 5), f.at(5, 6)); },
     [](RulerFixture& f) { EXPECT_FALSE(f.line_drawn()); }},
    {"MotionOutsideTheAxesChangesNothingAndReleaseOutsideEndsTheDrag",
     [](RulerFixture& f) {
         // The move to (4,4) sets the end. The move to pixel (3,3), outside the axes, is ignored.
         // The release there still ends the drag, so the later buttonless move to (8,8) leaves the
         // end at (4,4).
         QTest::mousePress(f.w(), Qt::LeftButton, Qt::NoModifier, f.at(2, 2));
         drag_move(f.w(), f.at(4, 4), Qt::LeftButton);
         drag_move(f.w(), QPoint(3, 3), Qt::LeftButton);
         QTest::mouseRelease(f.w(), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
         drag_move(f.w(), f.at(8, 8), Qt::NoButton);
     },
     [](RulerFixture& f) {
         ASSERT_TRUE(f.line_drawn());
         expect_point(f.line()[1], f.snap(4, 4));
     }},
    {"GrabbingAWithShiftMovesOnlyThatEndHorizontally",
     [](RulerFixture& f) {
         // Shift is held while grabbing end A. A takes the new x but keeps its old y, and end C
         // stays where it was.
         f.draw(2, 2, 6, 5);
         f.key_down(Qt::Key_Shift);
         f.grab_and_move(2, 2, 3, 8);
     },
     [](RulerFixture& f) {
         expect_point(f.line()[0], QPointF(f.snap(3, 8).x(), f.snap(2, 2).y()));
         expect_point(f.line()[1], f.snap(6, 5));
         expect_point(f.ruler->marker_a()->points()[0], f.line()[0]);
         expect_point(f.ruler->marker_b()->points()[0], (f.line()[0] + f.line()[1]) / 2);
     }},
    {"GrabbingCMovesTheEnd",
     [](RulerFixture& f) {
         f.draw(2, 2, 6, 5);
         f.grab_and_move(6, 5, 8, 1);
     },
     [](RulerFixture& f) {
         expect_point(f.line()[0], f.snap(2, 2));
         expect_point(f.line()[1], f.snap(8, 1));
         expect_point(f.ruler->marker_c()->points()[0], f.snap(8, 1));
     }},
    {"GrabbingBMovesTheWholeRulerKeepingLengthAndAngle",
     [](RulerFixture& f) {
         // (4, 3.5) is the midpoint B of the line from (2,2) to (6,5). Moving it by (1, 3.5)
         // shifts both ends, keeping length and angle. A rises by more than 3 as a result.
         f.draw(2, 2, 6, 5);
         f.grab_and_move(4, 3.5, 5, 7);
     },
     [](RulerFixture& f) {
         const RulerMeasures before = RulerMeasures::of(f.snap(2, 2), f.snap(6, 5));
         EXPECT_NEAR(f.ruler->ruler_length(), before.length, 1e-9);
         EXPECT_NEAR(f.ruler->ruler_angle(), before.angle, 1e-9);
         EXPECT_GT(f.line()[0].y(), f.snap(2, 2).y() + 3);
         expect_point(f.ruler->marker_a()->points()[0], f.line()[0]);
         expect_point(f.ruler->marker_c()->points()[0], f.line()[1]);
         expect_point(f.ruler->marker_b()->points()[0], f.ruler->midline_coords());
     }},
    {"RightPressAwayFromTheMarkersDoesNothing",
     [](RulerFixture& f) {
         // (8,8) is far from all three markers, so the right drag must leave the line unchanged.
         f.draw(2, 2, 6, 5);
         f.grab_and_move(8, 8, 9, 9);
     },
     [](RulerFixture& f) { expect_point(f.line()[1], f.snap(6, 5)); }},
    {"DoubleClickClearsAndARightPressThenFindsNoMarker",
     [](RulerFixture& f) {
         f.draw(2, 2, 6, 5);
         // A double click anywhere clears the ruler. The right press at the old A position then
         // finds no marker to move.
         double_click(f.w(), Qt::LeftButton, f.at(8, 8));
         f.grab_and_move(2, 2, 4, 4);
     },
     [](RulerFixture& f) {
         EXPECT_TRUE(f.line().isEmpty());
         EXPECT_FALSE(std::isfinite(f.ruler->marker_a()->points()[0].x()));
         EXPECT_TRUE(f.ruler->text_box()->text().isEmpty());
     }},
    {"MTogglesActive",
     [](RulerFixture& f) {
         // One M press turns active off, and the check's second press turns it back on.
         QTest::keyClick(f.w(), Qt::Key_M);
         f.draw(2, 2, 5, 6);
     },
     [](RulerFixture& f) {
         EXPECT_FALSE(f.ruler->active);
         EXPECT_FALSE(f.line_drawn());
         QTest::keyClick(f.w(), Qt::Key_M);
         f.draw(2, 2, 5, 6);
         EXPECT_TRUE(f.line_drawn());
     }},
    {"CtrlMHidesAndDeactivatesThenShowsStillInactive",
     [](RulerFixture& f) {
         f.draw(2, 2, 5, 6);
         // The first Ctrl+M hides the whole ruler and deactivates it. The second shows it again
         // but leaves it inactive.
         QTest::keyClick(f.w(), Qt::Key_M, Qt::ControlModifier);
     },
     [](RulerFixture& f) {
         EXPECT_FALSE(f.ruler->active);
         EXPECT_FALSE(f.ruler->is_visible());
         EXPECT_FALSE(f.ruler->line()->visible());
         EXPECT_FALSE(f.ruler->marker_b()->visible());
         EXPECT_FALSE(f.ruler->text_box()->visible());
         QTest::keyClick(f.w(), Qt::Key_M, Qt::ControlModifier);
         EXPECT_TRUE(f.ruler->is_visible());
         EXPECT_TRUE(f.ruler->line()->visible());
         EXPECT_TRUE(f.ruler->text_box()->visible());
         EXPECT_FALSE(f.ruler->active);
     }},
    {"DrawingWhileHiddenShowsOnlyTheMarkers",
     [](RulerFixture& f) {
         // The ruler is hidden, then M reactivates it. A drag then places markers A and C, but the
         // line and the text stay hidden.
         QTest::keyClick(f.w(), Qt::Key_M, Qt::ControlModifier);
         QTest::keyClick(f.w(), Qt::Key_M);
         f.draw(2, 2, 5, 6);
     },
     [](RulerFixture& f) {
         ASSERT_TRUE(f.line_drawn());
         EXPECT_TRUE(f.ruler->marker_a()->visible());
         EXPECT_TRUE(f.ruler->marker_c()->visible());
         EXPECT_FALSE(f.ruler->line()->visible());
         EXPECT_FALSE(f.ruler->text_box()->visible());
     }},
};

TEST_P(RulerCases, Behaves) {
    RulerFixture f;
    ASSERT_TRUE(f.canvas);
    GetParam().act(f);
    GetParam().check(f);
}

// Uses each case's name as the test name, so a failure names its case.
INSTANTIATE_TEST_SUITE_P(Ruler2D, RulerCases, ::testing::ValuesIn(CASES),
                         [](const auto& info) { return std::string(info.param.name); });
}  // namespace

// The drawn ruler is the only data on the canvas, so rescale fits its end points. The x range
// starts 5 % of the span below a.x, and the y range ends 5 % above b.y.
TEST(Ruler2D, LineAndMarkersCountInRescaleAndRemoveEmptiesWithoutRepaint) {
    RulerFixture f;
    ASSERT_TRUE(f.canvas);
    f.draw(2, 3, 8, 9);
    const QPointF a = f.snap(2, 3), b = f.snap(8, 9);
    f.canvas->rescale();
    EXPECT_NEAR(f.canvas->x_range().first, a.x() - 0.05 * (b.x() - a.x()), 1e-9);
    EXPECT_NEAR(f.canvas->y_range().second, b.y() + 0.05 * (b.y() - a.y()), 1e-9);

    // Flushes pending paints first, so the render count read next does not include work left from
    // the drawing.
    PlotCanvas::process_pending_events();
    const int renders = f.canvas->render_count();
    f.ruler->remove();
    EXPECT_TRUE(f.line().isEmpty());
    EXPECT_FALSE(std::isfinite(f.ruler->marker_c()->points()[0].y()));
    EXPECT_TRUE(f.ruler->text_box()->text().isEmpty());
    EXPECT_TRUE(f.ruler->active);
    EXPECT_TRUE(f.ruler->marker_a()->visible());
    PlotCanvas::process_pending_events();
    // remove clears the line, markers and text without scheduling a render. It also leaves active
    // and the markers' visibility as they were.
    EXPECT_EQ(f.canvas->render_count(), renders);
}

// Checks the marker and line styles from RulerStyle as the fixture builds them. Marker A also
// starts hidden.
TEST(Ruler2D, MarkersAreCirclesOverTheRulerDefaults) {
    RulerFixture f;
    ASSERT_TRUE(f.canvas);
    const PlotTrace* a = f.ruler->marker_a();
    EXPECT_EQ(a->marker(), MarkerShape::Circle);
    EXPECT_EQ(a->marker_size(), 5);
    EXPECT_EQ(a->marker_face_color(), QColor(Qt::white));
    EXPECT_EQ(a->marker_edge_color(), QColor(Qt::red));
    EXPECT_EQ(a->marker_edge_width(), 0.5);
    EXPECT_EQ(a->pick_radius(), 5);
    EXPECT_FALSE(a->visible());
    EXPECT_EQ(f.ruler->line()->color(), QColor(Qt::red));
    EXPECT_EQ(f.ruler->line()->line_width(), 2);
}
