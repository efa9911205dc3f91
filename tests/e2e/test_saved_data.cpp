#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMutexLocker>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <cmath>
#include <functional>

#include "../core/block_builder.h"
#include "../core/log_capture.h"
#include "acquisition_session.h"
#include "canvas_2d.h"
#include "color_path.h"
#include "command_line.h"
#include "label_report.h"
#include "native_path.h"
#include "oscilloscope.h"
#include "plot_canvas.h"
#include "plot_legend.h"
#include "plot_trace.h"
#include "ruler_2d.h"
#include "saved_data_scope.h"
#include "saved_data_trajectory.h"
#include "scope_canvas.h"
#include "scope_tab.h"
#include "scope_table.h"
#include "trajectory_tab.h"
#include "window_form.h"

namespace {

constexpr int L = PlotData::SEGMENT_LENGTH;
const QStringList FIELDS = {"Позиция / Ось 1", "Скорость REF / Ось 2", "DIN 0 / Серво"};

// Block b of a stream in which every word is shifted by `salt`: two captures that differ.
QByteArray salted_block(int raw_fields, int block, int salt) {
    return make_block(raw_fields, [block, salt](int s, int k) {
        // Wraps around like the stream's own words, without a signed overflow.
        return static_cast<qint32>(static_cast<quint32>(test_word(block, s, k)) +
                                   static_cast<quint32>(salt));
    });
}

// Waits, with the event loop running, until `label` shows `text`.
bool wait_for_text(const QLabel* label, const QString& text) {
    return QTest::qWaitFor([&] { return label->text() == text; }, 10000);
}

QStringList read_lines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    QTextStream in(&file);
    in.setCodec("UTF-8");
    QStringList lines;
    while (!in.atEnd()) lines.append(in.readLine());
    return lines;
}

// What the real program wrote (standard output and error) until it wrote `stop` or had run
// long enough to build its window and read a folder, even on a loaded machine; then it is ended.
struct ProgramRun {
    QByteArray output;
    bool kept_running = false;
};
ProgramRun run_program(const QString& path, const QStringList& arguments, const QByteArray& stop) {
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(path, arguments);
    ProgramRun run;
    if (!program.waitForStarted(10000)) return run;
    QElapsedTimer timer;
    timer.start();
    while (!run.output.contains(stop) && timer.elapsed() < 8000 &&
           program.state() == QProcess::Running) {
        program.waitForReadyRead(200);
        run.output += program.readAll();
    }
    run.kept_running = program.state() == QProcess::Running;
    program.kill();
    program.waitForFinished(10000);
    return run;
}

// The real window in a fresh working directory, three channels bound and shown.
class SavedDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        previous = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
        window = std::make_unique<Oscilloscope>(OSC_FORM_DIR);
        form = WindowForm(*window);
        window->resize(1440, 860);
        window->show();
        for (int num = 0; num < FIELDS.size(); ++num) {
            ScopeRows{*window}.check_box_ch[num]->setChecked(true);
            window->scope_tab().canvas().register_plot(num, FIELDS[num], true);
        }
        ScopeRows{*window}.multiply_ch[1]->setCurrentText("0.001");
        window->scope_tab().change_multiply_coef(1);
    }
    void TearDown() override {
        window.reset();
        QDir::setCurrent(previous);
    }

    // Publishes a frame of the current display time and shows it.
    void live_frame(int salt) {
        AcquisitionSession& data = window->session();
        for (int b = 0; b < data.blocks_to_show(); ++b)
            data.parse_new_block(salted_block(data.num_fields_raw(), b, salt));
        window->scope_tab().canvas().update_canvas();
    }

    void capture(int axis_x, int axis_y, int blocks, int salt) {
        form.combo_box_2d_x->setCurrentText(QString::number(axis_x));
        form.combo_box_2d_y->setCurrentText(QString::number(axis_y));
        window->trajectory_tab().choose_2d_x();
        window->trajectory_tab().choose_2d_y();
        window->trajectory_tab().start_2d();
        AcquisitionSession& data = window->session();
        for (int b = 0; b < blocks; ++b)
            data.parse_new_block(salted_block(data.num_fields_raw(), b, salt));
        // The views' periodic refresh, then Stop.
        window->trajectory_tab().views().update_data();
        window->trajectory_tab().stop_2d();
    }

    std::vector<QVector<QPointF>> scope_traces() const {
        std::vector<QVector<QPointF>> traces;
        for (int num = 0; num < FIELDS.size(); ++num)
            traces.push_back(window->scope_tab().canvas().trace_points(num));
        return traces;
    }

    QString local(const QString& returned) const { return dir.path() + returned; }

    QTemporaryDir dir;
    QString previous;
    std::unique_ptr<Oscilloscope> window;
    WindowForm form;
};

}  // namespace

