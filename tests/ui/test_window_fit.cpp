#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>

#include "oscilloscope.h"
#include "scope_tab.h"
#include "window_form.h"

namespace {

struct TabParts {
    const char* plot;
    const char* panel;
    // Least share of a 1366 px wide window the plot keeps. The scope's channel table alone
    // needs about 510 px (a field picker of at least 250 px and a swatch of at least 100 px in
    // each row), so there the plot keeps what the narrowest panel leaves.
    double plot_share;
};
// Tab index, its plot and its scrolling side panel.
const TabParts TABS[] = {{"widget_plot", "scroll_area_scope_controls", 0.55},
                         {"widget_plot_2d", "scroll_area_controls_2d", 0.6},
                         {"widget_plot_freq", "scroll_area_frequency_controls", 0.6},
                         {"widget_plot_record", "scroll_area_record_controls", 0.55}};
const QSize SMALLEST_ALLOWED(1024, 640);
const int MOST_CHANNELS = 8;

// The window with the cursor readouts on; set_channels(8) gives its largest form.
class WindowFitTest : public ::testing::Test {
protected:
    void SetUp() override {
        set_channels(MOST_CHANNELS);
        for (const char* name :
             {"check_box_cursors", "check_box_cursors_2d", "check_box_cursors_record"})
            window.findChild<QCheckBox*>(name)->setChecked(true);
        // The trajectory tab's time view: the one with a cursor readout under its plot.
        form.radio_button_time_2d->click();
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    void set_channels(int count) {
        QComboBox* number = form.combo_box_num_ch;
        number->setCurrentIndex(number->findText(QString::number(count)));
        emit number->activated(number->currentIndex());
    }

    // The window at that size, on that tab, laid out.
    void show_at(const QSize& size, int tab) {
        form.tab_widget->setCurrentIndex(tab);
        window.resize(size);
        QTest::qWait(20);
        QCoreApplication::processEvents();
    }

    template <typename T>
    T* find(const char* name) {
        T* found = window.findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    Oscilloscope window{OSC_FORM_DIR};
    WindowForm form{window};
};

TEST_F(WindowFitTest, WindowCanShrinkToASmallLaptopScreen) {
    ASSERT_EQ(form.combo_box_num_ch->currentText(), QString::number(MOST_CHANNELS));
    const QSize least = window.minimumSizeHint().expandedTo(window.minimumSize());
    EXPECT_LE(least.width(), SMALLEST_ALLOWED.width());
    EXPECT_LE(least.height(), SMALLEST_ALLOWED.height());
    for (int tab = 0; tab < form.tab_widget->count(); ++tab) {
        show_at(SMALLEST_ALLOWED, tab);
        EXPECT_EQ(window.size(), SMALLEST_ALLOWED) << "tab " << tab;
    }
}

TEST_F(WindowFitTest, PlotsKeepMostOfTheWidthAndPanelsScrollUnclipped) {
    const struct {
        QSize window;
        int channels;
    } cases[] = {{{1280, 720}, MOST_CHANNELS},
                 {{1366, 768}, MOST_CHANNELS},
                 {{1920, 1080}, MOST_CHANNELS},
                 {{1920, 1080}, 1}};
    for (const auto& c : cases) {
        set_channels(c.channels);
        // The tabs with a plot and a side panel: all of them.
        for (int tab = 0; tab < static_cast<int>(std::size(TABS)); ++tab) {
            show_at(c.window, tab);
            SCOPED_TRACE(testing::Message() << c.window.width() << "x" << c.window.height()
                                            << " tab " << tab << ", " << c.channels << " channels");
            auto* plot = find<QWidget>(TABS[tab].plot);
            auto* panel = find<QScrollArea>(TABS[tab].panel);
            ASSERT_TRUE(plot && panel && panel->widget());
            ASSERT_TRUE(plot->isVisible() && panel->isVisible());
            if (c.window.width() >= 1366) {
                EXPECT_GE(plot->width(), TABS[tab].plot_share * c.window.width());
            }
            EXPECT_GE(plot->width(), plot->minimumWidth());
            // The panel takes no more than its contents need; the plot has the rest.
            EXPECT_EQ(panel->width(), panel->minimumWidth());
            EXPECT_GE(plot->height(), plot->minimumHeight());

            // Never cut at the right: the contents get the width they need.
            QWidget* contents = panel->widget();
            EXPECT_GE(contents->width(), contents->minimumSizeHint().width());
            EXPECT_LE(contents->width(), panel->viewport()->width());
            // Every group can be reached: the scroll range covers the contents' height.
            const QScrollBar* bar = panel->verticalScrollBar();
            EXPECT_GE(contents->height(), contents->minimumSizeHint().height());
            EXPECT_EQ(bar->maximum(),
                      std::max(0, contents->height() - panel->viewport()->height()));
            // Nothing squeezed under the plot either: the cursor readout keeps its least size.
            const char* readout_name = tab == 0   ? "widget_cursor_readout"
                                       : tab == 1 ? "widget_cursor_readout_2d"
                                       : tab == 3 ? "widget_cursor_readout_record"
                                                  : nullptr;
            if (readout_name) {
                auto* readout = find<QWidget>(readout_name);
                ASSERT_TRUE(readout);
                if (!readout->isVisible()) continue;
                EXPECT_GE(readout->height(), readout->minimumSizeHint().height());
                EXPECT_GE(readout->width(), readout->minimumSizeHint().width());
            }
        }
    }
}

}  // namespace
