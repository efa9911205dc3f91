#include "oscilloscope.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QUiLoader>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

#include "export_error.h"
#include "form_error.h"
#include "form_location.h"
#include "link_state_label.h"
#include "frequency_tab.h"
#include "logger.h"
#include "navigation_toolbar.h"
#include "plot_canvas.h"
#include "process_thread.h"
#include "saved_data_scope.h"
#include "saved_data_trajectory.h"
#include "scope_canvas.h"
#include "scope_client.h"
#include "scope_table.h"
#include "scope_trigger.h"
#include "thread_order.h"
#include "tree_combo_box.h"
#include "version.h"
#include "window_cursors.h"

Oscilloscope::Oscilloscope(const QString& form_dir, QWidget* parent) : QMainWindow(parent) {
    const QString dir = form_dir.isEmpty()
                            ? FormLocation::find_form_dir(QCoreApplication::applicationDirPath())
                            : form_dir;
    _load_form(dir);
    _scope_tab_current = tab_widget->currentWidget() == tab_scope;
    connect(tab_widget, &QTabWidget::currentChanged, this,
            [this] { _scope_tab_current = tab_widget->currentWidget() == tab_scope; });
    setWindowIcon(QIcon(QDir(dir).filePath(ICON_FILE)));
    setWindowTitle(QStringLiteral("Zemrik Oscilloscope ") + Version::full());

    canvas = std::make_unique<ScopeCanvas>(CHANNELS_NUMBER, 0.5, true, 1);
    client.reset();

    auto* plot_layout = new QVBoxLayout();
    plot_layout->setContentsMargins(0, 0, 0, 0);
    plot_layout->addWidget(canvas->toolbar.get());
    plot_layout->addWidget(canvas->canvas.get(), 1);
    widget_plot->setLayout(plot_layout);

    link_state = std::make_unique<LinkStateLabel>(label_connection_state);
    grid_layout = std::make_unique<ScopeTable>(_find<QGridLayout>(QStringLiteral("grid_layout")), CHANNELS_NUMBER);
    for (int num = 0; num < CHANNELS_NUMBER; ++num) _start_bind_ch(num);

    connect(combo_box_num_ch, QOverload<int>::of(&QComboBox::activated), this, [this] { change_number(); });
    connect(combo_box_time_to_show, QOverload<int>::of(&QComboBox::activated), this, [this] { change_time(); });
    change_time();
    connect(check_box_auto_redraw, &QCheckBox::stateChanged, this, [this] { change_auto_redraw(); });
    change_auto_redraw();

    connect(button_connect, &QPushButton::clicked, this, [this] { connect_client(); });
    connect(button_disconnect, &QPushButton::clicked, this, [this] { disconnect_client(); });
    connect(line_ip_address, &QLineEdit::textEdited, this, [this] { network_state_ok(QStringLiteral("ip")); });
    connect(box_port_data, QOverload<int>::of(&QSpinBox::valueChanged), this,
            [this] { network_state_ok(QStringLiteral("port")); });
    button_disconnect->setEnabled(false);
    connect(button_save_data, &QPushButton::clicked, this, [this] { save_to_file(); });
    trigger = std::make_unique<ScopeTrigger>(this, canvas->data, [this] { change_time(); });

    _init_2d_widgets();
    _init_saved_data();
    _frequency_tab = std::make_unique<FrequencyTab>(this, canvas->data);
    _cursors = std::make_unique<WindowCursors>(*this);

    for (auto* worker : {&_process_thread, &_redraw_thread, &_redraw_thread_2d, &_thread_client}) {
        *worker = std::make_unique<ProcessThread>();
        (*worker)->start();
    }

    timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &Oscilloscope::timer_handler);
    timer->start(TIMER_INTERVAL_MS);
}

Oscilloscope::~Oscilloscope() {
    shutdown();
}

template <typename T>
T* Oscilloscope::_find(const QString& name) const {
    T* found = findChild<T*>(name);
    if (!found)
        throw FormError(QStringLiteral("The window form %1 has no %2 named %3.")
                            .arg(_form_path, QString::fromLatin1(T::staticMetaObject.className()), name));
    return found;
}

