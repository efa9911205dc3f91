/*
 * Turns blocks of sample records into frames of per-field series for the plots. parse_new_block
 * checks the block's size and takes the mutex. It then either lets the trigger choose where the
 * records go and publish triggered frames through _TriggerSink, or, when running freely, appends
 * num_blocks_to_show blocks to data_in_progress and publishes them to data_plot. Extraction writes
 * whole words straight into their series and cuts bit-mapped words from aligned scratch columns.
 * Three buffer sets (in progress, published and spare) rotate so a frame is never written into a
 * buffer a reader still holds. Each block also feeds the 2D capture.
 */
#include "plot_data.h"

#include <QDateTime>
#include <QMutexLocker>
#include <cmath>

#include "block_columns.h"
#include "export_writer.h"
#include "field_value.h"
#include "logger.h"

PlotData::PlotData(double time_to_show, bool auto_redraw)
    : num_fields_raw(static_cast<int>(os_structure.structure.size())),
      num_fields(static_cast<int>(os_structure.fields_map.size())),
      block_size(SEGMENT_LENGTH * num_fields_raw),
      auto_redraw(auto_redraw),
      num_blocks_to_show(blocks_for_time(time_to_show)),
      data_in_progress(static_cast<size_t>(num_fields)),
      data_plot(static_cast<size_t>(num_fields)),
      _spare(static_cast<size_t>(num_fields)),
      _in_progress_appenders(static_cast<size_t>(num_fields)),
      _plot_appenders(static_cast<size_t>(num_fields)),
      _spare_appenders(static_cast<size_t>(num_fields)),
      plot_2d(mutex, os_structure),
      _whole_field(static_cast<size_t>(num_fields_raw), -1),
      _columns(static_cast<size_t>(num_fields_raw), nullptr),
      _destinations(static_cast<size_t>(num_fields), nullptr),
      _trigger(num_fields, SEGMENT_LENGTH) {
    // A word without a mask is one field; a masked entry is one bit field of a word.
    for (const auto& [name, entry] : os_structure.fields_map) {
        if (!entry.mask) {
            _whole_field[static_cast<size_t>(entry.real_index)] = entry.index;
            continue;
        }
        // build_fields_map emits all bits of a word together, so a new _BitWord starts whenever
        // the real index changes.
        if (_bit_words.empty() || _bit_words.back().real_index != entry.real_index) {
            _bit_words.push_back(_BitWord{entry.real_index, {}, {}, {}});
        }
        _bit_words.back().fields.push_back(entry.index);
        _bit_words.back().masks.push_back(*entry.mask);
        _bit_words.back().shifts.push_back(mask_shift(entry.mask));
    }
    // Reserving here means the per-block push_backs in _extract_block never reallocate.
    _bit_outputs.reserve(static_cast<size_t>(num_fields));
    // Cache-line aligned like the series, so the parse can stream into every column.
    const size_t line = SeriesAppender<qint32>::ALIGNMENT / sizeof(qint32);
    // The extra line of elements leaves room to move the start forward to an aligned address.
    _bit_word_columns.resize(_bit_words.size() * SEGMENT_LENGTH + line);
    qint32* first = _bit_word_columns.data();
    // Say the start lies at element offset 5 modulo line: it moves forward by line − 5. An already
    // aligned start moves by 0 thanks to the outer modulo.
    first += (line - (reinterpret_cast<quintptr>(first) / sizeof(qint32)) % line) % line;
    for (size_t w = 0; w < _bit_words.size(); ++w) {
        // Rows of bit-mapped words point at their scratch column for good; whole-word rows are set
        // again for each block.
        _columns[static_cast<size_t>(_bit_words[w].real_index)] = first + w * SEGMENT_LENGTH;
    }
}

int PlotData::blocks_for_time(double time_to_show) {
    // A non-positive or near-zero time gives 0 blocks; _append_in_progress still sizes a frame for
    // at least one block.
    const long n = std::lround(time_to_show / TIME_SEGMENT);
    return n > 0 ? static_cast<int>(n) : 0;
}

void PlotData::lock() {
    mutex.lock();
}

