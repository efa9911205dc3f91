/*
 * Tests the toolbar's pan and zoom modes and its list of recorded views on a fresh shown canvas
 * for each test, with data and view 0 to 10 on both axes. Pan and zoom are checkable actions that
 * exclude each other and hold the canvas while one is on. Each finished drag adds a view to the
 * list, back, forward and home move through it, and saving writes the figure in a format picked by
 * the file extension.
 */
#include "navigation_toolbar.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFileInfo>
#include <QTemporaryDir>

#include "plot_test_helpers.h"

namespace {
// When no canvas can be shown, the fatal assertion in SetUp stops the test before its body runs.
class NavigationToolbarTest : public ::testing::Test {
protected:
    void SetUp() override {
        canvas = shown_canvas();
        ASSERT_TRUE(canvas);
        toolbar = std::make_unique<NavigationToolbar>(canvas.get());
        canvas->trace({0, 10}, {0, 10});
        canvas->set_view(PlotView{0, 10, 0, 10});
    }

    // A pan drag from one data point to another moves the view by their difference.
    void pan_by(double dx, double dy) {
        // The view moves against the drag: pan_by(-2, 1) turns 0 to 10 on both axes into x 2 to 12
        // and y -1 to 9.
        drag(canvas.get(), Qt::LeftButton, pixel_of(*canvas, 5, 5),
             pixel_of(*canvas, 5 + dx, 5 + dy));
    }

    static void expect_view_near(const PlotView& actual, const PlotView& expected) {
        const double tolerance = 0.05;  // a pixel is about 0.014 data units here
        EXPECT_NEAR(actual.x_lower, expected.x_lower, tolerance);
        EXPECT_NEAR(actual.x_upper, expected.x_upper, tolerance);
        EXPECT_NEAR(actual.y_lower, expected.y_lower, tolerance);
        EXPECT_NEAR(actual.y_upper, expected.y_upper, tolerance);
    }

    std::unique_ptr<PlotCanvas> canvas;
    std::unique_ptr<NavigationToolbar> toolbar;
};
}  // namespace

TEST_F(NavigationToolbarTest, PanAndZoomAreExclusiveModesThatHoldTheCanvas) {
    EXPECT_FALSE(canvas->is_held());
    toolbar->action_pan()->trigger();
    EXPECT_EQ(toolbar->mode(), NavigationToolbar::Mode::Pan);
    EXPECT_TRUE(canvas->is_held());
    toolbar->action_zoom()->trigger();
    EXPECT_EQ(toolbar->mode(), NavigationToolbar::Mode::Zoom);
    EXPECT_FALSE(toolbar->action_pan()->isChecked());
    EXPECT_TRUE(toolbar->action_zoom()->isChecked());
    EXPECT_TRUE(canvas->is_held());
    toolbar->action_zoom()->trigger();
    EXPECT_EQ(toolbar->mode(), NavigationToolbar::Mode::None);
    EXPECT_FALSE(canvas->is_held());
    for (QAction* action : toolbar->actions()) {
        if (!action->isSeparator()) {
            EXPECT_FALSE(action->toolTip().isEmpty());
        }
    }
}

TEST_F(NavigationToolbarTest, PanRecordsTheViewBeforeAndAfterAndBackForwardHomeWalkTheHistory) {
    toolbar->pan();
    pan_by(-2, 1);
    const PlotView panned{2, 12, -1, 9};
    expect_view_near(canvas->view(), panned);
    // The list holds the view before the pan and the one after it, and position 1 points at the
    // latter.
    ASSERT_EQ(toolbar->view_history().size(), 2u);
    EXPECT_EQ(toolbar->view_history()[0], (PlotView{0, 10, 0, 10}));
    EXPECT_EQ(toolbar->view_position(), 1);

    toolbar->action_back()->trigger();
    EXPECT_EQ(canvas->view(), (PlotView{0, 10, 0, 10}));
    toolbar->action_forward()->trigger();
    expect_view_near(canvas->view(), panned);
    toolbar->action_home()->trigger();
    EXPECT_EQ(canvas->view(), (PlotView{0, 10, 0, 10}));

    // A new pan after going back drops the views that followed.
    pan_by(1, 0);
    // Home left the position at the first entry, so the new pan replaces the old second entry
    // instead of adding a third; moving x by 1 gives -1 to 9.
    ASSERT_EQ(toolbar->view_history().size(), 2u);
    expect_view_near(toolbar->view_history()[1], PlotView{-1, 9, 0, 10});
    toolbar->forward();
    expect_view_near(canvas->view(), PlotView{-1, 9, 0, 10});
}

TEST_F(NavigationToolbarTest, ZoomIntoTheDraggedRectangle) {
    toolbar->zoom();
    drag(canvas.get(), Qt::LeftButton, pixel_of(*canvas, 2, 8), pixel_of(*canvas, 6, 4));
    expect_view_near(canvas->view(), PlotView{2, 6, 4, 8});
    EXPECT_EQ(toolbar->view_history().size(), 2u);
    // A click without a drag does not zoom and records nothing.
    QTest::mouseClick(canvas.get(), Qt::LeftButton, Qt::NoModifier, pixel_of(*canvas, 3, 5));
    expect_view_near(canvas->view(), PlotView{2, 6, 4, 8});
    EXPECT_EQ(toolbar->view_history().size(), 2u);
}

TEST_F(NavigationToolbarTest, ResetViewHistoryKeepsOnlyTheCurrentView) {
    toolbar->pan();
    pan_by(1, 1);
    canvas->set_view(PlotView{20, 30, 20, 30});
    // Only the current view 20 to 30 is kept, so back and forward stay on it and the back action
    // is disabled.
    toolbar->reset_view_history();
    ASSERT_EQ(toolbar->view_history().size(), 1u);
    toolbar->back();
    toolbar->forward();
    EXPECT_EQ(canvas->view(), (PlotView{20, 30, 20, 30}));
    EXPECT_FALSE(toolbar->action_back()->isEnabled());

    // A view set directly on the canvas is not recorded, so back after this pan skips 0 to 10 and
    // returns to the entry the reset kept.
    canvas->set_view(PlotView{0, 10, 0, 10});
    pan_by(2, 0);
    toolbar->back();
    EXPECT_EQ(canvas->view(), (PlotView{20, 30, 20, 30}));
    canvas->set_view(PlotView{0, 1, 0, 1});
    // Home goes to the first recorded view, not to the one last set on the canvas.
    toolbar->home();
    EXPECT_EQ(canvas->view(), (PlotView{20, 30, 20, 30}));
}

TEST_F(NavigationToolbarTest, SaveImageWritesPngAndPdf) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* name : {"figure.png", "figure.pdf"}) {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(toolbar->save_image(path)) << name;
        EXPECT_GT(QFileInfo(path).size(), 1000) << name;
    }
    const QImage png(dir.filePath("figure.png"));
    EXPECT_EQ(png.size(), canvas->size());
    // An extension that is neither png nor pdf makes saving fail.
    EXPECT_FALSE(toolbar->save_image(dir.filePath("figure.unknown")));
}