void Oscilloscope::_load_form(const QString& form_dir) {
    _form_path = QDir(form_dir).filePath(FORM_FILE);
    QFile file(_form_path);
    if (!file.open(QIODevice::ReadOnly))
        throw FormError(QStringLiteral("Can't read the window form %1: %2").arg(_form_path, file.errorString()));
    QUiLoader loader;
    QWidget* form = loader.load(&file, this);
    if (!form)
        throw FormError(QStringLiteral("Can't load the window form %1: %2").arg(_form_path, loader.errorString()));
    if (auto* form_window = qobject_cast<QMainWindow*>(form)) {
        const QSize size = form_window->size();
        setCentralWidget(form_window->takeCentralWidget());
        delete form_window;
        resize(size);
    } else {
        setCentralWidget(form);
    }

    widget_plot = _find<QWidget>(QStringLiteral("widget_plot"));
    combo_box_num_ch = _find<QComboBox>(QStringLiteral("combo_box_num_ch"));
    combo_box_time_to_show = _find<QComboBox>(QStringLiteral("combo_box_time_to_show"));
    check_box_auto_redraw = _find<QCheckBox>(QStringLiteral("check_box_auto_redraw"));
    button_save_data = _find<QPushButton>(QStringLiteral("button_save_data"));
    label_save_data = _find<QLabel>(QStringLiteral("label_save_data"));
    line_ip_address = _find<QLineEdit>(QStringLiteral("line_ip_address"));
    box_port_data = _find<QSpinBox>(QStringLiteral("box_port_data"));
    button_connect = _find<QPushButton>(QStringLiteral("button_connect"));
    button_disconnect = _find<QPushButton>(QStringLiteral("button_disconnect"));
    radio_button_new_data = _find<QRadioButton>(QStringLiteral("radio_button_new_data"));
    radio_button_new_data_2d = _find<QRadioButton>(QStringLiteral("radio_button_new_data_2d"));
    tab_widget = _find<QTabWidget>(QStringLiteral("tab_widget"));
    tab_scope = _find<QWidget>(QStringLiteral("tab_scope"));
    widget_plot_2d = _find<QWidget>(QStringLiteral("widget_plot_2d"));
    radio_button_traj_2d = _find<QRadioButton>(QStringLiteral("radio_button_traj_2d"));
    radio_button_time_2d = _find<QRadioButton>(QStringLiteral("radio_button_time_2d"));
    button_start_2d = _find<QPushButton>(QStringLiteral("button_start_2d"));
    button_stop_2d = _find<QPushButton>(QStringLiteral("button_stop_2d"));
    button_pause_2d = _find<QPushButton>(QStringLiteral("button_pause_2d"));
    combo_box_2d_x = _find<QComboBox>(QStringLiteral("combo_box_2d_x"));
    combo_box_2d_y = _find<QComboBox>(QStringLiteral("combo_box_2d_y"));
    combo_box_2d_frequency_view = _find<QComboBox>(QStringLiteral("combo_box_2d_frequency_view"));
    button_save_data_2d = _find<QPushButton>(QStringLiteral("button_save_data_2d"));
    label_save_data_2d = _find<QLabel>(QStringLiteral("label_save_data_2d"));
    label_warnings_2d = _find<QLabel>(QStringLiteral("label_warnings_2d"));
    label_max_error_x = _find<QLabel>(QStringLiteral("label_max_error_x"));
    label_max_error_y = _find<QLabel>(QStringLiteral("label_max_error_y"));
    label_connection_state = _find<QLabel>(QStringLiteral("label_connection_state"));
}

void Oscilloscope::_start_bind_ch(int num) {
    connect(grid_layout->check_box_ch[num], &QCheckBox::stateChanged, this, [this, num] { change_view(num); });
    change_view(num);
    connect(grid_layout->source_choice_ch[num], QOverload<int>::of(&QComboBox::activated), this,
            [this, num] { register_channel(num); });
    connect(grid_layout->multiply_ch[num], QOverload<int>::of(&QComboBox::activated), this,
            [this, num] { change_multiply_coef(num); });
}

void Oscilloscope::timer_handler() {
    link_state->refresh(client.get());
    if (!client || _process_thread->pending() >= MAX_BLOCKS_WAITING_FOR_PARSE) return;
    std::optional<ReadyBlock> block = client->get_ready_block();
    if (!block) return;
    link_state->block_taken();
    _process_thread->add_task(&PlotData::parse_new_block, &canvas->data, std::move(block->bytes),
                              block->connection);

    const bool new_state = !radio_button_new_data->isChecked();
    radio_button_new_data->setChecked(new_state);
    radio_button_new_data_2d->setChecked(new_state);

    _redraw_thread->add_task(&Oscilloscope::update_canvas_task, this);
    _redraw_thread_2d->add_task(&Oscilloscope::update_canvas_2d_task, this);
    _check_2d_size();
}

void Oscilloscope::update_canvas_task() {
    // Runs on the redraw worker: the tab test and the whole refresh belong to the GUI thread.
    queue_call(this, [this] {
        if (tab_widget->currentWidget() != tab_scope) return;
        canvas->update_canvas();
        _cursors->scope_frame_shown();
    });
}

bool Oscilloscope::check_client_data() {
    const QString ip = line_ip_address->text();
    if (ip.isEmpty()) {
        qCCritical(logger()).noquote() << "No IP address is set.";
        return false;
    }
    if (!check_ip_format(ip)) {
        qCCritical(logger()).noquote() << "IP address format is incorrect.";
        return false;
    }
    return true;
}

void Oscilloscope::error_network_state() {
    line_ip_address->setStyleSheet(ERROR_STYLE);
    box_port_data->setStyleSheet(ERROR_STYLE);
}

