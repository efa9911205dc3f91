/*
 * Wraps a QCustomPlot (made as an ImagePlot) in a widget whose preferred size comes from inches
 * times dpi, places the axes area by fixed fractions of the widget, and turns the widget's mouse
 * and key events into plot signals. Traces, text boxes and colour paths are owned by the canvas in
 * vectors of unique_ptr, and each gets a QCustomPlot item on the "main", "reference" or ruler
 * layer. Two flags record what needs rendering: axis range changes and _update_margins set
 * _data_changed, afterReplot clears both, and request_repaint reads them to choose between a full
 * queued replot and a replot of the ruler layer alone. Coordinate conversions, saving and pixmap
 * rendering first call _sync_layout so the layout matches the widget's current size.
 */
#include "plot_canvas.h"

#include <qcustomplot.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "color_path.h"
#include "data_limits.h"
#include "image_plot.h"
#include "plot_legend.h"
#include "plot_palette.h"
#include "text_box_layerable.h"
#include "trace_plottable.h"

namespace {
// Name of the canvas's own overlay layer, kept apart from QCustomPlot's "overlay" layer, which the
// constructor turns logical and places this one above.
const QString OVERLAY_LAYER = QStringLiteral("ruler");
// Added directly below "main", so traces styled as reference are drawn under all other traces.
const QString REFERENCE_LAYER = QStringLiteral("reference");

// Any other button, including the Qt::NoButton of a move event, gives 0.
int button_number(Qt::MouseButton button) {
    switch (button) {
        case Qt::LeftButton:
            return PlotMouseEvent::LEFT;
        case Qt::MiddleButton:
            return PlotMouseEvent::MIDDLE;
        case Qt::RightButton:
            return PlotMouseEvent::RIGHT;
        default:
            return 0;
    }
}

// Letters come from the key code rather than text(), so Ctrl+A still gives "ctrl+a" although its
// text is a control character; Shift+B gives "b", since only Control is checked. Other keys fall
// back to lower-cased text, which may be empty, and the key handlers emit nothing for an empty
// name.
QString key_name(const QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Shift) return QStringLiteral("shift");
    if (key == Qt::Key_Control) return QStringLiteral("control");
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        const QString letter(QChar('a' + (key - Qt::Key_A)));
        if (event->modifiers() & Qt::ControlModifier) return QStringLiteral("ctrl+") + letter;
        return letter;
    }
    return event->text().toLower();
}

// LineStyle::None, and any value not listed, gives Qt::NoPen.
Qt::PenStyle pen_style(LineStyle style) {
    switch (style) {
        case LineStyle::Solid:
            return Qt::SolidLine;
        case LineStyle::Dashed:
            return Qt::DashLine;
        case LineStyle::None:
            break;
    }
    return Qt::NoPen;
}

void check_finite(double value) {
    if (!std::isfinite(value)) throw std::invalid_argument("Axis limits cannot be NaN or Inf");
}
}  // namespace

PlotCanvas::PlotCanvas(double width, double height, double dpi, QWidget* parent)
    : QWidget(parent), _width_in(width), _height_in(height), _dpi(dpi), _plot(new ImagePlot(this)) {
    // The canvas takes the mouse and the keys itself and hands them on as plot events.
    _plot->setAttribute(Qt::WA_TransparentForMouseEvents);
    _plot->setFocusPolicy(Qt::NoFocus);
    setFocusPolicy(Qt::ClickFocus);
    setMouseTracking(true);

    // QCustomPlot's own drag, zoom and selection are off; since the plot is transparent for mouse
    // events, presses reach only the canvas.
    _plot->setInteractions(QCP::Interactions());
    // Margins are not computed from tick label sizes; _update_margins sets them from the AXES_*
    // fractions.
    _plot->axisRect()->setAutoMargins(QCP::msNone);
    for (QCPAxis* axis : {_plot->xAxis2, _plot->yAxis2}) {
        // A closed frame around the axes area, with ticks on the bottom and left only.
        axis->setVisible(true);
        axis->setTicks(false);
        axis->setTickLabels(false);
    }
    for (QCPAxis* axis : {_plot->xAxis, _plot->yAxis}) {
        axis->setRange(0, 1);
        axis->grid()->setVisible(false);
        axis->grid()->setSubGridVisible(false);
        // Any range change of either primary axis, by pan, zoom or program, marks the data
        // changed, so the next request_repaint does a full replot rather than an overlay-only one.
        connect(axis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
                [this](const QCPRange&) { _data_changed = true; });
    }
    connect(_plot->xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
            [this](const QCPRange& range) { emit x_range_changed(range.lower, range.upper); });
    // Everything but the overlay shares one paint buffer; the overlay (rulers, their texts) has
    // the only other while it shows something, so that it repaints alone. QCustomPlot's own overlay
    // layer holds nothing here and would cost a buffer to clear and compose on every repaint.
    QCPLayer* unused_overlay = _plot->layer(QStringLiteral("overlay"));
    unused_overlay->setMode(QCPLayer::lmLogical);
    _plot->addLayer(OVERLAY_LAYER, unused_overlay, QCustomPlot::limAbove);
    _overlay_layer = _plot->layer(OVERLAY_LAYER);
    _overlay_layer->setMode(QCPLayer::lmBuffered);
    static_cast<ImagePlot*>(_plot)->set_buffered_while_shown(_overlay_layer);
    _plot->addLayer(REFERENCE_LAYER, _plot->layer(QStringLiteral("main")), QCustomPlot::limBelow);
    _plot->setCurrentLayer(QStringLiteral("main"));
    // Traces join the legend only when added to it explicitly.
    _plot->setAutoAddPlottableToLegend(false);
    _legend = std::unique_ptr<PlotLegend>(new PlotLegend(this, _plot->legend));
    // Each finished full replot counts one rendering and clears both flags; the ruler layer replot
    // in _overlay_repaint clears its own flag.
    connect(_plot, &QCustomPlot::afterReplot, this, [this]() {
        ++_render_count;
        _data_changed = false;
        _overlay_changed = false;
    });

    // While hidden, resize may not deliver a resize event, so the margins are laid out here
    // directly.
    resize(sizeHint());
    _update_margins();
}

