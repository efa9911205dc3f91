/*
 * The main window: loads the form, builds the session, the tabs and their controllers in the order
 * their references need, then starts four worker threads and a repeating timer. Each tick
 * refreshes the link label and, if a client exists and parsing is not backed up, takes one ready
 * block, hands it to the recorder and to the parse worker and queues refreshes of the scope and
 * trajectory tabs. connect_client and disconnect_client own the ScopeClient and lock or free the
 * connection row. Dropped clients are kept as weak pointers so shutdown can abort their receive
 * loops; shutdown runs once, from closeEvent or the destructor.
 */
#include "oscilloscope.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <algorithm>
#include <exception>

#include "acquisition_session.h"
#include "form_loader.h"
#include "form_widget.h"
#include "frequency_tab.h"
#include "link_state_label.h"
#include "logger.h"
#include "process_thread.h"
#include "recorder_tab.h"
#include "recording_viewer.h"
#include "saved_data_router.h"
#include "scope_client.h"
#include "scope_tab.h"
#include "setup_controller.h"
#include "side_panel.h"
#include "start_actions.h"
#include "trajectory_tab.h"
#include "version.h"

Oscilloscope::Oscilloscope(const QString& form_dir, QWidget* parent) : QMainWindow(parent) {
    FormLoader::load(*this, form_dir);
    setWindowTitle(QStringLiteral("Zemrik Oscilloscope ") + Version::full());

    _session = std::make_unique<AcquisitionSession>();
    _client.reset();
    // The scope tab comes first: the frequency tab takes its math object, and the router and
    // recorder take it by reference.
    _scope_tab = std::make_unique<ScopeTab>(this, *_session, CHANNELS_NUMBER);
    _init_connection_row();
    _trajectory_tab = std::make_unique<TrajectoryTab>(this, *_session);
    _frequency_tab = std::make_unique<FrequencyTab>(this, *_session, _scope_tab->math());
    _saved_data_router = std::make_unique<SavedDataRouter>(this, *_scope_tab, *_trajectory_tab);
    ScopeTab* scope = _scope_tab.get();
    // The recorder asks the scope through these lambdas whenever it needs them, getting the fields
    // and trigger as they stand then.
    _recorder_tab = std::make_unique<RecorderTab>(
        this, RecorderTab::ScopeChoices{[scope] { return scope->ticked_fields(); },
                                        [scope] { return scope->trigger_settings(); }});
    _recording_viewer = std::make_unique<RecordingViewer>(this);
    // The frequency tab reads a recording's samples from the viewer, so the viewer is built first.
    _frequency_tab->recording_samples = _recording_viewer->samples_source();
    _setup = std::make_unique<SetupController>(SetupController::Window{
        this, *_scope_tab, *_trajectory_tab, *_frequency_tab, *_recorder_tab, *_recording_viewer,
        [this] { return _client != nullptr; }});
    // Runs after every tab has been built, so all their widgets exist.
    SidePanel::fit_all(this);

    // Workers for parsing, scope refresh, trajectory refresh and the client's receive loop, each
    // created and started once.
    for (auto* worker : {&_process_thread, &_redraw_thread, &_redraw_thread_2d, &_thread_client}) {
        *worker = std::make_unique<ProcessThread>();
        (*worker)->start();
    }

    _timer = new QTimer(this);
    connect(_timer, &QTimer::timeout, this, &Oscilloscope::timer_handler);
    _timer->start(TIMER_INTERVAL_MS);
}

Oscilloscope::~Oscilloscope() {
    shutdown();
}

