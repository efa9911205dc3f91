// Channels of the scope tab bound the way a user binds them, for the tools that take pictures of
// the scope: a field chosen in the tree and a multiplier for each row.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QString>
#include <QTest>
#include <vector>

#include "oscilloscope.h"
#include "scope_canvas.h"
#include "scope_table.h"
#include "tree_combo_box.h"

struct ScopeChannel {
    const char* field;
    const char* multiplier;
};

// Binds rows 0, 1, ... to the channels; false when a field is not in the tree.
inline bool bind_scope_channels(Oscilloscope& window, const std::vector<ScopeChannel>& channels) {
    ScopeTable& table = *window.grid_layout;
    for (int ch = 0; ch < static_cast<int>(channels.size()); ++ch) {
        QTest::mouseClick(table.check_box_ch[ch], Qt::LeftButton);
        if (!table.source_choice_ch[ch]->select_item(QString::fromUtf8(channels[ch].field)))
            return false;
        window.register_channel(ch);
        QComboBox* multiplier = table.multiply_ch[ch];
        multiplier->setCurrentIndex(multiplier->findText(channels[ch].multiplier));
        window.change_multiply_coef(ch);
    }
    return true;
}

// Whether the first `count` channels each show a whole frame.
inline bool scope_channels_drawn(const Oscilloscope& window, int count) {
    for (int ch = 0; ch < count; ++ch)
        if (window.canvas->trace_points(ch).size() != window.canvas->data_x.size()) return false;
    return true;
}