PlotCanvas::~PlotCanvas() = default;

QSize PlotCanvas::sizeHint() const {
    return QSize(qRound(_width_in * _dpi), qRound(_height_in * _dpi));
}

PlotTrace* PlotCanvas::trace(QVector<double> x, QVector<double> y, const TraceStyle& style) {
    _traces.push_back(_make_trace(std::move(x), std::move(y), style, _plot->yAxis));
    return _traces.back().get();
}

std::unique_ptr<PlotTrace> PlotCanvas::_make_trace(QVector<double> x, QVector<double> y,
                                                   const TraceStyle& style, QCPAxis* value_axis) {
    TraceStyle resolved = style;
    if (!resolved.color) {
        // The counter advances only for traces without a colour, so after SIZE uncoloured traces
        // the cycle wraps to its first colour.
        resolved.color = QColor(PlotPalette::TABLEAU_10[_color_cycle % PlotPalette::SIZE]);
        ++_color_cycle;
    }
    auto trace = std::unique_ptr<PlotTrace>(new PlotTrace(this, resolved));
    trace->_plottable =
        new TracePlottable(_plot->xAxis, value_axis, trace.get(), points_to_pixels(1));
    // An overlay style wins over reference when both are set.
    if (resolved.overlay)
        trace->_plottable->setLayer(_overlay_layer);
    else if (resolved.reference)
        trace->_plottable->setLayer(REFERENCE_LAYER);
    trace->_plottable->set_path_rendering(_path_rendering);
    trace->_plottable->set_keep_picture(_held);
    trace->_plottable->setVisible(trace->visible());
    // The data is set last, once the plottable already has its layer, rendering mode, picture
    // keeping and visibility.
    trace->set_data(std::move(x), std::move(y));
    return trace;
}

std::vector<PlotTrace*> PlotCanvas::traces() const {
    std::vector<PlotTrace*> result;
    for (const auto& trace : _traces) result.push_back(trace.get());
    return result;
}

PlotTextBox* PlotCanvas::text_box(const QString& text, const TextBoxStyle& style, bool overlay) {
    auto box = std::unique_ptr<PlotTextBox>(new PlotTextBox(this, text, style, overlay));
    box->_layerable = new TextBoxLayerable(_plot, overlay ? OVERLAY_LAYER : QStringLiteral("main"),
                                           box.get(), points_to_pixels(1));
    _text_boxes.push_back(std::move(box));
    // An overlay box marks only the overlay changed, so on its own it leads to a repaint of the
    // ruler layer alone.
    _mark_changed(overlay);
    return _text_boxes.back().get();
}

void PlotCanvas::set_grid(const QColor& color, LineStyle style, double width) {
    QPen pen(color, points_to_pixels(width), pen_style(style));
    // Qt measures a custom dash pattern in pen widths, so the dashes scale with the grid width.
    if (style == LineStyle::Dashed) pen.setDashPattern({3.7, 1.6});
    for (QCPAxis* axis : {_plot->xAxis, _plot->yAxis}) {
        axis->grid()->setPen(pen);
        // The zero line gets the same pen, so the line at 0 looks like every other grid line.
        axis->grid()->setZeroLinePen(pen);
        axis->grid()->setVisible(style != LineStyle::None);
    }
    _mark_changed(false);
}

