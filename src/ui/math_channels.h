#pragma once

#include <QObject>
#include <QString>
#include <QVector>
#include <array>
#include <vector>

#include "math_expression.h"
#include "series.h"

class AcquisitionSession;
class OutputStreamerStructure;
class PlotTrace;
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
// expression unticks its row and says why in label_math_error. Lives on the GUI thread.
class MathChannels : public QObject {
    Q_OBJECT

public:
    static constexpr int ROWS = 4;
    static constexpr std::array<const char*, ROWS> COLORS = {"#000000", "#ff00ff", "#bcbd22",
                                                             "#17becf"};
    // The step figures' choice numbers a computed channel n as NUMBER_BASE + n.
    static constexpr int NUMBER_BASE = 100;
    static constexpr double SAMPLE_RATE = 20000;
    static inline const QString PICK_FIELD = QStringLiteral("+ поле");
    static inline const QString ERROR_STYLE = QStringLiteral("background: #ffd6d6;");

    MathChannels(QWidget* form, ScopeCanvas& scope, const OutputStreamerStructure& structure,
                 AcquisitionSession& session);
    ~MathChannels() override;

    // Parses row's expression; a refused one unticks the row and is reported. Draws the row
    // from the shown frame when it is on.
    void apply(int row);
    bool is_on(int row) const;
    // "M<n>: <expression>", the row's heading in the readout and the CSV.
    QString heading(int row) const;
    // The displayed values of the row as last computed (multiplier applied, NaN where not
    // finite); empty while off.
    const QVector<double>& values(int row) const { return _values[static_cast<size_t>(row)]; }

    // The fields the rows that are on read, each once.
    std::vector<int> fields() const;
    // Computes and draws every row that is on; series[k] holds the samples of fields()[k].
    void take_frame(const std::vector<Series>& series);
    // The same from the session's shown frame.
    void compute_shown();

    QCheckBox* check_box(int row) const { return _check[static_cast<size_t>(row)]; }
    QLineEdit* line_edit(int row) const { return _edit[static_cast<size_t>(row)]; }
    TreeComboBox* field_picker(int row) const { return _picker[static_cast<size_t>(row)]; }
    QComboBox* multiplier(int row) const { return _multiplier[static_cast<size_t>(row)]; }
    const PlotTrace& trace(int row) const { return *_trace[static_cast<size_t>(row)]; }

signals:
    // A row was switched, applied or recomputed apart from a frame.
    void changed();

private:
    void _build_row(QGridLayout* grid, QWidget* owner, int row,
                    const OutputStreamerStructure& structure);
    void _insert_field(int row);
    void _switch(int row);
    // Computes row from the samples of its fields; draws nothing.
    void _compute(int row, const std::vector<const Series*>& inputs);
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
    std::array<MathExpression, ROWS> _expression;
    std::array<QString, ROWS> _error;
    std::array<QVector<double>, ROWS> _values;
};
