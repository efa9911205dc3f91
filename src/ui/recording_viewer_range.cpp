// The viewer's range: saved as an export folder and a CSV on the viewer's worker, and handed to
// the frequency tab.
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <memory>

#include "export_error.h"
#include "label_report.h"
#include "logger.h"
#include "output_streamer_structure.h"
#include "process_thread.h"
#include "recording_range.h"
#include "recording_reader.h"
#include "recording_texts.h"
#include "recording_viewer.h"
#include "scope_table.h"
#include "thread_order.h"
#include "tree_combo_box.h"
#include "version.h"

namespace {
// Ending added to the save label's error text and to field_samples' refusal when no recording is
// open.
const QString NOT_OPEN = QStringLiteral("запись не открыта");

// Formats a sample count with its length in seconds to one decimal. A rate of zero or less gives
// 0.0 s instead of dividing by zero. For example, 2500000 samples at 1000 Hz read "2500000
// отсчётов (2500.0 с)".
QString samples_text(qint64 count, int rate) {
    return QStringLiteral("%1 отсчётов (%2 с)")
        .arg(count)
        .arg(QString::number(rate > 0 ? double(count) / rate : 0, 'f', 1));
}
}  // namespace

// Checks the range and asks if it is large, then hands the write to _saver. The button stays
// disabled from the hand-off until the worker's outcome is handed back through queue_call. There
// the label is set and range_saved is emitted.
void RecordingViewer::save_range() {
    if (!_reader) {
        LabelReport::show_error(_label_record_save_range, LabelReport::SAVE_ERROR_TEXT + NOT_OPEN);
        return;
    }
    const RecordingInfo& info = _reader->info();
    // chosen_range has a value whenever a reader is open, which the check above ensures.
    const auto [first, last] = *chosen_range();
    // The range is cut to whole blocks of RecordingRange::BLOCK samples inside the recording. A
    // range shorter than one block leaves count at zero and is refused below.
    const auto [begin, count] = RecordingRange::whole_blocks(first, last, info.samples);
    if (count <= 0) {
        LabelReport::show_error(_label_record_save_range,
                                LabelReport::SAVE_ERROR_TEXT +
                                    QStringLiteral("в диапазоне меньше %1 записей (одного блока)")
                                        .arg(RecordingRange::BLOCK));
        return;
    }
    if (count > LARGE_RANGE) {
        // The size estimate counts every field of the recording, not only the rows turned on:
        // samples × fields × FIELD_LENGTH_BYTES.
        const qint64 bytes =
            count * qint64(info.fields.size()) * OutputStreamerStructure::FIELD_LENGTH_BYTES;
        const QString question =
            QStringLiteral("Диапазон велик: %1, %2 полей, около %3 на диске. Сохранить?")
                .arg(samples_text(count, info.rate_hz))
                .arg(info.fields.size())
                .arg(RecordingTexts::size_text(bytes, true));
        // A "no" returns at once: the label, the button and range_saved are all left untouched.
        if (!_confirm(question)) return;
    }
    std::vector<RecordingChannel> channels;
    // Only rows that are ticked and whose chosen field exists in this recording are saved, each
    // with its row's multiplier.
    for (int row = 0; row < ROWS; ++row) {
        const int slot = _slot_of(_table->field_text(row));
        if (!_table->is_on(row) || slot < 0) continue;
        channels.push_back({slot, _table->multiplier(row), QString()});
    }
    const QString title = QStringLiteral("Zemrik Oscilloscope ") + Version::full();
    const QDateTime now = QDateTime::currentDateTime();
    // The task holds its own share of the reader, so opening another recording during the save
    // does not free the one being read.
    std::shared_ptr<const RecordingReader> reader = _reader;
    const qint64 from = begin;
    const qint64 to = begin + count;
    LabelReport::show(_label_record_save_range, QStringLiteral("Сохранение…"));
    _button_record_save_range->setEnabled(false);
    // The task runs on the saver's worker. Apart from this, it captures only copies.
    _saver->add_task([this, reader, from, to, channels, title, now] {
        // Shared so that the lambda queued back can still read the result after this task has
        // returned.
        auto saved = std::make_shared<RecordingRangeSaved>();
        QString english, russian;
        try {
            *saved = RecordingRange::save(*reader, from, to, channels, title, now);
        } catch (const ExportError& error) {
            english = QString::fromStdString(error.what());
            russian = error.russian();
        } catch (const RecordingReadError& error) {
            english = error.english();
            russian = error.russian();
        }
        // The outcome goes through queue_call with the viewer as context. Only inside that call
        // are the button, label and signal touched.
        queue_call(this, [this, saved, english, russian] {
            _button_record_save_range->setEnabled(true);
            // An empty Russian text means success, because both caught error types fill it.
            if (!russian.isEmpty()) {
                qCWarning(logger()).noquote() << QStringLiteral("Range not saved: ") + english;
                LabelReport::show_error(_label_record_save_range,
                                        LabelReport::SAVE_ERROR_TEXT + russian);
                emit range_saved(false);
                return;
            }
            QString text = LabelReport::SAVED_TEXT + saved->folder;
            if (!saved->csv.isEmpty()) text += QStringLiteral("\n") + saved->csv;
            // The folder lacks some of the fields the export layout defines. The label warns that
            // «Открыть…» will not open it.
            if (!saved->all_fields)
                text +=
                    QStringLiteral("\nВ записи не все %1 полей: «Открыть…» эту папку не откроет")
                        .arg(OutputStreamerStructure().fields_map.size());
            qCInfo(logger()).noquote() << QStringLiteral("Range saved to %1").arg(saved->folder);
            LabelReport::show(_label_record_save_range, text);
            emit range_saved(true);
        });
    });
}

// Reads one field over chosen_range into a Series. Every refusal is a Russian sentence returned in
// place of samples.
std::variant<Series, QString> RecordingViewer::field_samples(const QString& field) const {
    if (!_reader) return QStringLiteral("Нет данных: ") + NOT_OPEN;
    const int slot = _slot_of(field);
    if (slot < 0) return QStringLiteral("Нет такого поля в записи: ") + field;
    const auto [first, last] = *chosen_range();
    const qint64 count = last - first;
    // Unlike save_range, nothing is asked here. A range over LARGE_RANGE is refused until the
    // cursors or the zoom narrow it.
    if (count > LARGE_RANGE)
        return QStringLiteral(
                   "Диапазон записи длиннее %1 отсчётов (%2): сузьте его курсорами "
                   "или масштабом")
            .arg(LARGE_RANGE)
            .arg(count);
    // The cast fits in int because count is at most LARGE_RANGE here.
    Series values(static_cast<int>(count));
    try {
        // An empty range returns an empty Series without reading.
        if (count > 0) _reader->read(slot, first, count, values.data());
    } catch (const RecordingReadError& error) {
        qCWarning(logger()).noquote() << QStringLiteral("Recording not read: ") + error.english();
        return QStringLiteral("Запись не прочитана: ") + error.russian();
    }
    return values;
}
