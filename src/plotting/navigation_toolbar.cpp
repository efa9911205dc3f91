/*
 * Drives one main PlotCanvas and any canvases added later. Pan and zoom act on each canvas's mouse
 * signals, routed to the canvas where the current drag began. Each finished drag records the views
 * of all canvases in a shared history, which home, back and forward replay. _views and
 * _linked_views grow and shrink together, one entry per history step, and _position marks the
 * entry shown. Saving writes either the main canvas alone or every canvas stacked top to bottom in
 * one image.
 */
#include "navigation_toolbar.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QRubberBand>
#include <QStyle>
#include <cmath>

#include "plot_canvas.h"

namespace {
// A zoom drag shorter than this (in pixels) along an axis leaves that axis alone.
constexpr int MIN_ZOOM_DRAG = 5;
constexpr int ICON_SIZE = 24;

QPixmap blank_icon() {
    QPixmap pixmap(ICON_SIZE, ICON_SIZE);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

QIcon pan_icon() {
    QPixmap pixmap = blank_icon();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 40), 2));
    // Centre and arm length: with 24-pixel icons the arms run from pixel 2 to pixel 22.
    const double c = ICON_SIZE / 2.0, r = ICON_SIZE / 2.0 - 2;
    p.drawLine(QPointF(c, c - r), QPointF(c, c + r));
    p.drawLine(QPointF(c - r, c), QPointF(c + r, c));
    p.setBrush(QColor(40, 40, 40));
    for (int k = 0; k < 4; ++k) {
        // One arrow head at the end of each arm.
        QPainterPath head;
        // The head is built for the upper arm, its tip one pixel past the arm's end, then turned a
        // quarter turn about the centre for each further arm.
        head.moveTo(c, c - r - 1);
        head.lineTo(c - 4, c - r + 4);
        head.lineTo(c + 4, c - r + 4);
        head.closeSubpath();
        p.save();
        p.translate(c, c);
        p.rotate(90 * k);
        p.translate(-c, -c);
        p.drawPath(head);
        p.restore();
    }
    return QIcon(pixmap);
}

QIcon home_icon() {
    QPixmap pixmap = blank_icon();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 40), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath house;
    house.moveTo(3, 12);
    house.lineTo(12, 4);
    house.lineTo(21, 12);
    p.drawPath(house);
    p.drawRect(QRectF(6, 11, 12, 10));
    p.setBrush(QColor(40, 40, 40));
    p.drawRect(QRectF(10.5, 15, 3, 6));
    return QIcon(pixmap);
}

QIcon zoom_icon() {
    QPixmap pixmap = blank_icon();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 40), 2));
    // The lens is centred at (10, 10) with radius 7, and the handle starts just outside its rim;
    // the small rectangle inside the lens marks a zoom box.
    p.drawEllipse(QPointF(10, 10), 7, 7);
    p.setPen(QPen(QColor(40, 40, 40), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(15.5, 15.5), QPointF(21, 21));
    p.setPen(QPen(QColor(40, 40, 40), 1.5));
    p.drawRect(QRectF(6.5, 7.5, 7, 5));
    return QIcon(pixmap);
}
}  // namespace