TEST_F(SavedDataTest, ScopeExportOpensAsTheSameFrozenFrame) {
    struct Case {
        const char* display_time;
        const char* shown_time;
    };
    // 0.3 s is in the list; a frame of 7 blocks adds 0.7 s to it.
    for (const Case& c : {Case{"0.3", "0.3"}, Case{"0.7", "0.7"}}) {
        QComboBox* times = form.combo_box_time_to_show;
        if (times->findText(c.display_time) < 0) {
            // A frame of a length the list lacks, as another program version could write it.
            times->addItem(c.display_time);
        }
        times->setCurrentText(c.display_time);
        window->scope_tab().change_time();
        live_frame(0);
        const auto saved = scope_traces();
        const QString folder = local(window->session().save_frame());
        times->removeItem(times->findText("0.7"));

        // Something else on screen before the export is opened.
        times->setCurrentText("1");
        window->scope_tab().change_time();
        live_frame(12345);
        ASSERT_NE(scope_traces()[0], saved[0]);

        ASSERT_TRUE(window->open_data(folder)) << c.display_time;
        EXPECT_FALSE(form.check_box_auto_redraw->isChecked());
        EXPECT_FALSE(window->session().auto_redraw());
        EXPECT_EQ(times->currentText(), c.shown_time);
        EXPECT_EQ(form.label_open_data->text(), "Открыто: " + folder);
        EXPECT_EQ(form.tab_widget->currentWidget(), form.tab_scope);
        const auto opened = scope_traces();
        for (int num = 0; num < FIELDS.size(); ++num) {
            ASSERT_EQ(opened[num], saved[num]) << c.display_time << " channel " << num;
            const int n = opened[num].size();
            EXPECT_DOUBLE_EQ(opened[num].last().x(), n / 20000.0);
        }
        // Live frames no longer replace it; ticking auto redraw again brings them back.
        live_frame(777);
        EXPECT_EQ(scope_traces()[0], saved[0]);
        form.check_box_auto_redraw->setChecked(true);
        live_frame(777);
        EXPECT_NE(scope_traces()[0], saved[0]);
    }
}

TEST_F(SavedDataTest, BrokenFolderIsReportedAndChangesNothing) {
    live_frame(0);
    const auto before = scope_traces();
    const QString time = form.combo_box_time_to_show->currentText();
    QDir(dir.path()).mkdir("not_an_export");
    LogCapture capture;
    EXPECT_FALSE(window->open_data(dir.filePath("not_an_export")));
    // The label in Russian, the log line in English, with the same facts.
    const QString label = form.label_open_data->text();
    EXPECT_TRUE(label.startsWith("Ошибка открытия: " + dir.filePath("not_an_export") +
                                 " — не выгрузка: нет 205 из 205 файлов: Метка_времени.dat"))
        << label.toStdString();
    EXPECT_EQ(form.label_open_data->styleSheet(), Oscilloscope::ERROR_STYLE);
    ASSERT_EQ(capture.error_lines().size(), 1);
    EXPECT_TRUE(capture.error_lines()[0].contains("205 of 205 files missing: Метка_времени.dat"))
        << capture.error_lines()[0].toStdString();
    EXPECT_EQ(scope_traces(), before);
    EXPECT_TRUE(form.check_box_auto_redraw->isChecked());
    EXPECT_EQ(form.combo_box_time_to_show->currentText(), time);
}

