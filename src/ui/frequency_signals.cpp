/*
 * Keeps the frequency tab's two pickers in step with the source and the computed channels, and
 * turns a picker's text into samples. show switches both pickers between the capture's flat list
 * and the field tree. _update_math refills the computed-channel group while the frame is shown; it
 * runs at construction, after show and on each rows_switched. chosen and choose translate between
 * the offered text "M<n>: <expression>" and the set-up name "M<n>". take resolves the picked texts
 * against the capture, the recording callback or the published frame, using take_from_frame for
 * the frame.
 */
#include "frequency_signals.h"

#include "acquisition_session.h"
#include "control_choice.h"
#include "control_choices.h"
#include "lookup_error.h"
#include "math_channels.h"
#include "tree_combo_box.h"

namespace {
// How the pickers show computed channel n: "M<n>: <expression>".
QString offered_name(int n, const MathChannel& channel) {
    return ControlChoices::math_name(n) + QStringLiteral(": ") +
           QString::fromStdString(channel.expression().text());
}
}  // namespace

FrequencySignals::FrequencySignals(TreeComboBox* input, TreeComboBox* output,
                                   const MathChannels& math, AcquisitionSession& session)
    : _input(input), _output(output), _math(math), _session(session) {
    // Switching a row on or off changes which channels can be offered, so the group is rebuilt
    // each time; the first call fills it for the rows already on.
    connect(&math, &MathChannels::rows_switched, this, [this] { _update_math(); });
    _update_math();
}

void FrequencySignals::show(bool capture) {
    _capture = capture;
    for (TreeComboBox* picker : {_input, _output}) {
        if (capture)
            picker->show_flat_list(ControlChoices::capture_series_names());
        else
            picker->show_field_tree();
    }
    _update_math();
}

void FrequencySignals::_update_math() {
    // The capture's flat list carries no computed channels, so there is nothing to refill while it
    // is shown.
    if (_capture) return;
    QStringList names;
    for (int row = 0; row < MathChannels::ROWS; ++row)
        if (const std::optional<MathChannel> channel = _math.channel(row))
            names.append(offered_name(row + 1, *channel));
    for (TreeComboBox* picker : {_input, _output}) {
        // A computed channel stays chosen while it is on, whatever its expression now.
        const std::optional<QString> before = chosen(picker);
        picker->set_math_group(names);
        // Example: «M2: a+b» is chosen and row 2 is edited to a-b. chosen gives «M2», and the
        // refill drops the old text, so nothing stays chosen. choose then picks «M2: a-b». If row
        // 2 was switched off, choose fails and the picker stays empty.
        if (before && ControlChoices::math_number(*before) > 0 && !chosen(picker))
            choose(picker, before);
    }
}

std::optional<QString> FrequencySignals::chosen(const TreeComboBox* picker) const {
    const std::optional<QString> text = ControlChoice::chosen(picker);
    // Only the frame's pickers hold computed channels; there the expression is dropped so a set-up
    // stores «M<n>» alone.
    if (!text || _capture) return text;
    const int n = ControlChoices::math_number(*text);
    return n > 0 ? ControlChoices::math_name(n) : text;
}

bool FrequencySignals::choose(TreeComboBox* picker, const std::optional<QString>& name) {
    const int n = name && !_capture ? ControlChoices::math_number(*name) : 0;
    if (n == 0) return ControlChoice::choose(picker, name);
    const std::optional<MathChannel> channel = _math.channel(n - 1);
    // Names number rows from 1, MathChannels from 0; a row that is off is not offered, so the
    // choice fails.
    if (!channel) return false;
    return ControlChoice::choose(picker, std::optional<QString>(offered_name(n, *channel)));
}

