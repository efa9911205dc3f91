// The recording viewer on the real window: opening (and refusing) recordings, traces equal to
// every sample at any zoom, events, the cursors' range saved and analysed, its set-up part.
#include <gtest/gtest.h>
#include <hdf5.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "control_choice.h"
#include "cursor_readout.h"
#include "export_writer.h"
#include "form_widget.h"
#include "frequency_tab.h"
#include "oscilloscope.h"
#include "plot_canvas.h"
#include "plot_trace.h"
#include "recording_cursors.h"
#include "recording_plot.h"
#include "recording_reader.h"
#include "recording_viewer.h"
#include "scope_table.h"
#include "setup.h"
#include "setup_controller.h"
#include "small_recording.h"
#include "start_actions.h"
#include "tree_combo_box.h"

namespace {

// Upper bound in milliseconds for waits on work that finishes later (cursor figures, saving a
// range, the frequency result, opening at start-up); the waits return as soon as their condition
// holds, so a large value only costs time when a test fails.
constexpr int WAIT_MS = 20000;
// Number of records in five seconds at SmallRecording::RATE; the opening test relies on it for the
// «00:00:05» length in the label and an x range of 0 to 5 s.
constexpr qint64 FIVE_SECONDS = 5 * SmallRecording::RATE;
// Label prefix after a successful open; the start-up test waits for it.
const QString OPENED = QStringLiteral("Открыта запись: ");
// Label prefix after a refused file; every refused case must start with it.
const QString OPEN_ERROR = QStringLiteral("Ошибка открытия записи: ");

// Each test gets a fresh temporary folder as the working directory and the real window shown on
// the recorder tab.
class RecordingViewerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(work.isValid());
        // Saved ranges are reported as paths from the working folder ("/data_saved/..."), and the
        // tests rebuild them by prepending work.path(), so the window must write into the
        // temporary folder.
        ASSERT_TRUE(QDir::setCurrent(work.path()));
        // A fixed size keeps the number of plot columns the same from run to run.
        window.resize(1366, 768);
        window.findChild<QTabWidget*>("tab_widget")
            ->setCurrentWidget(window.findChild<QWidget*>("tab_recorder"));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // Restores the folder captured in _previous when the fixture was built, before SetUp changed
    // it.
    void TearDown() override { QDir::setCurrent(_previous); }

    QString path(const char* name) const { return work.filePath(QString::fromLatin1(name)); }

    template <typename T>
    T* find(const QString& name) {
        // Looks up a named child of the window; the tests dereference the result without checking
        // for null.
        return form_widget<T>(&window, name);
    }
    QLabel* label() { return find<QLabel>("label_record_open"); }

    // Row n (1-based) shows the recording's slot, as a user's choice in the picker would.
    void bind(int n, int slot, double multiplier = 1) {
        ScopeTable& table = viewer().table();
        ASSERT_TRUE(ControlChoice::choose(
            find<TreeComboBox>(QStringLiteral("combo_box_record_field_%1").arg(n)),
            std::optional<QString>(SmallRecording::name(slot))));
        ASSERT_TRUE(table.choose_multiplier(n - 1, ControlChoices::multiply_text(multiplier)));
        find<QCheckBox>(QStringLiteral("check_box_record_ch_%1").arg(n))->setChecked(true);
    }

    RecordingViewer& viewer() { return window.recording_viewer(); }
    RecordingPlot& plot() { return viewer().plot(); }

    // Initialised when the fixture is built, before SetUp switches to the temporary folder.
    const QString _previous = QDir::currentPath();
    QTemporaryDir work;
    // Declared after work, so it is destroyed first and the window is gone before the temporary
    // folder is removed.
    Oscilloscope window{OSC_FORM_DIR};
};

// The min and max of every sample of each pixel column of the view, as drawing every sample
// would give them; columns without a sample are left out.
std::vector<std::pair<double, double>> every_sample_envelope(int slot, double first, double last,
                                                             int columns, qint64 samples,
                                                             double scale) {
    // Samples per column. For example, first = 0, last = 1000 and 500 columns give width 2, so
    // column 3 covers samples ceil(6) = 6 up to, not including, ceil(8) = 8.
    const double width = (last - first) / columns;
    std::vector<std::pair<double, double>> found;
    for (int c = 0; c < columns; ++c) {
        // The view may start before sample 0 or end past the last sample; both ends are clamped to
        // the recording.
        const auto begin = std::max<qint64>(0, qint64(std::ceil(first + c * width)));
        const auto end = std::min(samples, qint64(std::ceil(first + (c + 1) * width)));
        // Columns wholly outside the recording hold no sample and are skipped, so the list can be
        // shorter than columns.
        if (begin >= end) continue;
        // Starting at the infinities lets the first sample set both low and high.
        double low = INFINITY, high = -INFINITY;
        for (qint64 k = begin; k < end; ++k) {
            low = std::min(low, SmallRecording::value(slot, k) * scale);
            high = std::max(high, SmallRecording::value(slot, k) * scale);
        }
        found.emplace_back(low, high);
    }
    return found;
}

