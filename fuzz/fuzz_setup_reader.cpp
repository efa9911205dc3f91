// The set-up reader with arbitrary bytes. Nothing may crash; a refused input must leave the
// model of the window exactly as it was, with a reason in both languages; an accepted one must
// change only the parts it holds, and the model must then come back unchanged through the
// writer and the reader. Half of the inputs start from a good file with a few bytes changed, so
// the checks past the JSON syntax are reached often.
#include <fuzzer/FuzzedDataProvider.h>

#include <QByteArray>
#include <QJsonObject>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "setup_error.h"
#include "setup_reader.h"
#include "setup_writer.h"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "set-up reader fault: %s\n", what);
    std::abort();
}

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

// The window as a model: every part set, to values that differ from any a small file gives.
Setup window_model() {
    Setup s;
    s.connection = Setup::Connection{QStringLiteral("127.0.0.1"), 50602};
    Setup::Scope scope;
    scope.channels = 4;
    scope.display_time_s = 0.5;
    scope.auto_redraw = true;
    scope.trigger = {ControlChoices::TRIGGER_MODES.first(),
                     std::nullopt,
                     ControlChoices::TRIGGER_CONDITIONS.first(),
                     ControlChoices::NO_REFERENCE,
                     0,
                     20};
    s.scope = scope;
    Setup::Trajectory trajectory;
    trajectory.axis_x = 1;
    trajectory.axis_y = 2;
    trajectory.point_step = 10;
    trajectory.view = ControlChoices::VIEW_XY;
    s.trajectory = trajectory;
    s.frequency = Setup::Frequency{ControlChoices::FREQUENCY_SOURCES.first(),
                                   std::nullopt,
                                   std::nullopt,
                                   ControlChoices::FREQUENCY_VIEWS.first(),
                                   ControlChoices::FREQUENCY_WINDOWS.first(),
                                   8192,
                                   false,
                                   false};
    s.window = Setup::Window{1366, 768, QStringLiteral("tab_scope")};
    s.math = Setup::Math{};
    s.math->rows[0] = {true, QStringLiteral("[Позиция REF / Ось 1] - [Позиция / Ось 1]"),
                       ControlChoices::MATH_FILTERS.last(), 100, 1};
    s.recorder = Setup::Recorder{};
    s.viewer = QJsonObject{{QStringLiteral("model"), true}};
    return s;
}

QByteArray fuzzed_file(FuzzedDataProvider& input) {
    if (input.ConsumeBool()) {
        const std::string bytes = input.ConsumeRemainingBytesAsString();
        return QByteArray(bytes.data(), int(bytes.size()));
    }
    static const QByteArray good = SetupWriter::to_json(window_model());
    QByteArray file = good;
    const int changes = input.ConsumeIntegralInRange<int>(1, 4);
    for (int i = 0; i < changes && input.remaining_bytes() > 0; ++i) {
        const int at = input.ConsumeIntegralInRange<int>(0, file.size() - 1);
        switch (input.ConsumeIntegralInRange<int>(0, 2)) {
            case 0:
                file[at] = char(input.ConsumeIntegral<std::uint8_t>());
                break;
            case 1:
                file.remove(at, input.ConsumeIntegralInRange<int>(1, 8));
                break;
            default:
                file.insert(at, QByteArray::fromStdString(input.ConsumeRandomLengthString(8)));
        }
    }
    return file;
}

template <typename T>
bool kept_unless_loaded(const std::optional<T>& before, const std::optional<T>& after,
                        const std::optional<T>& loaded) {
    return loaded ? after == loaded : after == before;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool silenced = (qInstallMessageHandler(quiet), true);
    (void)silenced;
    FuzzedDataProvider input(data, size);
    const QByteArray file = fuzzed_file(input);

    const Setup before = window_model();
    Setup window = before;
    Setup loaded;
    try {
        loaded = SetupReader::read(file);
    } catch (const SetupError& error) {
        if (error.english().isEmpty() || error.russian().isEmpty()) fail("reason missing");
        // The window takes a set-up only through the reader: a second, merging read must refuse
        // the same bytes and leave the model as it was.
        try {
            SetupReader::read_into(file, window);
            fail("the same bytes accepted the second time");
        } catch (const SetupError&) {
        }
        if (window != before) fail("a refused set-up changed the window");
        return 0;
    }
    SetupReader::read_into(file, window);
    if (!kept_unless_loaded(before.connection, window.connection, loaded.connection) ||
        !kept_unless_loaded(before.scope, window.scope, loaded.scope) ||
        !kept_unless_loaded(before.trajectory, window.trajectory, loaded.trajectory) ||
        !kept_unless_loaded(before.frequency, window.frequency, loaded.frequency) ||
        !kept_unless_loaded(before.window, window.window, loaded.window) ||
        !kept_unless_loaded(before.math, window.math, loaded.math) ||
        !kept_unless_loaded(before.recorder, window.recorder, loaded.recorder) ||
        !kept_unless_loaded(before.viewer, window.viewer, loaded.viewer))
        fail("an accepted set-up changed a part it does not hold, or lost one it holds");
    try {
        if (SetupReader::read(SetupWriter::to_json(window)) != window)
            fail("the window's set-up changed through the writer and the reader");
    } catch (const SetupError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        fail("the writer wrote a set-up the reader refuses");
    }
    return 0;
}
