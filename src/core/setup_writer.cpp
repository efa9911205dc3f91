/*
 * Turns a Setup into indented JSON text and saves it to disk. Each part the setup holds is
 * converted by its own function into a Node tree, which keeps keys in the order they were added.
 * write_node then renders that tree with two-space indentation and uses Qt's compact serializer
 * only for single values, so escaping and number text match Qt's. to_json puts the header keys
 * first and then the parts in a fixed order, skipping the absent ones. write passes the bytes
 * through a QSaveFile and turns each failure into a SetupError carrying the path and the reason.
 */
#include "setup_writer.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <type_traits>
#include <utility>
#include <vector>

#include "setup_error.h"
#include "version.h"

namespace {

// A JSON object whose keys keep the order they were added in (QJsonObject sorts them).
struct Node {
    // Read only when kind is Leaf. Object nodes use members and Array nodes use entries, and
    // write_node reads only the container that matches kind.
    QJsonValue value;
    // Pairs kept in insertion order. Nothing merges duplicates, so adding a key twice writes it
    // twice.
    std::vector<std::pair<QString, Node>> members;
    std::vector<Node> entries;
    enum Kind { Leaf, Object, Array } kind = Leaf;

    // Implicit from QJsonValue, so any leaf value converts to a Node where one is expected. The
    // default is a Leaf holding JSON null.
    Node(const QJsonValue& leaf = QJsonValue()) : value(leaf) {}
    static Node object() { return kind_of(Object); }
    static Node array() { return kind_of(Array); }
    // Returns *this so that calls chain, as in Node::object().add(a, x).add(b, y), which builds a
    // whole object in one expression.
    Node& add(const QString& key, Node node) {
        members.emplace_back(key, std::move(node));
        return *this;
    }
    // A leaf: anything QJsonValue takes.
    template <typename T, typename = std::enable_if_t<!std::is_same_v<std::decay_t<T>, Node>>>
    Node& add(const QString& key, const T& leaf) {
        // The enable_if keeps Node arguments on the overload above. Any other type is wrapped
        // through QJsonValue's constructor, so a type that QJsonValue cannot take fails to compile
        // here.
        return add(key, Node(QJsonValue(leaf)));
    }
    // An array entry: write_node reads entries only when kind is Array.
    Node& add(Node node) {
        entries.push_back(std::move(node));
        return *this;
    }

private:
    // object() and array() both come here, so a container is always a default Node whose kind has
    // been overwritten, with empty members and entries.
    static Node kind_of(Kind kind) {
        Node node;
        node.kind = kind;
        return node;
    }
};

// One value as Qt writes it: escapes, UTF-8, numbers in their shortest exact form.
QByteArray leaf_text(const QJsonValue& value) {
    // QJsonDocument serializes only arrays and objects, so the value is wrapped in a one-element
    // array. The compact text of [x] is the bracket, x, and the bracket, so mid(1, size - 2) keeps
    // x alone. For example, the string a"b gives ["a\"b"], which becomes "a\"b".
    const QByteArray list = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return list.mid(1, list.size() - 2);
}

// depth is the nesting level of node. Its children are indented 2 * (depth + 1) spaces and its
// closing bracket 2 * depth, so the top object at depth 0 has keys at two spaces and closes at
// column 0.
void write_node(const Node& node, int depth, QByteArray& out) {
    const QByteArray indent(2 * (depth + 1), ' ');
    const QByteArray close(2 * depth, ' ');
    switch (node.kind) {
        case Node::Leaf:
            out += leaf_text(node.value);
            return;
        case Node::Object:
            out += '{';
            for (std::size_t i = 0; i < node.members.size(); ++i) {
                // The first member goes on a new line after the brace and later ones after a
                // comma. Keys pass through leaf_text, so they are escaped like string values.
                out += (i ? ",\n" : "\n") + indent + leaf_text(node.members[i].first) + ": ";
                write_node(node.members[i].second, depth + 1, out);
            }
            // An empty container prints as {} on one line. Otherwise the closing brace sits on its
            // own line at the parent's indent.
            out += node.members.empty() ? QByteArray("}") : "\n" + close + '}';
            return;
        case Node::Array:
            out += '[';
            for (std::size_t i = 0; i < node.entries.size(); ++i) {
                out += (i ? ",\n" : "\n") + indent;
                write_node(node.entries[i], depth + 1, out);
            }
            out += node.entries.empty() ? QByteArray("]") : "\n" + close + ']';
            return;
    }
}

// A part kept as it was read (QJsonObject: keys in Qt's order).
Node raw(const QJsonValue& value) {
    // Rebuilds a parsed value as a Node tree, recursing into objects and arrays, so that it is
    // laid out like the rest of the file.
    if (value.isObject()) {
        Node node = Node::object();
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) node.add(it.key(), raw(*it));
        return node;
    }
    if (value.isArray()) {
        Node node = Node::array();
        for (const QJsonValue& entry : value.toArray()) node.add(raw(entry));
        return node;
    }
    return Node(value);
}