// The trace's points taken two by two: each column's low and high.
std::vector<std::pair<double, double>> drawn_envelope(const PlotTrace& trace) {
    // An odd trailing point, such as the single point of an empty trace, is dropped by the i + 1
    // bound.
    std::vector<std::pair<double, double>> drawn;
    const QVector<double>& y = trace.y_data();
    // Each pair is ordered with min and max, so the test does not depend on which of the two
    // points the trace draws first.
    for (int i = 0; i + 1 < y.size(); i += 2)
        drawn.emplace_back(std::min(y[i], y[i + 1]), std::max(y[i], y[i + 1]));
    return drawn;
}

}  // namespace

TEST_F(RecordingViewerTest, OpensWithItsLengthAndFieldsAndNothingBound) {
    SmallRecording::write(path("rec.h5"), FIVE_SECONDS);
    ASSERT_TRUE(viewer().open(path("rec.h5")));
    EXPECT_EQ(label()->text(), QStringLiteral("Открыта запись: rec.h5, 00:00:05, %1 полей")
                                   .arg(SmallRecording::slot_count()));
    // An empty style sheet means the label is not styled as an error; the refused-file test
    // expects a non-empty one.
    EXPECT_TRUE(label()->styleSheet().isEmpty());
    for (int row = 0; row < RecordingPlot::ROWS; ++row) {
        // An unbound row holds at most one point.
        EXPECT_TRUE(plot().trace(row)->x_data().size() <= 1) << "row " << row << " is drawn";
        // The picker holds the recorded fields alone.
        auto* picker = find<TreeComboBox>(QStringLiteral("combo_box_record_field_%1").arg(row + 1));
        int leaves = 0;
        // A top-level item with children counts as its children; a childless one counts as a
        // single leaf.
        for (int r = 0; r < picker->tree_model()->rowCount(); ++r) {
            const auto* item = picker->tree_model()->item(r);
            leaves += item->rowCount() ? item->rowCount() : 1;
        }
        EXPECT_EQ(leaves, SmallRecording::slot_count());
    }
    // The x axis is in seconds and spans the whole recording.
    EXPECT_DOUBLE_EQ(plot().canvas()->x_range().first, 0);
    EXPECT_DOUBLE_EQ(plot().canvas()->x_range().second, 5);
}

