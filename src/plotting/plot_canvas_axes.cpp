// PlotCanvas: the logarithmic x axis and the second y axis.
#include <qcustomplot.h>

#include <cmath>
#include <stdexcept>

#include "data_limits.h"
#include "plot_canvas.h"

void PlotCanvas::set_x_log(bool log) {
    // Returns early when the scale is unchanged, so a repeated call neither rebuilds the ticker
    // nor marks the plot changed.
    if (log == _x_log) return;
    _x_log = log;
    QCPAxis* axis = _plot->xAxis;
    if (log) {
        axis->setScaleType(QCPAxis::stLogarithmic);
        QSharedPointer<QCPAxisTickerLog> ticker(new QCPAxisTickerLog);
        ticker->setLogBase(10);
        // Minor ticks at 2..9 times each decade.
        ticker->setSubTickCount(8);
        axis->setTicker(ticker);
        axis->setNumberFormat(QStringLiteral("gb"));
        axis->setNumberPrecision(0);
        // A log axis cannot show 0 or less: the range moves to one decade above its upper end.
        const QCPRange range = axis->range();
        if (range.lower <= 0) {
            // Example: a range of [-5, 200] becomes [20, 200]; a range of [-5, -1] has no positive
            // end, so it becomes [1, 10].
            const double upper = range.upper > 0 ? range.upper : 10;
            axis->setRange(upper / 10, upper);
        }
    } else {
        axis->setScaleType(QCPAxis::stLinear);
        axis->setTicker(QSharedPointer<QCPAxisTicker>(new QCPAxisTicker));
        axis->setNumberFormat(QStringLiteral("gb"));
        axis->setNumberPrecision(6);
    }
    // The top x axis takes whichever scale type the branch above set on the bottom axis.
    _plot->xAxis2->setScaleType(axis->scaleType());
    // The argument is the overlay flag, the same one traces and text boxes pass for their own
    // changes, so this is a non-overlay change.
    _mark_changed(false);
}

PlotTrace* PlotCanvas::right_trace(QVector<double> x, QVector<double> y, const TraceStyle& style) {
    // The right axis is set up only once, by the first right trace; later calls just add traces to
    // it.
    if (!_right_axis) {
        _right_axis = true;
        QCPAxis* axis = _plot->yAxis2;
        axis->setTicks(true);
        axis->setTickLabels(true);
        axis->setRange(0, 1);
        // From here on, every change of the right axis range sets _data_changed.
        connect(axis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
                [this](const QCPRange&) { _data_changed = true; });
        // Margins are recomputed because the right axis now shows ticks and labels.
        _update_margins();
    }
    _right_traces.push_back(_make_trace(std::move(x), std::move(y), style, _plot->yAxis2));
    return _right_traces.back().get();
}

void PlotCanvas::set_right_axis_room(bool room) {
    _right_axis_room = room;
    _update_margins();
}

void PlotCanvas::set_right_y_range(double lower, double upper) {
    if (!std::isfinite(lower) || !std::isfinite(upper))
        throw std::invalid_argument("Axis limits cannot be NaN or Inf");
    // A zero-width range is replaced by what DataLimits::fitted_range returns for it.
    if (lower == upper) std::tie(lower, upper) = DataLimits::fitted_range(lower, upper);
    _plot->yAxis2->setRange(lower, upper);
}

std::pair<double, double> PlotCanvas::right_y_range() const {
    return {_plot->yAxis2->range().lower, _plot->yAxis2->range().upper};
}
