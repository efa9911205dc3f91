#pragma once

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <atomic>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "output_streamer_structure.h"
#include "plot_2d.h"
#include "series.h"
#include "series_appender.h"
#include "trigger_engine.h"

class ExportWriter;

// Scope frame buffer: splits every block into the series of all fields, gathers N blocks into a
// frame and publishes complete frames while auto redraw is on. Owns the record layout and the
// trajectory capture, which it feeds from the same block under the same hold of its mutex.
class PlotData {
public:
    static constexpr double TIME_SEGMENT = 0.1;
    static constexpr int SEGMENT_LENGTH = 2000;

    explicit PlotData(double time_to_show = 0.5, bool auto_redraw = true);
    PlotData(const PlotData&) = delete;
    PlotData& operator=(const PlotData&) = delete;

    // Blocks per frame for a display time in seconds: rounded to the nearest whole number.
    static int blocks_for_time(double time_to_show);

    void lock();
    void unlock();

    // `block`: SEGMENT_LENGTH records of num_fields_raw little-endian 32-bit words. Takes the
    // mutex. `connection`: the number of the connection the block came from; a frame never
    // spans two connections, so the first block of a new one starts the frame afresh (0: the
    // block continues the stream of the block before).
    void parse_new_block(const QByteArray& block, std::uint64_t connection = 0);

    void set_data_ready(bool state);
    bool get_data_ready() const;

    // Takes the mutex. With auto redraw on, every frame is emptied.
    void change_time_to_show(double new_time);
    void set_auto_redraw(bool state);

    int parse_field_name(const QString& field_name) const;
    std::pair<std::optional<quint32>, int> get_mask_by_index(int index) const;

    // Exports the published frame; returns "/data_saved/<folder>/", throws ExportError.
    QString save_current_data_to_file();
    // The folder prefix of the scope's exports, and of its CSV files beside them.
    static inline const QString EXPORT_PREFIX = QStringLiteral("data_");
    // How the scope's exports are written (their README and folder prefix): a range saved from a
    // recording is one of them.
    static ExportWriter export_writer();

    // Takes the mutex. Switches the trigger on, off or to new settings, and arms it afresh.
    void set_trigger(const TriggerSettings& settings);
    TriggerState trigger_state() const { return _trigger.state(); }
    // Makes `frame` (one series per field index) the published frame, as a frame read back from
    // an export; no refresh is due for it. Takes the mutex.
    void show_frame(std::vector<Series> frame);

    OutputStreamerStructure os_structure;
    const int num_fields_raw;
    const int num_fields;
    const int block_size;
    std::atomic<bool> auto_redraw;
    int num_blocks_to_show;
    int current_num_blocks = 0;
    // Written only by the parse and change_time_to_show; readers take copies under the mutex.
    std::vector<Series> data_in_progress;
    std::vector<Series> data_plot;
    // Record of data_plot that holds its trigger, -1 for a free-running frame.
    int plot_trigger_record = -1;

private:
    // Buffers of the frame published before the current one, recycled for the frame after.
    std::vector<Series> _spare;
    // Buffer trackers of data_in_progress, data_plot and _spare, index by index: every change
    // of those series goes through them.
    std::vector<SeriesAppender<qint32>> _in_progress_appenders;
    std::vector<SeriesAppender<qint32>> _plot_appenders;
    std::vector<SeriesAppender<qint32>> _spare_appenders;

public:
    // Declared before the capture, which is guarded by it.
    QMutex mutex;
    Plot2D plot_2d;

private:
    // The bit fields of one bit-mapped raw word, precomputed for the parse.
    struct _BitWord {
        int real_index;
        std::vector<int> fields;
        std::vector<quint32> masks;
        std::vector<int> shifts;
    };

    // Makes room for `count` more records of every field in the frame in progress; the
    // destinations of field i are written to out[i].
    void _append_in_progress(int count, std::vector<qint32*>& out);
    // Starts the frame in progress afresh, keeping the published frame.
    void _restart_frame();
    // Makes the frame in progress the published frame.
    void _publish_frame();
    // Called for the first block of a connection other than the previous block's.
    void _begin_connection();

    // Connection of the last block parsed.
    std::uint64_t _connection = 0;

    // Splits a block into this block's series of every field, at destinations[field index].
    void _extract_block(const qint32* block, qint32* const* destinations);

    std::atomic<bool> _data_ready{false};
    // Per raw index: the field index of a whole-word field, or -1 for a bit-mapped word.
    std::vector<int> _whole_field;
    std::vector<_BitWord> _bit_words;
    // Per raw index: where the parse writes the word's series.
    std::vector<qint32*> _columns;
    // Series of the bit-mapped words, one SEGMENT_LENGTH column each.
    std::vector<qint32> _bit_word_columns;
    // Per field index: where this block's series goes.
    std::vector<qint32*> _destinations;
    std::vector<qint32*> _bit_outputs;

    // The trigger assembles its frames in data_in_progress through this.
    class _TriggerSink : public TriggerFrameSink {
    public:
        explicit _TriggerSink(PlotData& data) : _data(data) {}
        void restart_frame() override;
        qint32* const* append_records(int count) override;
        bool publish_frame(int trigger_record) override;

    private:
        PlotData& _data;
        std::vector<qint32*> _destinations;
    };

    TriggerEngine _trigger;
    _TriggerSink _trigger_sink{*this};
};