// _active starts at the main canvas, so moves and releases before any press go there. The rubber
// band begins as a child of the main canvas and moves to whichever canvas a drag starts on.
NavigationToolbar::NavigationToolbar(PlotCanvas* canvas, QWidget* parent)
    : QToolBar(parent),
      _canvas(canvas),
      _active(canvas),
      _rubber_band(new QRubberBand(QRubberBand::Rectangle, canvas)) {
    QStyle* s = style();
    _home = addAction(home_icon(), QStringLiteral("Home"), this,
                      &NavigationToolbar::home);
    _home->setToolTip(QStringLiteral("Исходный вид"));
    _back = addAction(s->standardIcon(QStyle::SP_ArrowBack), QStringLiteral("Back"), this,
                      &NavigationToolbar::back);
    _back->setToolTip(QStringLiteral("Предыдущий вид"));
    _forward = addAction(s->standardIcon(QStyle::SP_ArrowForward), QStringLiteral("Forward"), this,
                         &NavigationToolbar::forward);
    _forward->setToolTip(QStringLiteral("Следующий вид"));
    addSeparator();
    _pan = addAction(pan_icon(), QStringLiteral("Pan"), this, &NavigationToolbar::pan);
    _pan->setToolTip(QStringLiteral("Сдвиг: перетащите левой кнопкой мыши, чтобы сдвинуть вид"));
    _pan->setCheckable(true);
    _zoom = addAction(zoom_icon(), QStringLiteral("Zoom"), this, &NavigationToolbar::zoom);
    _zoom->setToolTip(
        QStringLiteral("Увеличение: выделите прямоугольник левой кнопкой мыши"));
    _zoom->setCheckable(true);
    addSeparator();
    _save = addAction(s->standardIcon(QStyle::SP_DialogSaveButton), QStringLiteral("Save"), this,
                      &NavigationToolbar::save_figure);
    _save->setToolTip(QStringLiteral("Сохранить изображение графика в файл"));

    // The history stays empty (position -1) until reset_view_history or the first drag, so back
    // and forward start disabled.
    _connect_canvas(canvas);
    _update_actions();
}

void NavigationToolbar::add_canvas(PlotCanvas* canvas) {
    _linked.push_back(canvas);
    // Each existing history entry gains this canvas's current view, so every entry's linked list
    // keeps the length of _linked and _show can index it.
    for (auto& views : _linked_views) views.push_back(canvas->view());
    _connect_canvas(canvas);
    // A canvas added while pan or zoom is on is held like the others.
    canvas->set_held(_mode != Mode::None);
}

void NavigationToolbar::_connect_canvas(PlotCanvas* canvas) {
    connect(canvas, &PlotCanvas::mouse_pressed, this, [this, canvas](const PlotMouseEvent& e) {
        // A drag belongs to the plot it started on.
        if (!_dragging) _active = canvas;
        if (canvas == _active) _on_press(e);
    });
    connect(canvas, &PlotCanvas::mouse_moved, this, [this, canvas](const PlotMouseEvent& e) {
        // Moves and releases from a canvas other than the one the drag began on are ignored.
        if (canvas == _active) _on_move(e);
    });
    connect(canvas, &PlotCanvas::mouse_released, this, [this, canvas](const PlotMouseEvent& e) {
        if (canvas == _active) _on_release(e);
    });
}

// Views of the added canvases in the order they were added; the main canvas is not included.
std::vector<PlotView> NavigationToolbar::_linked_current() const {
    std::vector<PlotView> views;
    for (PlotCanvas* canvas : _linked) views.push_back(canvas->view());
    return views;
}

void NavigationToolbar::home() {
    // Home is the first history entry, not a fixed default view.
    if (!_views.empty()) _show(0);
}

void NavigationToolbar::back() {
    if (_position > 0) _show(_position - 1);
}

void NavigationToolbar::forward() {
    if (_position + 1 < int(_views.size())) _show(_position + 1);
}

void NavigationToolbar::pan() {
    // Pressing the button of the mode already on turns navigation off; pressing the other button
    // switches modes directly.
    _set_mode(_mode == Mode::Pan ? Mode::None : Mode::Pan);
}

void NavigationToolbar::zoom() {
    _set_mode(_mode == Mode::Zoom ? Mode::None : Mode::Zoom);
}

void NavigationToolbar::_set_mode(Mode mode) {
    _mode = mode;
    // A mode change abandons any drag in progress, and the later release then records nothing.
    _dragging = false;
    _rubber_band->hide();
    _pan->setChecked(mode == Mode::Pan);
    _zoom->setChecked(mode == Mode::Zoom);
    // The hold and the cursor apply to the main canvas and every added one alike.
    std::vector<PlotCanvas*> all = {_canvas};
    all.insert(all.end(), _linked.begin(), _linked.end());
    for (PlotCanvas* canvas : all) {
        canvas->set_held(mode != Mode::None);
        if (mode == Mode::Pan)
            canvas->setCursor(Qt::OpenHandCursor);
        else if (mode == Mode::Zoom)
            canvas->setCursor(Qt::CrossCursor);
        else
            canvas->unsetCursor();
    }
}

