#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <cstring>

#include "acquisition_session.h"
#include "cursor_readout.h"
#include "export_writer.h"
#include "form_widget.h"
#include "oscilloscope.h"
#include "plot_canvas.h"
#include "scope_canvas.h"
#include "scope_tab.h"
#include "scope_table.h"
#include "standin_process.h"
#include "step_figures.h"
#include "tree_picker_driver.h"
#include "window_form.h"

namespace {

constexpr int FRAME_WAIT_MS = 10000;
constexpr int FRAME_POINTS = 10000;  // 0.5 s at 20 kHz
// Samples are spaced FRAME_TIME / (FRAME_POINTS - 1) apart, 0.5 / 9999 s, so the first and last
// points fall at 0 and 0.5 s.
constexpr double FRAME_TIME = 0.5;

// One channel row: the field picked in the tree picker, the heading it sits under, and the
// multiplier text chosen in the combo box and parsed as the scale coefficient.
struct Channel {
    const char* field;
    const char* heading;  // nullptr for a top-level field
    const char* multiplier;
};
// Channel 1 is scaled by 0.1. Channel 2 is the unscaled time stamp, so its differences count
// samples.
const Channel CHANNELS[] = {{"Позиция / Ось 1", "Ось 1", "0.1"}, {"Метка времени", nullptr, "1"}};

// Reads an exported file as 4-byte values in host byte order; a missing file yields an empty
// vector, and a trailing partial value is dropped by the integer division.
std::vector<qint32> read_series(const QDir& folder, const QString& field) {
    QFile file(folder.filePath(ExportWriter::file_name(field)));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    std::vector<qint32> values(static_cast<size_t>(bytes.size()) / 4);
    std::memcpy(values.data(), bytes.constData(), values.size() * 4);
    return values;
}

}  // namespace

class CursorReadoutEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_GT(server.port(), 0);
        window.resize(1400, 900);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        form.box_port_data->setValue(server.port());
    }

    template <typename T>
    T* find(const char* name) {
        return form_widget<T>(&window, QString::fromLatin1(name));
    }

    // Requires exact equality of every plotted y with raw * coef, and the same point count, so any
    // resampling or other arithmetic on the canvas makes it false.
    bool shown_equals(int ch, const std::vector<qint32>& raw, double coef) {
        const QVector<QPointF> points = window.scope_tab().canvas().trace_points(ch);
        if (points.size() != static_cast<int>(raw.size())) return false;
        for (size_t k = 0; k < raw.size(); ++k)
            if (points[static_cast<int>(k)].y() != raw[k] * coef) return false;
        return true;
    }

    // Members are built in declaration order, so the server runs before the window exists and is
    // killed only after the form and window are destroyed.
    StandinProcess server;
    Oscilloscope window{OSC_FORM_DIR};
    WindowForm form{window};
};

