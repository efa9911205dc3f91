#include "plot_data.h"

#include <QDateTime>
#include <QMutexLocker>
#include <cmath>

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
      plot_2d(*this),
      block_zero(SEGMENT_LENGTH, 0),
      _destinations(static_cast<size_t>(num_fields), nullptr) {
    // Group the fields by the raw word they come from, so the parse reads each word's series once.
    for (const auto& [name, entry] : os_structure.fields_map) {
        if (_words.empty() || _words.back().real_index != entry.real_index) {
            _words.push_back(_WordFields{entry.real_index, !entry.mask.has_value(), {}, {}, {}});
        }
        _WordFields& word = _words.back();
        word.fields.push_back(entry.index);
        word.masks.push_back(entry.mask.value_or(0));
        word.shifts.push_back(mask_shift(entry.mask));
    }
}

int PlotData::blocks_for_time(double time_to_show) {
    const long n = std::lround(time_to_show / TIME_SEGMENT);
    return n > 0 ? static_cast<int>(n) : 0;
}

void PlotData::lock() { mutex.lock(); }

void PlotData::unlock() { mutex.unlock(); }

void PlotData::set_data_ready(bool state) { _data_ready = state; }

bool PlotData::get_data_ready() const { return _data_ready; }

void PlotData::set_auto_redraw(bool state) { auto_redraw = state; }

int PlotData::parse_field_name(const QString& field_name) const {
    return os_structure.parse_field_name(field_name);
}

std::pair<std::optional<quint32>, int> PlotData::get_mask_by_index(int index) const {
    return os_structure.get_mask_by_index(index);
}

void PlotData::_extract_block(const qint32* block, qint32* const* destinations) const {
    for (const _WordFields& word : _words) {
        for (size_t k = 0; k < word.fields.size(); ++k) {
            extract_series(block, num_fields_raw, word.real_index,
                           word.whole ? std::nullopt : std::optional<quint32>(word.masks[k]),
                           destinations[word.fields[k]], SEGMENT_LENGTH);
        }
    }
}

void PlotData::parse_new_block(const QByteArray& block) {
    if (block.size() != block_size * OutputStreamerStructure::FIELD_LENGTH_BYTES) {
        qCCritical(logger()).noquote()
            << QStringLiteral("Block of %1 bytes ignored: a block has %2 bytes")
                   .arg(block.size())
                   .arg(block_size * OutputStreamerStructure::FIELD_LENGTH_BYTES);
        return;
    }
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "the block is read in place as little-endian words");
    const qint32* words = reinterpret_cast<const qint32*>(block.constData());

    QMutexLocker locker(&mutex);
    int offset = 0;
    if (current_num_blocks >= num_blocks_to_show) {
        current_num_blocks = 0;
        const int frame_length = num_blocks_to_show * SEGMENT_LENGTH;
        for (Series& series : data_in_progress) {
            // A published series shares this buffer: resize(0) then leaves it to the published
            // frame and takes a fresh one, so the snapshot never changes.
            series.resize(0);
            if (series.capacity() < frame_length) series.reserve(frame_length);
        }
    } else {
        offset = data_in_progress.front().size();
    }
    for (int i = 0; i < num_fields; ++i) {
        Series& series = data_in_progress[static_cast<size_t>(i)];
        series.resize(offset + SEGMENT_LENGTH);
        _destinations[static_cast<size_t>(i)] = series.data() + offset;
    }
    _extract_block(words, _destinations.data());
    ++current_num_blocks;

    if (current_num_blocks == num_blocks_to_show && auto_redraw) {
        data_plot = data_in_progress;
        _data_ready = true;
    }
    plot_2d.capture_step(words);
}

void PlotData::change_time_to_show(double new_time) {
    QMutexLocker locker(&mutex);
    num_blocks_to_show = blocks_for_time(new_time);
    if (auto_redraw) {
        for (Series& series : data_in_progress) series = Series();
        for (Series& series : data_plot) series = Series();
        current_num_blocks = 0;
        _data_ready = false;
    }
}

QString PlotData::save_current_data_to_file() {
    const ExportWriter writer(QStringLiteral("data_saved_README.txt"),
                              QStringLiteral("Выгруженные данные сохранены в папку data_saved."),
                              QStringLiteral("data_"));
    return writer.write(QDateTime::currentDateTime(), [this] {
        ExportWriter::Files files;
        files.reserve(static_cast<size_t>(num_fields));
        QMutexLocker locker(&mutex);
        for (const auto& [name, entry] : os_structure.fields_map) {
            files.emplace_back(ExportWriter::file_name(name),
                               data_plot[static_cast<size_t>(entry.index)]);
        }
        return files;
    });
}
