// The viewer's part of a set-up: each row's field and multiplier.
#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>

#include "control_choice.h"
#include "recording_viewer.h"
#include "scope_table.h"
#include "tree_combo_box.h"

namespace {
const QString ROWS_KEY = QStringLiteral("rows");
const QString FIELD_KEY = QStringLiteral("field");
const QString MULTIPLIER_KEY = QStringLiteral("multiplier");
// setup_part always writes this key, while apply_setup accepts an entry without it.
const QString ON_KEY = QStringLiteral("on");
}  // namespace

// Field names come from _wanted, not from the pickers. A choice kept while the open recording
// lacks that field is still saved. An empty choice is written as null.
QJsonObject RecordingViewer::setup_part() const {
    QJsonArray rows;
    for (int row = 0; row < ROWS; ++row) {
        const QString& field = _wanted[static_cast<size_t>(row)];
        QJsonObject entry;
        entry.insert(FIELD_KEY, field.isEmpty() ? QJsonValue() : QJsonValue(field));
        entry.insert(MULTIPLIER_KEY, _table->multiplier(row));
        entry.insert(ON_KEY, _table->is_on(row));
        rows.append(entry);
    }
    return QJsonObject{{ROWS_KEY, rows}};
}

QStringList RecordingViewer::apply_setup(const QJsonObject& part) {
    QStringList problems;
    const QJsonValue rows_value = part.value(ROWS_KEY);
    // Only a missing or non-array "rows" changes nothing. Otherwise problems are listed line by
    // line while the valid entries still apply.
    if (!rows_value.isArray()) return {QStringLiteral("viewer.rows is missing or not an array")};
    const QJsonArray rows = rows_value.toArray();
    if (rows.size() != ROWS)
        problems << QStringLiteral("viewer.rows holds %1 rows, not %2").arg(rows.size()).arg(ROWS);
    // A short array applies only the rows it has. Entries past ROWS are ignored once the count
    // problem is noted.
    for (int row = 0; row < ROWS && row < rows.size(); ++row) {
        const QJsonObject entry = rows.at(row).toObject();
        const QString place = QStringLiteral("viewer.rows[%1]").arg(row);
        const QJsonValue field = entry.value(FIELD_KEY);
        // A picker heading is not a field, so it falls to the problem branch. A missing "field"
        // key is undefined rather than null and is reported too.
        if (field.isString() && !TreeComboBox::is_heading(field.toString())) {
            _wanted[static_cast<size_t>(row)] = field.toString();
        } else if (field.isNull()) {
            _wanted[static_cast<size_t>(row)].clear();
        } else {
            problems << place + QStringLiteral(".field is not a field name or null");
        }
        const QJsonValue multiplier = entry.value(MULTIPLIER_KEY);
        // The number must map through multiply_text to an entry the table offers. A value not
        // offered, or a non-number, is reported.
        if (!multiplier.isDouble() ||
            !_table->choose_multiplier(row, ControlChoices::multiply_text(multiplier.toDouble())))
            problems << place + QStringLiteral(".multiplier is not one the list offers");
        const QJsonValue on = entry.value(ON_KEY);
        // "on" may be left out: the box stays as it is.
        if (on.isBool())
            _table->set_on(row, on.toBool());
        else if (!on.isUndefined())
            problems << place + QStringLiteral(".on is not true or false");
    }
    // The pickers offer the open recording's fields: a row binds when it holds the one chosen.
    _offer_fields();
    return problems;
}
