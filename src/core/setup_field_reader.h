#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

// Reads the values of one JSON object of a set-up, each checked for its type and range; the
// first value that does not fit throws SetupError naming its place ("scope.rows[3].multiplier",
// array entries counted from 1). The keys it was asked for are the ones it knows: finish() adds
// the others, by place, to the list of unknown keys.
class SetupFieldReader {
public:
    SetupFieldReader(const QJsonObject& object, const QString& place, QStringList& unknown_keys);

    // Place of a key of this object, or of the object itself for an empty key.
    QString place(const QString& key = QString()) const;
    bool has(const QString& key) const { return _object.contains(key); }
    // The key's value as it is, unchecked and not yet counted as asked for.
    QJsonValue peek(const QString& key) const { return _object.value(key); }

    bool boolean(const QString& key);
    double number(const QString& key, double low, double high);
    qint64 whole(const QString& key, qint64 low, qint64 high);
    // A whole number, or null for none.
    std::optional<qint64> whole_or_null(const QString& key, qint64 low, qint64 high);
    QString text(const QString& key);
    // A text, or null for none.
    std::optional<QString> text_or_null(const QString& key);
    // One of `choices`, exactly.
    QString choice(const QString& key, const QStringList& choices);
    // The entry of `choices` equal to the number (to a relative 1e-9: decimal texts of the
    // same value), returned exactly.
    template <typename List>
    double number_choice(const QString& key, const List& choices);
    QJsonObject object(const QString& key);
    // An object's values, read by a reader of their own.
    SetupFieldReader part(const QString& key);
    // An array of exactly `size` objects, each read by a reader of its own (entry i: index i).
    std::vector<SetupFieldReader> rows(const QString& key, int size);

    // Notes the keys nobody asked for as unknown.
    void finish();

    [[noreturn]] void fail(const QString& key, const QString& english,
                           const QString& russian) const;
    [[noreturn]] static void refuse(const QString& english, const QString& russian);

    // A number as a reason shows it.
    static QString number_text(double value);

private:
    QJsonValue _value(const QString& key);
    [[noreturn]] void _wrong_type(const QString& key, const QString& english,
                                  const QString& russian) const;
    [[noreturn]] void _not_in_list(const QString& key, const QString& value,
                                   const QStringList& choices) const;

    QJsonObject _object;
    QString _place;
    QStringList& _unknown_keys;
    QSet<QString> _asked;
};

template <typename List>
double SetupFieldReader::number_choice(const QString& key, const List& choices) {
    const double value =
        number(key, -std::numeric_limits<double>::max(), std::numeric_limits<double>::max());
    QStringList texts;
    for (const auto choice : choices) {
        const double scale = std::max(std::abs(value), std::abs(double(choice)));
        if (std::abs(value - double(choice)) <= 1e-9 * scale) return double(choice);
        texts.append(number_text(double(choice)));
    }
    _not_in_list(key, number_text(value), texts);
}
