/*
 * Checks the rows TimeViewBox builds from a list of names, one row per name with a check box, a
 * colour label and a multiplier box, read back by object name through TimeRows and by cell through
 * the box's own grid layout.
 */
#include <gtest/gtest.h>

#include <QGridLayout>

#include "plot_2d.h"
#include "time_view_box.h"
#include "time_view_colors.h"
#include "window_form.h"

TEST(TimeViewBox, RowsOfTheCaptureBox) {
    QStringList names;
    for (const QString& name : Plot2D::FIELDS_NAMES_ARR) names.append(name);
    TimeViewBox box(2, 4, names);
    const TimeRows rows(*box.widget());
    auto* grid = qobject_cast<QGridLayout*>(box.widget()->layout());
    ASSERT_NE(grid, nullptr);

    const QStringList texts = {"Позиция X", "Позиция REF X", "Скорость X", "Скорость REF X",
                               "Позиция Y", "Позиция REF Y", "Скорость Y", "Скорость REF Y"};
    const QStringList multipliers = {"100",   "10",     "1",    "0.1",
                                     "0.01", "0.001", "0.0001", "1e-05"};
    // Eight rows, one for each name in Plot2D::FIELDS_NAMES_ARR.
    ASSERT_EQ(rows.check_box_ch.size(), 8u);
    for (int r = 0; r < 8; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(rows.check_box_ch[r]->text(), texts[r]);
        EXPECT_FALSE(rows.check_box_ch[r]->isChecked());
        EXPECT_EQ(rows.label_ch[r]->text(), "");
        EXPECT_EQ(rows.label_ch[r]->styleSheet(),
                  QString("background-color: ") + TimeViewColors::PLOT_COLORS[r]);
        EXPECT_EQ(rows.label_ch[r]->minimumWidth(), 50);
        QStringList items;
        for (int k = 0; k < rows.multiply_ch[r]->count(); ++k)
            items.append(rows.multiply_ch[r]->itemText(k));
        EXPECT_EQ(items, multipliers);
        EXPECT_EQ(rows.multiply_ch[r]->currentText(), "1");
        // The default multiplier text must parse to exactly 1.0, not only read as "1".
        EXPECT_EQ(rows.multiply_ch[r]->currentText().toDouble(), 1.0);

        // Unlike the scope table there is no heading row: row r of the grid is name r.
        EXPECT_EQ(grid->itemAtPosition(r, TimeViewBox::CHECK_BOX_COL)->widget(),
                  rows.check_box_ch[r]);
        EXPECT_EQ(grid->itemAtPosition(r, TimeViewBox::CHECK_BOX_COL)->alignment(), Qt::AlignLeft);
        EXPECT_EQ(grid->itemAtPosition(r, TimeViewBox::LABEL_COL)->widget(), rows.label_ch[r]);
        EXPECT_EQ(grid->itemAtPosition(r, TimeViewBox::LABEL_COL)->alignment(), Qt::AlignCenter);
        EXPECT_EQ(grid->itemAtPosition(r, TimeViewBox::MULTIPLY_COL)->widget(),
                  rows.multiply_ch[r]);
        EXPECT_EQ(grid->rowStretch(r), 0);
    }
    EXPECT_EQ(rows.multiply_ch[0]->itemText(7).toDouble(), 0.00001);
    // The grid is installed on the box's own widget, not reparented elsewhere.
    EXPECT_EQ(grid->parentWidget(), box.widget());
}
