/*
 * Checks the cursor controls of a window built from the form in OSC_FORM_DIR, on the scope tab and
 * on the trajectory tab: the form widgets and their defaults, and how each readout table keeps one
 * row per visible channel. The fixture binds scope channels to fields through the channel table,
 * parses a frame's worth of test blocks straight into the session and redraws the canvas, then
 * reads each row's heading text and swatch colour back from the table's vertical header.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLabel>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

#include "../core/block_builder.h"
#include "acquisition_session.h"
#include "canvas_2d.h"
#include "cursor_readout.h"
#include "form_widget.h"
#include "math_channels.h"
#include "oscilloscope.h"
#include "scope_canvas.h"
#include "scope_colors.h"
#include "scope_tab.h"
#include "scope_table.h"
#include "time_view_colors.h"
#include "trajectory_tab.h"
#include "tree_combo_box.h"
#include "window_form.h"

namespace {

class WindowCursorsTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(1400, 900);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    template <typename T>
    T* find(const char* name) {
        // Looks a widget of type T up by object name through form_widget.
        return form_widget<T>(&window, QString::fromLatin1(name));
    }

    // Channel ch on and bound to a field, with a multiplier; then one whole frame drawn.
    void bind(int ch, const char* field, const char* multiplier) {
        const ScopeRows table(window);
        QTest::mouseClick(table.check_box_ch[ch], Qt::LeftButton);
        // select_item must find the field in the tree, or the test stops here.
        ASSERT_TRUE(table.source_choice_ch[ch]->select_item(QString::fromUtf8(field)));
        // activated is emitted by hand, so code connected to it, as to a user's choice, sees the
        // new field.
        emit table.source_choice_ch[ch]->activated(table.source_choice_ch[ch]->currentIndex());
        set_multiplier(ch, multiplier);
    }
    void set_multiplier(int ch, const char* multiplier) {
        QComboBox* box = ScopeRows(window).multiply_ch[ch];
        box->setCurrentIndex(box->findText(multiplier));
        // Emitted by hand for the same reason as in bind, so the multiplier takes effect at once.
        emit box->activated(box->currentIndex());
    }
    // A check box that spans its form row takes clicks on its box and text only.
    static void click_box(QCheckBox* box) {
        // x = 8 lands on the indicator at the box's left edge, at half its height.
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(8, box->height() / 2));
    }
    // Row r's heading and the colour of the swatch beside it.
    static std::pair<QString, QColor> heading(const QTableWidget* table, int r) {
        const QTableWidgetItem* item = table->verticalHeaderItem(r);
        // No header item gives an empty text and an invalid colour, which fails any comparison
        // with a real heading.
        if (!item) return {};
        // The colour is read from the centre pixel of the swatch icon at the readout's swatch
        // size; a null image gives an invalid colour.
        const QImage swatch = item->icon().pixmap(CursorReadout::SWATCH_SIZE).toImage();
        const QColor color =
            swatch.isNull() ? QColor() : swatch.pixelColor(swatch.width() / 2, swatch.height() / 2);
        return {item->text(), color};
    }
    // Fills one frame without the network: blocks 0 to blocks_to_show() - 1 are built by
    // make_test_block and parsed directly, then the canvas is redrawn once.
    void draw_frame() {
        for (int b = 0; b < window.session().blocks_to_show(); ++b)
            window.session().parse_new_block(make_test_block(window.session().num_fields_raw(), b));
        window.scope_tab().canvas().update_canvas();
    }

    Oscilloscope window{OSC_FORM_DIR};

    WindowForm form{window};
};

TEST_F(WindowCursorsTest, CursorControlsAreInTheFormAndOffAtStart) {
    for (const char* name : {"check_box_cursors", "check_box_cursors_2d"}) {
        QCheckBox* box = find<QCheckBox>(name);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text(), "Курсоры");
        EXPECT_FALSE(box->isChecked());
        EXPECT_FALSE(box->toolTip().isEmpty());
    }
    for (const char* name : {"double_spin_box_cursor_a", "double_spin_box_cursor_b",
                             "double_spin_box_cursor_a_2d", "double_spin_box_cursor_b_2d"}) {
        QDoubleSpinBox* spin = find<QDoubleSpinBox>(name);
        ASSERT_TRUE(spin);
        EXPECT_EQ(spin->decimals(), 6);
        EXPECT_FALSE(spin->toolTip().isEmpty());
    }
    for (const char* name : {"table_cursor_readout", "table_cursor_readout_2d"}) {
        QTableWidget* table = find<QTableWidget>(name);
        ASSERT_TRUE(table);
        EXPECT_FALSE(table->isVisible());
        EXPECT_FALSE(table->toolTip().isEmpty());
    }
    for (const char* name : {"label_cursor_times", "label_cursor_times_2d", "label_step_figures"})
        EXPECT_TRUE(find<QLabel>(name));
    QComboBox* step = find<QComboBox>("combo_box_step_channel");
    ASSERT_TRUE(step);
    // «—», the channels, then the computed channels.
    ASSERT_EQ(step->count(), 1 + Oscilloscope::CHANNELS_NUMBER + MathChannels::ROWS);
    EXPECT_EQ(step->currentText(), "—");
    // Because «—» takes index 0, index CHANNELS_NUMBER holds the last channel's number.
    EXPECT_EQ(step->itemText(Oscilloscope::CHANNELS_NUMBER),
              QString::number(Oscilloscope::CHANNELS_NUMBER));
    // The box sits in «Отображение».
    EXPECT_EQ(find<QCheckBox>("check_box_cursors")->parentWidget()->objectName(),
              "group_box_display");
}

TEST_F(WindowCursorsTest, ScopeReadoutFollowsTheChannels) {
    auto* cursors = find<QCheckBox>("check_box_cursors");
    auto* table = find<QTableWidget>("table_cursor_readout");
    ASSERT_TRUE(cursors && table);
    bind(0, "Метка времени", "1");
    bind(2, "Позиция / Ось 1", "1");
    draw_frame();

    click_box(cursors);
    ASSERT_TRUE(cursors->isChecked());
    ASSERT_TRUE(table->isVisible());
    // One row each for channels 1 and 3, the two that are on.
    ASSERT_EQ(table->rowCount(), 2);
    // Each row names the channel's number in the channel table and its field, beside a swatch
    // of its trace's colour.
    using Heading = std::pair<QString, QColor>;
    EXPECT_EQ(heading(table, 0),
              Heading("1: Метка времени", QColor(ScopeColors::PLOT_COLORS.at(0))));
    EXPECT_EQ(heading(table, 1),
              Heading("3: Позиция / Ось 1", QColor(ScopeColors::PLOT_COLORS.at(2))));
    // The time stamp counts records: B-A is the samples between the cursors, x 10 after a
    // change of its multiplier.
    const double samples = table->item(0, 2)->text().toDouble();
    EXPECT_GT(samples, 0);
    set_multiplier(0, "10");
    EXPECT_EQ(table->item(0, 2)->text().toDouble(), 10 * samples);

    // Channel 1 off: its row goes.
    QTest::mouseClick(ScopeRows(window).check_box_ch[0], Qt::LeftButton);
    // The remaining row keeps its channel-table number, 3, and its colour.
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(heading(table, 0),
              Heading("3: Позиция / Ось 1", QColor(ScopeColors::PLOT_COLORS.at(2))));
    // Two rows of the channel table left: channel 3 goes too.
    QComboBox* number = form.combo_box_num_ch;
    number->setCurrentIndex(number->findText("2"));
    emit number->activated(number->currentIndex());
    // Cutting the channel table to two rows removes channel 3's row, leaving the readout empty.
    EXPECT_EQ(table->rowCount(), 0);

    click_box(cursors);
    EXPECT_FALSE(table->isVisible());
}

TEST_F(WindowCursorsTest, TrajectoryReadoutLivesOnTheTimeView) {
    // Switches tabs so the _2d cursor controls are on screen before they are clicked.
    form.tab_widget->setCurrentIndex(1);
    auto* cursors = find<QCheckBox>("check_box_cursors_2d");
    auto* table = find<QTableWidget>("table_cursor_readout_2d");
    ASSERT_TRUE(cursors && table);
    click_box(cursors);
    // On the X-Y view the readout stays hidden.
    EXPECT_FALSE(table->isVisible());
    // Choosing the time view is what shows the readout.
    QTest::mouseClick(form.radio_button_time_2d, Qt::LeftButton);
    ASSERT_TRUE(table->isVisible());

    const TimeRows box(window);
    // One row per time plot while all are on.
    ASSERT_EQ(table->rowCount(), Canvas2D::NUMBER_OF_TIME_PLOTS);
    using Heading = std::pair<QString, QColor>;
    for (int r = 0; r < Canvas2D::NUMBER_OF_TIME_PLOTS; ++r) {
        EXPECT_EQ(heading(table, r),
                  Heading(QString("%1: %2").arg(r + 1).arg(box.check_box_ch[r]->text()),
                          QColor(TimeViewColors::PLOT_COLORS.at(static_cast<size_t>(r)))));
    }
    // Nothing captured: no number to show.
    EXPECT_EQ(table->item(0, 0)->text(), CursorReadout::NONE);
    QTest::mouseClick(box.check_box_ch[0], Qt::LeftButton);
    EXPECT_EQ(table->rowCount(), Canvas2D::NUMBER_OF_TIME_PLOTS - 1);
    // Rows keep their own numbers: after the first plot goes off, the top row is «2: ...» in the
    // second plot's colour.
    EXPECT_EQ(heading(table, 0), Heading("2: " + box.check_box_ch[1]->text(),
                                         QColor(TimeViewColors::PLOT_COLORS.at(1))));

    QTest::mouseClick(form.radio_button_traj_2d, Qt::LeftButton);
    // Going back to the X-Y view hides the readout again.
    EXPECT_FALSE(table->isVisible());
}

}  // namespace
