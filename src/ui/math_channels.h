#pragma once

#include <QObject>
#include <QString>
#include <QVector>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "control_choices.h"
#include "math_channel.h"
#include "series.h"
#include "setup.h"

class AcquisitionSession;
class OutputStreamerStructure;
class PlotTrace;
class ProcessThread;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QWidget;
class ScopeCanvas;
class TreeComboBox;

// The scope's computed channels: rows of a visibility box, a colour swatch, an expression over
// the record's fields, a field picker that writes a bracketed name into the expression, a
// filter with its cutoff and a multiplier. A row that is on is computed from every frame the
// scope shows and drawn as a trace of its own; a non-finite value is a gap. A refused
// expression unticks its row and says why in label_math_error. The widgets live on the GUI
// thread; the rows are computed on a worker of their own, from shared copies of the frame's
// series, and their values come back to the GUI thread by queued delivery.
class MathChannels : public QObject {
    Q_OBJECT

public:
    static constexpr int ROWS = ControlChoices::MATH_ROWS;
    static constexpr std::array<const char*, ROWS> COLORS = {"#000000", "#ff00ff", "#bcbd22",
                                                             "#17becf"};
    // The step figures' choice numbers a computed channel n as NUMBER_BASE + n.
    static constexpr int NUMBER_BASE = ControlChoices::MATH_STEP_BASE;
    static constexpr double SAMPLE_RATE = 20000;
    static inline const QString PICK_FIELD = QStringLiteral("+ поле");
    static inline const QString ERROR_STYLE = QStringLiteral("background: #ffd6d6;");

    MathChannels(QWidget* form, ScopeCanvas& scope, const OutputStreamerStructure& structure,
                 AcquisitionSession& session);
    // Ends the worker; results still on their way are dropped.
    ~MathChannels() override;

    // Parses row's expression; a refused one unticks the row and is reported. Computes the row
    // from the shown frame when it is on, and draws it once computed.
    void apply(int row);
    bool is_on(int row) const;
    // Whether any row is on: each frame is then computed before it is drawn.
    bool any_on() const;
    // "M<n>: <expression>", the row's heading in the readout, the CSV and the frequency tab.
    QString heading(int row) const;
    // The displayed values of the row as last computed (multiplier applied, NaN where not
    // finite); empty while off.
    const QVector<double>& values(int row) const { return _values[static_cast<size_t>(row)]; }
    // The row as applied while it is on: what it computes from the samples of its fields.
    std::optional<MathChannel> channel(int row) const;

    // The fields the rows that are on read, each once, ascending.
    std::vector<int> fields() const;
    // Computes every row that is on from `series` (series[k]: the samples of fields()[k]) on the
    // worker; back on the GUI thread, sets their traces and then calls `done`.
    void compute(std::vector<Series> series, std::function<void()> done);
    // The same from the session's shown frame; `done` after it is drawn.
    void compute_shown(std::function<void()> done);
    // Computations queued and not yet drawn.
    int busy() const { return _busy; }

    // The part "math" of a set-up, and applying one through the rows' own handlers.
    Setup::Math setup_part() const;
    void apply_setup(const Setup::Math& part);

    QCheckBox* check_box(int row) const { return _check[static_cast<size_t>(row)]; }
    QLineEdit* line_edit(int row) const { return _edit[static_cast<size_t>(row)]; }
    TreeComboBox* field_picker(int row) const { return _picker[static_cast<size_t>(row)]; }
    QComboBox* filter(int row) const { return _filter[static_cast<size_t>(row)]; }
    QComboBox* multiplier(int row) const { return _multiplier[static_cast<size_t>(row)]; }
    const PlotTrace& trace(int row) const { return *_trace[static_cast<size_t>(row)]; }

signals:
    // A row was switched, applied or recomputed apart from a frame.
    void changed();
    // The rows that are on, or their expressions, changed: what other tabs may offer.
    void rows_switched();

private:
    // A row's computation as queued: the row, its generation then, and what it computes.
    struct Job {
        int row;
        int generation;
        MathChannel channel;
        std::vector<Series> inputs;
    };

    void _build_row(QGridLayout* grid, QWidget* owner, int row,
                    const OutputStreamerStructure& structure);
    void _insert_field(int row);
    void _switch(int row);
    // Queues the rows' jobs over `count` samples; back on the GUI thread, the results of rows
    // not changed meanwhile are drawn, then `done` runs.
    void _queue(std::vector<Job> jobs, int count, std::function<void()> done);
    std::vector<Job> _jobs(const std::vector<int>& rows, const std::vector<int>& fields,
                           const std::vector<Series>& series) const;
    void _draw(int row);
    void _show_errors();

    ScopeCanvas& _scope;
    AcquisitionSession& _session;
    QLabel* _label_error;
    std::vector<std::string> _names;
    std::array<QCheckBox*, ROWS> _check{};
    std::array<QLineEdit*, ROWS> _edit{};
    std::array<TreeComboBox*, ROWS> _picker{};
    std::array<QComboBox*, ROWS> _filter{};
    std::array<QDoubleSpinBox*, ROWS> _cutoff{};
    std::array<QComboBox*, ROWS> _multiplier{};
    std::array<PlotTrace*, ROWS> _trace{};
    std::array<std::optional<MathChannel>, ROWS> _channel;
    // Counts the changes of each row: a result computed before the latest is not drawn.
    std::array<int, ROWS> _generation{};
    std::array<QString, ROWS> _error;
    std::array<QVector<double>, ROWS> _values;
    int _busy = 0;
    std::unique_ptr<ProcessThread> _worker;
};
