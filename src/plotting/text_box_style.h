#pragma once

#include <QColor>
#include <Qt>

// Placement and look of a text box. The anchor is a point in fractions of the axes area
// ((0, 0) bottom left, (1, 1) top right); the offset moves the text from it, in points,
// x to the right and y upwards. The alignment says which point of the text sits there.
struct TextBoxStyle {
    // The box's padding around the text, and its corners' radius, as a share of the font size.
    static constexpr double PADDING_SHARE = 0.3;

    double anchor_x = 0;
    double anchor_y = 1;
    double offset_x = 0;
    double offset_y = 0;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool box = false;
    bool rounded = true;
    QColor face_color = Qt::white;
    double face_opacity = 1.0;
    QColor edge_color = Qt::black;
    double font_size = 10;  // points
};