TEST_F(CursorReadoutEndToEnd, ReadoutOfAFrozenFrameMatchesItsExport) {
    auto* cursors = find<QCheckBox>("check_box_cursors");
    auto* spin_a = find<QDoubleSpinBox>("double_spin_box_cursor_a");
    auto* spin_b = find<QDoubleSpinBox>("double_spin_box_cursor_b");
    auto* table = find<QTableWidget>("table_cursor_readout");
    auto* step_channel = find<QComboBox>("combo_box_step_channel");
    auto* step_figures = find<QLabel>("label_step_figures");
    ASSERT_TRUE(cursors && spin_a && spin_b && table && step_channel && step_figures);
    EXPECT_FALSE(table->isVisible());

    QTest::mouseClick(form.button_connect, Qt::LeftButton);
    ASSERT_NE(window.client(), nullptr);
    // Each channel is enabled, its field chosen (nested or top level), and its multiplier set;
    // activated is emitted by hand because setCurrentIndex does not emit it.
    for (int ch = 0; ch < 2; ++ch) {
        QTest::mouseClick(ScopeRows(window).check_box_ch[ch], Qt::LeftButton);
        TreePickerDriver picker(ScopeRows(window).source_choice_ch[ch]);
        ASSERT_TRUE(CHANNELS[ch].heading ? picker.choose(CHANNELS[ch].field, CHANNELS[ch].heading)
                                         : picker.choose(CHANNELS[ch].field));
        QComboBox* multiply = ScopeRows(window).multiply_ch[ch];
        multiply->setCurrentIndex(multiply->findText(CHANNELS[ch].multiplier));
        emit multiply->activated(multiply->currentIndex());
    }
    // A full frame on channel 2 means data is flowing with both channels configured.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return window.scope_tab().canvas().trace_points(1).size() == FRAME_POINTS; },
        FRAME_WAIT_MS));

    QTest::mouseClick(cursors, Qt::LeftButton, Qt::NoModifier, QPoint(8, cursors->height() / 2));
    ASSERT_TRUE(table->isVisible());
    spin_a->setValue(0.1);
    spin_b->setValue(0.4);
    // Step figures are taken on channel "1", the scaled position.
    step_channel->setCurrentIndex(step_channel->findText("1"));

    // Freeze a frame and export it: the frame on screen is the one exported, also when a frame
    // was published just before the freeze (the refresh still draws it).
    QTemporaryDir work;
    std::vector<std::vector<qint32>> raw(2);
    ASSERT_TRUE(form.check_box_auto_redraw->isChecked());
    // Unchecking auto redraw freezes the display; the wait ensures no published frame is still
    // pending before saving.
    QTest::mouseClick(form.check_box_auto_redraw, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.session().frame_ready(); }, FRAME_WAIT_MS));
    const QString previous = QDir::currentPath();
    // The save writes relative to the current directory, and its label's remainder after the
    // prefix is appended to work.path() below.
    ASSERT_TRUE(QDir::setCurrent(work.path()));
    QTest::mouseClick(form.button_save_data, Qt::LeftButton);
    ASSERT_TRUE(QDir::setCurrent(previous));
    const QString label = form.label_save_data->text();
    ASSERT_TRUE(label.startsWith("Сохранено в: ")) << label.toStdString();
    const QDir folder(work.path() + label.mid(QString("Сохранено в: ").size()));
    bool same = true;
    for (int ch = 0; ch < 2; ++ch) {
        raw[ch] = read_series(folder, CHANNELS[ch].field);
        same = same && shown_equals(ch, raw[ch], QString(CHANNELS[ch].multiplier).toDouble());
    }
    ASSERT_TRUE(same) << "no frozen frame on screen matched its export";
    // A frozen frame still refreshes the readout: whatever was shown last is what it read.
    PlotCanvas::process_pending_events();

    // The cursors' samples: times k * 0.5 / 9999, the nearest to each spin box.
    const auto index_of = [](double t) {
        // Nearest sample to time t: 0.1 gives 1999.8, rounded to 2000; 0.4 gives 7999.2, rounded
        // to 7999.
        return static_cast<size_t>(std::lround(t * (FRAME_POINTS - 1) / FRAME_TIME));
    };
    const size_t a = index_of(spin_a->value());
    const size_t b = index_of(spin_b->value());
    EXPECT_NEAR(spin_a->value(), 0.1, FRAME_TIME / (FRAME_POINTS - 1));
    ASSERT_EQ(table->rowCount(), 2);
    for (int ch = 0; ch < 2; ++ch) {
        const double coef = QString(CHANNELS[ch].multiplier).toDouble();
        const std::vector<qint32>& v = raw[ch];
        ASSERT_EQ(v.size(), static_cast<size_t>(FRAME_POINTS));
        // Min, max, sum and sum of squares over the inclusive range a..b, on scaled values.
        double lo = INFINITY, hi = -INFINITY, sum = 0, squares = 0;
        for (size_t k = a; k <= b; ++k) {
            const double y = v[k] * coef;
            lo = std::min(lo, y);
            hi = std::max(hi, y);
            sum += y;
            squares += y * y;
        }
        const double n = static_cast<double>(b - a + 1);
        // Expected columns in table order: A, B, B-A, min, max, max-min, mean, RMS.
        const double expected[] = {v[a] * coef, v[b] * coef, (v[b] - v[a]) * coef,  lo, hi,
                                   hi - lo,     sum / n,     std::sqrt(squares / n)};
        EXPECT_EQ(table->verticalHeaderItem(ch)->text(),
                  QString("%1: %2").arg(ch + 1).arg(CHANNELS[ch].field));
        for (int c = 0; c < 8; ++c) {
            const double shown = table->item(ch, c)->text().toDouble();
            // Tolerance is 1e-6 absolute plus 1e-9 relative, allowing for the table's text
            // formatting.
            EXPECT_NEAR(shown, expected[c], 1e-6 + 1e-9 * std::abs(expected[c]))
                << "channel " << ch + 1 << " column " << CursorReadout::COLUMNS[c].toStdString();
        }
    }
    // The time stamp counts records: its B-A is the number of samples between the cursors.
    EXPECT_EQ(table->item(1, 2)->text(), QString::number(b - a));

    std::vector<double> times(FRAME_POINTS);
    for (int k = 0; k < FRAME_POINTS; ++k) times[k] = k * FRAME_TIME / (FRAME_POINTS - 1);
    // Recomputed from channel 1's unscaled samples on the same time grid; the label must show
    // exactly the text step_text produces from them.
    const StepFigures figures =
        StepFigures::of(raw[0].data(), times.data(), FRAME_POINTS, a, b, 0.1);
    EXPECT_EQ(step_figures->text(), CursorReadout::step_text(figures));

    // A second click on the same spot turns the cursors off and hides the table.
    QTest::mouseClick(cursors, Qt::LeftButton, Qt::NoModifier, QPoint(8, cursors->height() / 2));
    EXPECT_FALSE(table->isVisible());
}
