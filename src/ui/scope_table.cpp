/*
 * Builds every channel's row widgets once, then places them in a grid layout or takes them out as
 * the shown row count changes. The constructor makes each channel's box, colour swatch, field tree
 * picker and multiplier list, hidden, and wires each to a signal that carries the channel index.
 * Grid row n holds channel n-1, leaving row 0 to the heading. The accessors index the per-channel
 * vectors directly, so ch must lie from 0 to channels_number-1.
 */
#include "scope_table.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QWidget>

#include "control_choice.h"
#include "scope_colors.h"
#include "tree_combo_box.h"

ScopeTable::ScopeTable(QGridLayout* table, int channels_number, int rows) : _table(table) {
    _table->setRowStretch(0, 0);
    QWidget* owner = _table->parentWidget();
    for (int i = 0; i < channels_number; ++i) {
        auto* check_box = new QCheckBox(QString::number(i + 1), owner);
        check_box->setObjectName(CHECK_BOX_NAME.arg(i + 1));
        auto* label = new QLabel(QString(), owner);
        label->setObjectName(SWATCH_NAME.arg(i + 1));
        label->setStyleSheet(QStringLiteral("background-color: ") + ScopeColors::PLOT_COLORS.at(i));
        label->setMinimumWidth(SWATCH_MIN_WIDTH);
        auto* source = new TreeComboBox(_layout, owner);
        source->setObjectName(FIELD_NAME.arg(i + 1));
        auto* multiply = new QComboBox(owner);
        multiply->setObjectName(MULTIPLIER_NAME.arg(i + 1));
        for (double value : MULTIPLY_LIST) multiply->addItem(QString::number(value));
        multiply->setCurrentIndex(_default_multiplier_index());
        // Each lambda captures its channel index, so one listener can tell the rows apart.
        connect(check_box, &QCheckBox::stateChanged, this, [this, i] { emit ticked(i); });
        connect(source, QOverload<int>::of(&QComboBox::activated), this,
                [this, i] { emit field_chosen(i); });
        connect(multiply, QOverload<int>::of(&QComboBox::activated), this,
                [this, i] { emit multiplier_chosen(i); });
        _check_box_ch.push_back(check_box);
        _label_ch.push_back(label);
        _source_choice_ch.push_back(source);
        _multiply_ch.push_back(multiply);
        // Every row starts hidden; the update_with_rows call below shows the first `rows` of them.
        for (QWidget* widget : _row_widgets(i)) widget->hide();
    }
    update_with_rows(rows);
}

// Looks for DEFAULT_MULTIPLIER by exact equality and falls back to the first item when it is
// absent.
int ScopeTable::_default_multiplier_index() const {
    for (std::size_t i = 0; i < MULTIPLY_LIST.size(); ++i)
        if (MULTIPLY_LIST[i] == DEFAULT_MULTIPLIER) return static_cast<int>(i);
    return 0;
}

std::array<QWidget*, 4> ScopeTable::_row_widgets(int ch) const {
    return {_check_box_ch[ch], _label_ch[ch], _source_choice_ch[ch], _multiply_ch[ch]};
}

void ScopeTable::name_widgets(const QString& infix) {
    for (size_t i = 0; i < _check_box_ch.size(); ++i) {
        const QString n = QString::number(i + 1);
        _check_box_ch[i]->setObjectName(QStringLiteral("check_box_%1_ch_%2").arg(infix, n));
        _label_ch[i]->setObjectName(QStringLiteral("label_%1_ch_%2").arg(infix, n));
        _source_choice_ch[i]->setObjectName(QStringLiteral("combo_box_%1_field_%2").arg(infix, n));
        _multiply_ch[i]->setObjectName(QStringLiteral("combo_box_%1_multiplier_%2").arg(infix, n));
    }
}

// Grid rows count from 1 and channels from 0; for example, row 3 holds channel 2, whose widgets
// are named ..._ch_3.
void ScopeTable::_add_row(int row) {
    const int ch = row - 1;
    _table->addWidget(_check_box_ch[ch], row, CHECK_BOX_COL, Qt::AlignCenter);
    _table->addWidget(_label_ch[ch], row, LABEL_COL, Qt::AlignCenter);
    _table->addWidget(_source_choice_ch[ch], row, SOURCE_CHOICE_COL);
    _table->addWidget(_multiply_ch[ch], row, MULTIPLY_COL);
    for (QWidget* widget : _row_widgets(ch)) widget->show();
    ++_rows;
}

// Taking a row away also resets it to unticked, no field and the default multiplier, so it comes
// back blank.
void ScopeTable::_remove_row(int row) {
    const int ch = row - 1;
    for (QWidget* widget : _row_widgets(ch)) {
        _table->removeWidget(widget);
        widget->hide();
    }
    // Unticking goes through the box's handler, which switches a shown channel off.
    _check_box_ch[ch]->setChecked(false);
    // Resetting the root index returns the tree picker to its top level before the choice is
    // cleared.
    _source_choice_ch[ch]->setRootModelIndex(QModelIndex());
    _source_choice_ch[ch]->setCurrentIndex(-1);
    _multiply_ch[ch]->setCurrentIndex(_default_multiplier_index());
    --_rows;
}

// The second loop starts from _rows as the first loop left it. For example, going from 4 rows to 2
// removes rows 4 and 3, and going from 2 rows to 5 adds rows 3, 4 and 5.
void ScopeTable::update_with_rows(int rows) {
    for (int row = _rows; row > rows; --row) _remove_row(row);
    for (int row = _rows + 1; row <= rows; ++row) _add_row(row);
    _rows = rows;
}

bool ScopeTable::is_on(int ch) const {
    return _check_box_ch[ch]->isChecked();
}

void ScopeTable::set_on(int ch, bool on) {
    _check_box_ch[ch]->setChecked(on);
}

QString ScopeTable::field_text(int ch) const {
    return _source_choice_ch[ch]->currentText();
}

std::optional<QString> ScopeTable::field(int ch) const {
    return ControlChoice::chosen(_source_choice_ch[ch]);
}

void ScopeTable::show_fields(int ch, const QSet<QString>& names) {
    _source_choice_ch[ch]->show_fields(names);
}

bool ScopeTable::choose_field(int ch, const std::optional<QString>& field, bool quietly) {
    // A blocker built on nullptr blocks nothing, so the picker's handlers run unless `quietly` is
    // set.
    const QSignalBlocker quiet(quietly ? _source_choice_ch[ch] : nullptr);
    return ControlChoice::choose(_source_choice_ch[ch], field);
}

double ScopeTable::multiplier(int ch) const {
    // The multiplier is parsed from the list's text; text that is not a number gives 0.
    return _multiply_ch[ch]->currentText().toDouble();
}

bool ScopeTable::choose_multiplier(int ch, const QString& text) {
    return ControlChoice::choose(_multiply_ch[ch], text);
}
