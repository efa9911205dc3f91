/*
 * Builds the frequency tab from the window's form, runs each analysis on a worker thread and draws
 * the result. The constructor looks up the form's widgets, places the pickers and the two
 * StackedPlots pages, and starts the ProcessThread. compute reads every control on the GUI thread,
 * takes shared snapshots through FrequencySignals and hands a task holding only values to the
 * worker. The task runs the Welch estimate and queues the result back, and _show keeps it in
 * _result. The draw methods and save_csv work from _result alone, so the dB and wrap boxes redraw
 * without recomputing.
 */
#include "frequency_tab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "acquisition_session.h"
#include "control_choices.h"
#include "export_error.h"
#include "faded_trace.h"
#include "form_widget.h"
#include "frequency_csv.h"
#include "frequency_signals.h"
#include "label_report.h"
#include "navigation_toolbar.h"
#include "plot_canvas.h"
#include "plot_palette.h"
#include "process_thread.h"
#include "series_check.h"
#include "stacked_plots.h"
#include "thread_order.h"
#include "tree_combo_box.h"
#include "welch_estimator.h"

namespace {
// The size handed to StackedPlots with PLOT_DPI; the spectrum page's single plot gets twice
// PLOT_HEIGHT, as tall as the response page's two plots together.
constexpr double PLOT_WIDTH = 7;
constexpr double PLOT_HEIGHT = 2.6;
constexpr double PLOT_DPI = 100;
// Coherence axis: 0 to 1 with room for the line at 1.
constexpr double COHERENCE_TOP = 1.05;
// Points between a caption's box and the frame: past the ticks at the sides, less at the top.
constexpr double CAPTION_SIDE_GAP = 6;
constexpr double CAPTION_TOP_GAP = 3;

QVector<double> to_qvector(const std::vector<double>& values) {
    return QVector<double>(values.begin(), values.end());
}

// Amplitude to decibels, 20·log10(a): 10 gives 20 dB, 0.1 gives −20 dB; zero or negative
// amplitudes have no logarithm and become NaN.
QVector<double> to_db(const std::vector<double>& amplitudes) {
    QVector<double> db;
    db.reserve(int(amplitudes.size()));
    for (double a : amplitudes)
        db.append(a > 0 ? 20 * std::log10(a) : std::numeric_limits<double>::quiet_NaN());
    return db;
}

// Five significant digits, in exponent form when needed: 1234.567 gives "1234.6".
QString figure(double value) {
    return QString::number(value, 'g', 5);
}

// Used here with k = 0 (u, magnitude, phase), 1 (y) and 2 (coherence).
QColor palette(int k) {
    return QColor(PlotPalette::TABLEAU_10[size_t(k)]);
}

TraceStyle thin_line(const QColor& color) {
    TraceStyle style;
    style.color = color;
    style.line_width = 1.0;
    return style;
}

// A caption in a top corner of the axes, its box wholly inside the frame: clear of the frame's
// top line and, at the sides, of the ticks that point into the axes.
// side: Qt::AlignLeft or Qt::AlignRight.
TextBoxStyle caption(Qt::AlignmentFlag side) {
    const bool right = side == Qt::AlignRight;
    TextBoxStyle style;
    style.font_size = 9;
    // The box's padding grows with the font size, so it is added to the gap to keep the box's
    // edge, not just its text, clear of the frame.
    const double padding = TextBoxStyle::PADDING_SHARE * style.font_size;
    // Anchored at the axes' top-left or top-right corner, then shifted inward: rightwards on the
    // left side, leftwards on the right, and down on both.
    style.anchor_x = right ? 1 : 0;
    style.anchor_y = 1;
    style.offset_x = (right ? -1 : 1) * (CAPTION_SIDE_GAP + padding);
    style.offset_y = -(CAPTION_TOP_GAP + padding);
    style.alignment = side | Qt::AlignTop;
    style.box = true;
    style.face_opacity = 0.8;
    style.edge_color = Qt::lightGray;
    return style;
}

void prepare(PlotCanvas* plot) {
    plot->set_x_log(true);
    plot->set_grid(QColor(0xb0, 0xb0, 0xb0), LineStyle::Dashed, 0.5);
    plot->setMinimumHeight(150);
}

// Fits the shared x range to the frequencies and every plot's y range to its points.
void fit(StackedPlots* plots, const std::vector<double>& frequency) {
    if (!frequency.empty()) plots->set_x_range(frequency.front(), frequency.back());
    for (int k = 0; k < plots->count(); ++k) plots->plot(k)->rescale_y();
}

void fit_done(StackedPlots* plots) {
    plots->toolbar()->reset_view_history();
    plots->request_repaint();
}

// The y range of the coherent values only, widened by 5 % at each end: the noise of the
// incoherent stretches would squeeze the curve worth reading.
void fit_coherent(PlotCanvas* plot, const std::vector<double>& values,
                  const std::vector<bool>& coherent) {
    double low = std::numeric_limits<double>::infinity(), high = -low;
    for (size_t k = 0; k < values.size(); ++k) {
        if (!coherent[k]) continue;
        low = std::min(low, values[k]);
        high = std::max(high, values[k]);
    }
    // With no coherent value, low stays above high and the range from rescale_y is kept. Example:
    // coherent values from −10 to 10 give margin 1 and range −11 to 11.
    if (low > high) return;
    const double margin = 0.05 * (high - low);
    plot->set_y_range(low - margin, high + margin);
}
}  // namespace

