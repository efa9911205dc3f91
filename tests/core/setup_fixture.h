/*
 * Builds a set-up in which every part is filled and values differ from the window's defaults, with
 * Cyrillic text, negative and fractional numbers, and gaps left at defaults in some rows.
 * full_setup_object turns it into the JSON object that SetupWriter produces. with_value returns a
 * copy of a JSON tree with one value at a path replaced or removed, and json_bytes serialises the
 * result again. A test can take the object, change one path, and write the bytes out as a file.
 */
#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>

#include "setup.h"
#include "setup_writer.h"

// A set-up with every part present and every value away from the window's defaults, so a value
// lost or swapped on the way through a file shows.
inline Setup full_setup() {
    Setup s;
    // A connection that is not local and a port that is not a common default, so a swapped or
    // dropped value is noticed.
    s.connection = Setup::Connection{QStringLiteral("192.168.7.21"), 50777};

    Setup::Scope scope;
    scope.channels = 6;
    // Null entries leave that row's field at its default, so both a set field and an unset field
    // are written.
    const char* fields[] = {"Позиция / Ось 1", nullptr,         "DOUT 3", "Ускорение REF / Ось 10",
                            "DIN 8 / Резерв",  "Метка времени", nullptr,  "Reserved_34"};
    // With i % 3 != 1, rows 1, 4 and 7 are switched off, and the multiplier index (i + 3) % 8
    // gives row 0 entry 3 and row 5 entry 0, so no two neighbouring rows share a multiplier.
    for (int i = 0; i < ControlChoices::SCOPE_CHANNELS; ++i) {
        scope.rows[i].on = i % 3 != 1;
        if (fields[i]) scope.rows[i].field = QString::fromUtf8(fields[i]);
        scope.rows[i].multiplier = ControlChoices::MULTIPLY_LIST[(i + 3) % 8];
    }
    scope.display_time_s = 0.7;
    scope.auto_redraw = false;
    scope.cursors.on = true;
    scope.cursors.a_s = -0.0125;
    scope.cursors.b_s = 0.3875;
    scope.cursors.step_channel = 3;
    // Positional initialisation: the values fill the trigger's members in their declared order,
    // with a negative whole number and a small count last.
    scope.trigger = {QStringLiteral("Однократный"),
                     QStringLiteral("Скорость / Ось 2"),
                     QStringLiteral("Выход за ±уровень"),
                     QStringLiteral("Скорость REF / Ось 2"),
                     -123456,
                     35};
    s.scope = scope;

    Setup::Trajectory trajectory;
    trajectory.axis_x = 9;
    trajectory.axis_y = 3;
    trajectory.point_step = 50;
    trajectory.view = ControlChoices::VIEW_TIME;
    for (int i = 0; i < ControlChoices::TIME_VIEW_ROWS; ++i)
        trajectory.time_rows[i] = {i % 2 == 0, ControlChoices::MULTIPLY_LIST[7 - i % 8]};
    trajectory.color_by_error = true;
    trajectory.cursors = {true, 1.5, 2.25};
    s.trajectory = trajectory;

    s.frequency = Setup::Frequency{QStringLiteral("Запись 2D"),
                                   QStringLiteral("Скорость REF X"),
                                   QStringLiteral("Позиция Y"),
                                   QStringLiteral("Частотная характеристика"),
                                   QStringLiteral("Flat top"),
                                   32768,
                                   true,
                                   true};
    s.window = Setup::Window{1280, 744, QStringLiteral("tab_frequency")};
    Setup::Math math;
    math.rows[0] = {true, QStringLiteral("[Позиция REF / Ось 1] - [Позиция / Ось 1]"),
                    QStringLiteral("ФНЧ"), 250, 0.01};
    // An off row whose expression text has unbalanced parentheses is stored as written; row 2 is
    // left at its defaults.
    math.rows[1] = {false, QStringLiteral("sqrt(("), QStringLiteral("Производная"), 5000, 10};
    math.rows[3] = {true, QStringLiteral("2 * [Скорость / Ось 2]"), QStringLiteral("Интеграл"), 1,
                    100};
    s.math = math;
    s.recorder = Setup::Recorder{
        QStringLiteral("Каналы осциллографа"), QStringLiteral("По событию"), 0.25, 12.5, 90, 15};
    // An empty viewer object, present rather than absent.
    s.viewer = QJsonObject{};
    return s;
}

// The set-up file of full_setup() as a JSON object, for tests that change one value.
inline QJsonObject full_setup_object() {
    // The round trip goes through the real writer, so a test edits exactly what a saved file would
    // hold.
    return QJsonDocument::fromJson(SetupWriter::to_json(full_setup())).object();
}

// Stands for a value taken out of a file.
inline const QJsonValue REMOVED(QJsonValue::Undefined);

// The object with the value at `path` replaced (REMOVED removes it). Path steps
// into arrays are indexes from 0.
inline QJsonValue with_value(const QJsonValue& at, const QStringList& path,
                             const QJsonValue& value) {
    // An empty path replaces the whole value, which ends the recursion.
    if (path.isEmpty()) return value;
    const QStringList rest = path.mid(1);
    // An array step reads its index with toInt, so a step that is not a number gives index 0.
    if (at.isArray()) {
        QJsonArray array = at.toArray();
        const int index = path.first().toInt();
        // REMOVED on the last step deletes the element, so later indexes shift down by one.
        if (rest.isEmpty() && value.isUndefined()) {
            array.removeAt(index);
            return array;
        }
        // QJsonArray and QJsonObject are values, so each level works on a copy and the changed
        // child is written back into it on the way up.
        array[index] = with_value(array.at(index), rest, value);
        return array;
    }
    // Any value that is not an array is read as an object; a missing or non-object value gives an
    // empty one, so a path through absent keys creates the objects it needs.
    QJsonObject object = at.toObject();
    if (rest.isEmpty() && value.isUndefined())
        object.remove(path.first());
    else
        object[path.first()] = with_value(object.value(path.first()), rest, value);
    return object;
}

// A value that is neither array nor object becomes an empty object document.
inline QByteArray json_bytes(const QJsonValue& value) {
    return value.isArray() ? QJsonDocument(value.toArray()).toJson()
                           : QJsonDocument(value.toObject()).toJson();
}
