#pragma once

#include <QString>
#include <array>
#include <vector>

#include "control_choices.h"
#include "output_streamer_structure.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QWidget;
class TreeComboBox;

// The scope's channel table: one row per shown channel with a visibility box, a colour swatch,
// a field picker and a multiplier, laid into the window's grid below its heading row 0.
// Rows are shown and hidden, never destroyed.
class ScopeTable {
public:
    static constexpr int CHECK_BOX_COL = 0;
    static constexpr int LABEL_COL = 1;
    static constexpr int SOURCE_CHOICE_COL = 2;
    static constexpr int MULTIPLY_COL = 3;
    static constexpr const auto& MULTIPLY_LIST = ControlChoices::MULTIPLY_LIST;
    static constexpr double DEFAULT_MULTIPLIER = ControlChoices::DEFAULT_MULTIPLIER;
    static constexpr int SWATCH_MIN_WIDTH = 100;
    static constexpr int DEFAULT_ROWS = 4;

    ScopeTable(QGridLayout* table, int channels_number, int rows = DEFAULT_ROWS);
    ScopeTable(const ScopeTable&) = delete;
    ScopeTable& operator=(const ScopeTable&) = delete;

    void add_row(int row);
    void remove_row(int row);
    void update_with_rows(int rows);
    // Gives row n's widgets the object names check_box_<infix>_ch_<n>, label_<infix>_ch_<n>,
    // combo_box_<infix>_field_<n> and combo_box_<infix>_multiplier_<n>, for tools to find.
    void name_widgets(const QString& infix);

    QGridLayout* table;
    OutputStreamerStructure channel_structure;
    std::vector<QCheckBox*> check_box_ch;
    std::vector<QLabel*> label_ch;
    std::vector<TreeComboBox*> source_choice_ch;
    std::vector<QComboBox*> multiply_ch;
    int current_rows = 0;

private:
    int _default_multiplier_index() const;
    std::array<QWidget*, 4> _row_widgets(int ch) const;
};
