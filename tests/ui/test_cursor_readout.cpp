/*
 * Tests CursorReadout, which puts two cursor lines on a shown plot and keeps them in step with two
 * spin boxes. It fills a table with span statistics per channel between the cursors, and a label
 * with step figures for a chosen channel. ReadoutFixture builds a 0.1 s frame of two channels and
 * wires the widgets into a readout. The readout pulls the frame through a callback that the
 * fixture counts. Expected values are recomputed with SpanStatistics, StepFigures and SampleTimes
 * and formatted with the readout's own number_text.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QTableWidget>
#include <QTest>
#include <cmath>

#include "../plotting/plot_test_helpers.h"
#include "cursor_readout.h"
#include "sample_times.h"
#include "span_statistics.h"
#include "step_figures.h"

namespace {

// 1001 samples at 1e-4 s give times 0, 0.0001, … 0.1 exactly at both ends.
constexpr int SAMPLES = 1001;
constexpr double PERIOD = 1e-4;  // 0 to 0.1 s

// A readout on a shown plot over two channels: 1 a ramp in raw counts shown x 0.5, and 3 a
// first-order step at 0.02 s; channel 2 is off.
struct ReadoutFixture {
    // shown_canvas may return null. The constructor then returns at once, and each test asserts
    // the canvas first.
    std::unique_ptr<PlotCanvas> canvas = shown_canvas();
    QCheckBox check_box;
    QDoubleSpinBox spin_a;
    QDoubleSpinBox spin_b;
    QLabel label_times;
    QTableWidget table;
    QComboBox step_channel;
    QLabel step_figures;
    ReadoutFrame frame;
    // Lets tests see whether and how often the readout pulled a frame.
    int source_calls = 0;
    std::unique_ptr<CursorReadout> readout;

    ReadoutFixture() {
        if (!canvas) return;
        for (int k = 0; k < SAMPLES; ++k) frame.times.append(k * PERIOD);
        Series ramp, step;
        for (int k = 0; k < SAMPLES; ++k) {
            const double t = k * PERIOD;
            // The ramp runs from -3000 at sample 0 to 7000 at sample 1000, raw counts shown ×0.5.
            ramp.append(10 * k - 3000);
            // 100 until 0.02 s, then a first-order rise toward 5100 with a 0.005 s time constant,
            // rounded to whole counts.
            step.append(t < 0.02 ? 100
                                 : static_cast<qint32>(std::lround(
                                       100 + 5000 * (1 - std::exp(-(t - 0.02) / 0.005)))));
        }
        frame.channels = {{"1", frame.times, ramp, 0.5, 1, QColor(), {}},
                          {"3", frame.times, step, 1.0, 3, QColor(), {}}};
        // A flat trace gives the canvas data. The view of 0 to 0.1 s makes the default cursor
        // places fall at known times.
        canvas->trace(frame.times, QVector<double>(SAMPLES, 0.0));
        canvas->set_view(PlotView{0, 0.1, -1, 1});
        for (QDoubleSpinBox* spin : {&spin_a, &spin_b}) {
            // Six decimals mean the spin boxes hold cursor times rounded to microseconds, which
            // the tests expect with round(x·1e6)/1e6.
            spin->setDecimals(6);
            spin->setRange(-1e6, 1e6);
        }
        CursorReadout::Widgets w;
        w.check_box = &check_box;
        w.spin_a = &spin_a;
        w.spin_b = &spin_b;
        w.label_times = &label_times;
        w.table = &table;
        w.step_channel = &step_channel;
        w.step_figures = &step_figures;
        readout = std::make_unique<CursorReadout>(
            canvas.get(), w,
            [this] {
                ++source_calls;
                // Returns the frame by value, so a test can edit frame and call refresh to feed
                // the readout a new one.
                return frame;
            },
            3);
    }

    double a() const { return readout->lines().position(CursorLines::A); }
    double b() const { return readout->lines().position(CursorLines::B); }
    // Sample index nearest to time t, the same snapping the cursors are expected to follow.
    size_t index(double t) const {
        return SampleTimes::nearest(frame.times.constData(), SAMPLES, t);
    }
    QString cell(int row, int column) const { return table.item(row, column)->text(); }

    // The row as the analysis computes it for the cursors' samples now.
    void expect_row(int row, const ReadoutFrame::Channel& channel) const {
        // Statistics over the samples under A and B with the channel's scale. Each of the eight
        // cells must equal number_text of the matching field, in column order.
        const auto s = SpanStatistics::of(channel.values.constData(), SAMPLES, index(a()),
                                          index(b()), channel.scale);
        ASSERT_TRUE(s);
        const double expected[] = {s->at_a, s->at_b,  s->difference, s->min,
                                   s->max,  s->range, s->mean,       s->rms};
        for (int c = 0; c < 8; ++c)
            EXPECT_EQ(cell(row, c), CursorReadout::number_text(expected[c]))
                << "row " << row << " column " << c;
    }
};

// Until the box is ticked, refresh must not pull a frame, and lines and table stay hidden.
TEST(CursorReadout, OffByDefaultComputesNothingAndHidesTheTable) {
    ReadoutFixture f;
    ASSERT_TRUE(f.canvas);
    EXPECT_FALSE(f.check_box.isChecked());
    EXPECT_TRUE(f.table.isHidden());
    EXPECT_EQ(f.source_calls, 0);
    f.readout->refresh();
    EXPECT_EQ(f.source_calls, 0);
    EXPECT_FALSE(f.readout->lines().is_visible());
    EXPECT_EQ(f.step_channel.count(), 4);
    EXPECT_EQ(f.step_channel.currentText(), CursorReadout::NONE);
}

TEST(CursorReadout, TickingPlacesSnappedCursorsAndFillsOneRowPerChannel) {
    ReadoutFixture f;
    ASSERT_TRUE(f.canvas);
    f.check_box.setChecked(true);
    EXPECT_FALSE(f.table.isHidden());
    EXPECT_TRUE(f.readout->lines().is_visible());
    // 25 % and 75 % of the view, on samples.
    EXPECT_NEAR(f.a(), 0.025, PERIOD / 2);
    EXPECT_NEAR(f.b(), 0.075, PERIOD / 2);
    EXPECT_EQ(f.a(), f.frame.times[static_cast<int>(f.index(f.a()))]);
    EXPECT_DOUBLE_EQ(f.spin_a.value(), std::round(f.a() * 1e6) / 1e6);
    EXPECT_DOUBLE_EQ(f.spin_b.value(), std::round(f.b() * 1e6) / 1e6);

    ASSERT_EQ(f.table.rowCount(), 2);
    ASSERT_EQ(f.table.columnCount(), 8);
    EXPECT_EQ(f.table.verticalHeaderItem(0)->text(), "1");
    EXPECT_EQ(f.table.verticalHeaderItem(1)->text(), "3");
    const QStringList headers = {"A", "B", "B−A", "Мин", "Макс", "Размах", "Среднее", "СКЗ"};
    for (int c = 0; c < 8; ++c) EXPECT_EQ(f.table.horizontalHeaderItem(c)->text(), headers[c]);
    f.expect_row(0, f.frame.channels[0]);
    f.expect_row(1, f.frame.channels[1]);
    // The ramp at A: raw 10 k - 3000 shown x 0.5.
    EXPECT_EQ(f.cell(0, 0), CursorReadout::number_text(0.5 * (10.0 * f.index(f.a()) - 3000)));

    // With A ≈ 0.025 and B ≈ 0.075, Δt ≈ 0.05 s and 1/Δt ≈ 20 Hz.
    const double dt = f.b() - f.a();
    EXPECT_EQ(f.label_times.text(),
              QString("t_A = %1 с; t_B = %2 с; Δt = %3 с; 1/Δt = %4 Гц")
                  .arg(CursorReadout::number_text(f.a()), CursorReadout::number_text(f.b()),
                       CursorReadout::number_text(dt), CursorReadout::number_text(1 / dt)));

    f.check_box.setChecked(false);
    EXPECT_TRUE(f.table.isHidden());
    EXPECT_FALSE(f.readout->lines().is_visible());
}

TEST(CursorReadout, DraggingALineMovesTheSpinBoxAndTheTable) {
    ReadoutFixture f;
    ASSERT_TRUE(f.canvas);
    f.check_box.setChecked(true);
    // Lets the canvas finish layout, so the pixel mapping used for the grab point is current.
    PlotCanvas::process_pending_events();
    const QString before = f.cell(0, 0);

    // Grabs 2 px right of line A, near enough to pick the line rather than pan.
    const QPoint grab = f.canvas->data_to_pixel(QPointF(f.a(), 0)).toPoint() + QPoint(2, 0);
    const QPoint to = pixel_of(*f.canvas, 0.05, 0.2);
    drag(f.canvas.get(), Qt::LeftButton, grab, to);

    const double pointer = f.canvas->pixel_to_data(to).x();
    const double snapped = f.frame.times[static_cast<int>(f.index(pointer))];
    EXPECT_EQ(f.a(), snapped);
    EXPECT_DOUBLE_EQ(f.spin_a.value(), std::round(snapped * 1e6) / 1e6);
    EXPECT_NE(f.cell(0, 0), before);
    f.expect_row(0, f.frame.channels[0]);
    f.expect_row(1, f.frame.channels[1]);
}

TEST(CursorReadout, SpinBoxesSetTheCursorsExactlyOnTheNearestSample) {
    ReadoutFixture f;
    ASSERT_TRUE(f.canvas);
    f.check_box.setChecked(true);
    // 0.04004 s lies at sample 400.4, so B snaps to sample 400, and the spin box is set back to
    // 0.04.
    f.spin_b.setValue(0.04004);  // between samples 400 and 401, nearer 400
    EXPECT_EQ(f.b(), f.frame.times[400]);
    EXPECT_DOUBLE_EQ(f.spin_b.value(), 0.04);
    f.expect_row(0, f.frame.channels[0]);

    // Equal cursors: no frequency.
    f.spin_a.setValue(0.04);
    EXPECT_TRUE(f.label_times.text().endsWith("1/Δt = —"));
}

TEST(CursorReadout, StepFiguresOfTheChosenChannel) {
    ReadoutFixture f;
    ASSERT_TRUE(f.canvas);
    f.check_box.setChecked(true);
    EXPECT_TRUE(f.step_figures.text().isEmpty());
    // A at sample 200, where the step begins, and B at sample 1000 bound the step analysis.
    f.spin_a.setValue(0.02);
    f.spin_b.setValue(0.1);
    f.step_channel.setCurrentIndex(f.step_channel.findText("3"));
    const ReadoutFrame::Channel& step = f.frame.channels[1];
    const StepFigures expected = StepFigures::of(step.values.constData(), f.frame.times.constData(),
                                                 SAMPLES, 200, 1000, 1.0);
    ASSERT_TRUE(expected.rise_time);
    // A first-order rise from 10 % to 90 % takes τ·ln 9, about 0.011 s for τ = 0.005.
    EXPECT_NEAR(*expected.rise_time, 0.005 * std::log(9.0), PERIOD);
    EXPECT_EQ(f.step_figures.text(), CursorReadout::step_text(expected));
    EXPECT_TRUE(f.step_figures.text().startsWith("Нарастание: "));

    // B before A: no figure is a number.
    f.spin_b.setValue(0.01);
    EXPECT_EQ(f.step_figures.text(),
              "Нарастание: —; Перерегулирование: —; Пик: —; Установление (±2 %): —");
    // A channel that is off has no figures either.
    f.spin_b.setValue(0.1);
    f.step_channel.setCurrentIndex(f.step_channel.findText("2"));
    EXPECT_EQ(f.step_figures.text(),
              "Нарастание: —; Перерегулирование: —; Пик: —; Установление (±2 %): —");
    // Index 0 is the NONE entry, which clears the figures.
    f.step_channel.setCurrentIndex(0);
    EXPECT_TRUE(f.step_figures.text().isEmpty());
}

TEST(CursorReadout, ANewFrameIsReadAtOnceAndKeepsTheCursorTimes) {
    ReadoutFixture f;
    ASSERT_TRUE(f.canvas);
    f.check_box.setChecked(true);
    const double a = f.a();
    const int calls = f.source_calls;
    f.frame.channels[0].scale = 2;
    f.frame.channels.pop_back();
    // refresh must pull the frame once and rebuild the table for the one channel left. It keeps
    // A's time and uses the new scale 2.
    f.readout->refresh();
    EXPECT_EQ(f.source_calls, calls + 1);
    EXPECT_EQ(f.a(), a);
    ASSERT_EQ(f.table.rowCount(), 1);
    f.expect_row(0, f.frame.channels[0]);
}

TEST(CursorReadout, NumberText) {
    struct Case {
        double value;
        const char* text;
    };
    // NaN prints as a dash, very small and very large values take exponent form, and ordinary
    // values print without trailing zeros.
    for (const Case& c :
         {Case{0, "0"}, Case{1.5, "1.5"}, Case{-2, "-2"}, Case{0.000125, "0.000125"},
          Case{1234567.25, "1234567.25"}, Case{-1e-7, "-1e-07"}, Case{2e13, "2e+13"},
          Case{NAN, "—"}, Case{-0.0000001, "-1e-07"}})
        EXPECT_EQ(CursorReadout::number_text(c.value), QString::fromUtf8(c.text)) << c.value;
}

}  // namespace