TEST_F(RecordingViewerTest, TracesAreTheEnvelopeOfEverySampleAtEveryZoom) {
    // The extra 123 records keep the length from being a round number, so the last column of the
    // full view is only partly filled.
    const qint64 samples = 3 * FIVE_SECONDS + 123;
    SmallRecording::write(path("rec.h5"), samples);
    ASSERT_TRUE(viewer().open(path("rec.h5")));
    const int slot = 1;
    bind(1, slot, 0.1);
    PlotCanvas& canvas = *plot().canvas();
    // The wheel is sent at mid-height of the axes; only the horizontal position matters to the
    // zoom.
    const double pointer_y = canvas.axes_rect().center().y();

    // The whole recording, then narrower views by the wheel: down to a few samples a column,
    // then fewer than two.
    for (int step = 0; step < 7; ++step) {
        // Step 0 checks the whole recording; each later step sends six notches of 120 at 37%
        // across the axes, narrowing the view.
        if (step > 0) {
            const QPointF at(canvas.axes_rect().left() + canvas.axes_rect().width() * 0.37,
                             pointer_y);
            QWheelEvent wheel(at, canvas.mapToGlobal(at.toPoint()), QPoint(), QPoint(0, 120 * 6),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(&canvas, &wheel);
        }
        // The view in samples; first can be negative and last can pass the end, which is why both
        // checks below clamp.
        const auto [first, last] = plot().view_samples();
        const PlotTrace& trace = *plot().trace(0);
        SCOPED_TRACE(QStringLiteral("view %1 .. %2").arg(first).arg(last).toStdString());
        // The part of the view inside the recording is compared with two samples per column: above
        // that the trace must be the per-column envelope, otherwise the raw samples.
        if (std::min(last, double(samples)) - std::max(first, 0.0) > 2.0 * plot().columns()) {
            EXPECT_EQ(drawn_envelope(trace),
                      every_sample_envelope(slot, first, last, plot().columns(), samples, 0.1));
        } else {
            // The samples themselves, at k / rate.
            ASSERT_GT(trace.size(), 1);
            for (int i = 0; i < trace.size(); ++i) {
                // Each point's sample index is recovered from its time by rounding x * RATE.
                const auto k = qint64(std::llround(trace.x_data()[i] * SmallRecording::RATE));
                EXPECT_DOUBLE_EQ(trace.y_data()[i], SmallRecording::value(slot, k) * 0.1);
            }
            // The first raw point lies at or before the view's start, so the line enters from the
            // left edge.
            EXPECT_LE(trace.x_data().first() * SmallRecording::RATE, std::max(first, 0.0));
        }
    }
    // After seven zoom steps the view stops narrowing at RecordingPlot::LEAST_SAMPLES; 0.999
    // allows for rounding.
    EXPECT_GE(canvas.x_range().second - canvas.x_range().first,
              RecordingPlot::LEAST_SAMPLES / SmallRecording::RATE * 0.999);
}

TEST_F(RecordingViewerTest, EventsAreMarkedAndSteppedThrough) {
    // Events at 1 s, 2.5 s and 4 s; only the gap carries a count, 17, which the hover text
    // repeats.
    const std::vector<RecordingEvent> events = {
        {SmallRecording::RATE * 1, RecordingEventKind::MARK, 0},
        {SmallRecording::RATE * 5 / 2, RecordingEventKind::GAP, 17},
        {SmallRecording::RATE * 4, RecordingEventKind::CONNECTION, 0}};
    SmallRecording::write(path("rec.h5"), FIVE_SECONDS, events);
    ASSERT_TRUE(viewer().open(path("rec.h5")));
    EXPECT_EQ(plot().marks_shown(), 3);
    // Hover over the gap's mark: its kind, count and time of day.
    const double gap_x = plot().canvas()->data_to_pixel({2.5, 0}).x();
    // event_at takes a pixel x: two pixels off the gap's mark still hits it, forty pixels off does
    // not.
    const auto hovered = plot().event_at(gap_x + 2);
    ASSERT_TRUE(hovered.has_value());
    EXPECT_EQ(plot().event_text(*hovered),
              QStringLiteral("пропуск: не записано записей: 17, t = 2.500000 с (10:20:32.500)"));
    EXPECT_FALSE(plot().event_at(gap_x + 40).has_value());

    // A half-second window, so that stepping can be checked to keep the width.
    plot().canvas()->set_x_range(0, 0.5);
    auto centre = [&] {
        const auto [lower, upper] = plot().canvas()->x_range();
        return (lower + upper) / 2;
    };
    auto* next = find<QPushButton>("button_record_next_event");
    auto* previous = find<QPushButton>("button_record_prev_event");
    // Each click centres the next event; past the last one the view stays on 4 s.
    for (double expected : {1.0, 2.5, 4.0, 4.0}) {
        next->click();
        EXPECT_NEAR(centre(), expected, 1e-9);
        EXPECT_NEAR(plot().canvas()->x_range().second - plot().canvas()->x_range().first, 0.5,
                    1e-9);
    }
    // Going back mirrors this and stops at the first event, 1 s.
    for (double expected : {2.5, 1.0, 1.0}) {
        previous->click();
        EXPECT_NEAR(centre(), expected, 1e-9);
    }
    // Centred on 1 s with a width of 0.5 s, only the first mark lies in the view.
    EXPECT_EQ(plot().marks_shown(), 1);
}

TEST_F(RecordingViewerTest, CursorRangeSavedAsExportAndCsvSampleForSample) {
    SmallRecording::write(path("rec.h5"), FIVE_SECONDS);
    ASSERT_TRUE(viewer().open(path("rec.h5")));
    bind(1, 1, 0.1);
    bind(2, 2, 10);
    find<QCheckBox>("check_box_cursors_record")->setChecked(true);
    find<QDoubleSpinBox>("double_spin_box_cursor_a_record")->setValue(0.1);
    find<QDoubleSpinBox>("double_spin_box_cursor_b_record")->setValue(0.35);
    // The pair is the first sample and one past the last: the minimum below runs from 2000 through
    // 7000 inclusive.
    ASSERT_EQ(viewer().chosen_range(), (std::pair<qint64, qint64>{2000, 7001}));
    // The figures come from every sample between the cursors.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !viewer().cursors().computing(); }, WAIT_MS));
    auto* table = find<QTableWidget>("table_cursor_readout_record");
    ASSERT_EQ(table->rowCount(), 2);
    double low = INFINITY;
    for (qint64 k = 2000; k <= 7000; ++k) low = std::min(low, SmallRecording::value(1, k) * 0.1);
    // Column 3 of the first row is compared with the lowest scaled sample between the cursors.
    EXPECT_EQ(table->item(0, 3)->text(), CursorReadout::number_text(low));

    // The spy is set before the click so that a signal sent at once is not missed.
    QSignalSpy saved(&viewer(), &RecordingViewer::range_saved);
    find<QPushButton>("button_record_save_range")->click();
    ASSERT_TRUE(saved.wait(WAIT_MS));
    // The signal's first argument reports whether saving succeeded.
    ASSERT_TRUE(saved.first().first().toBool());
    // The label's lines are the folder, the CSV path and a note; all three are used below.
    const QStringList lines = find<QLabel>("label_record_save_range")->text().split('\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines[2].contains(QStringLiteral("«Открыть…» эту папку не откроет")));
    // Paths as the exports name them: from the working folder, "/data_saved/...".
    const QString folder = work.path() + lines[0].mid(QStringLiteral("Сохранено в: ").size());
    // Whole blocks of 2000 records from the first cursor.
    const qint64 first = 2000, count = 4000;
    for (int slot = 0; slot < SmallRecording::slot_count(); ++slot) {
        QFile dat(QDir(folder).filePath(ExportWriter::file_name(SmallRecording::name(slot))));
        ASSERT_TRUE(dat.open(QIODevice::ReadOnly)) << dat.fileName().toStdString();
        const QByteArray bytes = dat.readAll();
        // Four bytes per record, read back as qint32 in native byte order.
        ASSERT_EQ(bytes.size(), count * 4);
        for (qint64 i = 0; i < count; ++i) {
            qint32 v;
            // memcpy avoids an unaligned read from the byte array.
            std::memcpy(&v, bytes.constData() + i * 4, 4);
            ASSERT_EQ(v, SmallRecording::value(slot, first + i)) << "slot " << slot << " k " << i;
        }
    }
    QFile csv(work.path() + lines[1]);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly | QIODevice::Text));
    QTextStream in(&csv);
    qint64 k = first;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        // Header and comment lines do not start with a digit and are skipped.
        if (line.isEmpty() || !line.at(0).isDigit()) continue;
        const QStringList cells = line.split(',');
        // Time, then row 1 and row 2 scaled by their multipliers.
        ASSERT_EQ(cells.size(), 3) << line.toStdString();
        EXPECT_NEAR(cells[0].toDouble(), double(k) / SmallRecording::RATE, 1e-9);
        EXPECT_DOUBLE_EQ(cells[1].toDouble(), SmallRecording::value(1, k) * 0.1);
        EXPECT_DOUBLE_EQ(cells[2].toDouble(), SmallRecording::value(2, k) * 10.0);
        ++k;
    }
    // The CSV ends at the same 4000 records as the binary export.
    EXPECT_EQ(k, first + count);
}