void Oscilloscope::_init_connection_row() {
    _line_ip_address = form_widget<QLineEdit>(this, QStringLiteral("line_ip_address"));
    _box_port_data = form_widget<QSpinBox>(this, QStringLiteral("box_port_data"));
    _button_connect = form_widget<QPushButton>(this, QStringLiteral("button_connect"));
    _button_disconnect = form_widget<QPushButton>(this, QStringLiteral("button_disconnect"));
    _radio_button_new_data =
        form_widget<QRadioButton>(this, QStringLiteral("radio_button_new_data"));
    _radio_button_new_data_2d =
        form_widget<QRadioButton>(this, QStringLiteral("radio_button_new_data_2d"));
    _link_state = std::make_unique<LinkStateLabel>(
        form_widget<QLabel>(this, QStringLiteral("label_connection_state")));
    connect(_button_connect, &QPushButton::clicked, this, [this] { connect_client(); });
    connect(_button_disconnect, &QPushButton::clicked, this, [this] { disconnect_client(); });
    connect(_line_ip_address, &QLineEdit::textEdited, this,
            [this] { network_state_ok(QStringLiteral("ip")); });
    connect(_box_port_data, QOverload<int>::of(&QSpinBox::valueChanged), this,
            [this] { network_state_ok(QStringLiteral("port")); });
    _button_disconnect->setEnabled(false);
}

void Oscilloscope::timer_handler() {
    _link_state->refresh(_client.get());
    // The label is renewed on every tick, even without a client; no block is taken while the parse
    // worker holds MAX_BLOCKS_WAITING_FOR_PARSE or more tasks.
    if (!_client || _process_thread->pending() >= MAX_BLOCKS_WAITING_FOR_PARSE) return;
    std::optional<ReadyBlock> block = _client->get_ready_block();
    if (!block) return;
    _link_state->block_taken();
    // The recorder gets the bytes before they are moved into the parse task.
    _recorder_tab->take_block(block->bytes, block->connection);
    _process_thread->add_task(&AcquisitionSession::parse_new_block, _session.get(),
                              std::move(block->bytes), block->connection);

    // Both radio buttons flip on each block taken, so they change state while data arrives.
    const bool new_state = !_radio_button_new_data->isChecked();
    _radio_button_new_data->setChecked(new_state);
    _radio_button_new_data_2d->setChecked(new_state);

    // The two refresh tasks; each hands its drawing to the GUI thread by queued delivery.
    _redraw_thread->add_task(&ScopeTab::refresh_task, _scope_tab.get());
    _redraw_thread_2d->add_task(&TrajectoryTab::refresh_task, _trajectory_tab.get());
    // Checked on every tick that takes a block.
    _trajectory_tab->check_capture_size();
}

bool Oscilloscope::check_client_data() {
    const QString ip = _line_ip_address->text();
    // An empty address is logged apart from a malformed one.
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
    _line_ip_address->setStyleSheet(ERROR_STYLE);
    _box_port_data->setStyleSheet(ERROR_STYLE);
}

void Oscilloscope::network_state_ok(const QString& type_line) {
    if (type_line == QLatin1String("ip"))
        _line_ip_address->setStyleSheet(OK_STYLE);
    else if (type_line == QLatin1String("port"))
        _box_port_data->setStyleSheet(OK_STYLE);
}

void Oscilloscope::connect_client() {
    // A second connect while a client exists does nothing.
    if (_client) return;
    if (!check_client_data()) {
        qCCritical(logger()).noquote() << "Can't create a client since data is not valid.";
        error_network_state();
        return;
    }
    const QString ip = _line_ip_address->text();
    const int port = _box_port_data->value();
    qCInfo(logger()).noquote()
        << QStringLiteral("Trying to connect to the server...\n   IP address: %1\n   Port data: %2")
               .arg(ip)
               .arg(port);
    try {
        _client = std::make_shared<ScopeClient>(ip, _session->num_fields_raw(),
                                                PlotData::SEGMENT_LENGTH, port);
        _client->connect_to_server(ip, port);
    } catch (const std::exception&) {
        _client.reset();
        qCCritical(logger()).noquote()
            << "Can't connect to the server. Please check IP address and port number.";
        error_network_state();
        return;
    }
    qCInfo(logger()).noquote() << QStringLiteral(
                                      "Client connected to the server. Block length = %1")
                                      .arg(_session->num_fields_raw() * PlotData::SEGMENT_LENGTH);
    network_state_ok(QStringLiteral("ip"));
    network_state_ok(QStringLiteral("port"));
    // The time without data counts from this connect.
    _link_state->connected();
    _button_disconnect->setEnabled(true);
    _button_connect->setEnabled(false);
    _line_ip_address->setEnabled(false);
    _box_port_data->setEnabled(false);
    _trajectory_tab->connection_changed(true);
    _recorder_tab->connection_changed(QStringLiteral("%1:%2").arg(ip).arg(port));
    // The receive loop runs on its own worker, started after the controls are locked.
    _thread_client->add_task(&ScopeClient::work, _client);
}