TEST_F(SavedDataTest, TrajectoryExportOpensAsAStoppedCapture) {
    capture(3, 2, 4, 0);
    const std::vector<Series> saved = window->session().capture().series;
    const QString folder = local(window->session().save_capture());
    capture(1, 5, 2, 99);

    // The button on the scope tab, with the chooser a user would answer.
    window->scope_tab().saved_data().choose_folder = [folder](const QString&) { return folder; };
    form.button_open_data->click();
    // Read on a worker: the asking tab says so until the export is shown.
    EXPECT_EQ(form.label_open_data->text(), "Открытие…");
    ASSERT_TRUE(wait_for_text(form.label_open_data_2d, "Открыто: " + folder));
    EXPECT_EQ(form.label_open_data->text(), "");
    Canvas2D& views = window->trajectory_tab().views();
    EXPECT_EQ(form.tab_widget->currentWidget()->objectName(), "tab_2d");
    EXPECT_EQ(form.label_open_data_2d->text(), "Открыто: " + folder);
    EXPECT_EQ(form.combo_box_2d_x->currentText(), "2");
    EXPECT_EQ(form.combo_box_2d_y->currentText(), "3");
    EXPECT_FALSE(window->session().capture_active());
    EXPECT_TRUE(views.ruler().active);
    // X is the lower axis: the capture's Y series come first.
    for (int s = 0; s < Plot2D::NUMBER_OF_SERIES; ++s) {
        const Series& expected =
            saved[static_cast<size_t>((s + Plot2D::SERIES_PER_AXIS) % Plot2D::NUMBER_OF_SERIES)];
        const PlotTrace* trace = &views.time_trace(s);
        ASSERT_EQ(trace->size(), expected.size()) << s;
        for (int k = 0; k < expected.size(); k += 997) {
            EXPECT_EQ(trace->y_data()[k], expected[k]) << s << " " << k;
            EXPECT_DOUBLE_EQ(trace->x_data()[k], k / 20000.0) << k;
        }
    }
    const int step = views.point_step();
    ASSERT_EQ(views.path().size(), (4 * L + step - 1) / step);
    EXPECT_EQ(views.path().x_data()[3], saved[4][3 * step]);
    EXPECT_EQ(views.path().y_data()[3], saved[0][3 * step]);
    qint64 error_x = 0;
    for (int k = 0; k < 4 * L; ++k)
        error_x = std::max(error_x, qAbs(qint64(saved[4][k]) - saved[5][k]));
    // The path view, hidden behind the time view at the opening, is rendered once it is shown.
    form.radio_button_time_2d->click();
    QApplication::processEvents();
    const int renders = views.canvas()->render_count();
    capture(1, 5, 2, 7);
    window->open_data(folder);
    QApplication::processEvents();
    EXPECT_EQ(views.canvas()->render_count(), renders);
    form.radio_button_traj_2d->click();
    QApplication::processEvents();
    EXPECT_GT(views.canvas()->render_count(), renders);
    EXPECT_EQ(form.label_max_error_x->text(),
              TrajectoryTab::MAX_ERROR_X_TEXT + QString::number(error_x));
}