void PlotCanvas::set_grid_visible(bool visible) {
    for (QCPAxis* axis : {_plot->xAxis, _plot->yAxis}) axis->grid()->setVisible(visible);
    _mark_changed(false);
}

std::optional<std::pair<double, double>> PlotCanvas::_data_limits(bool x) const {
    DataLimits limits;
    // Right-axis traces live in _right_traces and are never seen here; reference traces are
    // skipped too.
    for (const auto& trace : _traces) {
        if (trace->is_reference()) continue;
        // This check runs in the first pass of rescale, so a mismatched trace throws before either
        // range is changed.
        if (trace->x_data().size() != trace->y_data().size())
            throw std::invalid_argument("x and y must have the same number of values");
        if (const auto l = x ? trace->x_limits() : trace->y_limits())
            limits.add(l->first, l->second);
    }
    if (limits.empty()) return std::nullopt;
    return limits.fitted();
}

void PlotCanvas::rescale() {
    const auto x = _data_limits(true);
    const auto y = _data_limits(false);
    if (x) _plot->xAxis->setRange(x->first, x->second);
    if (y) _plot->yAxis->setRange(y->first, y->second);
}

void PlotCanvas::rescale_y() {
    if (const auto y = _data_limits(false)) _plot->yAxis->setRange(y->first, y->second);
}

void PlotCanvas::set_x_range(std::optional<double> lower, std::optional<double> upper) {
    const QCPRange current = _plot->xAxis->range();
    double lo = lower.value_or(current.lower);
    double hi = upper.value_or(current.upper);
    check_finite(lo);
    check_finite(hi);
    // Equal ends are widened by fitted_range; e.g. set_x_range(nullopt, 5) keeps the current lower
    // end and checks both values only after that merge.
    if (lo == hi) std::tie(lo, hi) = DataLimits::fitted_range(lo, hi);
    _plot->xAxis->setRange(lo, hi);
}

void PlotCanvas::set_y_range(double lower, double upper) {
    check_finite(lower);
    check_finite(upper);
    if (lower == upper) std::tie(lower, upper) = DataLimits::fitted_range(lower, upper);
    _plot->yAxis->setRange(lower, upper);
}

std::pair<double, double> PlotCanvas::x_range() const {
    return {_plot->xAxis->range().lower, _plot->xAxis->range().upper};
}

std::pair<double, double> PlotCanvas::y_range() const {
    return {_plot->yAxis->range().lower, _plot->yAxis->range().upper};
}

PlotView PlotCanvas::view() const {
    const auto x = x_range();
    const auto y = y_range();
    return PlotView{x.first, x.second, y.first, y.second};
}

void PlotCanvas::set_view(const PlotView& view) {
    // Unlike set_x_range and set_y_range, the view's ends are passed on without the finiteness or
    // equal-ends handling.
    _plot->xAxis->setRange(view.x_lower, view.x_upper);
    _plot->yAxis->setRange(view.y_lower, view.y_upper);
}

void PlotCanvas::request_repaint() {
    // Cases: data changed gives a full queued replot; nothing changed also gives one; only when
    // the overlay alone changed is a ruler-layer repaint queued, once, however many requests
    // arrive before it runs.
    if (_data_changed || !_overlay_changed) {
        _plot->replot(QCustomPlot::rpQueuedReplot);
        return;
    }
    if (_overlay_repaint_queued) return;
    _overlay_repaint_queued = true;
    QMetaObject::invokeMethod(
        this, [this]() { _overlay_repaint(); }, Qt::QueuedConnection);
}

void PlotCanvas::_overlay_repaint() {
    _overlay_repaint_queued = false;
    // The flags are read again when the queued call runs, since data may have changed after it was
    // queued; then a full replot at once covers the overlay too.
    if (_data_changed) {
        _plot->replot();
    } else if (_overlay_changed) {
        _overlay_layer->replot();
        _overlay_changed = false;
    }
}

void PlotCanvas::repaint_now() {
    // Renders the buffers now and queues only the widget update.
    _plot->replot(QCustomPlot::rpQueuedRefresh);
}

void PlotCanvas::process_pending_events() {
    QCoreApplication::processEvents();
}

void PlotCanvas::_mark_changed(bool overlay) {
    if (overlay)
        _overlay_changed = true;
    else
        _data_changed = true;
}

void PlotCanvas::_sync_layout() const {
    // A hidden widget gets its resize event only when shown; its size is known before.
    if (_plot->viewport() != rect()) _update_margins();
}

QRectF PlotCanvas::axes_rect() const {
    _sync_layout();
    return QRectF(_plot->axisRect()->rect());
}