// form_widget throws FormError for any widget the form lacks, so construction stops before
// anything is connected.
FrequencyTab::FrequencyTab(QWidget* form, AcquisitionSession& session, const MathChannels& math) {
    _combo_box_freq_source = form_widget<QComboBox>(form, QStringLiteral("combo_box_freq_source"));
    _combo_box_freq_mode = form_widget<QComboBox>(form, QStringLiteral("combo_box_freq_mode"));
    _combo_box_freq_window = form_widget<QComboBox>(form, QStringLiteral("combo_box_freq_window"));
    _combo_box_freq_segment =
        form_widget<QComboBox>(form, QStringLiteral("combo_box_freq_segment"));
    _check_box_freq_db = form_widget<QCheckBox>(form, QStringLiteral("check_box_freq_db"));
    _check_box_freq_wrap = form_widget<QCheckBox>(form, QStringLiteral("check_box_freq_wrap"));
    _button_freq_compute = form_widget<QPushButton>(form, QStringLiteral("button_freq_compute"));
    _label_freq_result = form_widget<QLabel>(form, QStringLiteral("label_freq_result"));
    _button_freq_save = form_widget<QPushButton>(form, QStringLiteral("button_freq_save"));
    _label_freq_save = form_widget<QLabel>(form, QStringLiteral("label_freq_save"));

    // The pickers are field trees, made here and put in their places of the form.
    auto* pickers = form_widget<QFormLayout>(form, QStringLiteral("layout_freq_signals"));
    _combo_box_freq_input = new TreeComboBox(session.layout());
    _combo_box_freq_input->setObjectName(QStringLiteral("combo_box_freq_input"));
    _combo_box_freq_input->setToolTip(QStringLiteral("Вход u: сигнал, которым возбуждают систему"));
    _combo_box_freq_output = new TreeComboBox(session.layout());
    _combo_box_freq_output->setObjectName(QStringLiteral("combo_box_freq_output"));
    _combo_box_freq_output->setToolTip(
        QStringLiteral("Выход y: отклик системы; для спектра можно не выбирать"));
    // Rows 1 and 2 of layout_freq_signals take the input and output pickers in their field column.
    pickers->setWidget(1, QFormLayout::FieldRole, _combo_box_freq_input);
    pickers->setWidget(2, QFormLayout::FieldRole, _combo_box_freq_output);
    _signals = std::make_unique<FrequencySignals>(_combo_box_freq_input, _combo_box_freq_output,
                                                  math, session);

    // Page 0 holds the spectrum and page 1 the response, the order _change_mode relies on.
    _spectrum_plots = new StackedPlots(1, PLOT_WIDTH, PLOT_HEIGHT * 2, PLOT_DPI);
    _response_plots = new StackedPlots(2, PLOT_WIDTH, PLOT_HEIGHT, PLOT_DPI);
    _spectrum_plots->setObjectName(QStringLiteral("plots_freq_spectrum"));
    _response_plots->setObjectName(QStringLiteral("plots_freq_response"));
    _pages = new QStackedLayout();
    _pages->addWidget(_spectrum_plots);
    _pages->addWidget(_response_plots);
    form_widget<QWidget>(form, QStringLiteral("widget_plot_freq"))->setLayout(_pages);

    PlotCanvas* spectrum = _spectrum_plots->plot(0);
    prepare(spectrum);
    // The spectrum traces start empty and _draw_spectrum fills them; the unit caption's text also
    // depends on the dB box, so it is set per draw.
    _spectrum_u = spectrum->trace({}, {}, thin_line(palette(0)));
    _spectrum_y = spectrum->trace({}, {}, thin_line(palette(1)));
    _spectrum_unit = spectrum->text_box(QString(), caption(Qt::AlignLeft));
    spectrum->text_box(QStringLiteral("Частота, Гц"), caption(Qt::AlignRight));

    PlotCanvas* magnitude = _response_plots->plot(0);
    PlotCanvas* phase = _response_plots->plot(1);
    prepare(magnitude);
    prepare(phase);
    _magnitude = std::make_unique<FadedTrace>(magnitude, palette(0));
    _coherence = std::make_unique<FadedTrace>(magnitude, palette(2), true);
    // The coherence curve's right axis is fixed here once, from 0 to COHERENCE_TOP.
    magnitude->set_right_y_range(0, COHERENCE_TOP);
    _phase = std::make_unique<FadedTrace>(phase, palette(0));
    magnitude->text_box(QStringLiteral("|H|, дБ (синяя); γ² (зелёная, справа)"),
                        caption(Qt::AlignLeft));
    phase->text_box(QStringLiteral("Фаза, °"), caption(Qt::AlignLeft));
    phase->text_box(QStringLiteral("Частота, Гц"), caption(Qt::AlignRight));
    _response_plots->align_axes();

    connect(_combo_box_freq_source, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this] { _change_source(); });
    connect(_combo_box_freq_mode, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this] { _change_mode(); });
    // Toggling dB or wrapping only redraws the kept result; each draw returns early unless that
    // result has its page's mode.
    connect(_check_box_freq_db, &QCheckBox::stateChanged, this, [this] { _draw_spectrum(); });
    connect(_check_box_freq_wrap, &QCheckBox::stateChanged, this, [this] { _draw_response(); });
    connect(_button_freq_compute, &QPushButton::clicked, this, [this] { compute(); });
    connect(_button_freq_save, &QPushButton::clicked, this, [this] { save_csv(); });
    // Brings the page and the two check boxes in line with the mode the form starts with.
    _change_mode();

    _worker = std::make_unique<ProcessThread>();
    _worker->start();
}

