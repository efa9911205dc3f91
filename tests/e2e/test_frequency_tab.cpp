#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMutexLocker>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "acquisition_session.h"
#include "axis_exciter.h"
#include "form_widget.h"
#include "oscilloscope.h"
#include "plot_canvas.h"
#include "plot_data.h"
#include "plot_trace.h"
#include "scope_canvas.h"
#include "stacked_plots.h"
#include "standin_process.h"
#include "trajectory_tab.h"
#include "tree_combo_box.h"
#include "window_form.h"

namespace {
// One minute, the limit for every wait on a computation, a capture or a stream in this file.
constexpr int WAIT_MS = 60000;
// The prefix the save label puts before the saved path; tests cut it off with mid(SAVED.size()) to
// get the path itself.
const QString SAVED = QStringLiteral("Сохранено в: ");

// Looks a widget up by its object name through form_widget; the names here are plain Latin-1
// literals.
template <typename T>
T* child(QWidget* window, const char* name) {
    return form_widget<T>(window, QString::fromLatin1(name));
}

// All points of the plot's traces, which must all be finite where drawn.
int finite_points(PlotCanvas* plot) {
    // Points with a NaN coordinate are skipped, so a trace with gaps, such as the strong phase
    // trace off its coherent runs, counts fewer points than it holds.
    int count = 0;
    for (PlotTrace* trace : plot->traces())
        for (const QPointF& p : trace->points())
            if (std::isfinite(p.x()) && std::isfinite(p.y())) ++count;
    return count;
}

// The phase plot's points, the faded trace's (every bin) and the strong trace's (the bins on
// coherent runs; NaN elsewhere), checked against the plot's y range: every point over the
// chirp's band lies in [low, high], the bins off the runs are wrapped, and the y range spans
// the runs only.
void expect_phase_shown(PlotCanvas* phase, double low, double high) {
    // Trace 0 is the faded one and trace 1 the strong one; both must have one point per bin, so
    // index k names the same frequency in each.
    const std::vector<PlotTrace*> traces = phase->traces();
    ASSERT_EQ(traces.size(), size_t(2));
    const QVector<QPointF> all = traces[0]->points();
    const QVector<QPointF> strong = traces[1]->points();
    ASSERT_EQ(all.size(), strong.size());
    // The bounds start at +inf and −inf, so the first strong point sets both; with no strong point
    // at all, the ASSERT_LT below fails.
    double strong_low = std::numeric_limits<double>::infinity(), strong_high = -strong_low;
    int in_band = 0;
    for (int k = 0; k < all.size(); ++k) {
        const double f = all[k].x(), y = all[k].y();
        // Only bins inside the chirp's band are held to [low, high]; bins outside it were not
        // excited and are left unchecked.
        if (f >= AxisExciter::CHIRP_START_HZ && f <= AxisExciter::CHIRP_END_HZ) {
            ++in_band;
            EXPECT_TRUE(y >= low && y <= high) << f << " Hz: " << y;
        }
        // NaN in the strong trace marks a bin off a coherent run; its faded point must then lie in
        // (−180, 180], that is, wrapped.
        if (std::isnan(strong[k].y())) {
            EXPECT_TRUE(y > -180 && y <= 180) << f << " Hz: " << y;
            continue;
        }
        // On a run the strong point repeats the faded one exactly, and only these points set the
        // span the y range is judged against.
        EXPECT_EQ(strong[k].y(), y);
        strong_low = std::min(strong_low, y);
        strong_high = std::max(strong_high, y);
    }
    EXPECT_GT(in_band, 700);
    ASSERT_LT(strong_low, strong_high);
    const auto [lower, upper] = phase->y_range();
    EXPECT_LE(lower, strong_low);
    EXPECT_GE(upper, strong_high);
    // The y range may exceed the runs' span by at most a fifth: runs from −380 to 0 allow a range
    // of at most 456 degrees.
    EXPECT_LE(upper - lower, 1.2 * (strong_high - strong_low));
}
}  // namespace

