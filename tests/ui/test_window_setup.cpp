/*
 * Checks that the window's whole setup survives saving to a JSON file and loading it again, that
 * refused files leave it untouched, and how restoring at start and the --setup option behave.
 * controls() takes a snapshot of every named control's shown value as a map, and set_by_hand()
 * moves each control away from a new window's value. The tests compare these snapshots before and
 * after a save, a load or a refused load. The WindowSetup fixture points the working folder and
 * XDG_CONFIG_HOME at fresh temporary folders, so each test reads and writes only its own files. It
 * also swaps the file dialog for DialogStub, which answers with a set path and notes where it was
 * asked to start.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>

#include "../core/setup_fixture.h"
#include "canvas_2d.h"
#include "command_line.h"
#include "form_widget.h"
#include "oscilloscope.h"
#include "scope_tab.h"
#include "scope_table.h"
#include "setup_controller.h"
#include "start_actions.h"
#include "time_view_box.h"
#include "trajectory_tab.h"
#include "tree_combo_box.h"
#include "window_form.h"

namespace {

// The exact style sheet label_setup must carry after a refused load; it is compared for equality,
// so a change to the error style has to be made here too.
const QString ERROR_TINT = "background: #ffd6d6;";

// What every control of the window shows, by object name; the scope's and the time view's rows
// by their place. A change anywhere in the window shows as a difference.
QMap<QString, QString> controls(Oscilloscope& window) {
    QMap<QString, QString> shown;
    for (QWidget* w : window.findChildren<QWidget*>()) {
        const QString name = w->objectName();
        // Unnamed widgets and Qt's own children, whose names start with qt_, are skipped, so only
        // the form's controls go into the snapshot.
        if (name.isEmpty() || name.startsWith("qt_")) continue;
        // Only these six kinds of control add an entry; buttons, labels and any other widget leave
        // no key.
        if (auto* box = qobject_cast<QComboBox*>(w))
            shown[name] = box->currentText();
        else if (auto* check = qobject_cast<QCheckBox*>(w))
            shown[name] = check->isChecked() ? "on" : "off";
        else if (auto* radio = qobject_cast<QRadioButton*>(w))
            shown[name] = radio->isChecked() ? "on" : "off";
        else if (auto* spin = qobject_cast<QSpinBox*>(w))
            shown[name] = QString::number(spin->value());
        else if (auto* dspin = qobject_cast<QDoubleSpinBox*>(w))
            shown[name] = QString::number(dspin->value());
        else if (auto* line = qobject_cast<QLineEdit*>(w))
            shown[name] = line->text();
    }
    // The scope rows are read by position through ScopeRows, and each row's tick, field and
    // multiplier are joined into one "a|b|c" value, so a change to any of the three changes that
    // row's entry.
    const ScopeRows table(window);
    for (size_t i = 0; i < table.check_box_ch.size(); ++i)
        shown[QString("scope row %1").arg(i)] =
            QString("%1|%2|%3")
                .arg(table.check_box_ch[i]->isChecked())
                .arg(table.source_choice_ch[i]->currentText(), table.multiply_ch[i]->currentText());
    // The time view rows are read the same way, with two parts each, tick and multiplier.
    const TimeRows box(window);
    for (size_t i = 0; i < box.check_box_ch.size(); ++i)
        shown[QString("time row %1").arg(i)] = QString("%1|%2")
                                                   .arg(box.check_box_ch[i]->isChecked())
                                                   .arg(box.multiply_ch[i]->currentText());
    // Size and current tab are part of the snapshot, so the resize and tab change made at the end
    // of set_by_hand must also come back after a load.
    shown["size"] = QString("%1x%2").arg(window.width()).arg(window.height());
    // The tab is recorded by its page's object name, not its index.
    shown["tab"] = window.findChild<QTabWidget*>("tab_widget")->currentWidget()->objectName();
    return shown;
}

template <typename T>
T* find(Oscilloscope& window, const char* name) {
    return form_widget<T>(&window, QString::fromLatin1(name));
}

// A choice made as a user makes it: the item, then the control's own handlers.
void choose(QComboBox* box, const QString& text) {
    // findText gives -1 when no item matches; the fatal assertion then returns from choose only,
    // and the calling test goes on.
    const int index = box->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    box->setCurrentIndex(index);
    // setCurrentIndex does not emit activated, a signal Qt sends only for user choices, so it is
    // emitted here to run the handlers a real choice would run.
    emit box->activated(index);
}

void pick(TreeComboBox* box, const QString& field) {
    // select_item reports whether the field was found; as in choose, a failure ends only this
    // helper.
    ASSERT_TRUE(box->select_item(field)) << field.toStdString();
    emit box->activated(box->currentIndex());
}

// Every part of the window set by hand, each value away from what a new window shows.
void set_by_hand(Oscilloscope& w) {
    find<QLineEdit>(w, "line_ip_address")->setText("10.1.2.3");
    find<QSpinBox>(w, "box_port_data")->setValue(40404);
    // The channel count is set before the rows are read, so the loop below works on a table laid
    // out for six channels.
    choose(find<QComboBox>(w, "combo_box_num_ch"), "6");
    const ScopeRows table(w);
    const char* fields[] = {"Позиция / Ось 1", "DOUT 3",         "Ускорение REF / Ось 10",
                            "Метка времени",   "DIN 8 / Резерв", "Reserved_34"};
    // Even rows are ticked and odd ones cleared, and row i takes the i-th entry of MULTIPLY_LIST,
    // so each of rows 0 to 5 differs from its neighbours.
    for (int i = 0; i < 6; ++i) {
        table.check_box_ch[i]->setChecked(i % 2 == 0);
        pick(table.source_choice_ch[i], QString::fromUtf8(fields[i]));
        choose(table.multiply_ch[i],
               ControlChoices::multiply_text(ControlChoices::MULTIPLY_LIST[i]));
    }
    choose(find<QComboBox>(w, "combo_box_time_to_show"), "2");
    find<QCheckBox>(w, "check_box_auto_redraw")->setChecked(false);
    find<QDoubleSpinBox>(w, "double_spin_box_cursor_a")->setValue(-0.25);
    find<QDoubleSpinBox>(w, "double_spin_box_cursor_b")->setValue(0.75);
    choose(find<QComboBox>(w, "combo_box_step_channel"), "M1");
    find<QCheckBox>(w, "check_box_cursors")->setChecked(true);
    pick(w.findChild<TreeComboBox*>("combo_box_trigger_source"), "Скорость / Ось 2");
    choose(find<QComboBox>(w, "combo_box_trigger_condition"), "Спад");
    pick(w.findChild<TreeComboBox*>("combo_box_trigger_reference"), "Скорость REF / Ось 2");
    find<QSpinBox>(w, "spin_box_trigger_level")->setValue(-4321);
    find<QSpinBox>(w, "spin_box_trigger_position")->setValue(35);
    choose(find<QComboBox>(w, "combo_box_trigger_mode"), "Ждущий");

    choose(find<QComboBox>(w, "combo_box_2d_x"), "9");
    choose(find<QComboBox>(w, "combo_box_2d_y"), "4");
    choose(find<QComboBox>(w, "combo_box_2d_frequency_view"), "50");
    find<QRadioButton>(w, "radio_button_time_2d")->setChecked(true);
    const TimeRows box(w);
    // Rows with i % 3 == 1, that is rows 1, 4 and 7, are ticked; multipliers run backwards through
    // the list, so row 0 takes MULTIPLY_LIST[7] and row 7 takes MULTIPLY_LIST[0].
    for (size_t i = 0; i < box.check_box_ch.size(); ++i) {
        box.check_box_ch[i]->setChecked(i % 3 == 1);
        choose(box.multiply_ch[i],
               ControlChoices::multiply_text(ControlChoices::MULTIPLY_LIST[7 - i % 8]));
    }
    find<QCheckBox>(w, "check_box_color_by_error_2d")->setChecked(true);
    find<QDoubleSpinBox>(w, "double_spin_box_cursor_a_2d")->setValue(1.5);
    find<QDoubleSpinBox>(w, "double_spin_box_cursor_b_2d")->setValue(2.25);
    find<QCheckBox>(w, "check_box_cursors_2d")->setChecked(true);

    choose(find<QComboBox>(w, "combo_box_freq_source"), "Запись 2D");
    pick(w.findChild<TreeComboBox*>("combo_box_freq_input"), "Скорость REF X");
    pick(w.findChild<TreeComboBox*>("combo_box_freq_output"), "Позиция Y");
    choose(find<QComboBox>(w, "combo_box_freq_mode"), "Частотная характеристика");
    choose(find<QComboBox>(w, "combo_box_freq_window"), "Flat top");
    choose(find<QComboBox>(w, "combo_box_freq_segment"), "32768");
    find<QCheckBox>(w, "check_box_freq_db")->setChecked(true);
    find<QCheckBox>(w, "check_box_freq_wrap")->setChecked(true);

    // Computed channels: one on with a filter, one off holding a text that would be refused.
    find<QLineEdit>(w, "line_edit_math_1")->setText("2 * [Скорость / Ось 2] - 1");
    // Set by text without emitting activated, unlike the choices above.
    find<QComboBox>(w, "combo_box_math_filter_1")->setCurrentText("ФНЧ");
    find<QDoubleSpinBox>(w, "double_spin_box_math_cutoff_1")->setValue(250);
    choose(find<QComboBox>(w, "combo_box_math_multiplier_1"), "0.1");
    find<QCheckBox>(w, "check_box_math_1")->setChecked(true);
    // This computed channel stays off, so its text is kept and expected back after a load even
    // though it would be refused as a formula.
    find<QLineEdit>(w, "line_edit_math_3")->setText("sqrt([Нет");

    choose(find<QComboBox>(w, "combo_box_record_fields"), "Каналы осциллографа");
    choose(find<QComboBox>(w, "combo_box_record_mode"), "По событию");
    find<QDoubleSpinBox>(w, "double_spin_box_record_before")->setValue(0.25);
    find<QDoubleSpinBox>(w, "double_spin_box_record_after")->setValue(12.5);
    find<QSpinBox>(w, "spin_box_record_minutes")->setValue(90);
    find<QSpinBox>(w, "spin_box_record_split_minutes")->setValue(15);

    // Size and tab come last, after every control is set, so nothing set earlier can change them
    // again.
    w.resize(1111, 777);
    auto* tabs = find<QTabWidget>(w, "tab_widget");
    tabs->setCurrentWidget(find<QWidget>(w, "tab_recorder"));
}

// The file dialog answers with a path and notes the folder it started in.
struct DialogStub {
    QString answer;
    QString started_in;
    SetupController::Dialog kind{};
    // The returned function captures this, so the stub must outlive every window that holds it;
    // the fixture member does, because windows are locals of the test body.
    SetupController::FileDialog function() {
        return [this](SetupController::Dialog k, const QString& folder) {
            kind = k;
            started_in = folder;
            return answer;
        };
    }
};

// The working folder and the configuration folder: fresh ones for each test.
class WindowSetup : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(work.isValid() && config.isValid());
        // The working folder and XDG_CONFIG_HOME are saved before being changed, so TearDown can
        // put them back for later tests.
        previous_dir = QDir::currentPath();
        QDir::setCurrent(work.path());
        // had_config tells an unset variable from an empty one, so TearDown unsets the variable
        // instead of leaving it empty.
        had_config = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        previous_config = qgetenv("XDG_CONFIG_HOME");
        // With XDG_CONFIG_HOME pointing at the temporary folder, config_folder() names where the
        // window keeps its stored setup.
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    }
    void TearDown() override {
        QDir::setCurrent(previous_dir);
        if (had_config)
            qputenv("XDG_CONFIG_HOME", previous_config);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }
    std::unique_ptr<Oscilloscope> window() {
        auto w = std::make_unique<Oscilloscope>(OSC_FORM_DIR);
        // Every window built here answers file dialogs from the stub, so no real dialog opens.
        w->setup_controller().set_file_dialog(dialog.function());
        return w;
    }
    QString config_folder() const { return config.filePath("zemrik-oscilloscope"); }
    // Writes into the working folder and returns the full path; the file is closed when the
    // function returns, so callers read complete contents. A failed open records a test failure
    // but still returns the path.
    QString write_file(const QString& name, const QByteArray& bytes) {
        QFile file(work.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    QTemporaryDir work;
    QTemporaryDir config;
    QString previous_dir;
    QByteArray previous_config;
    bool had_config = false;
    DialogStub dialog;
};

TEST_F(WindowSetup, EverythingSetByHandComesBackInANewWindow) {
    auto first = window();
    const QMap<QString, QString> fresh = controls(*first);
    set_by_hand(*first);
    const QMap<QString, QString> set = controls(*first);

    // The answer has no extension; the save adds ".json", which the check on saved below relies
    // on.
    dialog.answer = QDir(SetupController::folder()).filePath("bench");
    find<QPushButton>(*first, "button_setup_save")->click();
    EXPECT_EQ(dialog.kind, SetupController::Dialog::Save);
    // The save dialog starts in a "setups" folder under the working folder, and that folder exists
    // once the dialog is asked.
    EXPECT_EQ(dialog.started_in, QDir(work.path()).filePath("setups"));
    EXPECT_TRUE(QFileInfo(dialog.started_in).isDir());
    const QString saved = dialog.answer + ".json";
    ASSERT_TRUE(QFile::exists(saved));
    EXPECT_EQ(find<QLabel>(*first, "label_setup")->text(), "Настройка сохранена: bench.json");

    // A second window starts from a new window's values, so anything it shows that matches the
    // first window came from the file.
    auto second = window();
    dialog.answer = saved;
    find<QPushButton>(*second, "button_setup_load")->click();
    EXPECT_EQ(dialog.kind, SetupController::Dialog::Load);
    EXPECT_EQ(find<QLabel>(*second, "label_setup")->text(), "Настройка загружена: bench.json");
    EXPECT_EQ(second->client(), nullptr) << "loading never connects";
    const QMap<QString, QString> loaded = controls(*second);

    // Each value set by hand differs from a new window's and is back after the load.
    const QStringList hand_set = {"line_ip_address",
                                  "box_port_data",
                                  "combo_box_num_ch",
                                  "combo_box_time_to_show",
                                  "check_box_auto_redraw",
                                  "double_spin_box_cursor_a",
                                  "double_spin_box_cursor_b",
                                  "combo_box_step_channel",
                                  "check_box_cursors",
                                  "combo_box_trigger_source",
                                  "combo_box_trigger_condition",
                                  "combo_box_trigger_reference",
                                  "spin_box_trigger_level",
                                  "spin_box_trigger_position",
                                  "combo_box_trigger_mode",
                                  "combo_box_2d_x",
                                  "combo_box_2d_y",
                                  "combo_box_2d_frequency_view",
                                  "radio_button_time_2d",
                                  "check_box_color_by_error_2d",
                                  "double_spin_box_cursor_a_2d",
                                  "double_spin_box_cursor_b_2d",
                                  "check_box_cursors_2d",
                                  "combo_box_freq_source",
                                  "combo_box_freq_input",
                                  "combo_box_freq_output",
                                  "combo_box_freq_mode",
                                  "combo_box_freq_window",
                                  "combo_box_freq_segment",
                                  "check_box_freq_db",
                                  "check_box_freq_wrap",
                                  "check_box_math_1",
                                  "line_edit_math_1",
                                  "combo_box_math_filter_1",
                                  "double_spin_box_math_cutoff_1",
                                  "combo_box_math_multiplier_1",
                                  "line_edit_math_3",
                                  "combo_box_record_fields",
                                  "combo_box_record_mode",
                                  "double_spin_box_record_before",
                                  "double_spin_box_record_after",
                                  "spin_box_record_minutes",
                                  "spin_box_record_split_minutes",
                                  "scope row 0",
                                  "scope row 3",
                                  "scope row 5",
                                  "time row 0",
                                  "time row 1",
                                  "time row 7",
                                  "size",
                                  "tab"};
    // Each listed key must exist, differ from the new window's value, and equal the hand-set value
    // after the load.
    for (const QString& key : hand_set) {
        ASSERT_TRUE(set.contains(key)) << key.toStdString();
        EXPECT_NE(fresh.value(key), set.value(key)) << key.toStdString();
        EXPECT_EQ(loaded.value(key), set.value(key)) << key.toStdString();
    }
    // And every other control is as it was too.
    for (auto it = set.begin(); it != set.end(); ++it) {
        if (it.key().startsWith("label")) continue;
        EXPECT_EQ(loaded.value(it.key()), it.value()) << it.key().toStdString();
    }
    // Beyond what the controls show, the setups both windows would save must be equal.
    EXPECT_TRUE(second->setup_controller().collect() == first->setup_controller().collect());
}

TEST_F(WindowSetup, RefusedFileChangesNothingAndSaysWhy) {
    auto w = window();
    set_by_hand(*w);
    const QMap<QString, QString> before = controls(*w);
    QJsonObject good = full_setup_object();
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* reason;
    };
    // Each case breaks a good setup in one way: truncated JSON, a field name this controller does
    // not offer, a multiplier of 3, and 9 channels. Each error message must contain the listed
    // fragment.
    const std::vector<Case> cases = {
        {"not json", "{\"format\": ", "строк"},
        {"other controller",
         json_bytes(with_value(good, {"scope", "rows", "2", "field"}, "Напряжение шины")),
         "Напряжение шины"},
        {"multiplier", json_bytes(with_value(good, {"scope", "rows", "0", "multiplier"}, 3)),
         "multiplier"},
        {"channels", json_bytes(with_value(good, {"scope", "channels"}, 9)), "channels"},
    };
    for (const Case& c : cases) {
        // Every case rewrites the same file; opening it write-only truncates what the previous
        // case left.
        const QString path = write_file("bad.json", c.bytes);
        EXPECT_FALSE(w->setup_controller().load(path)) << c.name;
        const QLabel* label = find<QLabel>(*w, "label_setup");
        EXPECT_TRUE(label->text().startsWith("Ошибка настройки: ")) << c.name;
        EXPECT_TRUE(label->text().contains(QString::fromUtf8(c.reason)))
            << c.name << ": " << label->text().toStdString();
        EXPECT_EQ(label->styleSheet(), ERROR_TINT) << c.name;
        // The whole snapshot is compared, so even a partly applied file would show as a
        // difference.
        EXPECT_EQ(controls(*w), before) << c.name;
    }
    // A good file afterwards clears the error's tint.
    EXPECT_TRUE(w->setup_controller().load(write_file("good.json", json_bytes(good))));
    EXPECT_NE(find<QLabel>(*w, "label_setup")->styleSheet(), ERROR_TINT);
    // The good file is applied, so the controls no longer match the hand-set snapshot.
    EXPECT_NE(controls(*w), before);
}

TEST_F(WindowSetup, RestoresAtStartOnlyWhileTheBoxIsTicked) {
    {
        // Each window lives in its own block, so it is closed and destroyed before the next one
        // reads what it stored.
        auto w = window();
        EXPECT_FALSE(find<QCheckBox>(*w, "check_box_setup_restore")->isChecked());
        find<QSpinBox>(*w, "box_port_data")->setValue(40404);
        w->close();
    }
    // With the restore box never ticked, closing a window writes nothing to the configuration
    // folder.
    EXPECT_FALSE(QFileInfo::exists(config_folder())) << "nothing stored until the box is ticked";
    {
        auto w = window();
        // The restore happens only in start(); construction alone leaves a new window's values.
        w->start({});
        EXPECT_NE(find<QSpinBox>(*w, "box_port_data")->value(), 40404);
        find<QCheckBox>(*w, "check_box_setup_restore")->setChecked(true);
        find<QSpinBox>(*w, "box_port_data")->setValue(40405);
        choose(find<QComboBox>(*w, "combo_box_num_ch"), "7");
        w->close();
    }
    // Closing with the box ticked stores the window's setup as last.json.
    EXPECT_TRUE(QFile::exists(QDir(config_folder()).filePath("last.json")));
    {
        auto w = window();
        // The box's ticked state is already shown before start(), while the stored values wait for
        // start().
        EXPECT_TRUE(find<QCheckBox>(*w, "check_box_setup_restore")->isChecked());
        w->start({});
        EXPECT_EQ(find<QSpinBox>(*w, "box_port_data")->value(), 40405);
        EXPECT_EQ(find<QComboBox>(*w, "combo_box_num_ch")->currentText(), "7");
        // Clearing the box before closing stops the next window from restoring; the last block
        // checks both the box and the port.
        find<QCheckBox>(*w, "check_box_setup_restore")->setChecked(false);
        w->close();
    }
    {
        auto w = window();
        w->start({});
        EXPECT_FALSE(find<QCheckBox>(*w, "check_box_setup_restore")->isChecked());
        EXPECT_NE(find<QSpinBox>(*w, "box_port_data")->value(), 40405);
    }
}

TEST_F(WindowSetup, CommandLineSetupAppliesAfterLastAndRefusesBadFiles) {
    ::Setup last;
    last.connection = Setup::Connection{"10.9.9.9", 1111};
    last.scope = full_setup().scope;
    {
        auto w = window();
        // The box is ticked in a window of its own, so it is stored when that window closes;
        // last.json is then written over directly.
        find<QCheckBox>(*w, "check_box_setup_restore")->setChecked(true);
    }
    SetupWriter::write(last, QDir(config_folder()).filePath("last.json"));
    ::Setup given;
    given.connection = Setup::Connection{"10.8.8.8", 2222};
    const QString path = write_file("given.json", SetupWriter::to_json(given));

    const CommandLineResult good = CommandLine().parse({"p", "--setup", path}, false);
    ASSERT_TRUE(good.start);
    auto w = window();
    w->start(good.options);
    // --setup has the last word on what both hold; the rest comes from last.json.
    EXPECT_EQ(find<QLineEdit>(*w, "line_ip_address")->text(), "10.8.8.8");
    EXPECT_EQ(find<QSpinBox>(*w, "box_port_data")->value(), 2222);
    // The channel count comes from last.json's scope, which the --setup file does not hold.
    EXPECT_EQ(find<QComboBox>(*w, "combo_box_num_ch")->currentText(), "6");

    const QString bad = write_file("bad.json", "[1, 2");
    // A truncated file and a missing file are both refused at parse time, before any window
    // exists, with exit code 2 and a message naming the file.
    for (const QString& file : {bad, work.filePath("missing.json")}) {
        const CommandLineResult refused = CommandLine().parse({"p", "--setup", file}, false);
        EXPECT_FALSE(refused.start);
        EXPECT_EQ(refused.exit_code, 2);
        EXPECT_TRUE(refused.standard_error.startsWith(QString("--setup \"%1\": ").arg(file)))
            << refused.standard_error.toStdString();
    }
}

TEST_F(WindowSetup, LoadingWhileConnectedKeepsTheConnection) {
    // A listener on loopback bound to port 0, taken from the zeroed addr, so the system picks a
    // free port; getsockname reads it back.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(addr);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    const int port = ntohs(addr.sin_port);

    auto w = window();
    find<QLineEdit>(*w, "line_ip_address")->setText("127.0.0.1");
    find<QSpinBox>(*w, "box_port_data")->setValue(port);
    w->connect_client();
    ASSERT_NE(w->client(), nullptr);

    ::Setup other;
    other.connection = Setup::Connection{"10.7.7.7", 3333};
    other.scope = full_setup().scope;
    // Loading while connected keeps the live address and port but still applies the loaded scope,
    // which sets six channels.
    EXPECT_TRUE(w->setup_controller().load(write_file("other.json", SetupWriter::to_json(other))));
    EXPECT_EQ(find<QLineEdit>(*w, "line_ip_address")->text(), "127.0.0.1");
    EXPECT_EQ(find<QSpinBox>(*w, "box_port_data")->value(), port);
    EXPECT_EQ(find<QComboBox>(*w, "combo_box_num_ch")->currentText(), "6");
    // The setup label reports the live connection rather than the loaded one.
    EXPECT_TRUE(find<QLabel>(*w, "label_setup")->text().contains("связь установлена"));
    EXPECT_NE(w->client(), nullptr);
    // The client is shut down before the listener it connected to is closed.
    w->shutdown();
    ::close(listener);
}

}  // namespace
