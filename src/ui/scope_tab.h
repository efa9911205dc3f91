#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <vector>

#include "export_reader.h"
#include "setup.h"
#include "trigger_engine.h"

class AcquisitionSession;
class CursorReadout;
class MathChannels;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QWidget;
class SavedDataScope;
class ScopeCanvas;
class ScopeTable;
class ScopeTrigger;

// The scope tab: the scope display on `widget_plot`, the channel table and the display controls,
// the trigger, the frame export, saved data and the cursor readout. Its widgets come from the
// window's form by object name; it reads the session's frames. Lives on the GUI thread, except
// refresh_task, which the window queues on the redraw worker.
class ScopeTab : public QObject {
    Q_OBJECT

public:
    ScopeTab(QWidget* form, AcquisitionSession& session, int channels);
    ~ScopeTab() override;

    // The scope refresh, queued on the redraw worker for every received block. On the worker it
    // touches nothing: it hands the refresh to the GUI thread by queued delivery, where it
    // (1) does nothing unless the scope tab is the current page, (2) takes a newly published
    // frame, if any, under the session's mutex, (3) applies it to every shown bound channel and
    // redraws once (ScopeCanvas::update_canvas), and then renews the cursor readout.
    void refresh_task();
    // Steps (1) to (3) on the GUI thread. While a computed channel is on, the frame's series go
    // to the computed channels' worker first, and the frame is drawn with them when they are
    // back.
    void refresh();

    // Handlers of the tab's controls.
    void change_view(int num);
    void register_channel(int num);
    void change_multiply_coef(int num);
    void change_number();
    void change_time();
    void change_auto_redraw();
    void save_to_file();

    // Shows a scope export read back: auto redraw off, the display time of its length, every
    // shown bound channel with its field from the export.
    void show_opened(const ExportReader::Opened& opened);

    // Field indexes of the shown channels that are ticked and bound, each once, in row order.
    std::vector<int> ticked_fields() const;
    // The trigger's field, condition, subtracted field, level and mode as the form shows them.
    TriggerSettings trigger_settings() const;
    // The tab's part of a set-up, and applying one through the controls' own handlers.
    Setup::Scope setup_part() const;
    void apply_setup(const Setup::Scope& part);

    ScopeCanvas& canvas() { return *_canvas; }
    ScopeTable& table() { return *_table; }
    ScopeTrigger& trigger() { return *_trigger; }
    SavedDataScope& saved_data() { return *_saved_data; }
    CursorReadout& cursors() { return *_cursors; }
    MathChannels& math() { return *_math; }

private:
    void _build_math(QWidget* form);
    void _build_cursors(QWidget* form);
    // Selects the display time whose frame holds `blocks`, adding it to the list when missing.
    void _select_time_for(int blocks);

    QWidget* _widget_plot;
    QComboBox* _combo_box_num_ch;
    QComboBox* _combo_box_time_to_show;
    QCheckBox* _check_box_auto_redraw;
    QPushButton* _button_save_data;
    QLabel* _label_save_data;
    QTabWidget* _tab_widget;
    QWidget* _tab_scope;

    AcquisitionSession& _session;
    std::unique_ptr<ScopeCanvas> _canvas;
    std::unique_ptr<ScopeTable> _table;
    std::unique_ptr<ScopeTrigger> _trigger;
    std::unique_ptr<SavedDataScope> _saved_data;
    std::unique_ptr<MathChannels> _math;
    // Last: it follows the plot and the table above.
    std::unique_ptr<CursorReadout> _cursors;
};
