/*
 * Checks TreeComboBox built on a default OutputStreamerStructure: the top level of its tree model,
 * how many fields sit under each heading, and that the leaves cover the structure's fields. With
 * the box shown, it then drives the popup through TreePickerDriver to see which clicks keep it
 * open and which choose an item and close it, and that reopening starts again from the top level.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QSet>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>

#include "output_streamer_structure.h"
#include "tree_combo_box.h"
#include "tree_picker_driver.h"

namespace {

// Texts of the top-level items only, in model order.
QStringList top_level_texts(const QStandardItemModel* model) {
    QStringList texts;
    for (int row = 0; row < model->rowCount(); ++row) texts << model->item(row)->text();
    return texts;
}

}  // namespace

TEST(TreeComboBox, TreeHoldsEveryFieldOnceUnderItsHeading) {
    OutputStreamerStructure structure;
    TreeComboBox box(structure);
    const QStandardItemModel* model = box.tree_model();

    QStringList expected;
    // The ten axis headings come first, ahead of the other groups and the lone fields.
    for (int axis = 1; axis <= 10; ++axis) expected << QStringLiteral("Ось %1").arg(axis);
    expected << "DIN Модуль 1" << "DIN Модуль 2" << "DIN Модуль 3" << "DIN Модуль 4" << "DIN Резерв"
             << "DIN Серво" << "DOUT" << "PSO" << "Reserved_33" << "Reserved_34"
             << "Адрес регистрового доступа" << "Данные для записи в регистр" << "Метка времени"
             << "Метка времени REF";
    EXPECT_EQ(top_level_texts(model), expected);

    // Child counts per top-level row: axes 1 to 8 hold 11 fields each, axes 9 and 10 only 3, «DIN
    // Серво» 24, and the last seven rows, from «PSO» on, are fields with no heading.
    const std::vector<int> children = {11, 11, 11, 11, 11, 11, 11, 11, 3, 3, 16, 16,
                                       16, 16, 8,  24, 8,  0,  0,  0,  0, 0, 0,  0};
    ASSERT_EQ(model->rowCount(), static_cast<int>(children.size()));
    for (int row = 0; row < model->rowCount(); ++row)
        EXPECT_EQ(model->item(row)->rowCount(), children[row])
            << model->item(row)->text().toStdString();

    EXPECT_EQ(model->item(0)->child(7)->text(), "Заданное напряжение Y / Ось 1");
    EXPECT_EQ(model->item(0)->child(10)->text(), "Ускорение REF / Ось 1");
    EXPECT_EQ(model->item(9)->child(0)->text(), "Позиция REF / Ось 10");
    EXPECT_EQ(model->item(15)->child(0)->text(), "DIN 0 / Серво");
    EXPECT_EQ(model->item(16)->child(3)->text(), "DOUT 3");

    // Every leaf is a field, and together they are all fields, each once.
    QSet<int> indexes;
    // A top-level row with no children must not be a heading; both such rows and every child are
    // mapped to field indexes, and a set of as many distinct indexes as fields_map has shows all
    // fields are reached.
    for (int row = 0; row < model->rowCount(); ++row) {
        const QStandardItem* item = model->item(row);
        const bool leaf = item->rowCount() == 0;
        EXPECT_EQ(leaf, !TreeComboBox::is_heading(item->text())) << item->text().toStdString();
        if (leaf) indexes.insert(structure.parse_field_name(item->text()));
        for (int child = 0; child < item->rowCount(); ++child)
            indexes.insert(structure.parse_field_name(item->child(child)->text()));
    }
    EXPECT_EQ(indexes.size(), static_cast<int>(structure.fields_map.size()));
    // Nothing is selected until the user picks.
    EXPECT_EQ(box.currentIndex(), -1);
    EXPECT_TRUE(box.currentText().isEmpty());
    EXPECT_GE(box.minimumWidth(), 250);
}

// Shown and exposed first, since the popup tests need a visible box; picker is declared after box
// so it is built on a finished box.
class TreeComboBoxPopup : public ::testing::Test {
protected:
    void SetUp() override {
        box.resize(300, 30);
        box.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    }

    QTreeView* view() const { return box.tree_view(); }

    OutputStreamerStructure structure;
    TreeComboBox box{structure};
    TreePickerDriver picker{&box};
};

TEST_F(TreeComboBoxPopup, HeadingsAndExpandersKeepThePopupOpenAndAFieldClosesIt) {
    QSignalSpy activated(&box, QOverload<int>::of(&QComboBox::activated));
    ASSERT_TRUE(picker.open());

    // Clicking a heading's text makes it the current text but leaves the popup open.
    picker.click_text(picker.top_index("Ось 2"));
    EXPECT_TRUE(view()->isVisible());
    EXPECT_EQ(box.currentText(), "Ось 2");

    const QModelIndex dout = picker.top_index("DOUT");
    ASSERT_FALSE(view()->isExpanded(dout));
    // Opening a heading through its expander also keeps the popup open.
    picker.click_expander(dout);
    EXPECT_TRUE(view()->isVisible());
    EXPECT_TRUE(view()->isExpanded(dout));
    // The open popup keeps showing the whole tree.
    EXPECT_FALSE(view()->rootIndex().isValid());

    // Clicking a field closes the popup, selects it and emits activated.
    picker.click_text(picker.child_index("DOUT", "DOUT 3"));
    EXPECT_FALSE(view()->isVisible());
    EXPECT_EQ(box.currentText(), "DOUT 3");
    ASSERT_FALSE(activated.isEmpty());

    // Reopening shows the tree from its top level again.
    ASSERT_TRUE(picker.open());
    // Neither the box nor the view keeps the last heading as root after reopening.
    EXPECT_FALSE(box.rootModelIndex().isValid());
    EXPECT_FALSE(view()->rootIndex().isValid());
    EXPECT_EQ(box.currentText(), "DOUT 3");
    // «PSO» is a top-level field, not a heading, so clicking it closes the popup like any field.
    picker.click_text(picker.top_index("PSO"));
    EXPECT_FALSE(view()->isVisible());
    EXPECT_EQ(box.currentText(), "PSO");
}