TEST_F(SavedDataTest, ReferenceOverlayOnAndOffOnBothTabs) {
    live_frame(0);
    const QString reference = local(window->session().save_frame());
    form.combo_box_time_to_show->setCurrentText("1");
    window->scope_tab().change_time();
    live_frame(5);
    const auto x_range = window->scope_tab().canvas().canvas()->x_range();
    const auto y_range = window->scope_tab().canvas().canvas()->y_range();

    SavedDataScope& scope = window->scope_tab().saved_data();
    scope.choose_folder = [reference](const QString&) { return reference; };
    form.button_reference->click();
    // Read on the tab's worker: the click returns at once, «Открытие…» shown meanwhile.
    EXPECT_EQ(form.label_open_data->text(), "Открытие…");
    EXPECT_FALSE(scope.reference());
    ASSERT_TRUE(QTest::qWaitFor([&] { return scope.reference().has_value(); }, 10000));
    EXPECT_EQ(form.label_open_data->text(), "");
    ASSERT_EQ(scope.reference_count(), Oscilloscope::CHANNELS_NUMBER);
    const ExportReader::Opened ref = ExportReader::read(reference);
    for (int num = 0; num < FIELDS.size(); ++num) {
        const PlotTrace* trace = &scope.reference_trace(num);
        const Series& field = ref.series[window->scope_tab().canvas().channel_bind(num)];
        ASSERT_EQ(trace->size(), field.size()) << num;
        EXPECT_DOUBLE_EQ(trace->x_data().last(), field.size() / 20000.0);
        EXPECT_DOUBLE_EQ(trace->y_data()[10],
                         field[10] * window->scope_tab().canvas().multiply_coef(num));
        EXPECT_LT(trace->line_width(), window->scope_tab().canvas().trace(num).line_width());
        EXPECT_GT(trace->color().lightness(),
                  window->scope_tab().canvas().trace(num).color().lightness());
    }
    EXPECT_EQ(scope.reference_trace(5).size(), 1);  // an unbound channel has nothing to compare
    EXPECT_EQ(window->scope_tab().canvas().canvas()->x_range(), x_range);
    EXPECT_EQ(window->scope_tab().canvas().canvas()->y_range(), y_range);
    ASSERT_EQ(window->scope_tab().canvas().canvas()->legend()->entries().size(), 1u);
    EXPECT_EQ(window->scope_tab().canvas().canvas()->legend()->entries()[0].text,
              "сравнение: " + QDir(reference).dirName());

    // The reference follows a channel switched off.
    ScopeRows{*window}.check_box_ch[0]->setChecked(false);
    EXPECT_EQ(scope.reference_trace(0).size(), 1);

    form.button_reference_clear->click();
    for (int num = 0; num < scope.reference_count(); ++num)
        EXPECT_EQ(scope.reference_trace(num).size(), 1);
    EXPECT_TRUE(window->scope_tab().canvas().canvas()->legend()->entries().empty());

    // Trajectory tab: the reference path in grey and the reference series over time.
    capture(1, 2, 3, 0);
    const QString reference_2d = local(window->session().save_capture());
    capture(1, 2, 2, 50);
    SavedDataTrajectory& traj = window->trajectory_tab().saved_data();
    ASSERT_TRUE(traj.set_reference(reference_2d));
    Canvas2D& views = window->trajectory_tab().views();
    const ExportReader::Opened ref_2d = ExportReader::read(reference_2d);
    const int step = views.point_step();
    ASSERT_EQ(traj.reference_path()->size(), (3 * L + step - 1) / step);
    EXPECT_EQ(traj.reference_path()->x_data()[2], ref_2d.series[0][2 * step]);
    EXPECT_EQ(traj.reference_path()->y_data()[2], ref_2d.series[4][2 * step]);
    EXPECT_EQ(traj.reference_path()->color(), SavedDataTrajectory::REFERENCE_PATH_COLOR);
    EXPECT_EQ(traj.reference_time(6)->size(), 3 * L);
    EXPECT_DOUBLE_EQ(traj.reference_time(6)->x_data().last(), (3 * L - 1) / 20000.0);
    EXPECT_EQ(traj.reference_time(6)->y_data()[123], ref_2d.series[6][123]);
    EXPECT_EQ(views.canvas_time()->legend()->entries().size(), 1u);
    EXPECT_EQ(views.canvas()->legend()->entries().size(), 1u);
    // The time axis fits the capture of two blocks, not the longer reference.
    EXPECT_LT(views.canvas_time()->x_range().second, 3 * L / 20000.0);

    traj.clear_reference();
    EXPECT_EQ(traj.reference_path()->size(), 1);
    EXPECT_TRUE(views.canvas()->legend()->entries().empty());
    // A broken reference is reported and changes nothing.
    QDir(dir.path()).mkdir("empty");
    EXPECT_FALSE(traj.set_reference(dir.filePath("empty")));
    EXPECT_TRUE(form.label_open_data_2d->text().startsWith("Ошибка открытия: "));
    EXPECT_EQ(traj.reference_path()->size(), 1);
    EXPECT_FALSE(form.button_reference_clear_2d->isEnabled());
    // A comparison that succeeds replaces the earlier error in the same label.
    ASSERT_TRUE(traj.set_reference(reference_2d));
    EXPECT_EQ(form.label_open_data_2d->text(), "");
    EXPECT_EQ(form.label_open_data_2d->styleSheet(), "");
}

