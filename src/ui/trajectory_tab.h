#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <memory>

#include "export_reader.h"
#include "setup.h"

class AcquisitionSession;
class Canvas2D;
class CursorReadout;
class NavigationToolbar;
class PlotCanvas;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QStackedLayout;
class QTabWidget;
class QWidget;
class SavedDataTrajectory;

// The trajectory tab: the capture's Start, Stop and Pause, the axis and point-step choice, the
// X-Y and time views on `widget_plot_2d` with the time trace rows, the 2-D export, the error
// labels, the capture size check, saved data and the time view's cursor readout. Its widgets come
// from the window's form by object name; it drives and reads the session's capture. Lives on the
// GUI thread, except refresh_task, which the window queues on the 2-D redraw worker.
class TrajectoryTab : public QObject {
    Q_OBJECT

public:
    static inline const QString MAX_ERROR_X_TEXT =
        QStringLiteral("Максимальная ошибка по позиции X: ");
    static inline const QString MAX_ERROR_Y_TEXT =
        QStringLiteral("Максимальная ошибка по позиции Y: ");

    TrajectoryTab(QWidget* form, AcquisitionSession& session);
    ~TrajectoryTab() override;

    // The trajectory refresh, queued on the 2-D redraw worker for every received block. While
    // the scope tab is not the current page it (1) refreshes the views, which read the capture
    // on the worker and hand their plot changes to the GUI thread by queued delivery, and
    // (2) while capture is active, works out the largest position errors and hands the two
    // labels to the GUI thread, in that order.
    void refresh_task();
    // The size check, made on the GUI thread for every received block after its tasks are
    // queued: warns, then stops the capture.
    void check_capture_size();
    // The connection came up or went: Start follows it, Stop and Pause are disabled.
    void connection_changed(bool connected);

    // Handlers of the tab's controls.
    void change_2d_view(int view);
    void start_2d();
    void stop_2d();
    void pause_2d();
    void choose_2d_x();
    void choose_2d_y();
    void choose_2d_frequency();
    void change_2d_time_view(int num);
    void change_2d_time_multiply_coef(int num);
    void save_to_file_2d();

    // Shows a trajectory export read back as a stopped capture of its axes.
    void show_opened(const ExportReader::Opened& opened);

    // The tab's part of a set-up, and applying one through the controls' own handlers. The axes
    // stay while a capture holds them.
    Setup::Trajectory setup_part() const;
    void apply_setup(const Setup::Trajectory& part);

    Canvas2D& views() { return *_views; }
    SavedDataTrajectory& saved_data() { return *_saved_data; }
    CursorReadout& cursors() { return *_cursors; }

private:
    void _init_2d_widgets();
    void _build_cursors(QWidget* form);
    void _show_errors(qint64 error_x, qint64 error_y);
    // The readout follows the time view: shown with it, renewed while it is on screen.
    void _capture_shown();

    QWidget* _widget_plot_2d;
    QRadioButton* _radio_button_traj_2d;
    QRadioButton* _radio_button_time_2d;
    QPushButton* _button_start_2d;
    QPushButton* _button_stop_2d;
    QPushButton* _button_pause_2d;
    QComboBox* _combo_box_2d_x;
    QComboBox* _combo_box_2d_y;
    QComboBox* _combo_box_2d_frequency_view;
    QPushButton* _button_save_data_2d;
    QLabel* _label_save_data_2d;
    QLabel* _label_warnings_2d;
    QLabel* _label_max_error_x;
    QLabel* _label_max_error_y;
    QStackedLayout* _layout_plot_2d = nullptr;

    AcquisitionSession& _session;
    // Whether tab_scope is the current page; kept on the GUI thread for the refresh to read.
    std::atomic<bool> _scope_tab_current{true};
    bool _connected = false;
    std::unique_ptr<PlotCanvas> _canvas_plot;
    std::unique_ptr<NavigationToolbar> _toolbar_plot;
    std::unique_ptr<PlotCanvas> _canvas_time;
    std::unique_ptr<NavigationToolbar> _toolbar_time;
    // After the plots above, which the views draw on.
    std::unique_ptr<Canvas2D> _views;
    std::unique_ptr<SavedDataTrajectory> _saved_data;
    std::unique_ptr<CursorReadout> _cursors;
};