std::optional<FrequencySignals::Taken> FrequencySignals::take_from_frame(
    const QString& text, const std::vector<Series>& frame) const {
    Taken taken;
    // Preset to the frame's first series length, because every input of a computed channel must
    // match it; any mismatch sets length to 0, which take reports as no data.
    taken.length = frame.empty() ? 0 : frame.front().size();
    const int n = ControlChoices::math_number(text);
    if (n == 0) {
        // An unknown field name (LookupError) and an index past the frame both mean the text names
        // nothing of the frame.
        try {
            const size_t field = size_t(_session.parse_field_name(text));
            if (field >= frame.size()) return std::nullopt;
            taken.words = frame[field];
        } catch (const LookupError&) {
            return std::nullopt;
        }
        taken.length = taken.words.size();
        return taken;
    }
    // The computed channel as its row computes it, without the multiplier that scales its trace.
    const std::optional<MathChannel> channel = _math.channel(n - 1);
    if (!channel) return std::nullopt;
    taken.math = channel->unscaled();
    for (int field : channel->expression().fields()) {
        if (size_t(field) >= frame.size()) return std::nullopt;
        taken.inputs.push_back(frame[size_t(field)]);
        if (taken.inputs.back().size() != taken.length) taken.length = 0;
    }
    return taken;
}

std::vector<double> FrequencySignals::Taken::values() const {
    const size_t n = size_t(length);
    // Plain words are widened to doubles over the first length samples; a computed channel gets
    // one pointer per input, in its expression's field order, and fills n outputs.
    if (!math) return std::vector<double>(words.constData(), words.constData() + n);
    std::vector<const int32_t*> data;
    for (const Series& input : inputs) data.push_back(input.constData());
    std::vector<double> out(n);
    math->compute(data, n, out.data());
    return out;
}

std::variant<FrequencySignals::Pair, QString> FrequencySignals::take(
    int source, const QString& input, const QString& output, bool with_output,
    const RecordingSamples& recording) const {
    // Snapshots of the published series: O(1) under the lock, unchanging afterwards.
    Pair taken;
    Taken& u = taken.u;
    Taken& y = taken.y;
    if (source == SOURCE_CAPTURE) {
        const AcquisitionSession::Capture capture = _session.capture();
        // A capture still running has no fixed series to analyse, so it is refused.
        if (capture.active) return QStringLiteral("Запись 2D идёт: нажмите «Стоп» или «Пауза»");
        const QStringList names = ControlChoices::capture_series_names();
        const int u_index = names.indexOf(input);
        const int y_index = names.indexOf(output);
        if (u_index < 0 || (with_output && y_index < 0))
            return QStringLiteral("Нет такой величины в записи 2D");
        u.words = capture.series.at(size_t(u_index));
        u.length = u.words.size();
        if (with_output) y.words = capture.series.at(size_t(y_index));
        y.length = y.words.size();
    } else if (source == SOURCE_RECORDING) {
        for (auto [name, series] : {std::pair{input, &u}, std::pair{output, &y}}) {
            // The input is looked up first; without an output the loop stops before the output's
            // lookup.
            if (series == &y && !with_output) break;
            const auto samples = recording
                                     ? recording(name)
                                     : std::variant<Series, QString>(QStringLiteral("Нет записи"));
            if (const QString* reason = std::get_if<QString>(&samples)) return *reason;
            series->words = std::get<Series>(samples);
            series->length = int(series->words.size());
        }
    } else {
        const std::vector<Series> frame = _session.published_frame();
        const std::optional<Taken> u_taken = take_from_frame(input, frame);
        // Without an output, y is a default Taken (empty, length 0), so only the input's lookup
        // can fail.
        const std::optional<Taken> y_taken = with_output ? take_from_frame(output, frame) : Taken();
        if (!u_taken || !y_taken) return QStringLiteral("Нет такого поля");
        u = *u_taken;
        y = *y_taken;
    }
    if (u.length == 0) {
        return source == SOURCE_CAPTURE ? QStringLiteral("Нет данных: запись 2D ещё не сделана")
               : source == SOURCE_RECORDING
                   ? QStringLiteral("Нет данных: в диапазоне записи нет отсчётов")
                   : QStringLiteral("Нет данных: кадр осциллографа ещё не получен");
    }
    return taken;
}