// A FIFO or a device under an export's file name is refused with its reason in Russian; the read
// runs on a worker, so the window goes on handling events meanwhile and never hangs.
TEST_F(SavedDataTest, FifoOrDeviceInAnExportIsRefusedWithoutHangingTheWindow) {
    const QStringList names = ExportReader::scope_file_names();
    struct Case {
        const char* name;
        std::function<bool(const QString&)> make;
        QString kind;
    };
    const Case cases[] = {
        {"fifo", [](const QString& p) { return ::mkfifo(QFile::encodeName(p), 0644) == 0; },
         "именованный канал (FIFO)"},
        // A link to a device counts as the device it leads to.
        {"device", [](const QString& p) { return QFile::link("/dev/zero", p); }, "устройство"},
    };
    for (const Case& c : cases) {
        QDir(dir.path()).mkdir(c.name);
        const QDir folder(dir.filePath(c.name));
        for (const QString& name : names.mid(0, names.size() - 1)) {
            QFile file(folder.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(L * 4));
        }
        const QString odd = folder.filePath(names.last());
        ASSERT_TRUE(c.make(odd)) << c.name;
        // «Открыть» and «Сравнить с…» read alike, on the tab's worker.
        const std::function<void()> actions[] = {
            [&] { window->start_open_data(folder.path()); },
            [&] { window->scope_tab().saved_data().start_reference(folder.path()); }};
        for (const auto& action : actions) {
            QLabel* label = form.label_open_data;
            LabelReport::show(label, QString());
            action();
            EXPECT_EQ(label->text(), "Открытие…") << c.name;
            const QString refused =
                "Ошибка открытия: " + odd + " — " + c.kind + ", а не обычный файл";
            const bool answered = wait_for_text(label, refused);
            if (!answered) {
                // Release a reader blocked on the FIFO, so that the window can close.
                const int fd = ::open(QFile::encodeName(odd), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) ::close(fd);
            }
            EXPECT_TRUE(answered) << c.name << ": " << label->text().toStdString();
            EXPECT_EQ(label->styleSheet(), Oscilloscope::ERROR_STYLE);
        }
        EXPECT_FALSE(window->scope_tab().saved_data().reference());
    }
}

