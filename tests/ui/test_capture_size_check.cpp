#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "acquisition_session.h"
#include "canvas_2d.h"
#include "capture_limits.h"
#include "oscilloscope.h"
#include "ruler_2d.h"
#include "trajectory_tab.h"
#include "window_form.h"

namespace {

const QString SIZE_WARNING =
    QStringLiteral("Длина данных, собираемых для отображения 2Д траектории превысила 10000000!");
const QString SIZE_STOP = QStringLiteral(
    "Длина данных, собираемых для отображения 2Д траектории, превысила 20000000! Запись данных "
    "остановлена.");
const QString EARLIER_TEXT = QStringLiteral("earlier text");
const QString EARLIER_STYLE = QStringLiteral("color: green;");

// Samples per series on either side of each threshold: 9 x S never equals one exactly.
constexpr int BELOW_WARN = (CaptureLimits::ARRAY_2D_LENGTH_WARN + 8) / 9 - 1;
constexpr int AT_WARN = (CaptureLimits::ARRAY_2D_LENGTH_WARN + 8) / 9;
constexpr int BELOW_STOP = (CaptureLimits::ARRAY_2D_LENGTH_ERROR + 8) / 9 - 1;
constexpr int AT_STOP = (CaptureLimits::ARRAY_2D_LENGTH_ERROR + 8) / 9;
static_assert(9LL * BELOW_WARN < CaptureLimits::ARRAY_2D_LENGTH_WARN &&
              9LL * AT_WARN >= CaptureLimits::ARRAY_2D_LENGTH_WARN);
static_assert(9LL * BELOW_STOP < CaptureLimits::ARRAY_2D_LENGTH_ERROR &&
              9LL * AT_STOP >= CaptureLimits::ARRAY_2D_LENGTH_ERROR);

// How the capture stands when the block comes.
enum class Capture {
    RUNNING,    // started, blocks captured
    PAUSED,     // started, blocks captured, paused
    STOPPED,    // started, blocks captured, stopped
    RESTARTED,  // stopped, then started again: no block of the new capture yet
};

enum class Label { KEPT, WARNING, STOP };

struct SizeCase {
    const char* name;
    Capture capture;
    int samples;
    Label first_block;   // the label after the check of the next block
    Label second_block;  // and after the block after it, the label set back meanwhile
};
void PrintTo(const SizeCase& c, std::ostream* out) {
    *out << c.name;
}

const SizeCase CASES[] = {
    {"running_below_warning", Capture::RUNNING, BELOW_WARN, Label::KEPT, Label::KEPT},
    {"running_at_warning", Capture::RUNNING, AT_WARN, Label::WARNING, Label::WARNING},
    {"running_below_stop", Capture::RUNNING, BELOW_STOP, Label::WARNING, Label::WARNING},
    {"running_at_stop", Capture::RUNNING, AT_STOP, Label::STOP, Label::KEPT},
    {"paused_below_warning", Capture::PAUSED, BELOW_WARN, Label::KEPT, Label::KEPT},
    {"paused_at_warning", Capture::PAUSED, AT_WARN, Label::WARNING, Label::WARNING},
    {"paused_below_stop", Capture::PAUSED, BELOW_STOP, Label::WARNING, Label::WARNING},
    {"paused_at_stop", Capture::PAUSED, AT_STOP, Label::STOP, Label::KEPT},
    {"stopped_at_stop", Capture::STOPPED, AT_STOP, Label::KEPT, Label::KEPT},
    {"restarted_at_stop", Capture::RESTARTED, AT_STOP, Label::KEPT, Label::KEPT},
    {"restarted_at_warning", Capture::RESTARTED, AT_WARN, Label::KEPT, Label::KEPT},
};

}  // namespace

class CaptureSizeCheck : public ::testing::TestWithParam<SizeCase> {
protected:
    AcquisitionSession::Capture capture() { return window.session().capture(); }

    // The capture as the capture step leaves it after its blocks: S samples, restart cleared.
    void fill_capture(int samples) {
        window.session().read_capture([samples](Plot2D& capture) {
            capture.data_2d.front() = Series(samples, 0);
            capture.restart_data = false;
        });
    }

    void set_label_back() {
        form.label_warnings_2d->setText(EARLIER_TEXT);
        form.label_warnings_2d->setStyleSheet(EARLIER_STYLE);
    }

    void expect_label(Label label) {
        const QString texts[] = {EARLIER_TEXT, SIZE_WARNING, SIZE_STOP};
        const QString styles[] = {EARLIER_STYLE, "color: black;", "color: red;"};
        EXPECT_EQ(form.label_warnings_2d->text().toStdString(),
                  texts[static_cast<int>(label)].toStdString());
        EXPECT_EQ(form.label_warnings_2d->styleSheet().toStdString(),
                  styles[static_cast<int>(label)].toStdString());
    }

    // Start, Stop, Pause; the axis and point-step combo boxes; the rulers.
    std::vector<bool> controls() {
        const Canvas2D& views = window.trajectory_tab().views();
        return {form.button_start_2d->isEnabled(),
                form.button_stop_2d->isEnabled(),
                form.button_pause_2d->isEnabled(),
                form.combo_box_2d_x->isEnabled(),
                form.combo_box_2d_y->isEnabled(),
                form.combo_box_2d_frequency_view->isEnabled(),
                views.ruler().active,
                views.ruler_time().active};
    }

    Oscilloscope window{OSC_FORM_DIR};
    WindowForm form{window};
};

TEST_P(CaptureSizeCheck, WarnsAndStopsOnEitherSideOfTheThresholds) {
    const SizeCase& c = GetParam();
    window.trajectory_tab().start_2d();
    fill_capture(c.samples);
    if (c.capture == Capture::PAUSED) window.trajectory_tab().pause_2d();
    if (c.capture == Capture::STOPPED || c.capture == Capture::RESTARTED)
        window.trajectory_tab().stop_2d();
    if (c.capture == Capture::RESTARTED) window.trajectory_tab().start_2d();
    const bool active = capture().active;
    const bool restart = capture().restart;
    const std::vector<bool> before = controls();

    set_label_back();
    window.trajectory_tab().check_capture_size();
    expect_label(c.first_block);
    if (c.first_block == Label::STOP) {
        // Exactly as if Stop had been pressed: Start alone enabled, axes and point step free,
        // rulers active.
        EXPECT_FALSE(capture().active);
        EXPECT_TRUE(capture().restart);
        EXPECT_EQ(controls(),
                  std::vector<bool>({true, false, false, true, true, true, true, true}));
    } else {
        EXPECT_EQ(capture().active, active);
        EXPECT_EQ(capture().restart, restart);
        EXPECT_EQ(controls(), before);
    }

    set_label_back();
    window.trajectory_tab().check_capture_size();
    expect_label(c.second_block);
}

INSTANTIATE_TEST_SUITE_P(Sizes, CaptureSizeCheck, ::testing::ValuesIn(CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Before the first capture the check has nothing to look at, however large the series.
TEST(CaptureSizeCheckAtStart, DoesNothing) {
    Oscilloscope window(OSC_FORM_DIR);
    const WindowForm form(window);
    window.session().read_capture(
        [](Plot2D& capture) { capture.data_2d.front() = Series(AT_STOP, 0); });
    form.label_warnings_2d->setText(EARLIER_TEXT);
    window.trajectory_tab().check_capture_size();
    EXPECT_EQ(form.label_warnings_2d->text(), EARLIER_TEXT);
    EXPECT_FALSE(form.button_start_2d->isEnabled());
}