class FrequencyTabEndToEnd : public ::testing::Test {
protected:
    // The window must be exposed before the frequency tab is made current; every widget below is
    // then found by its object name in the form.
    void SetUp() override {
        window = std::make_unique<Oscilloscope>(OSC_FORM_DIR);
        form = WindowForm(*window);
        window->resize(1400, 860);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        form.tab_widget->setCurrentWidget(child<QWidget>(window.get(), "tab_frequency"));
        source = child<QComboBox>(window.get(), "combo_box_freq_source");
        input = child<TreeComboBox>(window.get(), "combo_box_freq_input");
        output = child<TreeComboBox>(window.get(), "combo_box_freq_output");
        mode = child<QComboBox>(window.get(), "combo_box_freq_mode");
        segment = child<QComboBox>(window.get(), "combo_box_freq_segment");
        compute = child<QPushButton>(window.get(), "button_freq_compute");
        result = child<QLabel>(window.get(), "label_freq_result");
        save = child<QPushButton>(window.get(), "button_freq_save");
        saved = child<QLabel>(window.get(), "label_freq_save");
        response = child<StackedPlots>(window.get(), "plots_freq_response");
    }

    void TearDown() override {
        if (window) window->shutdown();
        window.reset();
        server.reset();
    }

    void connect_to(const QStringList& options) {
        server = std::make_unique<StandinProcess>(options);
        ASSERT_GT(server->port(), 0);
        form.box_port_data->setValue(server->port());
        QTest::mouseClick(form.button_connect, Qt::LeftButton);
        ASSERT_NE(window->client(), nullptr);
    }

    // «Рассчитать», then the text the label settles on.
    QString computed() {
        // If the label never shows «Расчёт…», as with a refusal given at once, the wait ends
        // immediately; on a timeout the expectation fails and the current text is still returned.
        QTest::mouseClick(compute, Qt::LeftButton);
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return result->text() != QStringLiteral("Расчёт…"); }, WAIT_MS));
        return result->text();
    }

    // The first member of the session's capture size, compared below against a count of records.
    int captured() { return window->session().capture_size().first; }

    std::unique_ptr<StandinProcess> server;
    std::unique_ptr<Oscilloscope> window;
    WindowForm form;
    QComboBox* source = nullptr;
    TreeComboBox* input = nullptr;
    TreeComboBox* output = nullptr;
    QComboBox* mode = nullptr;
    QComboBox* segment = nullptr;
    QPushButton* compute = nullptr;
    QLabel* result = nullptr;
    QPushButton* save = nullptr;
    QLabel* saved = nullptr;
    StackedPlots* response = nullptr;
};

