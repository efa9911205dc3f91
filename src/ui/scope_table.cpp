#include "scope_table.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QWidget>

#include "scope_colors.h"
#include "tree_combo_box.h"

ScopeTable::ScopeTable(QGridLayout* table, int channels_number, int rows) : table(table) {
    table->setRowStretch(0, 0);
    QWidget* owner = table->parentWidget();
    for (int i = 0; i < channels_number; ++i) {
        auto* check_box = new QCheckBox(QString::number(i + 1), owner);
        auto* label = new QLabel(QString(), owner);
        label->setStyleSheet(QStringLiteral("background-color: ") + ScopeColors::PLOT_COLORS.at(i));
        label->setMinimumWidth(SWATCH_MIN_WIDTH);
        auto* source = new TreeComboBox(channel_structure, owner);
        auto* multiply = new QComboBox(owner);
        for (double value : MULTIPLY_LIST) multiply->addItem(QString::number(value));
        multiply->setCurrentIndex(_default_multiplier_index());
        check_box_ch.push_back(check_box);
        label_ch.push_back(label);
        source_choice_ch.push_back(source);
        multiply_ch.push_back(multiply);
        for (QWidget* widget : _row_widgets(i)) widget->hide();
    }
    update_with_rows(rows);
}

int ScopeTable::_default_multiplier_index() const {
    for (std::size_t i = 0; i < MULTIPLY_LIST.size(); ++i)
        if (MULTIPLY_LIST[i] == DEFAULT_MULTIPLIER) return static_cast<int>(i);
    return 0;
}

std::array<QWidget*, 4> ScopeTable::_row_widgets(int ch) const {
    return {check_box_ch[ch], label_ch[ch], source_choice_ch[ch], multiply_ch[ch]};
}

void ScopeTable::name_widgets(const QString& infix) {
    for (size_t i = 0; i < check_box_ch.size(); ++i) {
        const QString n = QString::number(i + 1);
        check_box_ch[i]->setObjectName(QStringLiteral("check_box_%1_ch_%2").arg(infix, n));
        label_ch[i]->setObjectName(QStringLiteral("label_%1_ch_%2").arg(infix, n));
        source_choice_ch[i]->setObjectName(QStringLiteral("combo_box_%1_field_%2").arg(infix, n));
        multiply_ch[i]->setObjectName(QStringLiteral("combo_box_%1_multiplier_%2").arg(infix, n));
    }
}

void ScopeTable::add_row(int row) {
    const int ch = row - 1;
    table->addWidget(check_box_ch[ch], row, CHECK_BOX_COL, Qt::AlignCenter);
    table->addWidget(label_ch[ch], row, LABEL_COL, Qt::AlignCenter);
    table->addWidget(source_choice_ch[ch], row, SOURCE_CHOICE_COL);
    table->addWidget(multiply_ch[ch], row, MULTIPLY_COL);
    for (QWidget* widget : _row_widgets(ch)) widget->show();
    ++current_rows;
}

void ScopeTable::remove_row(int row) {
    const int ch = row - 1;
    for (QWidget* widget : _row_widgets(ch)) {
        table->removeWidget(widget);
        widget->hide();
    }
    // Unticking goes through the box's handler, which switches a shown channel off.
    check_box_ch[ch]->setChecked(false);
    source_choice_ch[ch]->setRootModelIndex(QModelIndex());
    source_choice_ch[ch]->setCurrentIndex(-1);
    multiply_ch[ch]->setCurrentIndex(_default_multiplier_index());
    --current_rows;
}

void ScopeTable::update_with_rows(int rows) {
    for (int row = current_rows; row > rows; --row) remove_row(row);
    for (int row = current_rows + 1; row <= rows; ++row) add_row(row);
    current_rows = rows;
}
