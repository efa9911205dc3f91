#pragma once

#include <QMainWindow>
#include <QString>
#include <cstddef>
#include <memory>
#include <vector>

#include "check_ip_format.h"
#include "control_choices.h"

class AcquisitionSession;
class FrequencyTab;
class LinkStateLabel;
class ProcessThread;
class QCloseEvent;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTimer;
class RecorderTab;
class RecordingViewer;
class SavedDataRouter;
class ScopeClient;
class ScopeTab;
class SetupController;
class TrajectoryTab;
struct StartOptions;

// The program's one window: loads its form, owns the acquisition session and the connection to
// the streamer, runs the acquisition loop on a 1 ms timer with its four workers, and hands each
// tab (scope, trajectory, frequency) the session and the form to find its widgets in.
class Oscilloscope : public QMainWindow {
    Q_OBJECT

public:
    static constexpr int CHANNELS_NUMBER = ControlChoices::SCOPE_CHANNELS;
    static constexpr int TIMER_INTERVAL_MS = 1;
    // Blocks that may wait for the parse before the acquisition tick stops taking more: the
    // client's bounded backlog, and with it TCP flow control, then holds a fast sender back.
    static constexpr std::size_t MAX_BLOCKS_WAITING_FOR_PARSE = 16;
    static inline const QString ERROR_STYLE = QStringLiteral("background: #ffd6d6;");
    static inline const QString OK_STYLE = QStringLiteral("background: white;");

    // form_dir: folder of the form and of gui/icon.png (see FormLoader). Throws FormError when
    // the form cannot be loaded.
    explicit Oscilloscope(const QString& form_dir = QString(), QWidget* parent = nullptr);
    ~Oscilloscope() override;

    // Acquisition loop and connection.
    void timer_handler();
    bool check_client_data();
    void error_network_state();
    void network_state_ok(const QString& type_line);
    void connect_client();
    void disconnect_client();
    // Puts an address and port into the connection row and presses Connect once the event loop
    // runs, as a user would.
    void connect_to(const QString& address, int port);
    // Ends the program's work in order: timer, receive loop, workers, socket. Safe to repeat.
    void shutdown();

    // Opens an export folder into the tab of its kind (SavedDataRouter), read on a worker; waits
    // for the end of the read with the window painted meanwhile and returns whether it opened.
    bool open_data(const QString& folder);
    // The same without waiting: the tab shows the export when it has been read.
    void start_open_data(const QString& folder);
    // Carries out the command line's start options (StartActions); call before the event loop.
    void start(const StartOptions& options);

    AcquisitionSession& session() { return *_session; }
    ScopeTab& scope_tab() { return *_scope_tab; }
    TrajectoryTab& trajectory_tab() { return *_trajectory_tab; }
    RecorderTab& recorder_tab() { return *_recorder_tab; }
    FrequencyTab& frequency_tab() { return *_frequency_tab; }
    RecordingViewer& recording_viewer() { return *_recording_viewer; }
    SetupController& setup_controller() { return *_setup; }
    // The stream client of the current connection; empty while disconnected.
    const std::shared_ptr<ScopeClient>& client() const { return _client; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void _init_connection_row();

    QLineEdit* _line_ip_address = nullptr;
    QSpinBox* _box_port_data = nullptr;
    QPushButton* _button_connect = nullptr;
    QPushButton* _button_disconnect = nullptr;
    QRadioButton* _radio_button_new_data = nullptr;
    QRadioButton* _radio_button_new_data_2d = nullptr;
    QTimer* _timer = nullptr;

    // First, so that it goes last: the tabs and the workers' tasks read it.
    std::unique_ptr<AcquisitionSession> _session;
    std::shared_ptr<ScopeClient> _client;
    // Clients let go by Disconnect whose receive loops may still be waiting on a receive.
    std::vector<std::weak_ptr<ScopeClient>> _retired_clients;
    bool _shut_down = false;
    std::unique_ptr<LinkStateLabel> _link_state;
    std::unique_ptr<ScopeTab> _scope_tab;
    std::unique_ptr<TrajectoryTab> _trajectory_tab;
    std::unique_ptr<SavedDataRouter> _saved_data_router;
    std::unique_ptr<SetupController> _setup;
    std::unique_ptr<ProcessThread> _process_thread;
    std::unique_ptr<ProcessThread> _redraw_thread;
    std::unique_ptr<ProcessThread> _redraw_thread_2d;
    std::unique_ptr<ProcessThread> _thread_client;
    // Goes before the scope tab, which it asks for the ticked fields and the trigger.
    std::unique_ptr<RecorderTab> _recorder_tab;
    std::unique_ptr<RecordingViewer> _recording_viewer;
    // Last, so that it goes first: its worker ends before the data it reads from.
    std::unique_ptr<FrequencyTab> _frequency_tab;
};