TEST_F(FrequencyTabEndToEnd, ResponseOfTheExcitedAxisShowsItsResonanceAndSavesCsv) {
    connect_to({"--excite"});
    // Two seconds of the trajectory capture; axis 2 is its Y axis.
    QTest::mouseClick(form.button_start_2d, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return captured() >= 40000; }, WAIT_MS));
    QTest::mouseClick(form.button_stop_2d, Qt::LeftButton);

    source->setCurrentIndex(source->findText(QStringLiteral("Запись 2D")));
    // select_item reports false when the name is not among the combo's items, which the next check
    // relies on.
    ASSERT_TRUE(input->select_item(QStringLiteral("Скорость REF Y")));
    ASSERT_TRUE(output->select_item(QStringLiteral("Скорость Y")));
    // A field name is not among the capture's series.
    EXPECT_FALSE(input->select_item(QStringLiteral("Скорость / Ось 2")));
    mode->setCurrentIndex(mode->findText(QStringLiteral("Частотная характеристика")));

    const QString text = computed();
    // Three captures: peak frequency, peak gain (which may be negative) and the −3 dB band edge;
    // the minus in «−3» is the Unicode minus sign, not an ASCII hyphen, so the label must use the
    // same character.
    const auto match =
        QRegularExpression(
            QStringLiteral("^Пик: ([0-9.e+]+) Гц, ([-0-9.e+]+) дБ\nПолоса −3 дБ: ([0-9.e+]+) Гц$"))
            .match(text);
    ASSERT_TRUE(match.hasMatch()) << text.toStdString();
    const double peak = match.captured(1).toDouble();
    // The peak must lie within 10% of the exciter's natural frequency.
    EXPECT_NEAR(peak, AxisExciter::NATURAL_FREQUENCY_HZ, 0.1 * AxisExciter::NATURAL_FREQUENCY_HZ);
    // A damping of 0.2 lifts the resonance about 8 dB above the gain at low frequencies.
    EXPECT_NEAR(match.captured(2).toDouble(), 8.1, 1.5);
    // The −3 dB band edge lies above the peak.
    EXPECT_GT(match.captured(3).toDouble(), peak);
    // Kept so that later refused or replaced computations can be shown to leave plot 0 untouched.
    const int drawn = finite_points(response->plot(0));
    EXPECT_GT(drawn, 1000);
    EXPECT_GT(finite_points(response->plot(1)), 1000);
    // The resonance's −180° and the delay's −108° at the chirp's end, unwrapped; and with
    // «Фаза ±180°» every bin wrapped.
    auto* wrap = child<QCheckBox>(window.get(), "check_box_freq_wrap");
    ASSERT_FALSE(wrap->isChecked());
    EXPECT_TRUE(wrap->isEnabled());
    EXPECT_FALSE(wrap->toolTip().isEmpty());
    // Unwrapped, the phase runs down past −180, so the bounds are −400 and 10.
    expect_phase_shown(response->plot(1), -400, 10);
    // A lower bound below −200 shows the phase is really unwrapped and not merely within ±180.
    EXPECT_LT(response->plot(1)->y_range().first, -200);
    // Checked with no wait after setChecked, so the tab must redraw the phase while handling the
    // toggle.
    wrap->setChecked(true);
    expect_phase_shown(response->plot(1), -180, 180);
    wrap->setChecked(false);
    expect_phase_shown(response->plot(1), -400, 10);

    // Too few samples for one segment: said so, and the plots stay as they were.
    segment->setCurrentIndex(segment->findText(QStringLiteral("65536")));
    EXPECT_TRUE(computed().startsWith(QStringLiteral("Мало отсчётов: есть ")));
    EXPECT_TRUE(result->text().endsWith(QStringLiteral("для одного сегмента нужно 65536")));
    EXPECT_EQ(finite_points(response->plot(0)), drawn);

    QTemporaryDir work;
    const QString previous = QDir::currentPath();
    // Saving writes relative to the current directory, so it is switched to a temporary one and
    // restored before any ASSERT below can return early.
    ASSERT_TRUE(QDir::setCurrent(work.path()));
    QTest::mouseClick(save, Qt::LeftButton);
    const QString first = saved->text();
    QTest::mouseClick(save, Qt::LeftButton);
    const QString second = saved->text();
    ASSERT_TRUE(QDir::setCurrent(previous));
    ASSERT_TRUE(first.startsWith(SAVED)) << first.toStdString();
    // The saved path starts with «/data_saved/», relative to the working directory, which is why
    // it is appended to work.path() below.
    EXPECT_TRUE(QRegularExpression(
                    QStringLiteral("^/data_saved/freq_\\d+_\\d+_\\d{4}_\\d+_\\d+_\\d+\\.csv$"))
                    .match(first.mid(SAVED.size()))
                    .hasMatch())
        << first.toStdString();
    // A second save within the same second takes a fresh name.
    EXPECT_NE(second, first);

    QFile csv(work.path() + first.mid(SAVED.size()));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly | QIODevice::Text));
    // SkipEmptyParts drops the empty piece after the final newline.
    const QStringList lines = QString::fromUtf8(csv.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_GT(lines.size(), 1000);
    // segment=8192 names the segment of the last response computed, not the 65536 refused just
    // before, so saving takes the last shown result.
    EXPECT_TRUE(QRegularExpression(
                    QStringLiteral(
                        "^# input=Скорость REF Y; output=Скорость Y; window=Ханна; segment=8192; "
                        "segments=\\d+; source=Запись 2D$"))
                    .match(lines[0])
                    .hasMatch())
        << lines[0].toStdString();
    // After the comment line and the column header, each line is one bin with four finite numbers.
    EXPECT_EQ(lines[1], QStringLiteral("frequency_hz,magnitude_db,phase_deg,coherence"));
    for (int k = 2; k < lines.size(); ++k) {
        const QStringList fields = lines[k].split(',');
        ASSERT_EQ(fields.size(), 4) << lines[k].toStdString();
        for (const QString& field : fields) {
            bool ok = false;
            const double value = field.toDouble(&ok);
            ASSERT_TRUE(ok && std::isfinite(value)) << lines[k].toStdString();
        }
        // The phase of an incoherent bin is wrapped, as drawn.
        const double phase = fields[2].toDouble();
        // A bin with coherence below 0.5 is off the coherent runs, so its phase is saved wrapped,
        // as it is drawn.
        if (fields[3].toDouble() < 0.5) {
            EXPECT_TRUE(phase > -180 && phase <= 180) << phase;
        }
        // Within the chirp's band the saved phase keeps the plot's lower bound of −400.
        if (fields[0].toDouble() <= AxisExciter::CHIRP_END_HZ) {
            EXPECT_GE(phase, -400);
        }
    }
    // A second «Рассчитать» before the first result arrives replaces the first: the response
    // with shorter segments is never shown, the spectrum is.
    segment->setCurrentIndex(segment->findText(QStringLiteral("4096")));
    QTest::mouseClick(compute, Qt::LeftButton);
    // The mode changes between the two clicks with no wait, so the 4096 response is still pending
    // when the spectrum is requested.
    mode->setCurrentIndex(mode->findText(QStringLiteral("Спектр")));
    QTest::mouseClick(compute, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return result->text().startsWith(QStringLiteral("u: пик на ")); }, WAIT_MS));
    // The extra 300 ms gives a late 4096 response time to overwrite the label if it were not
    // discarded.
    QTest::qWait(300);
    EXPECT_TRUE(result->text().contains(QStringLiteral("\ny: пик на ")))
        << result->text().toStdString();
    // Plot 0 still holds the count of the 8192 response, so the discarded response was never drawn
    // there.
    EXPECT_EQ(finite_points(response->plot(0)), drawn);
}

