#pragma once

#include <QApplication>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>

#include "tree_combo_box.h"

// Drives a field picker the way a user does: opens the popup and clicks into its tree.
class TreePickerDriver {
public:
    explicit TreePickerDriver(TreeComboBox* box) : _box(box) {}

    QTreeView* view() const { return _box->tree_view(); }

    // False when the popup did not open.
    bool open() {
        _box->showPopup();
        if (!QTest::qWaitFor([this] { return view()->isVisible(); }, 2000)) return false;
        // A release right after opening counts as the end of the opening click.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        return true;
    }

    QModelIndex top_index(const QString& text) const {
        const auto found = _box->tree_model()->findItems(text);
        return found.isEmpty() ? QModelIndex() : found.first()->index();
    }

    QModelIndex child_index(const QString& parent, const QString& text) const {
        const QModelIndex parent_index = top_index(parent);
        for (int row = 0; row < _box->tree_model()->rowCount(parent_index); ++row) {
            const QModelIndex index = _box->tree_model()->index(row, 0, parent_index);
            if (index.data().toString() == text) return index;
        }
        return {};
    }

    void click(const QPoint& pos) {
        QTest::mouseMove(view()->viewport(), pos);
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, pos);
        QApplication::processEvents();
    }

    void click_text(const QModelIndex& index) {
        view()->scrollTo(index);
        click(view()->visualRect(index).center());
    }

    // A press on the expander arrow of a top-level heading.
    void click_expander(const QModelIndex& index) {
        view()->scrollTo(index);
        const QRect rect = view()->visualRect(index);
        click(QPoint(rect.left() - view()->indentation() / 2, rect.center().y()));
    }

    // Opens the popup, opens `heading` by its arrow when given, and chooses `field`.
    bool choose(const QString& field, const QString& heading = QString()) {
        if (!open()) return false;
        if (!heading.isEmpty()) {
            click_expander(top_index(heading));
            click_text(child_index(heading, field));
        } else {
            click_text(top_index(field));
        }
        return !view()->isVisible() && _box->currentText() == field;
    }

private:
    TreeComboBox* _box;
};
