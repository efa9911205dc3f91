#pragma once

#include <QtGlobal>
#include <atomic>
#include <cstdint>
#include <vector>

#include "trigger_search.h"

enum class TriggerMode { Off, Auto, Normal, Single };

// What the trigger is doing, for the state label.
enum class TriggerState {
    Off,
    Filling,    // armed, the pre-trigger history not yet held: triggers are passed over
    Waiting,    // armed, no trigger yet
    Capturing,  // from a trigger until its frame is complete
    Auto,       // showing free-running frames in Auto
    Stopped,    // Single done
};

struct TriggerSettings {
    TriggerMode mode = TriggerMode::Off;
    // Field indices; -1: none (no source: the trigger waits and never fires).
    int source = -1;
    int reference = -1;
    TriggerCondition condition = TriggerCondition::Rising;
    std::int64_t level = 0;
    // Pre-trigger history in per cent of the frame, 0-100.
    int position = 20;
};

// Where the trigger assembles and publishes its frames: the frame buffer that owns the series.
class TriggerFrameSink {
public:
    virtual ~TriggerFrameSink() = default;
    // Empties the frame in progress.
    virtual void restart_frame() = 0;
    // Room for `count` more records of every field in the frame in progress; per field index,
    // where they go.
    virtual qint32* const* append_records(int count) = 0;
    // Publishes the frame in progress; trigger_record: its trigger record, -1 for a
    // free-running frame. False when frames are not being published (auto redraw off).
    virtual bool publish_frame(int trigger_record) = 0;
};

// The scope trigger: keeps the last display time of every field in a ring of recycled block
// buffers, searches each new block for the trigger condition, and assembles the frame around a
// trigger, sample-exact, into the frame buffer's own series. Not thread safe: the frame buffer
// calls it under its mutex.
class TriggerEngine {
public:
    TriggerEngine(int num_fields, int segment_length);

    // Record of the frame that holds the trigger, for a position in per cent.
    static int trigger_record(int position, int frame_length);

    // Applies the settings and frame length and arms afresh. The history is kept unless the
    // frame length changes or the trigger goes off (which frees it).
    void configure(const TriggerSettings& settings, int num_blocks);
    const TriggerSettings& settings() const { return _settings; }
    bool on() const { return _settings.mode != TriggerMode::Off; }
    // Readable from any thread.
    TriggerState state() const { return _state.load(std::memory_order_relaxed); }

    // Where the next block's series go, per field index: a buffer of the ring.
    qint32* const* next_block();
    // After the block from next_block is written: searches it and assembles frames into `sink`.
    void block_done(TriggerFrameSink& sink);
    // The next block starts a new stream: no history before it, search armed afresh.
    void begin_connection();

    // Bytes the ring holds.
    std::size_t history_bytes() const;

private:
    void _arm();
    void _set_state();
    const qint32* _column(std::int64_t block, int field) const;
    std::int64_t _value(std::int64_t record) const;
    std::int64_t _oldest_record() const;
    // Copies records [from, to) of the ring into the frame in progress.
    void _copy(TriggerFrameSink& sink, std::int64_t from, std::int64_t to);
    void _search(TriggerFrameSink& sink, std::int64_t block_end);
    void _finish_capture(TriggerFrameSink& sink);
    void _auto_step(TriggerFrameSink& sink, std::int64_t block_end);

    const int _num_fields;
    const int _segment_length;
    TriggerSettings _settings;
    int _num_blocks = 0;
    std::int64_t _frame_length = 0;
    int _trigger_record = 0;

    // Block b of the stream since the ring was last emptied lives in _ring[b % size].
    std::vector<std::vector<qint32>> _ring;
    std::vector<qint32*> _destinations;
    std::int64_t _blocks = 0;

    bool _capturing = false;
    bool _stopped = false;
    bool _auto_free = false;
    // First record of the frame being assembled and how many of its records are in it.
    std::int64_t _frame_start = 0;
    std::int64_t _copied = 0;
    // First record the search may fire at: the arm point, or the end of the last frame.
    std::int64_t _search_from = 0;
    // Record from which the trigger has been waiting, and blocks since the last free-running
    // frame.
    std::int64_t _armed_since = 0;
    int _free_blocks = 0;

    std::atomic<TriggerState> _state{TriggerState::Off};
};
