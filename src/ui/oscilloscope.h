#pragma once

#include <QMainWindow>
#include <QString>
#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

#include "check_ip_format.h"

class QCheckBox;
class QCloseEvent;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedLayout;
class QTabWidget;
class QTimer;
class FrequencyTab;
class ProcessThread;
class ScopeCanvas;
class ScopeClient;
class ScopeTable;
class LinkStateLabel;
class ScopeTrigger;
class SavedDataScope;
class SavedDataTrajectory;
class WindowCursors;

// The program's one window: loads its form, builds the scope display and the controls of both
// tabs, owns the connection to the streamer and runs the acquisition loop on a 1 ms timer.
class Oscilloscope : public QMainWindow {
    Q_OBJECT

public:
    static constexpr int CHANNELS_NUMBER = 8;
    static constexpr int ARRAY_2D_LENGTH_WARN = 10000000;
    static constexpr int ARRAY_2D_LENGTH_ERROR = 20000000;
    static constexpr int TIMER_INTERVAL_MS = 1;
    // Blocks that may wait for the parse before the acquisition tick stops taking more: the
    // client's bounded backlog, and with it TCP flow control, then holds a fast sender back.
    static constexpr std::size_t MAX_BLOCKS_WAITING_FOR_PARSE = 16;
    static inline const QString FORM_FILE = QStringLiteral("oscilloscope_window.ui");
    static inline const QString ICON_FILE = QStringLiteral("gui/icon.png");
    static inline const QString ERROR_STYLE = QStringLiteral("background: #ffd6d6;");
    static inline const QString OK_STYLE = QStringLiteral("background: white;");
    static inline const QString MAX_ERROR_X_TEXT = QStringLiteral("Максимальная ошибка по позиции X: ");
    static inline const QString MAX_ERROR_Y_TEXT = QStringLiteral("Максимальная ошибка по позиции Y: ");

    // form_dir: folder of the form and of gui/icon.png; empty means where FormLocation finds it.
    // Throws FormError when the form cannot be loaded.
    explicit Oscilloscope(const QString& form_dir = QString(), QWidget* parent = nullptr);
    ~Oscilloscope() override;

    // Acquisition loop and connection.
    void timer_handler();
    bool check_client_data();
    void error_network_state();
    void network_state_ok(const QString& type_line);
    void connect_client();
    void disconnect_client();
    // Ends the program's work in order: timer, receive loop, workers, socket. Safe to repeat.
    void shutdown();

    // Scope tab.
    void change_view(int num);
    void register_channel(int num);
    void change_multiply_coef(int num);
    void change_number();
    void change_time();
    void change_auto_redraw();
    void save_to_file();
    // Queued on the redraw worker for every block; hands the refresh to the GUI thread.
    void update_canvas_task();

    // Trajectory tab (oscilloscope_trajectory.cpp).
    void _init_2d_widgets();
    void _change_2d_view(int view);
    void _start_2d();
    void _stop_2d();
    void _pause_2d();
    void _choose_2d_x();
    void _choose_2d_y();
    void _choose_2d_frequency();
    void _bind_ch_2d(int num);
    void _change_2d_time_view(int num);
    void _change_2d_time_multiply_coef(int num);
    void save_to_file_2d();
    void update_canvas_2d_task();
    // Capture size check made for every received block: warns, then stops the capture.
    void _check_2d_size();

    // Saved data (oscilloscope_saved_data.cpp): opens an export folder into the tab of its kind
    // and reports in that tab's label, or, when it cannot, in the current tab's label.
    bool open_data(const QString& folder);
    void _init_saved_data();

    // Form widgets, by object name.
    QWidget* widget_plot = nullptr;
    QComboBox* combo_box_num_ch = nullptr;
    QComboBox* combo_box_time_to_show = nullptr;
    QCheckBox* check_box_auto_redraw = nullptr;
    QPushButton* button_save_data = nullptr;
    QLabel* label_save_data = nullptr;
    QLineEdit* line_ip_address = nullptr;
    QSpinBox* box_port_data = nullptr;
    QPushButton* button_connect = nullptr;
    QPushButton* button_disconnect = nullptr;
    QRadioButton* radio_button_new_data = nullptr;
    QRadioButton* radio_button_new_data_2d = nullptr;
    QTabWidget* tab_widget = nullptr;
    QWidget* tab_scope = nullptr;
    QWidget* widget_plot_2d = nullptr;
    QRadioButton* radio_button_traj_2d = nullptr;
    QRadioButton* radio_button_time_2d = nullptr;
    QPushButton* button_start_2d = nullptr;
    QPushButton* button_stop_2d = nullptr;
    QPushButton* button_pause_2d = nullptr;
    QComboBox* combo_box_2d_x = nullptr;
    QComboBox* combo_box_2d_y = nullptr;
    QComboBox* combo_box_2d_frequency_view = nullptr;
    QPushButton* button_save_data_2d = nullptr;
    QLabel* label_save_data_2d = nullptr;
    QLabel* label_warnings_2d = nullptr;
    QLabel* label_max_error_x = nullptr;
    QLabel* label_max_error_y = nullptr;
    QLabel* label_connection_state = nullptr;

    std::unique_ptr<ScopeCanvas> canvas;
    std::shared_ptr<ScopeClient> client;
    std::unique_ptr<ScopeTable> grid_layout;
    std::unique_ptr<LinkStateLabel> link_state;
    std::unique_ptr<ScopeTrigger> trigger;
    std::unique_ptr<SavedDataScope> saved_data;
    std::unique_ptr<SavedDataTrajectory> saved_data_2d;
    QStackedLayout* layout_plot_2d = nullptr;
    QTimer* timer = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void _load_form(const QString& form_dir);
    template <typename T>
    T* _find(const QString& name) const;
    void _start_bind_ch(int num);

    // Whether tab_scope is the current page; kept on the GUI thread for the refresh tasks to read.
    std::atomic<bool> _scope_tab_current{true};

    QString _form_path;
    // Clients let go by Disconnect whose receive loops may still be waiting on a receive.
    std::vector<std::weak_ptr<ScopeClient>> _retired_clients;
    bool _shut_down = false;
    std::unique_ptr<ProcessThread> _process_thread;
    std::unique_ptr<ProcessThread> _redraw_thread;
    std::unique_ptr<ProcessThread> _redraw_thread_2d;
    std::unique_ptr<ProcessThread> _thread_client;
    // Declared last: the cursors refer to the plots and widgets above.
    std::unique_ptr<WindowCursors> _cursors;
    // Last, so that it goes first: its worker ends before the data it reads from.
    std::unique_ptr<FrequencyTab> _frequency_tab;
};
