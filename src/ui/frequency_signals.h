#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

#include "control_choices.h"
#include "math_channel.h"
#include "series.h"

class AcquisitionSession;
class MathChannels;
class TreeComboBox;

// What the frequency tab's input and output pickers offer, and the samples a choice stands for.
// For the scope frame: the field tree, with the computed channels that are on under
// «Вычисляемые каналы» at its end (shown "M<n>: <expression>", named "M<n>" in set-ups); for the
// capture: its eight series. Takes the samples of a choice from the source the tab names: the
// session's published frame or stopped capture, or the recording viewer's range. Lives on the GUI
// thread.
class FrequencySignals : public QObject {
    Q_OBJECT

public:
    // A chosen signal's samples, shared with the session: a field's or a series' words, or the
    // inputs of a computed channel with what it computes from them.
    struct Taken {
        Series words;
        std::optional<MathChannel> math;
        std::vector<Series> inputs;
        int length = 0;

        // The values as doubles: the words, or the computed channel's values (NaN where none).
        // Runs on any thread.
        std::vector<double> values() const;
    };

    // The sources, as the source picker lists them.
    static constexpr int SOURCE_FRAME = 0;
    static constexpr int SOURCE_CAPTURE = ControlChoices::FREQUENCY_SOURCE_CAPTURE;
    static constexpr int SOURCE_RECORDING = ControlChoices::FREQUENCY_SOURCE_RECORDING;

    // The recording viewer's samples of a field over its range, or the reason in Russian that
    // there are none.
    using RecordingSamples = std::function<std::variant<Series, QString>(const QString& field)>;

    // The input's and the output's samples of one analysis.
    struct Pair {
        Taken u;
        Taken y;
    };

    FrequencySignals(TreeComboBox* input, TreeComboBox* output, const MathChannels& math,
                     AcquisitionSession& session);

    // The scope frame's signals (capture false) or the capture's; nothing is chosen afterwards.
    void show(bool capture);

    // A picker's choice as a set-up names it; none while nothing is chosen.
    std::optional<QString> chosen(const TreeComboBox* picker) const;
    // Chooses a signal by that name, as a user's click would; false when it is not offered.
    bool choose(TreeComboBox* picker, const std::optional<QString>& name);

    // The frame's samples of a picker's text; nothing when it names nothing of the frame.
    std::optional<Taken> take_from_frame(const QString& text,
                                         const std::vector<Series>& frame) const;

    // Snapshots of the samples `input` and, when with_output, `output` name in `source` (the
    // session's series are shared, not copied, and do not change afterwards), or the reason in
    // Russian that there are none.
    std::variant<Pair, QString> take(int source, const QString& input, const QString& output,
                                     bool with_output, const RecordingSamples& recording) const;

private:
    void _update_math();

    TreeComboBox* _input;
    TreeComboBox* _output;
    const MathChannels& _math;
    AcquisitionSession& _session;
    bool _capture = false;
};