// An unset optional is written as an explicit null rather than being left out, so the key is
// always present.
Node text_or_null(const std::optional<QString>& text) {
    return text ? Node(*text) : Node(QJsonValue::Null);
}

// Shared by scope and trajectory. scope appends step_channel afterwards, so its key order is on,
// a_s, b_s, step_channel.
Node cursors(const Setup::Cursors& cursors) {
    return Node::object()
        .add(QStringLiteral("on"), cursors.on)
        .add(QStringLiteral("a_s"), cursors.a_s)
        .add(QStringLiteral("b_s"), cursors.b_s);
}

Node scope(const Setup::Scope& scope) {
    Node rows = Node::array();
    for (const Setup::ScopeRow& row : scope.rows)
        rows.add(Node::object()
                     .add(QStringLiteral("on"), row.on)
                     .add(QStringLiteral("field"), text_or_null(row.field))
                     .add(QStringLiteral("multiplier"), row.multiplier));
    Node scope_cursors = cursors(scope.cursors);
    const std::optional<int> step = scope.cursors.step_channel;
    // Unset gives null. A value above MATH_STEP_BASE is written as the math name of its offset
    // from the base, and any other value as the plain integer.
    scope_cursors.add(QStringLiteral("step_channel"),
                      !step ? Node(QJsonValue::Null)
                      : *step > ControlChoices::MATH_STEP_BASE
                          ? Node(ControlChoices::math_name(*step - ControlChoices::MATH_STEP_BASE))
                          : Node(*step));
    const Setup::Trigger& t = scope.trigger;
    // Nested objects are built inline, so their key order is the order of these add calls.
    return Node::object()
        .add(QStringLiteral("channels"), scope.channels)
        .add(QStringLiteral("rows"), rows)
        .add(QStringLiteral("display_time_s"), scope.display_time_s)
        .add(QStringLiteral("auto_redraw"), scope.auto_redraw)
        .add(QStringLiteral("cursors"), scope_cursors)
        .add(QStringLiteral("trigger"),
             Node::object()
                 .add(QStringLiteral("mode"), t.mode)
                 .add(QStringLiteral("field"), text_or_null(t.field))
                 .add(QStringLiteral("condition"), t.condition)
                 .add(QStringLiteral("reference"), t.reference)
                 .add(QStringLiteral("level"), double(t.level))
                 .add(QStringLiteral("position_percent"), t.position_percent));
}

// time_rows keeps each row's on flag and multiplier, in row order.
Node trajectory(const Setup::Trajectory& trajectory) {
    Node rows = Node::array();
    for (const Setup::TimeRow& row : trajectory.time_rows)
        rows.add(Node::object()
                     .add(QStringLiteral("on"), row.on)
                     .add(QStringLiteral("multiplier"), row.multiplier));
    return Node::object()
        .add(QStringLiteral("axis_x"), trajectory.axis_x)
        .add(QStringLiteral("axis_y"), trajectory.axis_y)
        .add(QStringLiteral("point_step"), trajectory.point_step)
        .add(QStringLiteral("view"), trajectory.view)
        .add(QStringLiteral("time_rows"), rows)
        .add(QStringLiteral("color_by_error"), trajectory.color_by_error)
        .add(QStringLiteral("cursors"), cursors(trajectory.cursors));
}

// input and output become null when unset.
Node frequency(const Setup::Frequency& frequency) {
    return Node::object()
        .add(QStringLiteral("source"), frequency.source)
        .add(QStringLiteral("input"), text_or_null(frequency.input))
        .add(QStringLiteral("output"), text_or_null(frequency.output))
        .add(QStringLiteral("view"), frequency.view)
        .add(QStringLiteral("window"), frequency.window)
        .add(QStringLiteral("segment"), frequency.segment)
        .add(QStringLiteral("db"), frequency.db)
        .add(QStringLiteral("phase_wrap"), frequency.phase_wrap);
}