void PlotData::unlock() {
    mutex.unlock();
}

void PlotData::set_data_ready(bool state) {
    _data_ready = state;
}

bool PlotData::get_data_ready() const {
    return _data_ready;
}

void PlotData::set_auto_redraw(bool state) {
    auto_redraw = state;
}

int PlotData::parse_field_name(const QString& field_name) const {
    return os_structure.parse_field_name(field_name);
}

std::pair<std::optional<quint32>, int> PlotData::get_mask_by_index(int index) const {
    return os_structure.get_mask_by_index(index);
}

void PlotData::_extract_block(const qint32* block, qint32* const* destinations) {
    // Whole words go straight to their series, bit-mapped words to a scratch column first.
    for (int r = 0; r < num_fields_raw; ++r) {
        // Destinations change from block to block, so whole-word columns must be rebound on every
        // call.
        const int field = _whole_field[static_cast<size_t>(r)];
        if (field >= 0) _columns[static_cast<size_t>(r)] = destinations[field];
    }
    BlockColumns::transpose(block, num_fields_raw, SEGMENT_LENGTH, _columns.data());

    std::vector<qint32*>& outputs = _bit_outputs;
    for (const _BitWord& word : _bit_words) {
        outputs.clear();
        for (int field : word.fields) outputs.push_back(destinations[field]);
        // Each scratch column is split into one series per mapped bit, using that word's masks and
        // shifts.
        BlockColumns::extract_bits(_columns[static_cast<size_t>(word.real_index)], SEGMENT_LENGTH,
                                   static_cast<int>(word.fields.size()), word.masks.data(),
                                   word.shifts.data(), outputs.data());
    }
}

void PlotData::_restart_frame() {
    current_num_blocks = 0;
    for (size_t i = 0; i < data_in_progress.size(); ++i) {
        // A published series shares its buffer with the frame it was published in; write
        // into the buffer of the frame before, unless a reader still holds that one.
        if (!data_in_progress[i].isDetached() && _spare[i].isDetached()) {
            std::swap(data_in_progress[i], _spare[i]);
            _in_progress_appenders[i].swap(_spare_appenders[i]);
        }
        // Clearing empties the series so the next block starts a fresh frame.
        _in_progress_appenders[i].clear(data_in_progress[i]);
    }
}

void PlotData::_begin_connection() {
    // Blocks from a new connection never continue a half-filled frame from the old one.
    if (current_num_blocks > 0) _restart_frame();
    _trigger.begin_connection();
}

void PlotData::_publish_frame() {
    for (size_t i = 0; i < data_plot.size(); ++i) {
        // The frame published before becomes the spare buffer of the frame after next.
        std::swap(_spare[i], data_plot[i]);
        _spare_appenders[i].swap(_plot_appenders[i]);
        // The copy shares B's buffer through Qt's implicit sharing until one side writes.
        data_plot[i] = data_in_progress[i];
        _plot_appenders[i] = _in_progress_appenders[i];
    }
    // -1 marks a frame that was not triggered; the trigger sink sets the record afterwards.
    plot_trigger_record = -1;
    _data_ready = true;
}

void PlotData::_TriggerSink::restart_frame() {
    _data._restart_frame();
}

void PlotData::_append_in_progress(int count, std::vector<qint32*>& out) {
    // Zero blocks to show still counts as one block of frame length.
    const int frame_length = std::max(num_blocks_to_show, 1) * SEGMENT_LENGTH;
    out.resize(data_in_progress.size());
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = _in_progress_appenders[i].append(data_in_progress[i], count, frame_length);
}

qint32* const* PlotData::_TriggerSink::append_records(int count) {
    _data._append_in_progress(count, _destinations);
    return _destinations.data();
}

bool PlotData::_TriggerSink::publish_frame(int trigger_record) {
    // With auto redraw off, nothing is published, and false tells the trigger so.
    if (!_data.auto_redraw) return false;
    _data._publish_frame();
    _data.plot_trigger_record = trigger_record;
    return true;
}

