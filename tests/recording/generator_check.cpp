/*
 * Regenerates the expected records to check recordings against them. blocks produces consecutive
 * segments of generated records. mismatches reads a file's time stamps, then works through them in
 * windows. For each window it generates the records those stamps name, compares every field column
 * present in the file with them, and returns how many samples differ.
 */
#include "generator_check.h"

#include <gtest/gtest.h>

#include "field_value.h"
#include "plot_data.h"
#include "record_generator.h"
#include "recorded_fields.h"

namespace {
// Samples handled per window, which bounds the record buffer at WINDOW times the words in a
// record.
constexpr std::int64_t WINDOW = 20000;
// Only the first five differing samples are reported as failures; all of them are counted.
constexpr int REPORTED = 5;
const QString TIMESTAMP = QStringLiteral("Метка_времени");
}  // namespace

namespace GeneratorCheck {

// Block b holds the SEGMENT_LENGTH records starting at record (first + b) times SEGMENT_LENGTH,
// packed one after another.
std::vector<QByteArray> blocks(int first, int count, std::uint64_t event_period) {
    RecordGenerator generator;
    generator.set_event_period(event_period);
    generator.skip(static_cast<std::size_t>(first) * PlotData::SEGMENT_LENGTH);
    std::vector<QByteArray> result;
    for (int b = 0; b < count; ++b) {
        QByteArray block(static_cast<int>(generator.record_bytes()) * PlotData::SEGMENT_LENGTH,
                         Qt::Uninitialized);
        generator.generate(PlotData::SEGMENT_LENGTH, block.data());
        result.push_back(block);
    }
    return result;
}

// A negative first_samples, or one past the end of the stamps, checks every sample.
std::int64_t mismatches(const RecordingRead& file, std::uint64_t event_period,
                        std::int64_t first_samples) {
    const OutputStreamerStructure layout;
    const RecordedFields all(layout, true, {});
    struct Column {
        QString name;
        std::optional<quint32> mask;
        int word;
    };
    std::vector<Column> columns;
    const QStringList present = file.members(QStringLiteral("/fields"));
    // Fields missing from the file's /fields group are skipped. The layout gives each kept field's
    // word within a record and the optional mask that picks its value out of that word.
    for (int slot = 0; slot < all.count(); ++slot) {
        if (!present.contains(all.dataset_name(slot))) continue;
        const auto [mask, word] =
            layout.get_mask_by_index(all.indexes()[static_cast<size_t>(slot)]);
        columns.push_back({all.dataset_name(slot), mask, word});
    }
    std::vector<std::int32_t> stamps = file.field(TIMESTAMP);
    if (first_samples >= 0 && first_samples < static_cast<std::int64_t>(stamps.size()))
        stamps.resize(static_cast<size_t>(first_samples));
    const auto length = static_cast<std::int64_t>(stamps.size());
    // Stamps that do not strictly rise fail the check at once, and every sample of every column
    // counts as differing.
    for (std::int64_t k = 1; k < length; ++k)
        if (stamps[static_cast<size_t>(k)] <= stamps[static_cast<size_t>(k - 1)]) {
            ADD_FAILURE() << "time stamps do not rise at sample " << k;
            return length * static_cast<std::int64_t>(columns.size());
        }

    RecordGenerator generator;
    generator.set_event_period(event_period);
    const int words = generator.record_words();
    std::vector<std::int32_t> records;
    std::int64_t differing = 0;
    for (std::int64_t start = 0; start < length; start += WINDOW) {
        const std::int64_t count = std::min(WINDOW, length - start);
        records.resize(static_cast<size_t>(count * words));
        // Runs of consecutive time stamps are generated at once; a jump is skipped over.
        for (std::int64_t k = 0; k < count;) {
            const auto stamp = static_cast<std::uint64_t>(stamps[static_cast<size_t>(start + k)]);
            // A stamp behind the generator's next record resets the generator before it skips
            // forward.
            if (generator.next_record() > stamp) generator.reset();
            generator.skip(static_cast<std::size_t>(stamp - generator.next_record()));
            // For stamps 10, 11, 12, 20 the run is 3. Records 10 to 12 are generated together, and
            // the next pass skips from 13 to 20.
            std::int64_t run = 1;
            while (k + run < count && stamps[static_cast<size_t>(start + k + run)] ==
                                          stamps[static_cast<size_t>(start + k + run - 1)] + 1)
                ++run;
            generator.generate(static_cast<std::size_t>(run),
                               reinterpret_cast<char*>(records.data() + k * words));
            k += run;
        }
        for (const Column& column : columns) {
            const std::vector<std::int32_t> samples = file.field_range(column.name, start, count);
            // A column shorter than the stamps counts the whole window as differing.
            if (static_cast<std::int64_t>(samples.size()) != count) {
                ADD_FAILURE() << column.name.toStdString() << " is shorter than the time stamps";
                differing += count;
                continue;
            }
            for (std::int64_t k = 0; k < count; ++k) {
                const std::int32_t expected =
                    field_value(records[static_cast<size_t>(k * words + column.word)], column.mask);
                if (samples[static_cast<size_t>(k)] == expected) continue;
                if (differing++ < REPORTED)
                    ADD_FAILURE() << column.name.toStdString() << " sample " << start + k << ": "
                                  << samples[static_cast<size_t>(k)] << " instead of " << expected;
            }
        }
    }
    return differing;
}

}  // namespace GeneratorCheck
