// Binds the first channels of the scope to fields with multipliers, as the tools that drive the
// window for pictures set up their plots.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QString>
#include <QTest>
#include <vector>

#include "oscilloscope.h"
#include "scope_table.h"
#include "tree_combo_box.h"

struct BoundChannel {
    const char* field;
    const char* multiplier;
};

// Channel i shows channels[i]; false when a field is not in the record.
inline bool bind_channels(Oscilloscope& window, const std::vector<BoundChannel>& channels) {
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
