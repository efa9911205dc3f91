// The block cutter of ScopeClient fed one stream in arbitrary chunks. The fuzz input chooses the
// stream's length, the chunk sizes and the ticks on which the GUI takes a ready block out.
// Whatever the chunking, the blocks taken out must be the stream's bytes, end to end, in blocks
// of exactly block_length bytes, and a block must move into the ready slot exactly when at least
// one whole block is buffered and the slot is empty.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "output_streamer_structure.h"
#include "plot_data.h"
#include "scope_client.h"

namespace {

// A stream is at most a few blocks long, so that one run stays fast.
constexpr std::size_t MAX_BLOCKS = 4;

[[noreturn]] void fail(const char* what, std::size_t detail) {
    std::fprintf(stderr, "block cutter fault: %s (%zu)\n", what, detail);
    std::abort();
}

// The longest stream: every 32-bit word holds its own index, so a lost, doubled or shifted byte
// changes what is compared. Built once; each input feeds a prefix of it.
const std::vector<char>& longest_stream(std::size_t bytes) {
    static const std::vector<char> stream = [bytes] {
        std::vector<char> words(bytes);
        for (std::size_t i = 0; i < bytes / 4; ++i) {
            const auto word = static_cast<std::uint32_t>(i);
            std::memcpy(words.data() + 4 * i, &word, 4);
        }
        return words;
    }();
    return stream;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    static const OutputStreamerStructure layout;
    ScopeClient client(QStringLiteral("127.0.0.1"), static_cast<int>(layout.structure.size()),
                       PlotData::SEGMENT_LENGTH);
    const auto block = static_cast<std::size_t>(client.block_length);

    const std::vector<char>& stream = longest_stream(MAX_BLOCKS * block);
    const std::size_t total = input.ConsumeIntegralInRange<std::size_t>(0, stream.size());

    std::size_t fed = 0;    // bytes given to the handler
    std::size_t moved = 0;  // blocks moved into the ready slot
    std::size_t taken = 0;  // blocks taken out, and checked
    auto take = [&] {
        const bool waiting = client.check_block_ready();
        const auto ready = client.get_ready_bytes();
        if (ready.has_value() != waiting) fail("ready flag disagrees with the slot", taken);
        if (!ready) return;
        if (static_cast<std::size_t>(ready->size()) != block) fail("block of wrong length", taken);
        if (std::memcmp(ready->constData(), stream.data() + taken * block, block) != 0)
            fail("block differs from the stream", taken);
        if (client.check_block_ready()) fail("flag still set after taking the block", taken);
        ++taken;
    };
    auto feed = [&](std::size_t chunk) {
        const bool slot_was_empty = !client.check_block_ready();
        const bool whole_block_buffered = fed + chunk - moved * block >= block;
        client.data_handler(chunk ? stream.data() + fed : nullptr, chunk);
        fed += chunk;
        const bool expect_move = slot_was_empty && whole_block_buffered;
        if (client.check_block_ready() != (expect_move || !slot_was_empty))
            fail("block moved when it should not, or did not move when it should", fed);
        if (expect_move) ++moved;
    };

    while (fed < total && input.remaining_bytes() > 0) {
        const std::size_t left = total - fed;
        std::size_t chunk = 0;
        switch (input.ConsumeIntegralInRange<int>(0, 4)) {
            case 0: chunk = input.ConsumeIntegralInRange<std::size_t>(1, 16); break;
            case 1: chunk = input.ConsumeIntegralInRange<std::size_t>(1, 65536); break;
            // Around a block boundary, where an off-by-one would show.
            case 2: chunk = block - 8 + input.ConsumeIntegralInRange<std::size_t>(0, 16); break;
            case 3: chunk = input.ConsumeIntegralInRange<std::size_t>(block, 3 * block); break;
            default: chunk = 0; break;  // an empty receive
        }
        feed(std::min(chunk, left));
        // The GUI timer does not find every block at once: sometimes a chunk comes first.
        if (input.ConsumeBool()) take();
    }
    if (fed < total) feed(total - fed);
    // Whole blocks still buffered move one per further chunk once the slot is emptied.
    for (std::size_t i = 0; i <= MAX_BLOCKS + 1; ++i) {
        take();
        feed(0);
    }
    take();
    if (taken != total / block) fail("blocks lost", taken);
    return 0;
}
