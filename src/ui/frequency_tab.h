#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <memory>
#include <optional>

#include "amplitude_spectrum.h"
#include "control_choices.h"
#include "frequency_response.h"
#include "frequency_signals.h"
#include "series.h"
#include "setup.h"

class AcquisitionSession;
class FadedTrace;
class MathChannels;
class PlotTextBox;
class PlotTrace;
class ProcessThread;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QStackedLayout;
class QWidget;
class StackedPlots;
class TreeComboBox;

// The frequency analysis tab: amplitude spectra of a field or capture series, or the measured
// frequency response between two of them (Bode plot with coherence), computed off the GUI
// thread from a snapshot of the scope frame or of the stopped trajectory capture, and saved as
// CSV. Finds its widgets in the window's form by name and places its pickers and plots there.
class FrequencyTab : public QObject {
    Q_OBJECT

public:
    static constexpr double SAMPLE_RATE = 20000;
    static constexpr int SOURCE_FRAME = FrequencySignals::SOURCE_FRAME;
    static constexpr int SOURCE_CAPTURE = FrequencySignals::SOURCE_CAPTURE;
    static constexpr int SOURCE_RECORDING = FrequencySignals::SOURCE_RECORDING;
    static constexpr int MODE_SPECTRUM = 0;
    static constexpr int MODE_RESPONSE = 1;
    static inline const QString NOTHING = QStringLiteral("—");

    // `form`: the window's form; `session`: the frames and capture it analyses; `math`: the
    // computed channels it offers beside the frame's fields.
    FrequencyTab(QWidget* form, AcquisitionSession& session, const MathChannels& math);
    ~FrequencyTab() override;

    // «Рассчитать»: checks the choice and the data, then queues the computation; a result
    // still being computed is dropped when it arrives.
    void compute();
    // «Сохранить CSV»: the last result shown.
    void save_csv();

    // The tab's part of a set-up, and applying one through the controls' own handlers.
    Setup::Frequency setup_part() const;
    void apply_setup(const Setup::Frequency& part);

    // The recording viewer's samples of a field over its range, or the reason in Russian that
    // there are none; set by the window.
    FrequencySignals::RecordingSamples recording_samples;

    // The plots of the spectrum page and of the response page (magnitude with coherence over
    // phase), for reading what they show.
    const StackedPlots& spectrum_plots() const { return *_spectrum_plots; }
    const StackedPlots& response_plots() const { return *_response_plots; }

private:
    QComboBox* _combo_box_freq_source = nullptr;
    TreeComboBox* _combo_box_freq_input = nullptr;
    TreeComboBox* _combo_box_freq_output = nullptr;
    QComboBox* _combo_box_freq_mode = nullptr;
    QComboBox* _combo_box_freq_window = nullptr;
    QComboBox* _combo_box_freq_segment = nullptr;
    QCheckBox* _check_box_freq_db = nullptr;
    QCheckBox* _check_box_freq_wrap = nullptr;
    QPushButton* _button_freq_compute = nullptr;
    QLabel* _label_freq_result = nullptr;
    QPushButton* _button_freq_save = nullptr;
    QLabel* _label_freq_save = nullptr;
    // Spectrum page: one plot; response page: magnitude with coherence over phase.
    StackedPlots* _spectrum_plots = nullptr;
    StackedPlots* _response_plots = nullptr;

    struct Result {
        int mode = MODE_SPECTRUM;
        AmplitudeSpectrum spectrum;
        FrequencyResponse response;
        QString csv_comment;
    };

    void _change_source();
    void _change_mode();
    void _show(const Result& result);
    void _draw_spectrum();
    void _draw_response();
    void _set_result_text(const QString& text);

    std::unique_ptr<FrequencySignals> _signals;
    QStackedLayout* _pages = nullptr;
    PlotTrace* _spectrum_u = nullptr;
    PlotTrace* _spectrum_y = nullptr;
    PlotTextBox* _spectrum_unit = nullptr;
    std::unique_ptr<FadedTrace> _magnitude;
    std::unique_ptr<FadedTrace> _coherence;
    std::unique_ptr<FadedTrace> _phase;
    std::optional<Result> _result;
    std::unique_ptr<ProcessThread> _worker;
    // Number of the latest request; a result of an older one is not shown.
    std::atomic<int> _generation{0};
};