void Oscilloscope::disconnect_client() {
    if (!_client) return;
    _client->disconnect_from_server();
    // Expired entries are pruned first, so the list holds only clients still alive.
    _retired_clients.erase(
        std::remove_if(_retired_clients.begin(), _retired_clients.end(),
                       [](const std::weak_ptr<ScopeClient>& c) { return c.expired(); }),
        _retired_clients.end());
    // Kept weakly so shutdown can still abort a receive loop that outlives the disconnect.
    _retired_clients.push_back(_client);
    _client.reset();
    qCInfo(logger()).noquote() << "Client is disconnected from the server.";
    _button_disconnect->setEnabled(false);
    _button_connect->setEnabled(true);
    _line_ip_address->setEnabled(true);
    _box_port_data->setEnabled(true);
    _trajectory_tab->connection_changed(false);
    _recorder_tab->connection_changed(QString());
}

void Oscilloscope::connect_to(const QString& address, int port) {
    _line_ip_address->setText(address);
    _box_port_data->setValue(port);
    // The click is deferred to the event loop, so it reaches connect_client with the new address
    // and port already set.
    QTimer::singleShot(0, _button_connect, &QPushButton::click);
}

void Oscilloscope::shutdown() {
    // Both closeEvent and the destructor call this; only the first call acts.
    if (_shut_down) return;
    _shut_down = true;
    if (_timer) _timer->stop();
    // The recording takes no more blocks: its files are closed cleanly now.
    if (_recorder_tab) _recorder_tab->end();
    // Every receive loop still running ends now rather than at its receive time-out.
    if (_client) _client->abort_receive();
    for (const auto& retired : _retired_clients)
        if (auto old_client = retired.lock()) old_client->abort_receive();
    // Every worker is told to stop first and then all are waited for, so they wind down together
    // rather than one after another.
    for (auto* worker : {&_process_thread, &_redraw_thread, &_redraw_thread_2d, &_thread_client})
        if (*worker) (*worker)->stop_thread();
    for (auto* worker : {&_process_thread, &_redraw_thread, &_redraw_thread_2d, &_thread_client})
        if (*worker) (*worker)->wait_finished();
    // The client is released only after every worker has finished.
    _client.reset();
}

void Oscilloscope::closeEvent(QCloseEvent* event) {
    // The set-up is saved only on the first close, before the workers stop.
    if (_setup && !_shut_down) _setup->save_at_close();
    shutdown();
    QMainWindow::closeEvent(event);
}

bool Oscilloscope::open_data(const QString& folder) {
    // Blocks until the folder is opened, unlike start_open_data.
    return _saved_data_router->open_and_wait(folder);
}

void Oscilloscope::start_open_data(const QString& folder) {
    _saved_data_router->open(folder);
}

void Oscilloscope::start(const StartOptions& options) {
    StartActions::run({this, *_setup, [this](const QString& ip, int port) { connect_to(ip, port); },
                       [this](const QString& path) {
                           // A path that is not a recording opens as saved data; a recording opens
                           // on the viewer's tab.
                           if (!RecordingViewer::is_recording(path)) return start_open_data(path);
                           _recording_viewer->open_on_tab(path);
                       }},
                      options);
}
