#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "cursor_lines.h"
#include "readout_frame.h"
#include "setup.h"

class PlotCanvas;
struct StepFigures;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QTableWidget;
class QWidget;

// A/B cursors on one plot and their readout: the times, the statistics of every channel that is
// on between the cursors, and optionally the step figures of one chosen channel. The check box
// shows the cursors and the readout; the spin boxes and a drag of a line move a cursor, which
// snaps to the nearest sample. While the box is off nothing is computed. Lives on the GUI thread.
class CursorReadout : public QObject {
    Q_OBJECT

public:
    static inline const QStringList COLUMNS = {QStringLiteral("A"),       QStringLiteral("B"),
                                               QStringLiteral("B−A"),     QStringLiteral("Мин"),
                                               QStringLiteral("Макс"),    QStringLiteral("Размах"),
                                               QStringLiteral("Среднее"), QStringLiteral("СКЗ")};
    static inline const QString NONE = QStringLiteral("—");
    static constexpr int DIGITS = 6;
    // Side of the colour swatch heading each row, in pixels.
    static constexpr int SWATCH_SIZE = 12;
    // Least width of a cursor's spin box, in pixels.
    static constexpr int SPIN_MIN_WIDTH = 110;

    struct Widgets {
        QCheckBox* check_box = nullptr;
        QDoubleSpinBox* spin_a = nullptr;
        QDoubleSpinBox* spin_b = nullptr;
        QLabel* label_times = nullptr;
        QTableWidget* table = nullptr;
        // Shown with the cursors; holds the table (the table alone when missing).
        QWidget* panel = nullptr;
        // Step figures: both or neither.
        QComboBox* step_channel = nullptr;
        QLabel* step_figures = nullptr;
    };
    using Source = std::function<ReadoutFrame()>;

    // The readout's widgets in the window's form: their object names end in `suffix`. Throws
    // FormError when one is missing. The step figures' two are left for the caller.
    static Widgets form_widgets(const QObject* form, const QString& suffix);

    // channels: the numbers the step choice offers after «—», 1 to channels.
    CursorReadout(PlotCanvas* canvas, const Widgets& widgets, Source source, int channels = 0);
    ~CursorReadout() override;

    bool is_on() const;
    // Take the frame anew and recompute; nothing while off.
    void refresh();
    // Show or hide the panel, for a view that is not always on screen.
    void set_panel_allowed(bool allowed);

    const CursorLines& lines() const { return *_lines; }
    // The cursors as a set-up holds them (step channel 0 or none: «—»).
    Setup::ScopeCursors setup_part() const;
    // Puts the cursors where a set-up has them, through the controls' own handlers; the step
    // channel only where there is a choice of it.
    void apply_setup(const Setup::Cursors& cursors, std::optional<int> step_channel = {});
    // The step figures as one line of text; a missing figure shows as NONE.
    static QString step_text(const StepFigures& figures);
    // A row's heading: the channel's number as its table shows it, then the field it shows.
    static QString row_heading(int number, const QString& field);
    // The table's columns and the spin boxes as every readout shows them; the box, the spin
    // boxes and a drag of a line call `on_switch` and `on_move` on `owner`'s thread.
    static void prepare(QObject* owner, const Widgets& w, CursorLines& lines,
                        const std::function<void(bool)>& on_switch,
                        const std::function<void(CursorLines::Cursor, double)>& on_move);
    // Row r of a readout table: its heading with the colour swatch and its cells in COLUMNS
    // order; a NaN shows as NONE.
    static void show_row(QTableWidget* table, int r, const QString& name, const QColor& color,
                         const std::array<double, 8>& cells);
    // A value with up to six decimals, trailing zeros dropped; very large or small ones in
    // exponent form.
    static QString number_text(double value);

private:
    void _switch(bool on);
    // A cursor to the sample nearest x: snapped, then the readout shown anew.
    void _move(CursorLines::Cursor cursor, double x);
    void _snap(CursorLines::Cursor cursor, double x);
    void _show();
    void _show_times();
    void _fill_table();
    void _fill_step();
    QDoubleSpinBox* _spin(CursorLines::Cursor cursor) const;

    Widgets _w;
    Source _source;
    std::unique_ptr<CursorLines> _lines;
    ReadoutFrame _frame;
    bool _panel_allowed = true;
};
