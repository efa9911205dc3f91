#pragma once

#include <QString>

#include "text_box_style.h"

class PlotCanvas;
class TextBoxLayerable;

// A text on a plot's axes, placed in fractions of the axes area (see TextBoxStyle).
// It does not count when the plot is rescaled. Made and owned by its PlotCanvas.
class PlotTextBox {
public:
    PlotTextBox(const PlotTextBox&) = delete;
    PlotTextBox& operator=(const PlotTextBox&) = delete;

    void set_text(const QString& text);
    const QString& text() const { return _text; }
    void set_visible(bool visible);
    bool visible() const { return _visible; }
    const TextBoxStyle& style() const { return _style; }
    bool is_overlay() const { return _overlay; }

private:
    friend class PlotCanvas;
    PlotTextBox(PlotCanvas* canvas, const QString& text, const TextBoxStyle& style, bool overlay);

    PlotCanvas* _canvas;
    TextBoxLayerable* _layerable = nullptr;
    QString _text;
    TextBoxStyle _style;
    bool _visible = true;
    bool _overlay;
};
