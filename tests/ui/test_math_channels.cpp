/*
 * Drives the real oscilloscope window through its math rows. A fixture feeds synthetic blocks into
 * the acquisition session, refreshes the scope tab and waits until the rows' queued computations
 * drain, then compares each row's trace with the expression worked out by hand on the published
 * series. Expressions go in the way a user enters them: typing, pressing Enter, picking a
 * multiplier and ticking the row, so the widgets' signals drive the computation. Further cases
 * cover the rows' widgets in the form, a triggered frame, the error label for rejected
 * expressions, the cursor readout and step list, the CSV export and the frequency tab's use of a
 * ticked row.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <functional>

#include "../core/block_builder.h"
#include "acquisition_session.h"
#include "frequency_tab.h"
#include "math_channels.h"
#include "oscilloscope.h"
#include "plot_canvas.h"
#include "plot_trace.h"
#include "saved_data_scope.h"
#include "scope_canvas.h"
#include "scope_tab.h"
#include "stacked_plots.h"
#include "tree_combo_box.h"
#include "trigger_engine.h"
#include "window_form.h"

namespace {

// Bracketed field names used inside expressions and, through the session's name parser, to look up
// the published series they compute from.
const QString STAMP = QStringLiteral("Метка времени");
const QString POSITION = QStringLiteral("Позиция / Ось 1");

// Each test gets a freshly built window that is shown; waiting until it is exposed means it is on
// screen before widgets are keyed or clicked.
class MathChannelsTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(1400, 900);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    MathChannels& math() { return window.scope_tab().math(); }
    // Looks up a field's current published series by its display name; these are the values the
    // rows compute from.
    Series published(const QString& name) {
        return window.session().published_series(window.session().parse_field_name(name));
    }
    // Row's expression typed and applied with Enter, multiplier chosen, then the row ticked.
    void set_row(int row, const QString& text, const char* multiplier = "1") {
        QLineEdit* edit = math().line_edit(row);
        edit->setFocus();
        edit->setText(text);
        // Enter applies the typed text, as a user would.
        QTest::keyClick(edit, Qt::Key_Return);
        QComboBox* box = math().multiplier(row);
        box->setCurrentIndex(box->findText(multiplier));
        // setCurrentIndex does not emit activated, which Qt sends only for user choices, so the
        // signal is emitted by hand for the row to take the multiplier.
        emit box->activated(box->currentIndex());
        // Ticking comes last, and settling after it means the row's trace is computed and drawn
        // before the caller checks it.
        math().check_box(row)->setChecked(true);
        settle();
    }
    // Until every computation queued on the rows' worker is drawn.
    void settle() {
        // busy() counts computations still queued; they get up to ten seconds before the
        // expectation fails.
        EXPECT_TRUE(QTest::qWaitFor([this] { return math().busy() == 0; }, 10000));
    }
    void feed(int blocks) {
        // _block numbers successive blocks, so each feed continues the stream instead of repeating
        // earlier blocks.
        for (int b = 0; b < blocks; ++b)
            window.session().parse_new_block(
                make_test_block(window.session().num_fields_raw(), _block++));
    }
    void draw_frame() {
        // Feeds exactly as many blocks as one shown frame takes, so a new frame is published
        // before the tab is refreshed.
        feed(window.session().blocks_to_show());
        window.scope_tab().refresh();
        settle();
    }
    // The row's trace holds f(k) at every sample k of the shown frame (NaN: a gap).
    void expect_trace(int row, const std::function<double(int)>& f) {
        const PlotTrace& trace = math().trace(row);
        const QVector<double>& x = window.scope_tab().canvas().data_x();
        // The trace must share the canvas's x values exactly, one y per sample. The y tolerance is
        // relative, so an expected zero must be met exactly.
        ASSERT_EQ(trace.size(), x.size());
        for (int k = 0; k < x.size(); ++k) {
            ASSERT_EQ(trace.x_data()[k], x[k]) << k;
            const double expected = f(k);
            // NaN marks a sample where the expression has no value; the trace must hold a gap
            // there too.
            if (std::isnan(expected))
                ASSERT_TRUE(std::isnan(trace.y_data()[k])) << k;
            else
                ASSERT_NEAR(trace.y_data()[k], expected, std::abs(expected) * 1e-12) << k;
        }
    }

    // Members are built in declaration order, so the window exists before WindowForm, which is
    // built from it.
    Oscilloscope window{OSC_FORM_DIR};
    WindowForm form{window};
    // Number of the next synthetic block to feed.
    int _block = 0;
};

TEST_F(MathChannelsTest, RowsAreInTheFormWithTheirPickers) {
    auto* group = window.findChild<QWidget*>("group_box_math");
    ASSERT_TRUE(group);
    // Every row, numbered from 1 in the object names, must have each of its six widgets inside the
    // math group, each with a tooltip.
    for (int n = 1; n <= MathChannels::ROWS; ++n) {
        for (const char* what : {"check_box_math_", "line_edit_math_", "combo_box_math_field_",
                                 "combo_box_math_filter_", "double_spin_box_math_cutoff_",
                                 "combo_box_math_multiplier_"}) {
            auto* widget = group->findChild<QWidget*>(what + QString::number(n));
            ASSERT_TRUE(widget) << what << n;
            EXPECT_FALSE(widget->toolTip().isEmpty()) << what << n;
        }
    }
    // Row 2's filter offers four choices, the fourth a low-pass filter (ФНЧ), and its cutoff
    // starts at 100 within 1 to 5000.
    auto* filter = window.findChild<QComboBox*>("combo_box_math_filter_2");
    ASSERT_EQ(filter->count(), 4);
    EXPECT_EQ(filter->itemText(3), "ФНЧ");
    auto* cutoff = window.findChild<QDoubleSpinBox*>("double_spin_box_math_cutoff_2");
    EXPECT_EQ(cutoff->value(), 100);
    EXPECT_EQ(cutoff->minimum(), 1);
    EXPECT_EQ(cutoff->maximum(), 5000);
    auto* label = window.findChild<QLabel*>("label_math_error");
    ASSERT_TRUE(label);
    EXPECT_TRUE(label->text().isEmpty());

    // The field picker writes the bracketed name at the cursor and shows «+ поле» again.
    QLineEdit* edit = math().line_edit(0);
    edit->setText("2 * ");
    // Cursor position 2 lies between "2 " and "* ", so the picked name lands there and the text
    // becomes "2 [name]* ".
    edit->setCursorPosition(2);
    TreeComboBox* picker = math().field_picker(0);
    EXPECT_EQ(picker->placeholderText(), "+ поле");
    ASSERT_TRUE(picker->select_item(POSITION));
    emit picker->activated(picker->currentIndex());
    EXPECT_EQ(edit->text(), "2 [" + POSITION + "]* ");
    // After inserting, the picker returns to no selection so its placeholder shows again.
    EXPECT_EQ(picker->currentIndex(), -1);
    EXPECT_TRUE(picker->currentText().isEmpty());
}

TEST_F(MathChannelsTest, FollowingErrorIsDrawnInItsColourWithGapsAndMultiplier) {
    draw_frame();
    // Row 0 is stamp*2 - position/4, scaled by the 0.1 multiplier; row 1 subtracts the stamp's own
    // value at sample 7, so its denominator is zero there.
    set_row(0, "[" + STAMP + "] * 2 - [" + POSITION + "] / 4", "0.1");
    set_row(1, "1 / ([" + STAMP + "] - " + QString::number(published(STAMP)[7]) + ")");
    // Row 0 draws in the first of the rows' colours.
    EXPECT_EQ(math().trace(0).color(), QColor(MathChannels::COLORS[0]));
    Series stamp = published(STAMP);
    Series position = published(POSITION);
    expect_trace(0, [&](int k) { return (stamp[k] * 2.0 - position[k] / 4.0) * 0.1; });
    // Division by zero at sample 7 is a gap; the rest are drawn.
    expect_trace(1, [&](int k) { return k == 7 ? NAN : 1.0 / (stamp[k] - stamp[7]); });

    // The next frame recomputes both.
    draw_frame();
    // Read again because the traces must now match the second frame's samples.
    stamp = published(STAMP);
    position = published(POSITION);
    ASSERT_GT(stamp[0], 0);
    expect_trace(0, [&](int k) { return (stamp[k] * 2.0 - position[k] / 4.0) * 0.1; });
    // Unticked: the trace draws nothing.
    math().check_box(0)->setChecked(false);
    // value(0, NaN) also counts an empty trace as drawing nothing, so a cleared trace and an
    // all-gap trace both pass.
    EXPECT_TRUE(std::isnan(math().trace(0).y_data().value(0, NAN)));
}

TEST_F(MathChannelsTest, TriggeredFrameIsComputedFromItsOwnSamples) {
    TriggerSettings settings;
    settings.mode = TriggerMode::Normal;
    settings.source = window.session().parse_field_name(STAMP);
    settings.condition = TriggerCondition::Rising;
    // A normal trigger on the rising time stamp, with the level 500 above three segment lengths;
    // the stamp at the frame's origin must then lie within 1 of it.
    settings.level = 3 * PlotData::SEGMENT_LENGTH + 500;
    window.session().set_trigger(settings);
    set_row(2, "max([" + STAMP + "], 3 * [" + STAMP + "]) - [" + STAMP + "]");
    // Blocks are fed one at a time, at most 20, until the trigger publishes a frame.
    for (int block = 0; block < 20 && !window.session().frame_ready(); ++block) feed(1);
    ASSERT_TRUE(window.session().frame_ready());
    window.scope_tab().refresh();
    // Drawn once the rows are computed, with the channels in the same redraw.
    EXPECT_EQ(math().busy(), 1);
    settle();
    // A triggered frame carries an origin record, which must be a valid sample index.
    ASSERT_GE(window.scope_tab().canvas().origin_record(), 0);
    const Series stamp = published(STAMP);
    // The stamps are positive: max(s, 3s) - s = 2s, the frame's own samples around the trigger.
    expect_trace(2, [&](int k) { return 2.0 * stamp[k]; });
    const int origin = window.scope_tab().canvas().origin_record();
    // Time zero of the row's trace falls on the trigger's origin sample.
    EXPECT_EQ(math().trace(2).x_data()[origin], 0.0);
    EXPECT_NEAR(stamp[origin], settings.level, 1);
}

// One rejected expression: a name for the test's label and the text typed into the row.
struct BadCase {
    const char* name;
    QString text;
};
// Lets GoogleTest print a case by its name instead of dumping its bytes.
void PrintTo(const BadCase& c, std::ostream* out) {
    *out << c.name;
}
class BadExpression : public MathChannelsTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadExpression, UnticksTheRowAndSaysWhy) {
    draw_frame();
    // First a valid expression ticks and draws the row, so the bad one below has something to
    // undo.
    set_row(1, "[" + STAMP + "] + 1");
    ASSERT_TRUE(math().check_box(1)->isChecked());
    ASSERT_FALSE(math().trace(1).y_data().isEmpty());
    auto* label = window.findChild<QLabel*>("label_math_error");

    // set_row ticks the row after typing; the bad text must still leave it unticked and its trace
    // empty.
    set_row(1, GetParam().text);
    EXPECT_FALSE(math().check_box(1)->isChecked());
    EXPECT_TRUE(std::isnan(math().trace(1).y_data().value(0, NAN)));
    // The engine's own reason, headed by the row.
    const std::string reason = MathExpression::parse(GetParam().text.toStdString(), {}).reason();
    ASSERT_FALSE(reason.empty());
    // The label heads the reason with the 1-based row name, so row index 1 shows M2, and takes the
    // error tint.
    EXPECT_EQ(label->text(), "M2: " + QString::fromStdString(reason));
    EXPECT_EQ(label->styleSheet(), "background: #ffd6d6;");

    // A good expression clears the reason.
    set_row(1, "[" + STAMP + "]");
    EXPECT_TRUE(math().check_box(1)->isChecked());
    EXPECT_TRUE(label->text().isEmpty());
    EXPECT_TRUE(label->styleSheet().isEmpty());
}

// Test names come from each case's name field. too_long is "1" followed by 200 copies of " + 1",
// 801 characters in all.
INSTANTIATE_TEST_SUITE_P(Window, BadExpression,
                         ::testing::Values(BadCase{"empty", ""}, BadCase{"syntax", "1 + * 2"},
                                           BadCase{"unknown_field", "[Нет такого поля] + 1"},
                                           BadCase{"too_long", "1" + QString(" + 1").repeated(200)},
                                           BadCase{"function_not_offered", "tan(1)"},
                                           BadCase{"comparison", "1 < 2"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MathChannelsTest, ReadoutAndStepListShowTheTickedRows) {
    QComboBox* step = window.findChild<QComboBox*>("combo_box_step_channel");
    ASSERT_TRUE(step);
    // The step-channel list ends with the math rows: M1 sits ROWS items from the end and M4 is
    // last.
    EXPECT_EQ(step->itemText(step->count() - MathChannels::ROWS), "M1");
    EXPECT_EQ(step->itemText(step->count() - 1), "M4");

    draw_frame();
    const QString first = QString::number(published(STAMP)[0]);
    // M1 is the stamp minus its first value, times 10; M4 is the square root of the stamp minus
    // its first value minus 1, which is negative at sample 0.
    set_row(0, "[" + STAMP + "] - " + first, "10");
    set_row(3, "sqrt([" + STAMP + "] - " + first + " - 1)");
    auto* cursors = window.findChild<QCheckBox*>("check_box_cursors");
    auto* table = window.findChild<QTableWidget*>("table_cursor_readout");
    cursors->setChecked(true);
    // Only the two ticked rows get readout rows, each headed by its row name and expression.
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->verticalHeaderItem(0)->text(), "M1: [" + STAMP + "] - " + first);
    EXPECT_EQ(table->verticalHeaderItem(1)->text(),
              "M4: sqrt([" + STAMP + "] - " + first + " - 1)");
    // Cursor A on sample 0: M1 reads 0 there, B-A is ten times the samples between; M4 meets
    // sqrt(-1) at sample 0, so A, B-A, min, max, range, mean and RMS have no value, B has one.
    const QVector<double>& x = window.scope_tab().canvas().data_x();
    window.findChild<QDoubleSpinBox*>("double_spin_box_cursor_a")->setValue(x[0]);
    window.findChild<QDoubleSpinBox*>("double_spin_box_cursor_b")->setValue(x[100]);
    EXPECT_EQ(table->item(0, 0)->text(), "0");
    // Columns run A, B, B-A, min, max, range, mean, RMS. For M1, B-A and max are both 1000 and min
    // is 0: the stamp rises by 100 over the 100 samples, times the multiplier 10.
    EXPECT_EQ(table->item(0, 2)->text(), "1000");
    EXPECT_EQ(table->item(0, 3)->text(), "0");
    EXPECT_EQ(table->item(0, 4)->text(), "1000");
    for (int c : {0, 2, 3, 4, 5, 6, 7}) EXPECT_EQ(table->item(1, c)->text(), "—") << c;
    // At sample 100 the stamp is 100 above the first, so M4 reads sqrt(100 - 1) = sqrt(99) =
    // 9.949874 at B.
    EXPECT_EQ(table->item(1, 1)->text(), "9.949874");

    // Step figures of M1: a ramp from A to B rises through 10 % and 90 %.
    step->setCurrentIndex(step->findText("M1"));
    const QString figures = window.findChild<QLabel*>("label_step_figures")->text();
    EXPECT_TRUE(figures.startsWith("Нарастание: ")) << figures.toStdString();
    // A dash after the heading would mean no rise time; a ramp from 0 to 1000 must give one.
    EXPECT_FALSE(figures.startsWith("Нарастание: —")) << figures.toStdString();
    // Unticking M1 drops its readout row and leaves M4 alone.
    math().check_box(0)->setChecked(false);
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_TRUE(table->verticalHeaderItem(0)->text().startsWith("M4: "));
}

TEST_F(MathChannelsTest, CsvHasAColumnPerTickedRowWithEmptyCellsForNoValue) {
    draw_frame();
    // The first stamp as an integer; the checks below take sample k's stamp to be first + k.
    const int first = published(STAMP)[0];
    set_row(0, "max([" + STAMP + "], 0) * 2");
    // M2's denominator is stamp - (first + 3), zero at sample 3, where the CSV cell must be empty.
    set_row(1, "1 / ([" + STAMP + "] - " + QString::number(first + 3) + ")");
    QTemporaryDir work;
    const QString previous = QDir::currentPath();
    // The export writes under the current folder, so the test works from a temporary one and
    // restores the old folder after the click.
    ASSERT_TRUE(QDir::setCurrent(work.path()));
    WindowForm{window}.button_save_csv->click();
    ASSERT_TRUE(QDir::setCurrent(previous));
    const QString label = WindowForm{window}.label_save_data->text();
    ASSERT_TRUE(label.startsWith("Сохранено в: /")) << label.toStdString();
    // The label gives the file's path after its prefix, starting with / and taken relative to the
    // working folder.
    QFile file(work.path() + label.mid(QString("Сохранено в: ").size()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    const int n = window.scope_tab().canvas().data_x().size();
    // One line per sample plus two heading lines; the second holds the column headings.
    ASSERT_EQ(lines.size(), n + 2);
    // The first heading holds a comma: quoted.
    EXPECT_EQ(lines[1], "time_s,\"M1: max([" + STAMP + "], 0) * 2\",M2: 1 / ([" + STAMP + "] - " +
                            QString::number(first + 3) + ")");
    for (int k = 0; k < 6; ++k) {
        const QStringList cells = lines[k + 2].split(',');
        ASSERT_EQ(cells.size(), 3) << k;
        // Column 1 is 2 * max(stamp, 0) = 2 * (first + k); column 2 is 1 / (k - 3), so k = 0 gives
        // -1/3.
        EXPECT_EQ(cells[1].toDouble(), 2.0 * (first + k)) << k;
        if (k == 3)
            EXPECT_TRUE(cells[2].isEmpty());
        else
            EXPECT_NEAR(cells[2].toDouble(), 1.0 / (k - 3), 1e-8) << k;
    }
}

// The frequency tab offers the rows that are on after the fields, under their heading; a row
// analysed as the output of its own field, M1 = 2 * [field], has a gain of 2 (6.02 dB) and no
// phase at every frequency, whatever the multiplier that scales its trace.
TEST_F(MathChannelsTest, FrequencyTabAnalysesARowThatIsOn) {
    draw_frame();
    const QString doubled = "2 * [" + POSITION + "]";
    set_row(0, doubled, "10");
    // Row 1 is set but then switched off, so only M1 may appear under the math heading.
    set_row(1, "[" + POSITION + "] + 1");
    math().check_box(1)->setChecked(false);
    FrequencyTab& tab = window.frequency_tab();
    const auto widget = [this](const char* name) { return window.findChild<QWidget*>(name); };
    auto* output = qobject_cast<TreeComboBox*>(widget("combo_box_freq_output"));
    const QStandardItemModel* model = output->tree_model();
    const QStandardItem* last = model->item(model->rowCount() - 1);
    // The math rows form the last top-level group of the output picker, after the fields.
    ASSERT_EQ(last->text(), TreeComboBox::MATH_HEADING);
    ASSERT_EQ(last->rowCount(), 1);
    EXPECT_EQ(last->child(0)->text(), "M1: " + doubled);

    ASSERT_TRUE(qobject_cast<TreeComboBox*>(widget("combo_box_freq_input"))->select_item(POSITION));
    ASSERT_TRUE(output->select_item("M1: " + doubled));
    // Response mode with 1024-sample segments; the analysed output is named by its row, M1.
    qobject_cast<QComboBox*>(widget("combo_box_freq_mode"))
        ->setCurrentIndex(FrequencyTab::MODE_RESPONSE);
    qobject_cast<QComboBox*>(widget("combo_box_freq_segment"))->setCurrentText("1024");
    EXPECT_EQ(tab.setup_part().output, QStringLiteral("M1"));
    qobject_cast<QPushButton*>(widget("button_freq_compute"))->click();
    // The result label shows the computing text until the calculation ends, allowed up to 30 s.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return qobject_cast<QLabel*>(widget("label_freq_result"))->text() !=
                   QStringLiteral("Расчёт…");
        },
        30000));
    // 6.0206 dB is 20*log10(2), the gain of doubling the input; the multiplier of 10 scales only
    // the drawn trace.
    EXPECT_TRUE(qobject_cast<QLabel*>(widget("label_freq_result"))->text().startsWith("Пик: ") &&
                qobject_cast<QLabel*>(widget("label_freq_result"))->text().contains(", 6.0206 дБ"))
        << qobject_cast<QLabel*>(widget("label_freq_result"))->text().toStdString();
    const QVector<QPointF> magnitude = tab.response_plots().plot(0)->traces().front()->points();
    const QVector<QPointF> phase = tab.response_plots().plot(1)->traces().front()->points();
    ASSERT_EQ(phase.size(), magnitude.size());
    int bins = 0;
    for (int k = 0; k < magnitude.size(); ++k) {
        // Bins at zero frequency or below are skipped; every other bin must show gain 2 and zero
        // phase.
        if (magnitude[k].x() <= 0) continue;
        ++bins;
        ASSERT_NEAR(magnitude[k].y(), 20 * std::log10(2.0), 1e-9) << k;
        ASSERT_NEAR(phase[k].y(), 0, 1e-9) << k;
    }
    // With 1024-sample segments, at least 500 bins above zero must have been checked, so the loop
    // cannot pass on a near-empty plot.
    EXPECT_GE(bins, 500);

    // A row switched off leaves the pickers; the choice of it goes with it.
    math().check_box(0)->setChecked(false);
    EXPECT_NE(model->item(model->rowCount() - 1)->text(), TreeComboBox::MATH_HEADING);
    EXPECT_FALSE(tab.setup_part().output);
    EXPECT_EQ(tab.setup_part().input, POSITION);
}

}  // namespace
