#pragma once

#include <QComboBox>
#include <QString>
#include <optional>

#include "tree_combo_box.h"

// Makes a choice in a control as a user's click would: the item becomes current and the
// control's activated signal runs the handlers a user's choice runs. False when the control has
// no such item; nothing changes then.
namespace ControlChoice {

inline bool choose(QComboBox* box, const QString& text) {
    const int index = box->findText(text);
    if (index < 0) return false;
    box->setCurrentIndex(index);
    emit box->activated(index);
    return true;
}

// A field picker: the named field, or an empty picker for none.
inline bool choose(TreeComboBox* box, const std::optional<QString>& text) {
    if (!text) {
        box->setRootModelIndex(QModelIndex());
        box->setCurrentIndex(-1);
        return true;
    }
    if (!box->select_item(*text)) return false;
    emit box->activated(box->currentIndex());
    return true;
}

// The picker's text, none while it is empty or shows a heading.
inline std::optional<QString> chosen(const QComboBox* box) {
    const QString text = box->currentText();
    if (text.isEmpty() || TreeComboBox::is_heading(text)) return std::nullopt;
    return text;
}

}  // namespace ControlChoice
