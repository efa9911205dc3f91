/*
 * Checks ScopeTable against a bare grid layout whose row 0 already holds a heading label, reading
 * the row widgets back by name through ScopeRows and by cell through the grid. One test checks the
 * four starting rows, their colours, the multiplier list and their cells; the other shrinks and
 * regrows the table while listening to the check boxes' stateChanged signals, to see the order in
 * which removed rows are reset and that they come back empty.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QWidget>

#include "scope_table.h"
#include "tree_combo_box.h"
#include "window_form.h"

namespace {

// Gives nullptr both for an empty cell and for a cell whose item holds no widget, so a removed row
// reads as nullptr.
QWidget* widget_at(QGridLayout* grid, int row, int col) {
    QLayoutItem* item = grid->itemAtPosition(row, col);
    return item ? item->widget() : nullptr;
}

}  // namespace

// Each test gets a fresh owner with a heading at grid row 0, so channel ch sits in grid row ch +
// 1.
class ScopeTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        grid->addWidget(new QLabel("heading"), 0, 0);
        // Built only after the heading is placed, so the table's rows go under it.
        table = std::make_unique<ScopeTable>(grid, 8);
    }

    // The row widgets, by the names the table gives them.
    ScopeRows rows() const { return ScopeRows(owner); }

    QWidget owner;
    // Declared after owner so the layout is created on an already built parent, which then owns it
    // and every widget added to it.
    QGridLayout* grid = new QGridLayout(&owner);
    std::unique_ptr<ScopeTable> table;
};

TEST_F(ScopeTableTest, StartsWithFourEmptyRowsInPaletteColours) {
    EXPECT_EQ(table->rows(), 4);
    const QStringList colours = {"#1f77b4", "#ff7f0e", "#2ca02c", "#d62728"};
    for (int row = 1; row <= 4; ++row) {
        const int ch = row - 1;
        EXPECT_EQ(widget_at(grid, row, ScopeTable::CHECK_BOX_COL), rows().check_box_ch[ch]);
        EXPECT_EQ(widget_at(grid, row, ScopeTable::LABEL_COL), rows().label_ch[ch]);
        EXPECT_EQ(widget_at(grid, row, ScopeTable::SOURCE_CHOICE_COL), rows().source_choice_ch[ch]);
        EXPECT_EQ(widget_at(grid, row, ScopeTable::MULTIPLY_COL), rows().multiply_ch[ch]);
        EXPECT_EQ(rows().check_box_ch[ch]->text(), QString::number(row));
        EXPECT_FALSE(rows().check_box_ch[ch]->isChecked());
        EXPECT_EQ(rows().label_ch[ch]->styleSheet(), "background-color: " + colours[ch]);
        EXPECT_GE(rows().label_ch[ch]->minimumWidth(), 100);
        EXPECT_TRUE(rows().source_choice_ch[ch]->currentText().isEmpty());
        EXPECT_EQ(rows().multiply_ch[ch]->currentText(), "1");
    }
    // Grid row 5 would be a fifth channel; with four rows it is empty.
    EXPECT_EQ(widget_at(grid, 5, ScopeTable::CHECK_BOX_COL), nullptr);
    QStringList multipliers;
    for (int i = 0; i < rows().multiply_ch[0]->count(); ++i)
        multipliers << rows().multiply_ch[0]->itemText(i);
    EXPECT_EQ(multipliers,
              QStringList({"100", "10", "1", "0.1", "0.01", "0.001", "0.0001", "1e-05"}));
    EXPECT_EQ(grid->rowStretch(0), 0);
}

TEST_F(ScopeTableTest, RemovedRowsAreResetLastFirstAndComeBackEmpty) {
    table->update_with_rows(6);
    std::vector<int> unticked;
    for (int ch = 0; ch < 6; ++ch) {
        rows().check_box_ch[ch]->setChecked(true);
        // Index 0 picks "100" as the multiplier, so a reset to the default "1" is visible.
        rows().source_choice_ch[ch]->setCurrentIndex(0);
        rows().multiply_ch[ch]->setCurrentIndex(0);
        // Records ch each time its box is unticked, in the order it happens.
        QObject::connect(rows().check_box_ch[ch], &QCheckBox::stateChanged, &owner,
                         [&unticked, ch](int state) {
                             if (state == Qt::Unchecked) unticked.push_back(ch);
                         });
    }

    table->update_with_rows(2);
    EXPECT_EQ(table->rows(), 2);
    // Going from 6 rows to 2 unticks channels 5, 4, 3, 2: removal runs from the last row back.
    EXPECT_EQ(unticked, std::vector<int>({5, 4, 3, 2}));
    for (int ch = 2; ch < 6; ++ch) {
        EXPECT_EQ(widget_at(grid, ch + 1, ScopeTable::SOURCE_CHOICE_COL), nullptr);
        EXPECT_TRUE(rows().source_choice_ch[ch]->currentText().isEmpty());
        EXPECT_EQ(rows().multiply_ch[ch]->currentText(), "1");
    }
    // Rows still shown keep their state.
    EXPECT_TRUE(rows().check_box_ch[1]->isChecked());
    EXPECT_EQ(rows().multiply_ch[1]->currentText(), "100");

    // Regrowing puts channel 5 back in grid row 6, unticked and with no field.
    table->update_with_rows(6);
    EXPECT_EQ(widget_at(grid, 6, ScopeTable::CHECK_BOX_COL), rows().check_box_ch[5]);
    EXPECT_FALSE(rows().check_box_ch[5]->isChecked());
    EXPECT_TRUE(rows().source_choice_ch[5]->currentText().isEmpty());
}