void NavigationToolbar::reset_view_history() {
    _views = {_canvas->view()};
    // One list of linked views, matching the single entry in _views.
    _linked_views = {_linked_current()};
    _position = 0;
    _update_actions();
}

void NavigationToolbar::_push_current(const PlotView& before,
                                      const std::vector<PlotView>& linked_before) {
    // With no history yet, the views from before the drag become entry 0, so back can return to
    // them.
    if (_views.empty()) {
        _views.push_back(before);
        _linked_views.push_back(linked_before);
        _position = 0;
    }
    // Entries after the current position are dropped. Example: with 4 entries at position 1,
    // entries 2 and 3 go and the new view becomes entry 2.
    _views.erase(_views.begin() + _position + 1, _views.end());
    _linked_views.erase(_linked_views.begin() + _position + 1, _linked_views.end());
    _views.push_back(_canvas->view());
    _linked_views.push_back(_linked_current());
    _position = int(_views.size()) - 1;
    _update_actions();
}

void NavigationToolbar::_show(int position) {
    _position = position;
    _canvas->set_view(_views[position]);
    _canvas->request_repaint();
    const std::vector<PlotView>& linked = _linked_views[position];
    // Each linked canvas gets the view stored for it in that entry, stopping at the shorter of the
    // two lists.
    for (size_t k = 0; k < _linked.size() && k < linked.size(); ++k) {
        _linked[k]->set_view(linked[k]);
        _linked[k]->request_repaint();
    }
    _update_actions();
}

void NavigationToolbar::_update_actions() {
    _back->setEnabled(_position > 0);
    _forward->setEnabled(_position + 1 < int(_views.size()));
}

void NavigationToolbar::save_figure() {
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Сохранить изображение"), QStringLiteral("figure.png"),
        QStringLiteral("Изображение PNG (*.png);;Документ PDF (*.pdf);;Изображение JPEG (*.jpg);;"
                       "Изображение BMP (*.bmp)"));
    // An empty path means the dialog was cancelled.
    if (path.isEmpty()) return;
    if (!save_image(path))
        QMessageBox::warning(this, QStringLiteral("Сохранить изображение"),
                             QStringLiteral("Не удалось записать файл %1").arg(path));
}

bool NavigationToolbar::save_image(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    // PDF output and a single canvas go to the main canvas's own saving, which is given only that
    // canvas.
    if (_linked.empty() || suffix == QLatin1String("pdf")) return _canvas->save_image(path);
    // Stacked plots: one picture of all of them, top to bottom.
    std::vector<QPixmap> parts = {_canvas->render_pixmap()};
    for (PlotCanvas* canvas : _linked) parts.push_back(canvas->render_pixmap());
    // The image is as wide as the widest part and as tall as all the parts together. Example:
    // parts of 800x300 and 760x200 give 800x500, with white to the right of the narrower part.
    int width = 0, height = 0;
    for (const QPixmap& part : parts) {
        width = std::max(width, part.width());
        height += part.height();
    }
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    int top = 0;
    for (const QPixmap& part : parts) {
        painter.drawPixmap(0, top, part);
        top += part.height();
    }
    // The painter is ended before saving, so all the drawing is in the image when it is written.
    painter.end();
    return image.save(path);
}

void NavigationToolbar::_on_press(const PlotMouseEvent& event) {
    // A drag starts only on a left press inside the axes while a mode is on.
    if (_mode == Mode::None || !event.inaxes || event.button != PlotMouseEvent::LEFT) return;
    _dragging = true;
    _drag_start = event.pixel.toPoint();
    // _drag_view is the base from which pan offsets and zoom corners are worked out. _drag_before
    // and _drag_linked snapshot every canvas for the history entry recorded at release.
    _drag_view = _active->view();
    _drag_before = _canvas->view();
    _drag_linked = _linked_current();
    // The rubber band follows the drag to the canvas it started on.
    if (_rubber_band->parentWidget() != _active) _rubber_band->setParent(_active);
    if (_mode == Mode::Zoom) {
        _drag_end = _drag_start;
        // The rubber band has zero size at the press point until the pointer moves.
        _rubber_band->setGeometry(QRect(_drag_start, QSize()));
        _rubber_band->show();
    }
}

