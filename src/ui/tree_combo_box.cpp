/*
 * Makes a QComboBox into a field picker whose popup is a QTreeView over a QStandardItemModel. The
 * tree holds axis headings with each axis's fields, then the fields, bits and bit-group headings
 * that belong to no axis, sorted by upper-cased text. A combo box lists one level at a time, so
 * select_item and hidePopup point the box's root index at the chosen item's parent before setting
 * its row, and showPopup turns it back to the top so the whole tree shows. eventFilter flags
 * presses that hit no item's rectangle, which hidePopup then ignores. The other public methods
 * replace the model's contents and clear or restore the choice.
 */
#include "tree_combo_box.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QStyle>
#include <QTreeView>
#include <algorithm>
#include <memory>
#include <vector>

#include "input_streamer_structure.h"
#include "output_streamer_structure.h"

namespace {
// Items cannot be edited in place; the model or parent item they are appended to takes them over.
QStandardItem* make_item(const QString& text) {
    auto* item = new QStandardItem(text);
    item->setEditable(false);
    return item;
}
}  // namespace

// Keeps a reference to the structure, so the structure must outlive the box; the view and model
// are children of the box.
TreeComboBox::TreeComboBox(const OutputStreamerStructure& structure, QWidget* parent)
    : QComboBox(parent),
      _structure(structure),
      _view(new QTreeView(this)),
      _model(new QStandardItemModel(this)) {
    _view->setFrameShape(QFrame::NoFrame);
    _view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _view->setAlternatingRowColors(true);
    _view->setSelectionBehavior(QAbstractItemView::SelectRows);
    _view->setWordWrap(true);
    _view->setAllColumnsShowFocus(true);
    _view->setHeaderHidden(true);
    setMinimumWidth(MIN_WIDTH);

    _build_model();
    setModel(_model);
    setView(_view);
    // The whole top level fits in the popup without scrolling.
    setMaxVisibleItems(_model->rowCount());
    // Starts with nothing chosen, so the box shows no field until one is picked or select_item is
    // called.
    setCurrentIndex(-1);
    // Mouse presses arrive at the viewport, not at the view itself, so the filter sits there.
    _view->viewport()->installEventFilter(this);
}

