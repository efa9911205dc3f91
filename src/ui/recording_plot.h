#pragma once

#include <QObject>
#include <QString>
#include <QVector>
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "control_choices.h"
#include "recording_reader.h"

class NavigationToolbar;
class QBoxLayout;
class PlotCanvas;
class PlotTrace;
class VerticalLine;
struct PlotMouseEvent;
struct RecordingEvent;

// The recording viewer's plot: up to ROWS traces, each a recorded field times its multiplier,
// drawn from the reader's exact per-column envelope at the plot's pixel width (or from the
// samples themselves once a column holds fewer than two), so that the picture is the one every
// sample would draw. x is in seconds from the recording's start. Events are thin vertical marks
// with their kind and text in a tooltip. The toolbar and the wheel zoom and pan down to single
// samples. Lives on the GUI thread.
class RecordingPlot : public QObject {
    Q_OBJECT

public:
    static constexpr int ROWS = ControlChoices::SCOPE_CHANNELS;
    static constexpr double FIGURE_WIDTH = 20;
    static constexpr double FIGURE_HEIGHT = 10;
    static constexpr double FIGURE_DPI = 100;
    // The narrowest view, in samples.
    static constexpr double LEAST_SAMPLES = 4;
    // One wheel notch narrows (or widens) the view by this factor.
    static constexpr double WHEEL_ZOOM = 0.8;
    // Samples within which a view counts as aligned (the seconds of the x axis round off).
    static constexpr double ALIGNED = RecordingReader::ALIGNED;
    // A pointer this near an event's mark shows its tooltip, in pixels.
    static constexpr double EVENT_PICK_PIXELS = 4;

    RecordingPlot();
    ~RecordingPlot() override;

    // A newly opened recording (or none): every trace and mark goes, the view spans it whole.
    void set_recording(std::shared_ptr<const RecordingReader> reader);
    // Row `row` shows slot `slot` of the recording (-1: nothing) times `multiplier`.
    void bind(int row, int slot, double multiplier);
    // The whole recording, y fitted; the toolbar's history starts there.
    void show_all();
    // The view's width kept, centred on `seconds`.
    void centre_on(double seconds);
    // Draws every bound trace anew for the current view.
    void redraw();

    // Seconds of a sample and the recording's length in seconds.
    double seconds(double sample) const;
    double duration() const;
    // Pixel columns the traces are drawn at: the axes' width.
    int columns() const;
    // The visible x range in samples, [first, last).
    std::pair<double, double> view_samples() const;
    // The samples the pixel columns are drawn over: the view's, exactly on the overview's runs
    // when the view is aligned (RecordingReader::aligned_view).
    std::pair<double, double> drawn_columns() const;

    // The event whose mark lies within EVENT_PICK_PIXELS of the widget pixel column, if any.
    std::optional<size_t> event_at(double pixel_x) const;
    // «<вид>: <текст>, t = <с> с (<время суток>)» of an event.
    QString event_text(size_t index) const;
    // The time of day of a time in seconds from the start, hh:mm:ss.zzz.
    QString time_of_day(double seconds) const;

    PlotTrace* trace(int row) const { return _traces[static_cast<size_t>(row)]; }
    int marks_shown() const;

    // The toolbar above the plot, added to the viewer's layout, which the plot then fills.
    void place_in(QBoxLayout& layout) const;
    // The plot itself, for the viewer's cursors, which draw on it too.
    PlotCanvas* canvas() const { return _canvas.get(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Row {
        int slot = -1;
        double multiplier = 1;
    };

    // Moves the view onto the overview's runs (RecordingReader::aligned_view): the columns are
    // then read from the overview alone, without decompressing a chunk of samples at each edge.
    // Whether it did (the traces are then drawn).
    bool _align_view();
    // A trace's points: x in seconds, y in displayed units.
    struct Points {
        QVector<double> x;
        QVector<double> y;
    };
    // Whether row `row` shows a field.
    bool _shown(int row) const;
    // The points of a shown row over samples [first, last) at `width` pixel columns. Reads the
    // recording only, so it runs on any thread.
    Points _points(int row, double first, double last, int width) const;
    void _draw(int row);
    void _place_marks();
    void _hover(const PlotMouseEvent& event);
    void _zoom_at(double x, double factor);

    std::unique_ptr<PlotCanvas> _canvas;
    std::unique_ptr<NavigationToolbar> _toolbar;
    std::shared_ptr<const RecordingReader> _reader;
    std::array<Row, ROWS> _rows{};
    std::vector<PlotTrace*> _traces;
    // Marks of each event kind, made as needed and kept for the next recording.
    std::array<std::vector<std::unique_ptr<VerticalLine>>, 4> _marks;
    bool _tooltip_shown = false;
    bool _aligning = false;
};