void NavigationToolbar::_on_move(const PlotMouseEvent& event) {
    if (!_dragging) return;
    if (_mode == Mode::Zoom) {
        const QRect axes = _active->axes_rect().toRect();
        QPoint end = event.pixel.toPoint();
        // The corner is clamped to the axes rectangle, so neither the box nor the range it selects
        // goes past the plotted area.
        end.setX(qBound(axes.left(), end.x(), axes.right()));
        end.setY(qBound(axes.top(), end.y(), axes.bottom()));
        _drag_end = end;
        _rubber_band->setGeometry(QRect(_drag_start, end).normalized());
        return;
    }
    // Pan: the data under the pointer at the press stays under the pointer.
    const QRectF axes = _active->axes_rect();
    const QPointF moved = event.pixel - QPointF(_drag_start);
    // Pixels are converted with the view from the press, not the current one, so the pan does not
    // drift. Example: a y range of 10 over 200 pixels, dragged 20 pixels down, raises both y
    // limits by 1.
    const double dy = moved.y() * (_drag_view.y_upper - _drag_view.y_lower) / axes.height();
    PlotView view{_drag_view.x_lower, _drag_view.x_upper, _drag_view.y_lower + dy,
                  _drag_view.y_upper + dy};
    // Example: an x range of 1 to 100 over 300 pixels, dragged 150 pixels right, multiplies both
    // limits by 100^-0.5 = 0.1, giving 0.1 to 10.
    if (_active->x_log()) {
        // On a logarithmic axis a pixel is a fixed ratio, not a fixed difference.
        const double ratio =
            std::pow(_drag_view.x_upper / _drag_view.x_lower, -moved.x() / axes.width());
        view.x_lower *= ratio;
        view.x_upper *= ratio;
    } else {
        // Dragging right lowers both limits, so the data moves right with the pointer.
        const double dx = moved.x() * (_drag_view.x_upper - _drag_view.x_lower) / axes.width();
        view.x_lower -= dx;
        view.x_upper -= dx;
    }
    // Only the dragged canvas changes; the others keep their views.
    _active->set_view(view);
    _active->request_repaint();
}

void NavigationToolbar::_on_release(const PlotMouseEvent& event) {
    // Releasing another button leaves the drag running.
    if (!_dragging || event.button != PlotMouseEvent::LEFT) return;
    _dragging = false;
    if (_mode == Mode::Zoom) {
        _rubber_band->hide();
        // A drag shorter than MIN_ZOOM_DRAG along an axis keeps that axis's range, so a flat box
        // zooms x only. A click with no real drag changes nothing and records no history.
        const bool zoom_x = std::abs(_drag_end.x() - _drag_start.x()) >= MIN_ZOOM_DRAG;
        const bool zoom_y = std::abs(_drag_end.y() - _drag_start.y()) >= MIN_ZOOM_DRAG;
        if (!zoom_x && !zoom_y) return;
        // The corners are mapped with the canvas's current view, which during a zoom drag is still
        // _drag_view because zoom moves never set a view.
        const QPointF a = _active->pixel_to_data(_drag_start);
        const QPointF b = _active->pixel_to_data(_drag_end);
        PlotView view = _drag_view;
        if (zoom_x) {
            // min and max order the limits whichever way the box was drawn.
            view.x_lower = std::min(a.x(), b.x());
            view.x_upper = std::max(a.x(), b.x());
        }
        if (zoom_y) {
            view.y_lower = std::min(a.y(), b.y());
            view.y_upper = std::max(a.y(), b.y());
        }
        _active->set_view(view);
        _active->request_repaint();
    }
    // A pan reaches this point with its view already set during the moves; both modes record the
    // result.
    _push_current(_drag_before, _drag_linked);
}