// Measures two levels only: a top-level text plus one indentation, a child text plus two. A
// 180-pixel child with a 20-pixel indentation gives 220, and then the padding and the scroll bar's
// width are added.
int TreeComboBox::_content_width() const {
    const QFontMetrics metrics(_view->font());
    int widest = 0;
    for (int row = 0; row < _model->rowCount(); ++row) {
        const QStandardItem* item = _model->item(row);
        widest = std::max(widest, metrics.horizontalAdvance(item->text()) + _view->indentation());
        for (int child = 0; child < item->rowCount(); ++child)
            widest = std::max(widest, metrics.horizontalAdvance(item->child(child)->text()) +
                                          2 * _view->indentation());
    }
    return widest + POPUP_PADDING + _view->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

void TreeComboBox::_build_model() {
    const auto& table = _structure.structure;
    // There is one heading for each axis of the larger of the two structures, numbered from 1. A
    // heading gets only the descriptors whose axis equals its number, so it may stay empty.
    const int axes =
        std::max(OutputStreamerStructure::AXES_NUMBER, InputStreamerStructure::AXES_NUMBER);
    for (int axis = 1; axis <= axes; ++axis) {
        QStandardItem* heading = make_item(AXIS_HEADING + QString::number(axis));
        for (const auto& [key, descriptor] : table) {
            if (descriptor.axis == axis)
                heading->appendRow(make_item(descriptor.name + OutputStreamerStructure::AXIS_NAME +
                                             QString::number(axis)));
        }
        // Axis headings go first, in axis order, and are not sorted with the rest.
        _model->appendRow(heading);
    }

    // Words without an axis: whole words and ungrouped bits at the top level, grouped bits
    // under a heading made when the group's first bit is met.
    std::vector<QStandardItem*> others;
    QHash<QString, QStandardItem*> groups;
    for (const auto& [key, descriptor] : table) {
        // Axis 0 marks a word that belongs to no axis.
        if (descriptor.axis) continue;
        if (!descriptor.has_map()) {
            others.push_back(make_item(descriptor.name));
            continue;
        }
        for (const auto& [bit, bit_descriptor] : descriptor.map) {
            if (!bit_descriptor.group) {
                others.push_back(make_item(bit_descriptor.name));
                continue;
            }
            // operator[] inserts a null pointer the first time a group is met, so each group
            // heading is made once and later bits of that group join it.
            QStandardItem*& group = groups[*bit_descriptor.group];
            if (!group) {
                group = make_item(*bit_descriptor.group);
                others.push_back(group);
            }
            group->appendRow(make_item(bit_descriptor.name));
        }
    }
    // Upper-case texts compared by code point: Latin names before Cyrillic ones.
    std::stable_sort(others.begin(), others.end(), [](QStandardItem* a, QStandardItem* b) {
        return a->text().toUpper() < b->text().toUpper();
    });
    // Top-level items follow the axis headings in sorted order; items with equal upper-cased text
    // keep the order of the structure's table.
    for (QStandardItem* item : others) _model->appendRow(item);
}

void TreeComboBox::show_flat_list(const QStringList& names) {
    // The root is reset before the clear, so the box does not point into a level that is about to
    // vanish.
    setRootModelIndex(QModelIndex());
    _model->clear();
    for (const QString& name : names) _model->appendRow(make_item(name));
    // At least one visible item, even for an empty list.
    setMaxVisibleItems(std::max(1, _model->rowCount()));
    setCurrentIndex(-1);
}

void TreeComboBox::show_field_tree() {
    setRootModelIndex(QModelIndex());
    _model->clear();
    _build_model();
    setMaxVisibleItems(_model->rowCount());
    setCurrentIndex(-1);
}

void TreeComboBox::set_math_group(const QStringList& names) {
    // The chosen text is saved first, because removing rows below may drop the current item.
    const QString chosen = currentText();
    setRootModelIndex(QModelIndex());
    const QList<QStandardItem*> old = _model->findItems(MATH_HEADING);
    // Every earlier computed-channels heading goes, together with its children.
    for (QStandardItem* heading : old) _model->removeRow(heading->row());
    if (!names.isEmpty()) {
        QStandardItem* heading = make_item(MATH_HEADING);
        for (const QString& name : names) heading->appendRow(make_item(name));
        _model->appendRow(heading);
    }
    setMaxVisibleItems(std::max(1, _model->rowCount()));
    // A heading, or a name no longer in the tree, leaves the box with nothing chosen; otherwise
    // select_item takes the first match at any depth.
    if (chosen.isEmpty() || is_heading(chosen) || !select_item(chosen)) {
        setRootModelIndex(QModelIndex());
        setCurrentIndex(-1);
    }
}

void TreeComboBox::show_fields(const QSet<QString>& names) {
    show_field_tree();
    // Rows are walked from the end, so a removal never shifts a row still to be visited; the same
    // holds for the children.
    for (int row = _model->rowCount() - 1; row >= 0; --row) {
        QStandardItem* item = _model->item(row);
        for (int child = item->rowCount() - 1; child >= 0; --child)
            if (!names.contains(item->child(child)->text())) item->removeRow(child);
        const bool heading = is_heading(item->text());
        // A heading stays while it keeps a child; a top-level field stays only when it is named.
        if (heading ? item->rowCount() == 0 : !names.contains(item->text())) _model->removeRow(row);
    }
    setMaxVisibleItems(std::max(1, _model->rowCount()));
    setCurrentIndex(-1);
}

bool TreeComboBox::is_heading(const QString& text) {
    // Any text that starts with AXIS_HEADING counts as a heading, and so do a listed group name
    // and MATH_HEADING.
    return text.left(AXIS_HEADING.size()) == AXIS_HEADING ||
           OutputStreamerStructure::GROUP_NAMES.contains(text) || text == MATH_HEADING;
}

bool TreeComboBox::select_item(const QString& text) {
    // MatchRecursive searches every level, and the first item found wins when a text occurs twice.
    const auto found = _model->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    if (found.isEmpty()) return false;
    const QModelIndex index = found.first()->index();
    // QComboBox addresses rows within its root, so the root must be the item's parent before the
    // row is set.
    setRootModelIndex(index.parent());
    setCurrentIndex(index.row());
    return true;
}

void TreeComboBox::showPopup() {
    // The popup is as wide as the longest field name, whatever the width of the box.
    _view->setMinimumWidth(_content_width());
    // Without this the popup would show only the level that the current choice lies in.
    setRootModelIndex(QModelIndex());
    QComboBox::showPopup();
}

bool TreeComboBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _view->viewport() && event->type() == QEvent::MouseButtonPress) {
        const QPoint pos = static_cast<QMouseEvent*>(event)->pos();
        const QModelIndex index = _view->indexAt(pos);
        // Expander arrows, the indentation and the space below the last item lie outside
        // every item's rectangle: such a press must not close the popup.
        if (!index.isValid() || !_view->visualRect(index).contains(pos)) _skip_next_close = true;
    }
    // The press is not consumed, so the view still handles it, expander clicks included.
    return QComboBox::eventFilter(watched, event);
}

void TreeComboBox::hidePopup() {
    // Runs on every attempt to close, so the view's current item becomes the box's choice even
    // when the popup stays open.
    const QModelIndex chosen = _view->currentIndex();
    const QString text = chosen.data().toString();
    setRootModelIndex(chosen.parent());
    setCurrentIndex(chosen.row());

    bool keep_open = false;
    // The flag covers exactly one close attempt.
    if (_skip_next_close) {
        _skip_next_close = false;
        keep_open = true;
    } else if (is_heading(text)) {
        keep_open = true;
    }
    if (keep_open) {
        // The combo box now points into the chosen item's level, but the open popup keeps
        // showing the whole tree.
        _view->setRootIndex(QModelIndex());
        return;
    }
    // Only here does the popup actually close.
    QComboBox::hidePopup();
}
