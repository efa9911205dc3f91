#pragma once

#include "ruler.h"

// The ruler of the trajectory views: the start marker shows with the first motion of a
// drawing rather than at the press, and remove() empties the ruler.
class Ruler2D : public Ruler {
public:
    using Ruler::Ruler;

    // Line without points, markers at one missing point, text empty. Flags, active and the
    // visibility of the parts stay; no repaint is requested.
    void remove() { _clear(); }

protected:
    void _handle_button1_press(const PlotMouseEvent& event) override;
    void _on_move(const PlotMouseEvent& event) override;
};