// The worker is stopped and waited for before the members go, since its tasks read _generation
// through this.
FrequencyTab::~FrequencyTab() {
    _worker->stop_thread();
    _worker->wait_finished();
}

void FrequencyTab::_change_source() {
    _signals->show(_combo_box_freq_source->currentIndex() == SOURCE_CAPTURE);
}

// The dB box applies only to the spectrum and the wrap box only to the phase.
void FrequencyTab::_change_mode() {
    const bool spectrum = _combo_box_freq_mode->currentIndex() == MODE_SPECTRUM;
    _pages->setCurrentIndex(spectrum ? 0 : 1);
    _check_box_freq_db->setEnabled(spectrum);
    _check_box_freq_wrap->setEnabled(!spectrum);
}

void FrequencyTab::_set_result_text(const QString& text) {
    _label_freq_result->setText(text);
}

void FrequencyTab::compute() {
    // Incremented before any check, so even a request refused below makes every result still in
    // flight stale. Example: request 3 is computing and the user clears the input and presses
    // again; request 4 is refused, and result 3 is dropped when it arrives.
    const int generation = ++_generation;
    const int mode = _combo_box_freq_mode->currentIndex();
    const int source = _combo_box_freq_source->currentIndex();
    const QString input = _combo_box_freq_input->currentText();
    const QString output = _combo_box_freq_output->currentText();
    // A response always needs y; a spectrum takes y only when one is picked, and then shows both
    // spectra.
    const bool with_output = mode == MODE_RESPONSE || !output.isEmpty();
    if (input.isEmpty() || TreeComboBox::is_heading(input)) {
        _set_result_text(QStringLiteral("Не выбран вход u"));
        return;
    }
    if (with_output && (output.isEmpty() || TreeComboBox::is_heading(output))) {
        _set_result_text(QStringLiteral("Не выбран выход y"));
        return;
    }

    const std::variant<FrequencySignals::Pair, QString> taken =
        _signals->take(source, input, output, with_output, recording_samples);
    if (const QString* reason = std::get_if<QString>(&taken)) {
        _set_result_text(*reason);
        return;
    }
    // Copies of Taken share the session's series, so they are cheap and stay fixed while the
    // worker reads them.
    const FrequencySignals::Taken u = std::get<FrequencySignals::Pair>(taken).u;
    const FrequencySignals::Taken y = std::get<FrequencySignals::Pair>(taken).y;

    // The segment length is this box's text read as a number. The window type is its box's index,
    // so that box's order must follow SpectralWindow's.
    const int segment = _combo_box_freq_segment->currentText().toInt();
    const auto window = static_cast<SpectralWindow>(_combo_box_freq_window->currentIndex());
    // Everything the task needs is read here, on the GUI thread; the task captures values only.
    const QString comment_input = input;
    const QString comment_output = with_output ? output : QString();
    const QString window_name = _combo_box_freq_window->currentText();
    const QString source_name = _combo_box_freq_source->currentText();
    _set_result_text(QStringLiteral("Расчёт…"));
    _worker->add_task([=] {
        std::optional<std::string> problem;
        Result result;
        // A request superseded before it started is skipped. Its empty result is still queued but
        // dropped on arrival, because _generation only grows.
        if (generation == _generation) {
            // With an output, the shorter length is used: u of 4096 and y of 4000 samples give n =
            // 4000.
            const size_t n = size_t(with_output ? std::min(u.length, y.length) : u.length);
            // A computed channel is analysed in doubles, and the other signal with it.
            const bool doubles = u.math || y.math;
            const std::vector<double> u_values = doubles ? u.values() : std::vector<double>();
            const std::vector<double> y_values =
                doubles && with_output ? y.values() : std::vector<double>();
            const int32_t* y_data = with_output ? y.words.constData() : nullptr;
            const double* y_doubles = with_output ? y_values.data() : nullptr;
            const bool response = mode == MODE_RESPONSE;
            // A message from series_problem means these samples cannot be analysed with this
            // segment; it is shown instead of a result.
            problem = doubles ? series_problem(u_values.data(), y_doubles, n, segment, response)
                              : series_problem(u.words.constData(), y_data, n, segment, response);
            if (!problem) {
                // The mode decides which result is derived from the cross spectra, and only that
                // one is filled.
                const WelchEstimator welch(segment, window, SAMPLE_RATE);
                const CrossSpectra spectra = doubles
                                                 ? welch.estimate(u_values.data(), y_doubles, n)
                                                 : welch.estimate(u.words.constData(), y_data, n);
                result.mode = mode;
                if (mode == MODE_SPECTRUM)
                    result.spectrum = AmplitudeSpectrum::from(spectra);
                else
                    result.response = FrequencyResponse::from(spectra);
                result.csv_comment =
                    FrequencyCsv::comment(comment_input, comment_output, window_name, segment,
                                          spectra.segments, source_name);
            }
        }
        queue_call(this, [this, generation, problem, result = std::move(result)] {
            // A later «Рассчитать» replaces this one.
            if (generation != _generation) return;
            if (problem)
                _set_result_text(QString::fromStdString(*problem));
            else
                _show(result);
        });
    });
}