TEST_F(RecordingViewerTest, LongRangesAskFirstAndTheFrequencyTabTakesShortOnes) {
    // Long enough for the whole-recording spectrum to be refused with the «длиннее 2200000»
    // message below.
    const qint64 samples = 2300000;
    SmallRecording::write(path("long.h5"), samples);
    ASSERT_TRUE(viewer().open(path("long.h5")));
    // Over 512 samples a column: the view is moved onto the overview's runs, and the columns
    // drawn are still the envelope of every sample in them.
    bind(1, 1);
    // The columns actually drawn; they may extend past the requested view by up to one aligned
    // step per column.
    const auto [first, last] = plot().drawn_columns();
    EXPECT_NEAR(plot().view_samples().first, first, RecordingPlot::ALIGNED);
    EXPECT_NEAR(plot().view_samples().second, last, RecordingPlot::ALIGNED * plot().columns());
    EXPECT_LE(first, 0);
    EXPECT_GE(last, samples);
    // Both the start and the column width are multiples of 64 samples.
    EXPECT_EQ(std::fmod(first, 64), 0);
    EXPECT_EQ(std::fmod((last - first) / plot().columns(), 64), 0);
    EXPECT_EQ(drawn_envelope(*plot().trace(0)),
              every_sample_envelope(1, first, last, plot().columns(), samples, 1));
    // Pans move the aligned view without widening it, step after step.
    for (int step = 0; step < 6; ++step) {
        const auto [lower, upper] = plot().canvas()->x_range();
        const double by = (upper - lower) * 0.013;
        plot().canvas()->set_x_range(lower + by, upper + by);
    }
    const auto [panned_first, panned_last] = plot().drawn_columns();
    // After the pans the drawn width matches the first one within one aligned step per column.
    EXPECT_NEAR(panned_last - panned_first, last - first,
                RecordingPlot::ALIGNED * plot().columns());
    EXPECT_GT(panned_first, first);
    EXPECT_EQ(std::fmod(panned_first, 64), 0);
    EXPECT_EQ(drawn_envelope(*plot().trace(0)),
              every_sample_envelope(1, panned_first, panned_last, plot().columns(), samples, 1));
    plot().show_all();
    QString asked;
    // The confirmation is answered with no and the question is kept, so nothing may be written to
    // data_saved.
    viewer().set_confirm([&](const QString& question) {
        asked = question;
        return false;
    });
    find<QPushButton>("button_record_save_range")->click();
    EXPECT_TRUE(asked.contains(QStringLiteral("2300000 отсчётов"))) << asked.toStdString();
    EXPECT_FALSE(
        QDir(work.filePath("data_saved")).exists() &&
        !QDir(work.filePath("data_saved")).isEmpty(QDir::NoDotAndDotDot | QDir::AllEntries));

    // Computing the spectrum over the whole recording is expected to be refused as too long.
    find<QComboBox>("combo_box_freq_source")->setCurrentIndex(FrequencyTab::SOURCE_RECORDING);
    ASSERT_TRUE(find<TreeComboBox>("combo_box_freq_input")->select_item(SmallRecording::name(1)));
    window.frequency_tab().compute();
    EXPECT_TRUE(
        find<QLabel>("label_freq_result")->text().contains(QStringLiteral("длиннее 2200000")))
        << find<QLabel>("label_freq_result")->text().toStdString();

    // Between the cursors: a spectrum of those samples.
    find<QCheckBox>("check_box_cursors_record")->setChecked(true);
    // Cursors at 1 s and 3 s select 2 * RATE + 1 records, both ends included, starting at record
    // RATE.
    find<QDoubleSpinBox>("double_spin_box_cursor_a_record")->setValue(1);
    find<QDoubleSpinBox>("double_spin_box_cursor_b_record")->setValue(3);
    const auto taken = viewer().field_samples(SmallRecording::name(1));
    ASSERT_TRUE(std::holds_alternative<Series>(taken));
    EXPECT_EQ(std::get<Series>(taken).size(), 2 * SmallRecording::RATE + 1);
    EXPECT_EQ(std::get<Series>(taken).first(), SmallRecording::value(1, SmallRecording::RATE));
    window.frequency_tab().compute();
    // The spectrum is computed in the background; the test waits for the result text.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return find<QLabel>("label_freq_result")->text().startsWith(QStringLiteral("u: пик"));
        },
        WAIT_MS))
        << find<QLabel>("label_freq_result")->text().toStdString();
}