TEST_F(SavedDataTest, CsvHoldsWhatIsOnScreen) {
    live_frame(0);
    // A field bound twice appears twice.
    ScopeRows{*window}.check_box_ch[3]->setChecked(true);
    window->scope_tab().canvas().register_plot(3, FIELDS[0], true);
    form.button_save_csv->click();
    const QString label = form.label_save_data->text();
    ASSERT_TRUE(label.startsWith("Сохранено в: /data_saved/data_")) << label.toStdString();
    const QStringList lines = read_lines(local(label.mid(QString("Сохранено в: ").size())));
    const int n = window->scope_tab().canvas().data_x().size();
    ASSERT_EQ(lines.size(), n + 2);
    EXPECT_TRUE(lines[0].startsWith("# " + window->windowTitle() + "; exported "));
    // The comment says what the time column is: the displayed x, evenly spaced.
    const QRegularExpression comment(
        QString("; records=%1; rate_hz=20000; time_s=displayed x, (\\S+) s apart$").arg(n));
    const QRegularExpressionMatch stated = comment.match(lines[0]);
    ASSERT_TRUE(stated.hasMatch()) << lines[0].toStdString();
    const QVector<double>& shown_x = window->scope_tab().canvas().data_x();
    EXPECT_NEAR(stated.captured(1).toDouble(), shown_x[1] - shown_x[0], shown_x[1] * 1e-6);
    EXPECT_EQ(lines[1], "time_s," + FIELDS.join(',') + "," + FIELDS[0]);
    for (int k = 0; k < n; ++k) {
        const QStringList cells = lines[k + 2].split(',');
        ASSERT_EQ(cells.size(), 5);
        EXPECT_NEAR(cells[0].toDouble(), window->scope_tab().canvas().data_x()[k],
                    window->scope_tab().canvas().data_x()[k] * 1e-8);
        for (int num = 0; num < 4; ++num) {
            const double shown = window->scope_tab().canvas().trace(num).y_data()[k];
            ASSERT_NEAR(cells[num + 1].toDouble(), shown, std::abs(shown) * 1e-8)
                << k << " " << num;
        }
    }

    // The trajectory CSV: the capture's time base and raw series under their file names.
    capture(4, 4, 2, 0);
    form.button_save_csv_2d->click();
    const QString label_2d = form.label_save_data_2d->text();
    ASSERT_TRUE(label_2d.startsWith("Сохранено в: /data_saved/data_2D_")) << label_2d.toStdString();
    const QStringList rows = read_lines(local(label_2d.mid(QString("Сохранено в: ").size())));
    ASSERT_EQ(rows.size(), 2 * L + 2);
    EXPECT_EQ(rows[1], "time_s,Позиция_Ось_4,Позиция_REF_Ось_4,Скорость_Ось_4,Скорость_REF_Ось_4");
    const AcquisitionSession::Capture captured = window->session().capture();
    for (int k = 0; k < 2 * L; ++k) {
        const QStringList cells = rows[k + 2].split(',');
        ASSERT_EQ(cells.size(), 5);
        EXPECT_NEAR(cells[0].toDouble(), captured.time[k], 1e-9);
        for (int s = 0; s < 4; ++s)
            ASSERT_EQ(cells[s + 1].toLongLong(), captured.series[4 + s][k]) << k;
    }
}

TEST_F(SavedDataTest, ColourByErrorOnACapture) {
    capture(1, 2, 3, 0);
    SavedDataTrajectory& traj = window->trajectory_tab().saved_data();
    Canvas2D& views = window->trajectory_tab().views();
    EXPECT_FALSE(form.check_box_color_by_error_2d->isChecked());
    EXPECT_FALSE(traj.error_path().visible());

    form.check_box_color_by_error_2d->click();
    EXPECT_TRUE(traj.error_path().visible());
    EXPECT_FALSE(views.path().visible());
    const QVector<double>& x = views.path().x_data();
    const QVector<double>& ref_x = views.reference_path().x_data();
    double largest = 0;
    for (int k = 0; k < x.size(); ++k)
        largest = std::max(largest, std::hypot(ref_x[k] - x[k], views.reference_path().y_data()[k] -
                                                                    views.path().y_data()[k]));
    ASSERT_EQ(traj.error_path().size(), x.size());
    EXPECT_DOUBLE_EQ(traj.error_path().value_range().second, largest);

    // Rendered per screen segment: fewer segments than points, but some.
    form.tab_widget->setCurrentWidget(window->findChild<QWidget*>("tab_2d"));
    views.canvas()->render_pixmap();
    EXPECT_GT(traj.error_path().drawn_segments(), 0);
    EXPECT_LT(traj.error_path().drawn_segments(), x.size());

    // A new capture's path recolours it.
    capture(1, 2, 2, 3);
    EXPECT_EQ(traj.error_path().size(), views.path().size());

    form.check_box_color_by_error_2d->click();
    EXPECT_FALSE(traj.error_path().visible());
    EXPECT_TRUE(views.path().visible());
}

