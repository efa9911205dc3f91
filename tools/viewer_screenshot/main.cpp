// Writes a long recording of eight fields from the stand-in's generator (--write), or opens one
// in the window's recording viewer with the eight fields bound and saves a picture (--open).
// Used for the README's screenshot of an hour-long recording.
#include <QApplication>
#include <QCheckBox>
#include <QCommandLineParser>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QTest>
#include <cstdio>
#include <vector>

#include "control_choice.h"
#include "form_error.h"
#include "form_widget.h"
#include "logger.h"
#include "oscilloscope.h"
#include "plot_canvas.h"
#include "record_columns.h"
#include "record_generator.h"
#include "recorded_fields.h"
#include "recording_cursors.h"
#include "recording_file.h"
#include "recording_plot.h"
#include "recording_viewer.h"
#include "scope_table.h"

namespace {

// Writes a recording from the generator's records, or opens one in the recording viewer and saves
// a picture of it, depending on which option is given. The writer fills the file step by step,
// each step as many records as the file has room for, split into the chosen fields' columns, and
// adds marks and one gap as it passes their positions. The viewer path binds the same rows to
// channels in order, times opening, drawing, fourteen zoom steps and the cursor figures, and
// prints each timing. Each failure returns 1 from the mode's function.
struct Row {
    const char* field;
    double multiplier;
};
// Row n is bound to channel n in show, and the same field names choose the columns written by
// write, so the order matters to both.
const std::vector<Row> ROWS = {{"Позиция / Ось 1", 0.001},   {"Позиция / Ось 2", 0.001},
                               {"Скорость / Ось 1", 0.0001}, {"Скорость / Ось 2", 0.0001},
                               {"Позиция / Ось 3", 0.001},   {"Скорость / Ось 3", 0.0001},
                               {"Позиция / Ось 4", 0.001},   {"Скорость / Ось 4", 0.0001}};

int write(const QString& path, double minutes) {
    const OutputStreamerStructure layout;
    std::vector<int> chosen;
    for (const Row& row : ROWS)
        chosen.push_back(layout.parse_field_name(QString::fromUtf8(row.field)));
    const RecordedFields fields(layout, false, chosen);
    RecordingFile::Header header;
    // The start is set the recording's length into the past, so the recording ends at about the
    // moment it is written.
    header.started = QDateTime::currentDateTime().addSecs(-static_cast<qint64>(minutes * 60));
    header.source = QStringLiteral("127.0.0.1:50602");
    RecordingFile file(path, fields, header);
    RecordGenerator generator;
    RecordColumns columns(layout, fields.indexes(), RecordingFile::CHUNK_RECORDS);
    // A --minutes that fails to parse reads as 0, which gives an empty recording.
    const auto total = static_cast<qint64>(minutes * 60 * RecordingFile::RATE_HZ);
    std::vector<char> records(generator.record_bytes() * RecordingFile::CHUNK_RECORDS);
    // A mark every ten minutes and a short gap in the middle, for the event marks.
    const qint64 ten_minutes = 600LL * RecordingFile::RATE_HZ;
    for (qint64 k = 0; k < total;) {
        // No step takes more records than the file has room for or than remain, so the last step
        // may be short.
        const int count = static_cast<int>(std::min<qint64>(file.room(), total - k));
        generator.generate(static_cast<size_t>(count), records.data());
        columns.split(reinterpret_cast<const qint32*>(records.data()), count, file.destinations());
        file.commit(count, 0);
        // A mark goes at each multiple of ten minutes a step crosses or ends on; for 60 minutes
        // that is six marks, the last at the very end, and none at zero.
        if (k / ten_minutes != (k + count) / ten_minutes)
            file.add_event({(k + count) / ten_minutes * ten_minutes, RecordingEventKind::MARK, 0},
                           0);
        // Only the step whose range holds the midpoint adds the gap, so it is added once, and not
        // at all for an empty recording.
        if (k <= total / 2 && total / 2 < k + count)
            file.add_event({total / 2, RecordingEventKind::GAP, 40000}, 0);
        k += count;
    }
    file.close();
    std::printf("%s\n", qPrintable(path));
    return 0;
}

int show(QApplication& app, const QString& recording, const QString& form_dir,
         const QString& output) {
    std::unique_ptr<Oscilloscope> window;
    try {
        // A form that cannot be loaded throws FormError; its message goes to stderr.
        window = std::make_unique<Oscilloscope>(form_dir);
    } catch (const FormError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    window->resize(1366, 768);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) return 1;
    form_widget<QTabWidget>(window.get(), QStringLiteral("tab_widget"))
        ->setCurrentWidget(form_widget<QWidget>(window.get(), QStringLiteral("tab_recorder")));
    RecordingViewer& viewer = window->recording_viewer();
    QElapsedTimer timer;
    timer.start();
    // The timer runs from opening through binding and the first repaint, so the printed time
    // covers all three.
    if (!viewer.open(recording)) return 1;
    ScopeTable& table = viewer.table();
    for (size_t n = 0; n < ROWS.size(); ++n) {
        const int ch = static_cast<int>(n);
        if (!table.choose_field(ch, QString::fromUtf8(ROWS[n].field)) ||
            !table.choose_multiplier(ch, ControlChoices::multiply_text(ROWS[n].multiplier)))
            return 1;
        table.set_on(ch, true);
    }
    viewer.plot().canvas()->repaint_now();
    std::printf("open and draw of %zu fields: %lld ms\n", ROWS.size(),
                static_cast<long long>(timer.elapsed()));
    // Zoom steps of the toolbar's kind, from the whole recording to single samples.
    PlotCanvas& canvas = *viewer.plot().canvas();
    // Each step keeps 35 % of the range around a point a third of the way in: [0, 3600] becomes
    // [780, 2040], width 1260; after fourteen steps an hour shrinks to about 1.5 ms.
    for (int step = 0; step < 14; ++step) {
        const auto [lower, upper] = canvas.x_range();
        const double at = lower + (upper - lower) / 3;
        timer.restart();
        canvas.set_x_range(at - (at - lower) * 0.35, at + (upper - at) * 0.35);
        canvas.repaint_now();
        std::printf("zoom step to %.6g s: %lld ms\n", (upper - lower) * 0.35,
                    static_cast<long long>(timer.elapsed()));
    }
    viewer.plot().show_all();
    form_widget<QCheckBox>(window.get(), QStringLiteral("check_box_cursors_record"))
        ->setChecked(true);
    // The figures of every sample between the cursors: half an hour of eight fields.
    timer.restart();
    // Up to five minutes is allowed for the cursor figures; a timeout returns 1 before anything is
    // saved.
    if (!QTest::qWaitFor([&] { return !viewer.cursors().computing(); }, 300000)) return 1;
    std::printf(
        "cursor figures over %lld samples: %lld ms\n",
        static_cast<long long>(viewer.chosen_range()->second - viewer.chosen_range()->first),
        static_cast<long long>(timer.elapsed()));
    // Pending repaints are let through before the grab, so the picture shows the finished figures.
    QTest::qWait(500);
    app.processEvents();
    if (!window->grab().save(output)) return 1;
    std::printf("%s\n", qPrintable(output));
    window->close();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    setup_logging();
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOptions({{"write", "Recording file to write.", "file"},
                       {"minutes", "Length of the recording written.", "minutes", "60"},
                       {"open", "Recording file to show.", "file"},
                       {"form-dir", "Folder of the window form.", "folder"},
                       {"output", "PNG file to write.", "file", "screenshot_viewer.png"}});
    parser.process(app);
    // --write wins when both modes are given; with neither, exit code 2 tells a usage error from a
    // failure's 1.
    if (parser.isSet("write"))
        return write(parser.value("write"), parser.value("minutes").toDouble());
    if (parser.isSet("open"))
        return show(app, parser.value("open"), parser.value("form-dir"), parser.value("output"));
    std::fprintf(stderr, "--write or --open is needed.\n");
    return 2;
}
