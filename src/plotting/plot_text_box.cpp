/*
 * Keeps a text box's text and visibility and tells its canvas when either one changes, passing the
 * box's overlay flag; an unchanged value returns early and marks nothing.
 */
#include "plot_text_box.h"

#include "plot_canvas.h"
#include "text_box_layerable.h"

PlotTextBox::PlotTextBox(PlotCanvas* canvas, const QString& text, const TextBoxStyle& style,
                         bool overlay)
    : _canvas(canvas), _text(text), _style(style), _overlay(overlay) {}

void PlotTextBox::set_text(const QString& text) {
    if (text == _text) return;
    _text = text;
    _canvas->_mark_changed(_overlay);
}

void PlotTextBox::set_visible(bool visible) {
    if (visible == _visible) return;
    _visible = visible;
    _layerable->setVisible(visible);
    _canvas->_mark_changed(_overlay);
}