QPointF PlotCanvas::data_to_pixel(const QPointF& data) const {
    _sync_layout();
    return QPointF(_plot->xAxis->coordToPixel(data.x()), _plot->yAxis->coordToPixel(data.y()));
}

QPointF PlotCanvas::pixel_to_data(const QPointF& pixel) const {
    _sync_layout();
    return QPointF(_plot->xAxis->pixelToCoord(pixel.x()), _plot->yAxis->pixelToCoord(pixel.y()));
}

void PlotCanvas::set_held(bool held) {
    _held = held;
    for (const auto& trace : _traces) trace->_plottable->set_keep_picture(held);
}

void PlotCanvas::set_path_rendering(PathRendering rendering) {
    _path_rendering = rendering;
    for (const auto& trace : _traces) trace->_plottable->set_path_rendering(rendering);
    _mark_changed(false);
}

bool PlotCanvas::save_image(const QString& path) {
    _sync_layout();
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("png")) return _plot->savePng(path);
    if (suffix == QLatin1String("pdf")) return _plot->savePdf(path);
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        return _plot->saveJpg(path);
    if (suffix == QLatin1String("bmp")) return _plot->saveBmp(path);
    return false;
}

QPixmap PlotCanvas::render_pixmap() {
    _sync_layout();
    return _plot->toPixmap();
}

// Example for a 500x400 widget: left 50, right 500-485=15, bottom 32, top 400-392=8; with a
// visible colour scale right becomes 500-440=60, and with a right axis or its kept room it is 50
// like the left. QMargins takes left, top, right, bottom in that order.
void PlotCanvas::_update_margins() const {
    const int w = width();
    const int h = height();
    const int left = qRound(AXES_LEFT * w);
    const bool scale_shown = std::any_of(_color_paths.begin(), _color_paths.end(),
                                         [](const auto& path) { return path->visible(); });
    const double axes_right = scale_shown ? AXES_RIGHT_WITH_SCALE : AXES_RIGHT;
    // A second y axis needs the room of the left one for its numbers.
    const int right =
        _right_axis || _right_axis_room ? qRound(AXES_LEFT * w) : w - qRound(axes_right * w);
    const int bottom = qRound(AXES_BOTTOM * h);
    const int top = h - qRound(AXES_TOP * h);
    _plot->axisRect()->setMargins(QMargins(left, top, right, bottom));
    if (_plot->geometry() != rect()) _plot->setGeometry(rect());
    // Lay the axes out now, so that pixel and data coordinates agree before the next render.
    _plot->setViewport(rect());
    _plot->plotLayout()->update(QCPLayoutElement::upLayout);
    // Scales are placed after the layout update, once the axes rect has its new geometry.
    for (const auto& path : _color_paths) path->_place_scale();
    // Mutable, so this const method can force a full replot after a layout change.
    _data_changed = true;
}

ColorPath* PlotCanvas::color_path(const QString& scale_label) {
    auto path = std::unique_ptr<ColorPath>(new ColorPath(this, _plot, scale_label));
    _color_paths.push_back(std::move(path));
    // The margins are recomputed at once in case this path's scale becomes shown.
    _update_margins();
    return _color_paths.back().get();
}

void PlotCanvas::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _update_margins();
}

PlotMouseEvent PlotCanvas::_make_event(QMouseEvent* event, bool dblclick) const {
    PlotMouseEvent result;
    result.button = button_number(event->button());
    result.dblclick = dblclick;
    result.pixel = event->localPos();
    // axes_rect syncs the layout first; outside the axes the data field keeps its default value.
    result.inaxes = axes_rect().contains(result.pixel);
    if (result.inaxes) result.data = pixel_to_data(result.pixel);
    return result;
}

void PlotCanvas::mousePressEvent(QMouseEvent* event) {
    emit mouse_pressed(_make_event(event, false));
}

void PlotCanvas::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt sends press, release, double-click, release, so listeners see a second press, flagged
    // dblclick.
    emit mouse_pressed(_make_event(event, true));
}

void PlotCanvas::mouseReleaseEvent(QMouseEvent* event) {
    emit mouse_released(_make_event(event, false));
}

void PlotCanvas::mouseMoveEvent(QMouseEvent* event) {
    emit mouse_moved(_make_event(event, false));
}

void PlotCanvas::keyPressEvent(QKeyEvent* event) {
    // Auto-repeats are dropped, so a held key gives one press and one release.
    if (event->isAutoRepeat()) return;
    const QString name = key_name(event);
    if (!name.isEmpty()) emit key_pressed(name);
}

void PlotCanvas::keyReleaseEvent(QKeyEvent* event) {
    if (event->isAutoRepeat()) return;
    const QString name = key_name(event);
    if (!name.isEmpty()) emit key_released(name);
}
