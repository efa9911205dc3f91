/*
 * Reads a recording's samples and overview rows through a byte-bounded cache of decoded chunks,
 * keyed by slot, level and chunk index. Impl::chunk fills one cache entry: samples come from the
 * stored chunk or a plain read; overview rows come from the file up to the rows it holds, and the
 * rest are computed by compute_rows from the next finer level. That finer level goes back through
 * read_level and chunk in turn. read_level stitches a span out of consecutive chunks, and
 * read_ahead decodes missing sample chunks on two threads. The public methods silence HDF5 error
 * printing, check the range through the layout, and pass envelopes to RecordingEnvelope through
 * SlotSource.
 */
#include "recording_reader.h"

#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <array>
#include <cstddef>
#include <future>

#include "hdf5_errors.h"
#include "hdf5_id.h"
#include "recording_chunk_cache.h"
#include "recording_envelope.h"
#include "recording_layout.h"

namespace {

// Decoded chunks kept for the next zoom or pan step: a few hundred seconds of eight fields.
constexpr std::size_t CACHE_BYTES = std::size_t{128} << 20;

// Rows an overview level has, rounded up so that a partial run at the end gets its own row: 1000
// samples at a length of 256 give (1000 + 255) / 256 = 4 rows.
qint64 rows_for(qint64 samples, int level) {
    const qint64 length = OverviewLevels::LENGTHS[static_cast<size_t>(level)];
    return (samples + length - 1) / length;
}

}  // namespace

struct RecordingReader::Impl {
    RecordingLayout layout;
    // Mutable because the const read paths fill it on every miss.
    mutable RecordingChunkCache cache{CACHE_BYTES};

    // Rows [first, first + count) of `level` of a slot (level -1: samples), through the cache.
    void read_level(int slot, int level, qint64 first, qint64 count, qint32* out) const;
    RecordingChunkCache::Chunk chunk(int slot, int level, qint64 index) const;
    // The chunks of samples [first, first + count) not yet cached, decoded into the cache on two
    // threads (stored chunks decode outside the HDF5 library's lock).
    void read_ahead(int slot, qint64 first, qint64 count) const;
    // Rows [from, to) of `level` computed from the next finer level or the samples.
    void compute_rows(int slot, int level, qint64 from, qint64 to, qint32* out) const;

    // One field as the envelope reads it.
    class SlotSource : public RecordingEnvelope::Source {
    public:
        SlotSource(const Impl& impl, int slot) : _impl(impl), _slot(slot) {}
        qint64 samples() const override { return _impl.layout.info.samples; }
        void read(int level, qint64 first, qint64 count, qint32* out) const override {
            _impl.read_level(_slot, level, first, count, out);
        }
        void read_ahead(qint64 first, qint64 count) const override {
            _impl.read_ahead(_slot, first, count);
        }

    private:
        const Impl& _impl;
        int _slot;
    };

    // Chunk length in the level's own units: samples for level -1, rows for an overview level.
    qint64 chunk_length(int slot, int level) const {
        const RecordingLayout::Slot& s = layout.field_slots[static_cast<size_t>(slot)];
        return level < 0 ? s.sample_chunk : s.row_chunk[static_cast<size_t>(level)];
    }
};

// On a miss, decodes one chunk into a buffer of a full chunk's length, caches it and returns it; a
// hit returns the cached chunk untouched.
RecordingChunkCache::Chunk RecordingReader::Impl::chunk(int slot, int level, qint64 index) const {
    const quint64 key = RecordingChunkCache::key(slot, level, index);
    if (auto found = cache.find(key)) return found;
    const qint64 samples = layout.info.samples;
    const qint64 per = chunk_length(slot, level);
    // The level's whole length; `to` clips the last chunk to it.
    const qint64 total = level < 0 ? samples : rows_for(samples, level);
    const qint64 from = index * per;
    const qint64 to = std::min(from + per, total);
    // A sample is one value; an overview row is a min/max pair.
    const int width = level < 0 ? 1 : 2;
    // The whole chunk as stored when it can be (the last one holds fill past the end).
    auto data = std::make_shared<std::vector<qint32>>(static_cast<size_t>(per * width));
    if (level < 0) {
        // The stored chunk is tried first; when read_stored_chunk returns false, the chunk's span
        // is read as samples instead.
        if (!layout.read_stored_chunk(slot, level, index, data->data()))
            layout.read_samples(slot, from, to - from, data->data());
    } else {
        // The point where the file's rows for this level stop, clamped into this chunk. For
        // example, file_rows 1500 and chunk [1024, 2048) give 1500: rows 1024..1499 are read and
        // 1500..2047 computed. A chunk wholly past file_rows is computed entirely.
        const qint64 on_file = std::clamp(
            layout.field_slots[static_cast<size_t>(slot)].file_rows[static_cast<size_t>(level)],
            from, to);
        if (on_file > from && !layout.read_stored_chunk(slot, level, index, data->data()))
            layout.read_rows(slot, level, from, on_file - from, data->data());
        if (on_file < to)
            compute_rows(slot, level, on_file, to, data->data() + 2 * (on_file - from));
    }
    // Drops the fill past `to` of a short last chunk before the chunk is cached.
    data->resize(static_cast<size_t>((to - from) * width));
    RecordingChunkCache::Chunk chunk = std::move(data);
    cache.put(key, chunk);
    return chunk;
}