TEST_F(RecordingViewerTest, BadFilesAreRefusedWithAReasonAndTheViewKept) {
    SmallRecording::write(path("good.h5"), FIVE_SECONDS);
    ASSERT_TRUE(viewer().open(path("good.h5")));
    bind(1, 1);
    // Kept to show that a refused file leaves the drawn trace untouched.
    const QVector<double> drawn = plot().trace(0)->y_data();

    QFile text(path("text.h5"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    // A text file with an .h5 name.
    text.write("time_s,value\n0,1\n");
    text.close();
    // A recording cut short: its header claims more than the file holds.
    SmallRecording::write(path("whole.h5"), FIVE_SECONDS);
    QFile whole(path("whole.h5"));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    QFile cut(path("cut.h5"));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    // Only the first half of the bytes is copied.
    cut.write(whole.read(whole.size() / 2));
    cut.close();

    // An HDF5 file without the recording's layout.
    const QByteArray empty = QFile::encodeName(path("empty.h5"));
    // Creates an empty HDF5 file and closes it at once.
    H5Fclose(H5Fcreate(empty.constData(), H5F_ACC_EXCL, H5P_DEFAULT, H5P_DEFAULT));

    const struct {
        const char* file;
        const char* reason;  // a part of the reason; any reason for a file cut short
    } cases[] = {{"text.h5", "не файл HDF5"},
                 {"empty.h5", "файл не является записью: в нём нет"},
                 {"missing.h5", "не удаётся прочитать файл"},
                 {"cut.h5", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_FALSE(viewer().open(path(c.file)));
        EXPECT_TRUE(label()->text().startsWith(OPEN_ERROR)) << label()->text().toStdString();
        // Some reason must follow the prefix, more than three characters of it.
        EXPECT_GT(label()->text().size(), OPEN_ERROR.size() + 3);
        EXPECT_TRUE(label()->text().contains(QString::fromUtf8(c.reason)));
        EXPECT_FALSE(label()->styleSheet().isEmpty());
        // The reader still holds the earlier good file.
        EXPECT_EQ(QFileInfo(viewer().reader()->info().path).fileName(), "good.h5");
        EXPECT_EQ(plot().trace(0)->y_data(), drawn);
    }
}

TEST_F(RecordingViewerTest, CrashedRecordingOpensUpToItsLastFlush) {
    // Three whole chunks reach the file; the rest is lost with the writer.
    SmallRecording::write(path("crashed.h5"), 3 * RecordingFile::CHUNK_RECORDS + 500, {}, false);
    ASSERT_TRUE(viewer().open(path("crashed.h5")));
    EXPECT_TRUE(label()->text().endsWith(QStringLiteral("(запись не была закрыта)")))
        << label()->text().toStdString();
    // Only the flushed chunks count; the 500 records beyond them are not reported.
    EXPECT_EQ(viewer().reader()->info().samples, 3 * RecordingFile::CHUNK_RECORDS);
    bind(1, 2);
    const auto [first, last] = plot().view_samples();
    // The envelope is built from the reader's sample count, not the number written.
    EXPECT_EQ(drawn_envelope(*plot().trace(0)),
              every_sample_envelope(2, first, last, plot().columns(),
                                    viewer().reader()->info().samples, 1));
}

TEST_F(RecordingViewerTest, SetupPartKeepsRowsFieldsAndMultipliers) {
    SmallRecording::write(path("rec.h5"), FIVE_SECONDS);
    ASSERT_TRUE(viewer().open(path("rec.h5")));
    // Rows 2 and 5 bound with different fields and multipliers, so a restore of both can be told
    // apart.
    bind(2, 1, 0.01);
    bind(5, 2, 100);
    const ::Setup saved = window.setup_controller().collect();
    ASSERT_TRUE(saved.viewer.has_value());

    // Another recording with other rows, then the set-up again: the rows come back bound.
    bind(2, 2, 1);
    find<QCheckBox>("check_box_record_ch_5")->setChecked(false);
    window.setup_controller().apply_loaded(saved, path("viewer.json"));
    EXPECT_EQ(viewer().setup_part(), *saved.viewer);
    // Indexes are 0-based here: 1 is row 2 and 4 is row 5.
    EXPECT_EQ(viewer().table().field_text(1), SmallRecording::name(1));
    EXPECT_EQ(viewer().table().multiplier(4), 100);
    // Row 5 is drawn again after the restore.
    EXPECT_GT(plot().trace(4)->size(), 2);
    // A file with a wrong row is reported, the good rows still applied.
    QJsonObject broken = *saved.viewer;
    QJsonArray rows = broken["rows"].toArray();
    QJsonObject row = rows[0].toObject();
    // The first row's multiplier is changed to 3; apply_setup is expected to return exactly one
    // complaint while the other rows still apply.
    row["multiplier"] = 3;
    rows[0] = row;
    broken["rows"] = rows;
    EXPECT_EQ(viewer().apply_setup(broken).size(), 1);
}

TEST_F(RecordingViewerTest, OpenOptionTakesARecordingFile) {
    SmallRecording::write(path("start.h5"), FIVE_SECONDS);
    StartOptions options;
    options.open_folder = path("start.h5");
    auto* tabs = find<QTabWidget>("tab_widget");
    // Starting on the first tab makes the switch to the recorder tab observable.
    tabs->setCurrentIndex(0);
    window.start(options);
    // The recording opens after start() returns, so the label is waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return label()->text().startsWith(OPENED); }, WAIT_MS));
    EXPECT_EQ(tabs->currentWidget()->objectName(), "tab_recorder");
}
