/*
 * Tests the plot canvas on its own: how the axes area follows the widget size and dpi, autoscale
 * margins, the default colour cycle, range setting, marker drawing and hit testing, how repaint
 * requests merge, and how overlay traces repaint without a full rendering. It also checks
 * per-trace limits and x order, and that dense traces look the same on the widget as in a saved
 * picture. Further tests record the mouse and key signals the canvas emits with their button,
 * pixel, data position and key names.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "plot_test_helpers.h"
#include "scope_colors.h"
#include "stroke_compare.h"

namespace {
const double NAN_VALUE = std::numeric_limits<double>::quiet_NaN();
}

TEST(PlotCanvas, AxesAreaFollowsTheWidgetSize) {
    // The size hint is 20 by 10 times 100, and 72 points give 100 pixels, so the third argument
    // acts as dots per inch and the first two as a size in inches.
    PlotCanvas canvas(20, 10, 100);
    EXPECT_EQ(canvas.sizeHint(), QSize(2000, 1000));
    canvas.resize(1000, 500);
    const QRectF axes = canvas.axes_rect();
    // At 1000 by 500 the axes span 100 to 970 and 10 to 460, that is 10% to 97% of the width and
    // 2% to 92% of the height.
    EXPECT_NEAR(axes.left(), 100, 1);
    EXPECT_NEAR(axes.left() + axes.width(), 970, 1);
    EXPECT_NEAR(axes.top(), 10, 1);
    EXPECT_NEAR(axes.top() + axes.height(), 460, 1);
    EXPECT_NEAR(canvas.points_to_pixels(72), 100, 1e-9);
}

TEST(PlotCanvas, RescaleWidensByFivePercentAndCountsHiddenButNotClearedTraces) {
    auto canvas = shown_canvas();
    ASSERT_TRUE(canvas);
    canvas->trace({0, 10}, {0, 100});
    PlotTrace* hidden = canvas->trace({0, 20}, {-100, 0});
    hidden->hide();
    // The hidden trace still counts: x 0 to 20 widened by 5% of its span, 1, gives -1 to 21, and y
    // -100 to 100 widened by 10 gives -110 to 110.
    canvas->rescale();
    EXPECT_DOUBLE_EQ(canvas->x_range().first, -1);
    EXPECT_DOUBLE_EQ(canvas->x_range().second, 21);
    EXPECT_DOUBLE_EQ(canvas->y_range().first, -110);
    EXPECT_DOUBLE_EQ(canvas->y_range().second, 110);

    // Once cleared, the trace has no points and is not visible, so only 0 to 10 and 0 to 100
    // remain: -0.5 to 10.5 and -5 to 105.
    hidden->clear();
    EXPECT_FALSE(hidden->is_visible_trace());
    canvas->rescale();
    EXPECT_DOUBLE_EQ(canvas->x_range().first, -0.5);
    EXPECT_DOUBLE_EQ(canvas->x_range().second, 10.5);
    EXPECT_DOUBLE_EQ(canvas->y_range().first, -5);
    EXPECT_DOUBLE_EQ(canvas->y_range().second, 105);
}

TEST(PlotCanvas, ColourCycleRestartsAfterTenAndSkipsTracesWithAColour) {
    PlotCanvas canvas;
    EXPECT_EQ(canvas.trace()->color(), QColor("#1f77b4"));
    // A trace given its own colour does not take a place in the cycle, so the next default trace
    // gets the second cycle colour.
    canvas.trace({}, {}, [] {
        TraceStyle red;
        red.color = QColor(Qt::red);
        return red;
    }());
    EXPECT_EQ(canvas.trace()->color(), QColor("#ff7f0e"));
    for (int i = 2; i < 10; ++i)
        EXPECT_EQ(canvas.trace()->color(), QColor(ScopeColors::PLOT_COLORS[i]));
    // After ten default colours the cycle starts again at the first.
    EXPECT_EQ(canvas.trace()->color().name(), "#1f77b4");
}

TEST(PlotCanvas, SetXRangeAfterRescaleKeepsTheFittedYAndRescaleFitsXAgain) {
    PlotCanvas canvas;
    canvas.trace({0, 10}, {0, 100});
    canvas.rescale();
    // Only x changes; y keeps what the earlier rescale fitted, 0 to 100 widened to -5 to 105.
    canvas.set_x_range(2, 4);
    EXPECT_EQ(canvas.x_range(), std::make_pair(2.0, 4.0));
    EXPECT_EQ(canvas.y_range(), std::make_pair(-5.0, 105.0));
    // An empty end leaves that end of the range as it was.
    canvas.set_x_range(std::nullopt, 8);
    EXPECT_EQ(canvas.x_range(), std::make_pair(2.0, 8.0));
    canvas.set_x_range(-1, std::nullopt);
    EXPECT_EQ(canvas.x_range(), std::make_pair(-1.0, 8.0));
    canvas.rescale();
    EXPECT_EQ(canvas.x_range(), std::make_pair(-0.5, 10.5));

    canvas.set_x_range(0, 1);
    // rescale_y fits y and leaves the x set just before.
    canvas.rescale_y();
    EXPECT_EQ(canvas.x_range(), std::make_pair(0.0, 1.0));
    EXPECT_THROW(canvas.set_x_range(0, NAN_VALUE), std::invalid_argument);
}

TEST(PlotCanvas, RescaleWithoutPointsKeepsTheViewAndMismatchedLengthsFail) {
    PlotCanvas canvas;
    canvas.set_view(PlotView{1, 2, 3, 4});
    PlotTrace* trace = canvas.trace();
    canvas.rescale();
    EXPECT_EQ(canvas.view(), (PlotView{1, 2, 3, 4}));
    trace->set_data({5, 5}, {7, 7});
    canvas.rescale();
    // With zero span the margin is 5% of the value on each side: 0.25 from 5 gives 4.75 to 5.25,
    // and 0.35 from 7 gives 6.65 to 7.35.
    EXPECT_EQ(canvas.view(), (PlotView{4.75, 5.25, 6.65, 7.35}));
    // Three x values against two y values make the next rescale throw.
    trace->set_x_data({1, 2, 3});
    EXPECT_THROW(canvas.rescale(), std::invalid_argument);
}

TEST(PlotCanvas, OnePointTraceDrawsItsMarkerAloneAndHitTestUsesThePickRadius) {
    auto canvas = shown_canvas();
    ASSERT_TRUE(canvas);
    canvas->set_view(PlotView{0, 10, 0, 10});
    TraceStyle style;
    style.color = QColor(Qt::blue);
    style.marker = MarkerShape::Square;
    style.marker_size = 10;
    style.marker_face_color = QColor(Qt::red);
    style.marker_edge_width = 0;
    PlotTrace* marked = canvas->trace({5}, {5}, style);
    style.marker = MarkerShape::None;
    canvas->trace({2}, {2}, style);
    const QImage image = canvas->render_pixmap().toImage();
    const QPoint centre = pixel_of(*canvas, 5, 5);
    EXPECT_EQ(image.pixelColor(centre), QColor(Qt::red));
    // A 10-point marker is about 13.9 pixels wide at 100 dpi, so 10 pixels right of the centre
    // lies outside it; the one-point trace without a marker draws nothing.
    EXPECT_EQ(image.pixelColor(centre + QPoint(10, 0)), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(pixel_of(*canvas, 2, 2)), QColor(Qt::white));

    // 5 points at 100 dpi are 6.94 pixels.
    EXPECT_TRUE(marked->contains(centre + QPointF(4.9, 4.9)));
    // The pick radius is round: hypot(4.9, 4.9) is about 6.93 pixels, inside 6.94, while hypot(5,
    // 5) is about 7.07, outside it.
    EXPECT_FALSE(marked->contains(centre + QPointF(5, 5)));
    marked->clear();
    EXPECT_FALSE(marked->contains(centre));
}

TEST(PlotCanvas, RepaintRequestsMergeIntoOneRendering) {
    auto canvas = shown_canvas();
    ASSERT_TRUE(canvas);
    PlotTrace* trace = canvas->trace({0, 1}, {0, 1});
    const int before = canvas->render_count();
    // Five changes each ask for a repaint, but nothing renders until events are processed, and
    // then only once; repaint_now renders at once.
    for (int i = 0; i < 5; ++i) {
        trace->set_data({0, 1}, {0, double(i)});
        canvas->request_repaint();
    }
    EXPECT_EQ(canvas->render_count(), before);
    PlotCanvas::process_pending_events();
    EXPECT_EQ(canvas->render_count(), before + 1);
    canvas->repaint_now();
    EXPECT_EQ(canvas->render_count(), before + 2);
}

TEST(PlotCanvas, OverlayChangesRepaintOnlyTheOverlay) {
    auto canvas = shown_canvas();
    ASSERT_TRUE(canvas);
    canvas->trace({0, 1}, {0, 1});
    TraceStyle overlay;
    overlay.overlay = true;
    PlotTrace* line = canvas->trace({0, 1}, {1, 0}, overlay);
    canvas->repaint_now();
    const int before = canvas->render_count();
    // Moving an overlay trace leaves render_count unchanged, yet the grabbed widget shows the new
    // line, so the overlay is drawn over the kept figure.
    line->set_data({0, 1}, {0.5, 0.5});
    canvas->request_repaint();
    PlotCanvas::process_pending_events();
    EXPECT_EQ(canvas->render_count(), before);
    const QImage image = canvas->grab().toImage();
    EXPECT_EQ(image.pixelColor(pixel_of(*canvas, 0.25, 0.5)), line->color());
}

TEST(PlotTrace, LimitsAndOrderCountOnlyPointsWithBothValues) {
    // A point counts only when both its x and y are finite. The table expects x_sorted to be true
    // only when x never falls, so equal x values are allowed, while a NaN x or no point at all
    // gives false; a missing y does not.
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        QVector<double> x, y;
        std::optional<std::pair<double, double>> x_limits, y_limits;
        bool sorted;
    };
    const Case cases[] = {
        {"in order", {0, 1, 2, 3, 4}, {5, -1, 7, 2, 0}, {{0, 4}}, {{-1, 7}}, true},
        {"repeated x", {0, 1, 1, 1, 2, 3}, {1, 2, 3, 4, 5, 6}, {{0, 3}}, {{1, 6}}, true},
        {"last pair out of order", {0, 1, 2, 3, 2.5}, {1, 1, 1, 1, 9}, {{0, 3}}, {{1, 9}}, false},
        {"odd pair out of order",
         {0, 2, 1, 3, 4, 5},
         {1, 1, 1, 1, 1, 1},
         {{0, 5}},
         {{1, 1}},
         false},
        {"missing y at the end",
         {0, 1, 2, 3, 4},
         {3, 4, 5, 6, NAN_VALUE},
         {{0, 3}},
         {{3, 6}},
         true},
        {"infinite y first", {0, 1, 2, 3}, {-inf, 4, 5, 6}, {{1, 3}}, {{4, 6}}, true},
        {"missing x", {0, NAN_VALUE, 2, 3}, {9, 4, 5, 6}, {{0, 3}}, {{5, 9}}, false},
        {"two points", {1, 2}, {3, 4}, {{1, 2}}, {{3, 4}}, true},
        {"one point", {1}, {3}, {{1, 1}}, {{3, 3}}, true},
        {"nothing present", {NAN_VALUE, 1}, {1, NAN_VALUE}, std::nullopt, std::nullopt, false},
    };
    // Each case becomes its own trace on one canvas; the limits read are those of that trace
    // alone.
    PlotCanvas canvas;
    for (const Case& c : cases) {
        const PlotTrace* trace = canvas.trace(c.x, c.y);
        EXPECT_EQ(trace->x_limits(), c.x_limits) << c.name;
        EXPECT_EQ(trace->y_limits(), c.y_limits) << c.name;
        EXPECT_EQ(trace->x_sorted(), c.sorted) << c.name;
    }
}

TEST(PlotCanvas, DenseTraceOnTheWidgetLooksAsInASavedPicture) {
    // The widget writes dense traces into its paint buffer; a saved picture fills their
    // outlines with Qt. Parts beyond the axes and a gap of missing values test the clipping
    // and the breaks.
    auto canvas = shown_canvas();
    ASSERT_TRUE(canvas);
    QVector<double> x, y;
    for (int i = 0; i < 200000; ++i) {
        x.append(i * 1e-3);
        // Points 90001 to 94999 have no y and so leave a gap that breaks the line.
        y.append(i > 90000 && i < 95000 ? std::nan("")
                                        : std::sin(i * 2e-5) + 0.2 * std::sin(i * 0.05));
    }
    canvas->trace(x, y);
    mirrored_translucent_trace(*canvas, x, y);
    canvas->set_grid(Qt::gray, LineStyle::Dashed, 0.5);
    // The view from x 20 to 180 leaves the first and last 20 units of the data outside the axes.
    canvas->set_view(PlotView{20, 180, -0.9, 0.9});
    const auto [axes, widget, saved] = widget_and_saved(*canvas);
    EXPECT_LT(differing_share(widget, saved), 0.01);
    EXPECT_LE(largest_difference(widget, saved), 8);
    // The trace is drawn at all: a column through its middle holds its colour.
    const QPoint middle =
        pixel_of(*canvas, 50, std::sin(50000 * 2e-5) + 0.2 * std::sin(2500.0)) - axes.topLeft();
    // Data x 50 is point 50000, so y repeats the formula for that index; the images begin at the
    // axes' top-left corner, hence the offset.
    EXPECT_EQ(widget.pixelColor(middle), canvas->traces().front()->color());
}

TEST(PlotCanvas, OverlayAddedLaterRepaintsAloneFromItsSecondChange) {
    // Without anything on the overlay the plot keeps one paint buffer; the first overlay
    // repaint then renders the figure once, later ones the overlay alone.
    auto canvas = shown_canvas();
    ASSERT_TRUE(canvas);
    canvas->trace({0, 1}, {0, 1});
    canvas->repaint_now();
    PlotCanvas::process_pending_events();
    // Before any overlay exists, a pixel in the margin is white.
    EXPECT_EQ(canvas->grab().toImage().pixelColor(2, 2), QColor(Qt::white));
    TraceStyle overlay;
    overlay.overlay = true;
    PlotTrace* line = canvas->trace({0, 1}, {0.75, 0.75}, overlay);
    canvas->request_repaint();
    PlotCanvas::process_pending_events();
    EXPECT_EQ(canvas->grab().toImage().pixelColor(pixel_of(*canvas, 0.25, 0.75)), line->color());
    for (const double y : {0.5, 0.25}) {
        const int before = canvas->render_count();
        line->set_data({0, 1}, {y, y});
        canvas->request_repaint();
        PlotCanvas::process_pending_events();
        // From the second change on, render_count stays the same, while the old line at 0.75 is
        // gone and that pixel is white again.
        EXPECT_EQ(canvas->render_count(), before) << y;
        const QImage image = canvas->grab().toImage();
        EXPECT_EQ(image.pixelColor(pixel_of(*canvas, 0.25, y)), line->color()) << y;
        EXPECT_EQ(image.pixelColor(pixel_of(*canvas, 0.25, 0.75)), QColor(Qt::white)) << y;
    }
}

struct MouseRecord {
    std::vector<PlotMouseEvent> presses, releases, moves;
    std::vector<QString> keys_down, keys_up;
};

// The lambdas keep the raw pointer, so the record has to stay alive for as long as the canvas can
// emit these signals.
static void record(PlotCanvas* canvas, MouseRecord* r) {
    QObject::connect(canvas, &PlotCanvas::mouse_pressed,
                     [r](const PlotMouseEvent& e) { r->presses.push_back(e); });
    QObject::connect(canvas, &PlotCanvas::mouse_released,
                     [r](const PlotMouseEvent& e) { r->releases.push_back(e); });
    QObject::connect(canvas, &PlotCanvas::mouse_moved,
                     [r](const PlotMouseEvent& e) { r->moves.push_back(e); });
    QObject::connect(canvas, &PlotCanvas::key_pressed,
                     [r](const QString& k) { r->keys_down.push_back(k); });
    QObject::connect(canvas, &PlotCanvas::key_released,
                     [r](const QString& k) { r->keys_up.push_back(k); });
}

TEST(PlotCanvas, MouseEventsCarryButtonPixelAndDataPosition) {
    auto canvas = shown_canvas();
    ASSERT_TRUE(canvas);
    canvas->set_view(PlotView{0, 10, 0, 10});
    MouseRecord r;
    record(canvas.get(), &r);
    const QPoint inside = pixel_of(*canvas, 3, 7);
    QTest::mousePress(canvas.get(), Qt::RightButton, Qt::NoModifier, inside);
    QTest::mouseRelease(canvas.get(), Qt::RightButton, Qt::NoModifier, inside);
    QTest::mouseMove(canvas.get(), QPoint(5, 5));
    QTest::mousePress(canvas.get(), Qt::MiddleButton, Qt::NoModifier, QPoint(5, 5));

    ASSERT_EQ(r.presses.size(), 2u);
    // Buttons arrive as numbers: right is 3, middle 2 and left 1.
    EXPECT_EQ(r.presses[0].button, 3);
    EXPECT_TRUE(r.presses[0].inaxes);
    EXPECT_FALSE(r.presses[0].dblclick);
    EXPECT_EQ(r.presses[0].pixel, QPointF(inside));
    ASSERT_TRUE(r.presses[0].data);
    EXPECT_NEAR(r.presses[0].data->x(), 3, 0.02);
    EXPECT_NEAR(r.presses[0].data->y(), 7, 0.02);
    EXPECT_EQ(r.presses[1].button, 2);
    // Widget pixel (5, 5) lies outside the axes, so the press has inaxes false and no data
    // position.
    EXPECT_FALSE(r.presses[1].inaxes);
    EXPECT_FALSE(r.presses[1].data);
    ASSERT_EQ(r.releases.size(), 1u);
    EXPECT_EQ(r.releases[0].button, 3);
    ASSERT_FALSE(r.moves.empty());
    EXPECT_FALSE(r.moves.back().inaxes);
}

TEST(PlotCanvas, DoubleClickArrivesAsPressReleasePressWithFlagRelease) {
    auto canvas = shown_canvas();
    ASSERT_TRUE(canvas);
    MouseRecord r;
    record(canvas.get(), &r);
    double_click(canvas.get(), Qt::LeftButton, QPoint(400, 300));
    ASSERT_EQ(r.presses.size(), 2u);
    EXPECT_FALSE(r.presses[0].dblclick);
    EXPECT_TRUE(r.presses[1].dblclick);
    EXPECT_EQ(r.presses[1].button, 1);
    EXPECT_EQ(r.releases.size(), 2u);
}

TEST(PlotCanvas, KeyNamesAndFocusOnClick) {
    auto canvas = shown_canvas();
    ASSERT_TRUE(canvas);
    canvas->clearFocus();
    QTest::mouseClick(canvas.get(), Qt::LeftButton, Qt::NoModifier, QPoint(400, 300));
    EXPECT_TRUE(canvas->hasFocus());

    MouseRecord r;
    record(canvas.get(), &r);
    QTest::keyPress(canvas.get(), Qt::Key_Shift);
    QTest::keyRelease(canvas.get(), Qt::Key_Shift);
    QTest::keyClick(canvas.get(), Qt::Key_M);
    // With a modifier QTest presses and releases the control key around the letter.
    QTest::keyClick(canvas.get(), Qt::Key_M, Qt::ControlModifier);
    // Letters arrive in lower case, and a held Control turns m into ctrl+m; releases come in
    // reverse order, so control is released last.
    EXPECT_EQ(r.keys_down, (std::vector<QString>{"shift", "m", "control", "ctrl+m"}));
    EXPECT_EQ(r.keys_up, (std::vector<QString>{"shift", "m", "ctrl+m", "control"}));
}
