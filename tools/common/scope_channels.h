// Channels of the scope tab bound the way a user binds them, for the tools that take pictures of
// the scope: a field chosen in the tree and a multiplier for each row.
#pragma once

#include <QString>
#include <vector>

#include "connected_window.h"
#include "oscilloscope.h"
#include "scope_canvas.h"
#include "scope_tab.h"

struct ScopeChannel {
    const char* field;
    const char* multiplier;
};

// Binds rows 0, 1, ... to the channels; false when a field is not in the tree.
inline bool bind_scope_channels(Oscilloscope& window, const std::vector<ScopeChannel>& channels) {
    for (int ch = 0; ch < static_cast<int>(channels.size()); ++ch)
        if (!bind_channel(window, ch, QString::fromUtf8(channels[ch].field),
                          channels[ch].multiplier))
            return false;
    return true;
}

// Whether the first `count` channels each show a whole frame.
inline bool scope_channels_drawn(Oscilloscope& window, int count) {
    const ScopeCanvas& canvas = window.scope_tab().canvas();
    for (int ch = 0; ch < count; ++ch)
        if (canvas.trace_points(ch).size() != canvas.data_x().size()) return false;
    return true;
}