TEST_F(SavedDataTest, OpenOptionAtStartUp) {
    live_frame(0);
    const QString folder = local(window->session().save_frame());
    QDir(dir.path()).mkdir("empty");
    // The program logs only failures: a folder that opens leaves the log without one, one that
    // does not gives its reason.
    struct Case {
        QString folder;
        bool opens;
    };
    for (const Case& c : {Case{folder, true}, Case{dir.filePath("empty"), false}}) {
        const QByteArray failure = "Open failed: " + c.folder.toUtf8() + " is not an export";
        const ProgramRun run = run_program(OSC_PROGRAM_PATH, {"--open", c.folder}, failure);
        const QByteArray& output = run.output;
        EXPECT_TRUE(run.kept_running) << output.toStdString();
        EXPECT_EQ(output.contains(failure), !c.opens) << output.toStdString();
        EXPECT_EQ(output.contains("Open failed"), !c.opens) << output.toStdString();
    }
}

// A folder whose name is not valid UTF-8 (written by an older machine, say) opens from the
// command line and from the dialog: its path travels as the file system's bytes, never through
// a decoding that would put U+FFFD in their place.
TEST_F(SavedDataTest, FolderNameNotValidUtf8Opens) {
    live_frame(0);
    const QByteArray saved = QFile::encodeName(local(window->session().save_frame()));
    const QByteArray odd = QFile::encodeName(dir.path()) + "/export_\xff\xfe";
    ASSERT_EQ(::rename(saved.constData(), odd.constData()), 0);
    const QString shown = QFile::decodeName(odd);
    ASSERT_TRUE(shown.contains(QChar(0xFFFD)));

    // The command line, as main() reads it.
    const char* argv[] = {"zemrik-oscilloscope", "--open", odd.constData()};
    const CommandLineResult command_line =
        CommandLine().parse(CommandLine::arguments(3, argv), false);
    ASSERT_TRUE(command_line.start);
    EXPECT_EQ(NativePath::to_bytes(command_line.options.open_folder), odd);
    EXPECT_TRUE(window->open_data(command_line.options.open_folder));
    EXPECT_EQ(form.label_open_data->text(), "Открыто: " + shown);

    // The dialog: Qt lists the folder under its decoded name, U+FFFD and all.
    LabelReport::show(form.label_open_data, QString());
    window->scope_tab().saved_data().choose_folder = [shown](const QString&) { return shown; };
    form.button_open_data->click();
    EXPECT_TRUE(wait_for_text(form.label_open_data, "Открыто: " + shown))
        << form.label_open_data->text().toStdString();
    // «Сравнить с…» takes the same way.
    form.button_reference->click();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return window->scope_tab().saved_data().reference().has_value(); }, 10000))
        << form.label_open_data->text().toStdString();

    // The program itself, given the bytes by a shell: it opens the folder and logs no failure.
    const ProgramRun run =
        run_program("/bin/sh",
                    {"-c", R"sh(exec "$0" --open "$1/$(printf 'export_\377\376')")sh",
                     OSC_PROGRAM_PATH, dir.path()},
                    "Open failed");
    EXPECT_TRUE(run.kept_running) << run.output.toStdString();
    EXPECT_FALSE(run.output.contains("Open failed")) << run.output.toStdString();
}