void FrequencyTab::_show(const Result& result) {
    // Kept for redraws from the check boxes and for save_csv; the save label is cleared because
    // its last report concerned an earlier result.
    _result = result;
    if (result.mode == MODE_SPECTRUM)
        _draw_spectrum();
    else
        _draw_response();
    LabelReport::show(_label_freq_save, QString());
}

void FrequencyTab::_draw_spectrum() {
    // Also runs from the dB box, possibly before any result or while the kept one is a response.
    if (!_result || _result->mode != MODE_SPECTRUM) return;
    const AmplitudeSpectrum& s = _result->spectrum;
    const bool db = _check_box_freq_db->isChecked();
    const QVector<double> f = to_qvector(s.frequency);
    _spectrum_u->set_data(f, db ? to_db(s.amplitude_u) : to_qvector(s.amplitude_u));
    // With no output, the y trace is emptied instead of left from an earlier result.
    if (s.amplitude_y.empty())
        _spectrum_y->clear();
    else
        _spectrum_y->set_data(f, db ? to_db(s.amplitude_y) : to_qvector(s.amplitude_y));
    _spectrum_unit->set_text(db ? QStringLiteral("Амплитуда, дБ: u (синяя), y (оранжевая)")
                                : QStringLiteral("Амплитуда: u (синяя), y (оранжевая)"));
    fit(_spectrum_plots, s.frequency);
    fit_done(_spectrum_plots);

    auto peak_text = [&](const QString& name, const std::vector<double>& amplitude) {
        // A missing peak shows as NOTHING. With dB on, the linear amplitude is followed by its
        // decibels: 0.5 gives −6.0206 dB.
        const auto peak = SpectrumPeak::largest(s.frequency, amplitude);
        if (!peak) return name + QStringLiteral(": пик ") + NOTHING;
        QString value = figure(peak->value);
        if (db) value += QStringLiteral(" (%1 дБ)").arg(figure(20 * std::log10(peak->value)));
        return name +
               QStringLiteral(": пик на %1 Гц, амплитуда %2").arg(figure(peak->frequency), value);
    };
    QString text = peak_text(QStringLiteral("u"), s.amplitude_u);
    if (!s.amplitude_y.empty())
        text += QLatin1Char('\n') + peak_text(QStringLiteral("y"), s.amplitude_y);
    _set_result_text(text);
}