void PlotData::set_trigger(const TriggerSettings& settings) {
    QMutexLocker locker(&mutex);
    const bool was_on = _trigger.on();
    _trigger.configure(settings, num_blocks_to_show);
    // Either way round, the frame half gathered by the other path is of no use.
    if (was_on != _trigger.on()) _restart_frame();
}

void PlotData::parse_new_block(const QByteArray& block, std::uint64_t connection) {
    // A block must hold SEGMENT_LENGTH records of num_fields_raw words, 4 bytes each. Any other
    // size is logged and dropped before the lock is taken.
    if (block.size() != block_size * OutputStreamerStructure::FIELD_LENGTH_BYTES) {
        qCCritical(logger()).noquote()
            << QStringLiteral("Block of %1 bytes ignored: a block has %2 bytes")
                   .arg(block.size())
                   .arg(block_size * OutputStreamerStructure::FIELD_LENGTH_BYTES);
        return;
    }
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN,
                  "the block is read in place as little-endian words");
    const qint32* words = reinterpret_cast<const qint32*>(block.constData());

    QMutexLocker locker(&mutex);
    // Connection 0 never changes the current connection.
    if (connection != 0 && connection != _connection) {
        _connection = connection;
        _begin_connection();
    }
    if (_trigger.on()) {
        qint32* const* block_series = _trigger.next_block();
        _extract_block(words, block_series);
        _trigger.block_done(_trigger_sink);
        // The 2D capture reads the same series the trigger just filled.
        plot_2d.capture_step(block_series);
        return;
    }
    // A full frame is restarted only when the next block arrives, so the published frame stays
    // intact until then.
    if (current_num_blocks >= num_blocks_to_show) _restart_frame();
    _append_in_progress(SEGMENT_LENGTH, _destinations);
    _extract_block(words, _destinations.data());
    ++current_num_blocks;

    // With auto redraw off, a full frame is never published and is restarted by the next block.
    if (current_num_blocks == num_blocks_to_show && auto_redraw) _publish_frame();
    plot_2d.capture_step(_destinations.data());
}

void PlotData::change_time_to_show(double new_time) {
    QMutexLocker locker(&mutex);
    num_blocks_to_show = blocks_for_time(new_time);
    // Only with auto redraw are all three buffer sets emptied and the ready flag cleared;
    // otherwise the shown frame stays.
    if (auto_redraw) {
        for (size_t i = 0; i < data_in_progress.size(); ++i) {
            _in_progress_appenders[i].clear(data_in_progress[i]);
            _plot_appenders[i].clear(data_plot[i]);
            _spare_appenders[i].clear(_spare[i]);
        }
        current_num_blocks = 0;
        _data_ready = false;
        plot_trigger_record = -1;
    }
    // A new frame length re-arms the trigger.
    if (_trigger.on()) _trigger.configure(_trigger.settings(), num_blocks_to_show);
}

ExportWriter PlotData::export_writer() {
    return ExportWriter(QStringLiteral("data_saved_README.txt"),
                        QStringLiteral("Выгруженные данные сохранены в папку data_saved."),
                        EXPORT_PREFIX);
}

QString PlotData::save_current_data_to_file() {
    return export_writer().write(QDateTime::currentDateTime(), [this] {
        ExportWriter::Files files;
        files.reserve(static_cast<size_t>(num_fields));
        QMutexLocker locker(&mutex);
        // There is one file per field in fields_map order, taken from the published frame while
        // the lock is held.
        for (const auto& [name, entry] : os_structure.fields_map) {
            files.emplace_back(ExportWriter::file_name(name),
                               data_plot[static_cast<size_t>(entry.index)]);
        }
        return files;
    });
}

void PlotData::show_frame(std::vector<Series> frame) {
    QMutexLocker locker(&mutex);
    for (size_t i = 0; i < data_plot.size() && i < frame.size(); ++i) {
        // Series beyond data_plot's size are ignored, and any fields the frame lacks keep their
        // data.
        data_plot[i] = std::move(frame[i]);
        // The tracker's buffer is no longer the published one.
        _plot_appenders[i] = SeriesAppender<qint32>();
    }
    _data_ready = false;
}