// Each math row keeps expression, filter, cutoff and multiplier, in row order.
Node math(const Setup::Math& math) {
    Node rows = Node::array();
    for (const Setup::MathRow& row : math.rows)
        rows.add(Node::object()
                     .add(QStringLiteral("on"), row.on)
                     .add(QStringLiteral("expression"), row.expression)
                     .add(QStringLiteral("filter"), row.filter)
                     .add(QStringLiteral("cutoff_hz"), row.cutoff_hz)
                     .add(QStringLiteral("multiplier"), row.multiplier));
    return Node::object().add(QStringLiteral("rows"), rows);
}

// All recorder settings are written as leaves in this fixed order.
Node recorder(const Setup::Recorder& recorder) {
    return Node::object()
        .add(QStringLiteral("fields"), recorder.fields)
        .add(QStringLiteral("mode"), recorder.mode)
        .add(QStringLiteral("before_s"), recorder.before_s)
        .add(QStringLiteral("after_s"), recorder.after_s)
        .add(QStringLiteral("minutes"), recorder.minutes)
        .add(QStringLiteral("split_minutes"), recorder.split_minutes);
}

// An empty optional leaves the part out, key and all. Otherwise make turns the held value into a
// Node.
template <typename Part, typename Make>
void add_part(Node& top, const QString& key, const std::optional<Part>& part, Make make) {
    if (part) top.add(key, make(*part));
}

}  // namespace

// The four header keys always come first, then each part that is present, in the order of the
// add_part calls below.
QByteArray SetupWriter::to_json(const Setup& setup) {
    // Local time with its offset from UTC, so the time stays unambiguous.
    const QDateTime now = QDateTime::currentDateTime();
    // A local QDateTime's ISO string has no offset. Converting it to an offset-from-UTC time with
    // the same offset keeps the clock reading and adds the suffix, so three hours ahead of UTC
    // ends in +03:00.
    const QString saved = now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODate);
    Node top = Node::object()
                   .add(QStringLiteral("format"), Setup::FORMAT)
                   .add(QStringLiteral("version"), Setup::VERSION)
                   .add(QStringLiteral("program"), PROGRAM + QLatin1Char(' ') + Version::full())
                   .add(QStringLiteral("saved"), saved);
    // Generic lambda: c is whatever type setup.connection holds.
    add_part(top, QStringLiteral("connection"), setup.connection, [](const auto& c) {
        return Node::object()
            .add(QStringLiteral("address"), c.address)
            .add(QStringLiteral("port"), c.port);
    });
    add_part(top, QStringLiteral("scope"), setup.scope, scope);
    add_part(top, QStringLiteral("trajectory"), setup.trajectory, trajectory);
    add_part(top, QStringLiteral("frequency"), setup.frequency, frequency);
    add_part(top, QStringLiteral("window"), setup.window, [](const auto& w) {
        return Node::object()
            .add(QStringLiteral("width"), w.width)
            .add(QStringLiteral("height"), w.height)
            .add(QStringLiteral("tab"), w.tab);
    });
    add_part(top, QStringLiteral("math"), setup.math, math);
    add_part(top, QStringLiteral("recorder"), setup.recorder, recorder);
    // The viewer part is held as a QJsonObject and passed through raw, so its contents are written
    // back unchanged except for key order.
    add_part(top, QStringLiteral("viewer"), setup.viewer,
             [](const QJsonObject& object) { return raw(object); });
    QByteArray out;
    write_node(top, 0, out);
    // The file ends with a line break.
    return out + '\n';
}

void SetupWriter::write(const Setup& setup, const QString& path) {
    // failed always throws, so the code after each call to it runs only when the step succeeded.
    // The message is built in English and in Russian.
    const auto failed = [&path](const QString& reason) {
        throw SetupError(QStringLiteral("cannot save %1: %2").arg(path, reason),
                         QStringLiteral("не удаётся сохранить %1: %2").arg(path, reason));
    };
    // QSaveFile writes a temporary in the same folder and renames it over the file on commit;
    // cancelled or failed, it removes the temporary.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) failed(file.errorString());
    // The JSON, including its saved time, is built only after the target has opened.
    const QByteArray bytes = to_json(setup);
    // A short count means not all bytes went out. The reason is read before cancelWriting, so the
    // message carries the write's own error.
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        failed(reason);
    }
    // commit renames the temporary over path. Errors from that rename surface here.
    if (!file.commit()) failed(file.errorString());
}