void FrequencyTab::_draw_response() {
    if (!_result || _result->mode != MODE_RESPONSE) return;
    const FrequencyResponse& h = _result->response;
    // A bin is coherent when its coherence reaches MIN_COHERENCE; magnitude and coherence are
    // faded elsewhere.
    std::vector<bool> coherent(h.frequency.size());
    for (size_t k = 0; k < coherent.size(); ++k)
        coherent[k] = h.coherence[k] >= FrequencyResponse::MIN_COHERENCE;
    const QVector<double> f = to_qvector(h.frequency);
    _magnitude->set_data(f, to_qvector(h.magnitude_db), coherent);
    _coherence->set_data(f, to_qvector(h.coherence), coherent);
    // Faded and left out of the range: the phase of every bin off the coherent runs.
    std::vector<double> phase(h.phase_deg);
    // Wrapping changes only this copy, so the kept result holds the raw phase for CSV and later
    // redraws.
    if (_check_box_freq_wrap->isChecked())
        std::transform(phase.begin(), phase.end(), phase.begin(), wrap_degrees);
    _phase->set_data(f, to_qvector(phase), h.phase_in_run);
    fit(_response_plots, h.frequency);
    // These replace the y ranges fit set for magnitude and phase with ranges over the coherent
    // bins; a plot with none keeps fit's range.
    fit_coherent(_response_plots->plot(0), h.magnitude_db, coherent);
    fit_coherent(_response_plots->plot(1), phase, h.phase_in_run);
    fit_done(_response_plots);

    // The peak among the coherent bins: an incoherent bin's magnitude is mostly noise.
    std::vector<double> coherent_db(h.magnitude_db);
    for (size_t k = 0; k < coherent_db.size(); ++k)
        if (!coherent[k]) coherent_db[k] = std::numeric_limits<double>::quiet_NaN();
    const auto peak = SpectrumPeak::largest(h.frequency, coherent_db);
    const auto bandwidth = h.bandwidth();
    const QString peak_text =
        peak ? QStringLiteral("%1 Гц, %2 дБ").arg(figure(peak->frequency), figure(peak->value))
             : NOTHING;
    const QString bandwidth_text =
        bandwidth ? QStringLiteral("%1 Гц").arg(figure(*bandwidth)) : NOTHING;
    _set_result_text(QStringLiteral("Пик: %1\nПолоса −3 дБ: %2").arg(peak_text, bandwidth_text));
}

void FrequencyTab::save_csv() {
    // No analysis has succeeded yet, so there is no result to write.
    if (!_result) {
        LabelReport::show_error(
            _label_freq_save, LabelReport::SAVE_ERROR_TEXT +
                                  QStringLiteral("нечего сохранять, сначала нажмите «Рассчитать»"));
        return;
    }
    const QString text = _result->mode == MODE_SPECTRUM
                             ? FrequencyCsv::spectrum_text(_result->csv_comment, _result->spectrum)
                             : FrequencyCsv::response_text(_result->csv_comment, _result->response);
    try {
        const QString path = FrequencyCsv::write(QDateTime::currentDateTime(), text);
        LabelReport::show_saved(_label_freq_save, path);
    } catch (const ExportError& error) {
        // The writer has logged its English error line already.
        LabelReport::show_save_error(_label_freq_save, error);
    }
}
