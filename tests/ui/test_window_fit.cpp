#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QWheelEvent>

#include "form_widget.h"
#include "label_report.h"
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
        return form_widget<T>(&window, QString::fromLatin1(name));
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

// Scrolling a side panel with the wheel over a combo or spin box scrolls the panel and leaves
// the box's value alone; a box the user has clicked into takes the wheel as before.
TEST_F(WindowFitTest, WheelOverAnUnfocusedBoxScrollsThePanel) {
    const struct {
        int tab;
        const char* panel;
        const char* box;
    } cases[] = {{0, "scroll_area_scope_controls", "combo_box_time_to_show"},
                 {0, "scroll_area_scope_controls", "spin_box_trigger_level"},
                 {1, "scroll_area_controls_2d", "combo_box_2d_frequency_view"},
                 {2, "scroll_area_frequency_controls", "combo_box_freq_window"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        show_at({1024, 640}, c.tab);
        auto* panel = find<QScrollArea>(c.panel);
        auto* box = find<QWidget>(c.box);
        ASSERT_TRUE(panel && box);
        QScrollBar* bar = panel->verticalScrollBar();
        ASSERT_GT(bar->maximum(), 0) << "the panel must scroll at this size";
        const auto value = [box]() -> QVariant {
            if (auto* combo = qobject_cast<QComboBox*>(box)) return combo->currentIndex();
            return qobject_cast<QAbstractSpinBox*>(box)->text();
        };
        const auto wheel = [box](int steps) {
            const QPointF at(box->width() / 2.0, box->height() / 2.0);
            QWheelEvent event(at, box->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, 120 * steps),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(box, &event);
        };
        bar->setValue(bar->maximum() / 2);
        window.setFocus();
        const QVariant before = value();
        const int scrolled = bar->value();
        wheel(-1);
        EXPECT_EQ(value(), before);
        const int down = bar->value();
        EXPECT_GT(down, scrolled);
        wheel(1);
        EXPECT_EQ(value(), before);
        EXPECT_LT(bar->value(), down);

        QApplication::setActiveWindow(&window);
        box->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([box] { return box->hasFocus(); }, 2000));
        wheel(-1);
        if (value() == before) wheel(1);  // the last of its list
        EXPECT_NE(value(), before);
        EXPECT_EQ(box->focusPolicy(), Qt::StrongFocus);
    }
}

// A long reason in Russian, with a path and the system's words, is shown whole in every label
// that reports an outcome: every line of it, at 1366 x 768, without the window growing.
TEST_F(WindowFitTest, LongReasonsAreShownWhole) {
    const QString reason = QString::fromUtf8(
        "Ошибка сохранения: /home/инженер/измерения/стенд_2/data_saved/"
        "2026_12_17_23_59_59_export/field_204.dat — нет места на диске (устройство заполнено), "
        "записано 1048576 байт из 3200000; папка выгрузки удалена целиком");
    const struct {
        int tab;
        const char* label;
        bool by_report;  // set through LabelReport, as the saved-data and frequency labels are
    } cases[] = {{0, "label_save_data", true},    {0, "label_open_data", true},
                 {1, "label_save_data_2d", true}, {1, "label_open_data_2d", true},
                 {2, "label_freq_save", true},    {3, "label_record_state", false},
                 {0, "label_setup", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto* label = find<QLabel>(c.label);
        ASSERT_TRUE(label);
        show_at({1366, 768}, c.tab);
        if (c.by_report) {
            LabelReport::show_error(label, reason);
        } else {
            // As the set-up and recorder controllers show their reasons.
            label->setText(reason);
            label->setStyleSheet(Oscilloscope::ERROR_STYLE);
        }
        show_at({1366, 768}, c.tab);
        EXPECT_EQ(window.size(), QSize(1366, 768));
        ASSERT_TRUE(label->isVisible());
        const int lines_height =
            label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
        EXPECT_GE(label->height(), lines_height);
        if (!label->wordWrap()) {
            EXPECT_GE(label->width(), label->sizeHint().width());
        }
        // Within the window; in a side panel, whole in its view once scrolled to.
        QScrollArea* panel = nullptr;
        for (QWidget* up = label->parentWidget(); up && !panel; up = up->parentWidget())
            panel = qobject_cast<QScrollArea*>(up);
        if (panel) {
            // Twice: the first scroll may come before the panel has laid out the new lines.
            for (int i = 0; i < 2; ++i) {
                panel->ensureWidgetVisible(label, 0, 0);
                QTest::qWait(20);
            }
            const QRect in_view(label->mapTo(panel->viewport(), QPoint(0, 0)), label->size());
            EXPECT_TRUE(panel->viewport()->rect().contains(in_view)) << c.label;
        }
        const QRect in_window(label->mapTo(&window, QPoint(0, 0)), label->size());
        EXPECT_TRUE(window.rect().contains(in_window)) << c.label;
        EXPECT_FALSE(label->text().isEmpty());
        if (c.by_report) {
            LabelReport::show(label, QString());
        } else {
            label->clear();
            label->setStyleSheet(QString());
        }
    }
}

}  // namespace