// Each step builds on the state left by the one before, so the messages come in this order.
TEST_F(FrequencyTabEndToEnd, SaysWhyNothingCanBeComputed) {
    // Saving before anything has been computed is refused with an error text.
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_TRUE(saved->text().startsWith(QStringLiteral("Ошибка сохранения: ")));
    EXPECT_EQ(computed(), QStringLiteral("Не выбран вход u"));
    ASSERT_TRUE(input->select_item(QStringLiteral("Скорость / Ось 1")));
    EXPECT_EQ(computed(), QStringLiteral("Нет данных: кадр осциллографа ещё не получен"));
    mode->setCurrentIndex(mode->findText(QStringLiteral("Частотная характеристика")));
    EXPECT_EQ(computed(), QStringLiteral("Не выбран выход y"));
    source->setCurrentIndex(source->findText(QStringLiteral("Запись 2D")));
    ASSERT_TRUE(input->select_item(QStringLiteral("Скорость X")));
    ASSERT_TRUE(output->select_item(QStringLiteral("Позиция X")));
    EXPECT_EQ(computed(), QStringLiteral("Нет данных: запись 2D ещё не сделана"));
    // A running capture still grows: it is analysed once stopped or paused.
    window->trajectory_tab().start_2d();
    EXPECT_EQ(computed(), QStringLiteral("Запись 2D идёт: нажмите «Стоп» или «Пауза»"));
    window->trajectory_tab().stop_2d();
    EXPECT_EQ(computed(), QStringLiteral("Нет данных: запись 2D ещё не сделана"));

    // The scope frame of a running stream: a spectrum of its 0.5 s, and a frame too short
    // for the longest segments.
    connect_to({});
    source->setCurrentIndex(source->findText(QStringLiteral("Кадр осциллографа")));
    ASSERT_TRUE(input->select_item(QStringLiteral("Скорость / Ось 1")));
    mode->setCurrentIndex(mode->findText(QStringLiteral("Спектр")));
    // Each try presses compute again until the first scope frame has arrived and the answer stops
    // being «Нет данных».
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !computed().startsWith(QStringLiteral("Нет данных")); }, WAIT_MS));
    EXPECT_TRUE(result->text().startsWith(QStringLiteral("u: пик на ")))
        << result->text().toStdString();
    segment->setCurrentIndex(segment->findText(QStringLiteral("16384")));
    // The frame holds 10000 samples, fewer than one 16384-sample segment.
    EXPECT_EQ(computed(),
              QStringLiteral("Мало отсчётов: есть 10000, для одного сегмента нужно 16384"));
}
