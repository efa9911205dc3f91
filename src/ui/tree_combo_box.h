#pragma once

#include <QComboBox>
#include <QSet>

class OutputStreamerStructure;
class QStandardItemModel;
class QTreeView;

// Field picker: a drop-down list whose popup is a tree of all fields of the record, filed
// under axis headings and bit-group headings. Choosing a heading keeps the popup open, and so
// does a press on an expander arrow, so that the user can walk the tree.
class TreeComboBox : public QComboBox {
    Q_OBJECT

public:
    static constexpr int MIN_WIDTH = 250;
    static constexpr int POPUP_PADDING = 24;
    // Text of every axis heading starts with this.
    static inline const QString AXIS_HEADING = QStringLiteral("Ось ");
    // Heading of the computed channels, after the fields where a picker offers them.
    static inline const QString MATH_HEADING = QStringLiteral("Вычисляемые каналы");

    explicit TreeComboBox(const OutputStreamerStructure& structure, QWidget* parent = nullptr);

    void showPopup() override;
    void hidePopup() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Makes the item of that text current, as a choice in the popup would, without emitting
    // activated; false when the tree has no such item.
    bool select_item(const QString& text);

    // Offer a short flat list of names in place of the field tree, or the field tree again;
    // either way nothing is chosen afterwards.
    void show_flat_list(const QStringList& names);
    void show_field_tree();
    // Puts `names` under MATH_HEADING at the end of the tree, in place of what it held; no
    // heading while there are none. The choice is kept when it is still offered, otherwise
    // nothing is chosen.
    void set_math_group(const QStringList& names);
    // The field tree holding only the named fields (headings left without a field go too);
    // nothing is chosen afterwards.
    void show_fields(const QSet<QString>& names);

    // Whether a text names a heading of the tree rather than a field.
    static bool is_heading(const QString& text);

    QTreeView* tree_view() const { return _view; }
    QStandardItemModel* tree_model() const { return _model; }

private:
    void _build_model();
    int _content_width() const;

    const OutputStreamerStructure& _structure;
    QTreeView* _view;
    QStandardItemModel* _model;
    bool _skip_next_close = false;
};
