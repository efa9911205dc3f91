/*
 * Reads one JSON object of a set-up key by key, checking each value's type, range or allowed
 * texts, and throws `SetupError` with an English and a Russian reason prefixed by the dotted path
 * of the offending key. Each reader records the keys it was asked for, and `finish` reports every
 * other key of its object to an unknown-key list shared by the whole tree of readers. `part` and
 * `rows` make child readers for nested objects and list entries, extending the path and sharing
 * that list. `finish` must therefore come after all reads of a reader, and each child needs its
 * own call.
 */
#include "setup_field_reader.h"

#include <utility>

#include "setup_error.h"

namespace {

// What a JSON value is, in English and in Russian.
std::pair<QString, QString> kind_of(const QJsonValue& value) {
    // `Undefined` falls through to the text "nothing" below the switch.
    switch (value.type()) {
        case QJsonValue::Null:
            return {QStringLiteral("null"), QStringLiteral("null")};
        case QJsonValue::Bool:
            return {QStringLiteral("true/false"), QStringLiteral("true/false")};
        case QJsonValue::Double:
            return {QStringLiteral("a number"), QStringLiteral("число")};
        case QJsonValue::String:
            return {QStringLiteral("a text"), QStringLiteral("текст")};
        case QJsonValue::Array:
            return {QStringLiteral("a list"), QStringLiteral("список")};
        case QJsonValue::Object:
            return {QStringLiteral("an object"), QStringLiteral("объект")};
        case QJsonValue::Undefined:
            break;
    }
    return {QStringLiteral("nothing"), QStringLiteral("ничего")};
}

QString quoted(const QString& text) {
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString guillemets(const QString& text) {
    return QStringLiteral("«") + text + QStringLiteral("»");
}

}  // namespace

SetupFieldReader::SetupFieldReader(const QJsonObject& object, const QString& place,
                                   QStringList& unknown_keys)
    : _object(object), _place(place), _unknown_keys(unknown_keys) {}

// An empty key names the reader itself, and a top-level reader with no place yields the bare key;
// place "scope" with key "rows[2]" gives "scope.rows[2]".
QString SetupFieldReader::place(const QString& key) const {
    if (key.isEmpty()) return _place;
    return _place.isEmpty() ? key : _place + QLatin1Char('.') + key;
}

// Always throws, so no call after it returns.
void SetupFieldReader::refuse(const QString& english, const QString& russian) {
    throw SetupError(english, russian);
}

// For example, a missing key gives "scope.display_time_s: missing".
void SetupFieldReader::fail(const QString& key, const QString& english,
                            const QString& russian) const {
    const QString where = place(key);
    refuse(where + QStringLiteral(": ") + english, where + QStringLiteral(": ") + russian);
}

void SetupFieldReader::_wrong_type(const QString& key, const QString& english,
                                   const QString& russian) const {
    // The value is read again only to name its kind, for example "expected a number, found a
    // text".
    const auto [found_english, found_russian] = kind_of(_object.value(key));
    fail(key, QStringLiteral("expected %1, found %2").arg(english, found_english),
         QStringLiteral("ожидается %1, а указано: %2").arg(russian, found_russian));
}

void SetupFieldReader::_not_in_list(const QString& key, const QString& value,
                                    const QStringList& choices) const {
    QStringList english, russian;
    for (const QString& choice : choices) {
        english.append(quoted(choice));
        russian.append(guillemets(choice));
    }
    fail(key,
         QStringLiteral("%1 is not one of %2")
             .arg(quoted(value), english.join(QStringLiteral(", "))),
         QStringLiteral("%1 нет среди вариантов: %2")
             .arg(guillemets(value), russian.join(QStringLiteral(", "))));
}

// Uses up to 12 significant digits, so 0.1 prints as "0.1" rather than as its binary expansion.
QString SetupFieldReader::number_text(double value) {
    return QString::number(value, 'g', 12);
}

// The key is marked as asked before the presence check.
QJsonValue SetupFieldReader::_value(const QString& key) {
    _asked.insert(key);
    if (!_object.contains(key))
        fail(key, QStringLiteral("missing"), QStringLiteral("нет значения"));
    return _object.value(key);
}

bool SetupFieldReader::boolean(const QString& key) {
    const QJsonValue value = _value(key);
    if (!value.isBool())
        _wrong_type(key, QStringLiteral("true or false"), QStringLiteral("true или false"));
    return value.toBool();
}

double SetupFieldReader::number(const QString& key, double low, double high) {
    const QJsonValue value = _value(key);
    if (!value.isDouble()) _wrong_type(key, QStringLiteral("a number"), QStringLiteral("число"));
    const double x = value.toDouble();
    // The bounds are inclusive. The test is negated so that a value comparing false to both bounds
    // is refused too.
    if (!(x >= low && x <= high))
        fail(key,
             QStringLiteral("%1 is outside %2 to %3")
                 .arg(number_text(x), number_text(low), number_text(high)),
             QStringLiteral("%1 вне пределов от %2 до %3")
                 .arg(number_text(x), number_text(low), number_text(high)));
    return x;
}

// The type test comes first in the condition, so a non-number never reaches the fraction test. A
// value such as 2.5 is reported as "expected a whole number, found a number".
qint64 SetupFieldReader::whole(const QString& key, qint64 low, qint64 high) {
    const QJsonValue value = _value(key);
    const double x = value.toDouble();
    if (!value.isDouble() || x != std::floor(x))
        _wrong_type(key, QStringLiteral("a whole number"), QStringLiteral("целое число"));
    if (!(x >= double(low) && x <= double(high)))
        fail(key, QStringLiteral("%1 is outside %2 to %3").arg(number_text(x)).arg(low).arg(high),
             QStringLiteral("%1 вне пределов от %2 до %3").arg(number_text(x)).arg(low).arg(high));
    return static_cast<qint64>(x);
}

// An absent key reads as `Undefined`, not null, so it still goes to `whole` and fails as missing.
// Only an explicit null gives nothing.
std::optional<qint64> SetupFieldReader::whole_or_null(const QString& key, qint64 low, qint64 high) {
    if (_object.value(key).isNull()) {
        _asked.insert(key);
        return std::nullopt;
    }
    return whole(key, low, high);
}

QString SetupFieldReader::text(const QString& key) {
    const QJsonValue value = _value(key);
    if (!value.isString()) _wrong_type(key, QStringLiteral("a text"), QStringLiteral("текст"));
    return value.toString();
}

// Presence is still required: a null must be written out.
std::optional<QString> SetupFieldReader::text_or_null(const QString& key) {
    const QJsonValue value = _value(key);
    if (value.isNull()) return std::nullopt;
    if (!value.isString())
        _wrong_type(key, QStringLiteral("a text or null"), QStringLiteral("текст или null"));
    return value.toString();
}

// The match is exact and case-sensitive, and the error lists every allowed choice.
QString SetupFieldReader::choice(const QString& key, const QStringList& choices) {
    const QString value = text(key);
    if (!choices.contains(value)) _not_in_list(key, value, choices);
    return value;
}

QJsonObject SetupFieldReader::object(const QString& key) {
    const QJsonValue value = _value(key);
    if (!value.isObject()) _wrong_type(key, QStringLiteral("an object"), QStringLiteral("объект"));
    return value.toObject();
}

// The child reports its own unknown keys only when its own `finish` is called.
SetupFieldReader SetupFieldReader::part(const QString& key) {
    return SetupFieldReader(object(key), place(key), _unknown_keys);
}

// The list must hold exactly `size` entries, each an object. Entries are named with a 1-based
// index, so the first entry of "rows" is "rows[1]".
std::vector<SetupFieldReader> SetupFieldReader::rows(const QString& key, int size) {
    const QJsonValue value = _value(key);
    if (!value.isArray()) _wrong_type(key, QStringLiteral("a list"), QStringLiteral("список"));
    const QJsonArray array = value.toArray();
    if (array.size() != size)
        fail(key, QStringLiteral("holds %1 entries, not %2").arg(array.size()).arg(size),
             QStringLiteral("%1 элементов вместо %2").arg(array.size()).arg(size));
    std::vector<SetupFieldReader> readers;
    for (int i = 0; i < size; ++i) {
        const QString entry = QStringLiteral("%1[%2]").arg(key).arg(i + 1);
        if (!array.at(i).isObject()) {
            const auto [found_english, found_russian] = kind_of(array.at(i));
            fail(entry, QStringLiteral("expected an object, found %1").arg(found_english),
                 QStringLiteral("ожидается объект, а указано: %1").arg(found_russian));
        }
        readers.emplace_back(array.at(i).toObject(), place(entry), _unknown_keys);
    }
    return readers;
}

// Unasked keys are collected with their full path, for example "scope.colour", rather than
// rejected.
void SetupFieldReader::finish() {
    for (auto it = _object.constBegin(); it != _object.constEnd(); ++it)
        if (!_asked.contains(it.key())) _unknown_keys.append(place(it.key()));
}