// Lists the sample chunks overlapping the span that are not cached yet. With per 20000, first
// 30000 and count 50000, it checks indexes 1, 2 and 3; index 4 starts at 80000, which is the
// span's end.
void RecordingReader::Impl::read_ahead(int slot, qint64 first, qint64 count) const {
    const qint64 per = chunk_length(slot, -1);
    std::vector<qint64> missing;
    for (qint64 index = first / per; count > 0 && index * per < first + count; ++index)
        if (!cache.find(RecordingChunkCache::key(slot, -1, index))) missing.push_back(index);
    // Within half the cache, so that the chunks read ahead stay until they are read.
    if (missing.size() < 2 ||
        static_cast<std::size_t>(per) * sizeof(qint32) * missing.size() > CACHE_BYTES / 2)
        return;
    // Each thread takes every other missing chunk, the helper the odd positions and this thread
    // the even ones; chunk() puts each into the cache.
    auto decode = [&](size_t from) {
        for (size_t i = from; i < missing.size(); i += 2) chunk(slot, -1, missing[i]);
    };
    std::future<void> helper = std::async(std::launch::async, decode, 1);
    decode(0);
    // Waits for the helper and rethrows anything it threw.
    helper.get();
}

// Each row of `level` is the min and max of `fan` values of the finer level: LENGTHS[0] samples
// for level 0, or FAN finer pairs otherwise. The finer span is fetched through read_level, so it
// may itself come from the cache, the file or a further computation.
void RecordingReader::Impl::compute_rows(int slot, int level, qint64 from, qint64 to,
                                         qint32* out) const {
    const qint64 samples = layout.info.samples;
    const int finer = level - 1;
    // Samples (level 0) or finer rows each row gathers, and how many there are.
    const qint64 fan = level == 0 ? OverviewLevels::LENGTHS[0] : OverviewLevels::FAN;
    const qint64 finer_total = level == 0 ? samples : rows_for(samples, finer);
    const qint64 finer_from = from * fan;
    // Clipped to the finer level's length, so the last row gathers only what exists.
    const qint64 finer_to = std::min(to * fan, finer_total);
    const int width = level == 0 ? 1 : 2;
    std::vector<qint32> values(static_cast<size_t>((finer_to - finer_from) * width));
    read_level(slot, finer, finer_from, finer_to - finer_from, values.data());
    for (qint64 r = from; r < to; ++r) {
        const qint64 begin = (r * fan - finer_from) * width;
        const qint64 end = (std::min((r + 1) * fan, finer_to) - finer_from) * width;
        // low and high start at the row's first value and take every value of its span, both
        // halves of each finer pair included.
        qint32 low = values[static_cast<size_t>(begin)];
        qint32 high = low;
        for (qint64 i = begin; i < end; ++i) {
            low = std::min(low, values[static_cast<size_t>(i)]);
            high = std::max(high, values[static_cast<size_t>(i)]);
        }
        out[2 * (r - from)] = low;
        out[2 * (r - from) + 1] = high;
    }
}

// Walks the span one chunk at a time. `take` is whatever is smaller: the rest of the request or
// the rest of the chunk. With per 1024, first 1000 and count 100, it takes 24 values of chunk 0
// from offset 1000, then 76 of chunk 1 from offset 0.
void RecordingReader::Impl::read_level(int slot, int level, qint64 first, qint64 count,
                                       qint32* out) const {
    const qint64 per = chunk_length(slot, level);
    const int width = level < 0 ? 1 : 2;
    for (qint64 at = first; at < first + count;) {
        const qint64 index = at / per;
        const RecordingChunkCache::Chunk data = chunk(slot, level, index);
        const qint64 offset = at - index * per;
        const qint64 take = std::min(first + count - at, index * per + per - at);
        std::copy_n(data->begin() + offset * width, take * width, out + (at - first) * width);
        at += take;
    }
}

// Silences HDF5's error printing before opening; open() throws on a file it cannot use.
RecordingReader::RecordingReader(const QString& path) : _impl(std::make_unique<Impl>()) {
    Hdf5Errors::silence();
    _impl->layout.open(path);
}

RecordingReader::~RecordingReader() = default;

const RecordingInfo& RecordingReader::info() const {
    return _impl->layout.info;
}

const std::vector<RecordingEvent>& RecordingReader::events() const {
    return _impl->layout.events;
}

// Linear search in slot order; the first slot holding the field wins.
int RecordingReader::slot_of(int field) const {
    const auto& fields = _impl->layout.info.fields;
    for (size_t slot = 0; slot < fields.size(); ++slot)
        if (fields[slot].field == field) return static_cast<int>(slot);
    return -1;
}

void RecordingReader::read(int slot, qint64 first, qint64 count, qint32* out) const {
    Hdf5Errors::silence();
    const RecordingLayout& layout = _impl->layout;
    // The range is checked before the empty-count return, so an empty read of a bad slot or start
    // still throws.
    layout.check_range(slot, first, count);
    if (count == 0) return;
    // Long reads (saving a range) go straight to the file and leave the viewer's cache alone.
    if (count >= _impl->chunk_length(slot, -1))
        layout.read_samples(slot, first, count, out);
    else
        _impl->read_level(slot, -1, first, count, out);
}

std::vector<EnvelopeColumn> RecordingReader::envelope(int slot, double first, double last,
                                                      int columns) const {
    Hdf5Errors::silence();
    _impl->layout.check_range(slot, 0, 0);
    return RecordingEnvelope::compute(Impl::SlotSource(*_impl, slot), first, last, columns);
}

int RecordingReader::level_for(double samples_per_column) {
    return RecordingEnvelope::level_for(samples_per_column);
}

std::pair<double, double> RecordingReader::aligned_view(double first, double last, int columns) {
    return RecordingEnvelope::aligned_view(first, last, columns);
}