void Oscilloscope::network_state_ok(const QString& type_line) {
    if (type_line == QLatin1String("ip"))
        line_ip_address->setStyleSheet(OK_STYLE);
    else if (type_line == QLatin1String("port"))
        box_port_data->setStyleSheet(OK_STYLE);
}

void Oscilloscope::connect_client() {
    if (client) return;
    if (!check_client_data()) {
        qCCritical(logger()).noquote() << "Can't create a client since data is not valid.";
        error_network_state();
        return;
    }
    const QString ip = line_ip_address->text();
    const int port = box_port_data->value();
    qCInfo(logger()).noquote()
        << QStringLiteral("Trying to connect to the server...\n   IP address: %1\n   Port data: %2").arg(ip).arg(port);
    try {
        client = std::make_shared<ScopeClient>(ip, canvas->data.num_fields_raw, PlotData::SEGMENT_LENGTH, port);
        client->connect_to_server(ip, port);
    } catch (const std::exception&) {
        client.reset();
        qCCritical(logger()).noquote() << "Can't connect to the server. Please check IP address and port number.";
        error_network_state();
        return;
    }
    qCInfo(logger()).noquote() << QStringLiteral("Client connected to the server. Block length = %1")
                                      .arg(canvas->data.num_fields_raw * PlotData::SEGMENT_LENGTH);
    network_state_ok(QStringLiteral("ip"));
    network_state_ok(QStringLiteral("port"));
    link_state->connected();
    button_disconnect->setEnabled(true);
    button_connect->setEnabled(false);
    line_ip_address->setEnabled(false);
    box_port_data->setEnabled(false);
    button_start_2d->setEnabled(true);
    button_stop_2d->setEnabled(false);
    button_pause_2d->setEnabled(false);
    _thread_client->add_task(&ScopeClient::work, client);
}

void Oscilloscope::disconnect_client() {
    if (!client) return;
    client->disconnect_from_server();
    _retired_clients.erase(std::remove_if(_retired_clients.begin(), _retired_clients.end(),
                                          [](const std::weak_ptr<ScopeClient>& c) { return c.expired(); }),
                           _retired_clients.end());
    _retired_clients.push_back(client);
    client.reset();
    qCInfo(logger()).noquote() << "Client is disconnected from the server.";
    button_disconnect->setEnabled(false);
    button_connect->setEnabled(true);
    line_ip_address->setEnabled(true);
    box_port_data->setEnabled(true);
    button_start_2d->setEnabled(false);
    button_stop_2d->setEnabled(false);
    button_pause_2d->setEnabled(false);
}

void Oscilloscope::shutdown() {
    if (_shut_down) return;
    _shut_down = true;
    if (timer) timer->stop();
    // Every receive loop still running ends now rather than at its receive time-out.
    if (client) client->abort_receive();
    for (const auto& retired : _retired_clients)
        if (auto old_client = retired.lock()) old_client->abort_receive();
    for (auto* worker : {&_process_thread, &_redraw_thread, &_redraw_thread_2d, &_thread_client})
        if (*worker) (*worker)->stop_thread();
    for (auto* worker : {&_process_thread, &_redraw_thread, &_redraw_thread_2d, &_thread_client})
        if (*worker) (*worker)->wait_finished();
    client.reset();
}

void Oscilloscope::closeEvent(QCloseEvent* event) {
    shutdown();
    QMainWindow::closeEvent(event);
}

void Oscilloscope::change_view(int num) {
    if (grid_layout->check_box_ch[num]->isChecked())
        canvas->show_plot(num);
    else
        canvas->hide_plot(num);
}

void Oscilloscope::register_channel(int num) {
    const QString text = grid_layout->source_choice_ch[num]->currentText();
    if (text.isEmpty() || TreeComboBox::is_heading(text)) return;
    canvas->register_plot(num, text, grid_layout->check_box_ch[num]->isChecked());
}

void Oscilloscope::change_multiply_coef(int num) {
    canvas->register_multiply_coef(num, grid_layout->multiply_ch[num]->currentText().toDouble());
}

void Oscilloscope::change_number() {
    const int n = combo_box_num_ch->currentText().toInt();
    grid_layout->update_with_rows(n);
    canvas->change_ch_num(n);
}

void Oscilloscope::change_time() {
    if (trigger && trigger->hold_time_change()) return;
    canvas->change_time_to_show(combo_box_time_to_show->currentText().toDouble());
}

void Oscilloscope::change_auto_redraw() {
    canvas->set_auto_redraw(check_box_auto_redraw->isChecked());
}

void Oscilloscope::save_to_file() {
    try {
        const QString path = canvas->data.save_current_data_to_file();
        label_save_data->setText(QStringLiteral("Сохранено в: ") + path);
    } catch (const ExportError& error) {
        // The export has logged its error line already.
        label_save_data->setText(QStringLiteral("Ошибка сохранения: ") +
                                 QString::fromStdString(error.what()));
    }
}
