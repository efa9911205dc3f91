/*
 * Fills a QCustomPlot legend with line entries that belong to no plottable. set_entries keeps the
 * entries, clears the legend and adds one LegendLineItem per entry. Each item holds its own copy
 * of the entry and the pixels per point at that moment. The legend is shown only while there are
 * entries. Each item draws its text to the right of the icon area and a horizontal line sample
 * across the icon, and reports the size QCustomPlot needs to lay it out.
 */
#include "plot_legend.h"

#include <qcustomplot.h>

#include "plot_canvas.h"

namespace {

// A legend line that belongs to no plottable: a line sample and a text.
class LegendLineItem : public QCPAbstractLegendItem {
public:
    LegendLineItem(QCPLegend* parent, const LegendEntry& entry, double pixels_per_point)
        : QCPAbstractLegendItem(parent), _entry(entry), _pixels_per_point(pixels_per_point) {}

protected:
    void draw(QCPPainter* painter) override {
        painter->setFont(mParentLegend->font());
        painter->setPen(QPen(mParentLegend->textColor()));
        const QSize icon = mParentLegend->iconSize();
        const QRect text = _text_rect();
        // The row is as tall as the taller of text and icon, and the line sample is drawn at half
        // that height.
        const int height = qMax(text.height(), icon.height());
        painter->drawText(mRect.x() + icon.width() + mParentLegend->iconTextPadding(), mRect.y(),
                          text.width(), height, Qt::TextDontClip, _entry.text);
        const double y = mRect.y() + height / 2.0;
        // The entry's width in points is turned into pixels with the scale captured when the item
        // was made.
        painter->setPen(QPen(_entry.color, _entry.line_width * _pixels_per_point));
        painter->drawLine(QLineF(mRect.x(), y, mRect.x() + icon.width(), y));
    }

    QSize minimumOuterSizeHint() const override {
        const QSize icon = mParentLegend->iconSize();
        const QRect text = _text_rect();
        // Example: a 24-pixel icon, padding p and text 50 pixels wide give a width of 74 + p, plus
        // the left and right margins.
        return QSize(icon.width() + mParentLegend->iconTextPadding() + text.width(),
                     qMax(text.height(), icon.height())) +
               QSize(mMargins.left() + mMargins.right(), mMargins.top() + mMargins.bottom());
    }

private:
    // The whole line height and a descent more, so that underscores are not cut off.
    QRect _text_rect() const {
        const QFontMetrics metrics(mParentLegend->font());
        return QRect(0, 0, metrics.horizontalAdvance(_entry.text),
                     metrics.height() + metrics.descent());
    }

    LegendEntry _entry;
    double _pixels_per_point;
};

}  // namespace

PlotLegend::PlotLegend(PlotCanvas* canvas, QCPLegend* legend) : _canvas(canvas), _legend(legend) {
    _legend->setVisible(false);
    // Icon area of 24 by 10 pixels, so every line sample is 24 pixels long.
    _legend->setIconSize(24, 10);
}

void PlotLegend::set_entries(std::vector<LegendEntry> entries) {
    _entries = std::move(entries);
    _legend->clearItems();
    for (const LegendEntry& entry : _entries)
        _legend->addItem(new LegendLineItem(_legend, entry, _canvas->points_to_pixels(1)));
    _legend->setVisible(!_entries.empty());
    _canvas->_mark_changed(false);
}
