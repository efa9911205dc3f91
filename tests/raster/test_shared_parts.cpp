#include "shared_parts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

TEST(SharedParts, EveryPartRunsOnceBeforeRunReturns) {
    // Jobs of all sizes, one after another: some done by the calling thread before the second
    // wakes, some shared, where the second is the slower to finish its part.
    SharedParts shared;
    for (int parts = 0; parts <= 60; ++parts) {
        std::vector<std::atomic<int>> runs(size_t(parts) + 1);
        shared.run(parts, [&](int part, int worker) {
            ASSERT_TRUE(worker == 0 || worker == 1);
            std::this_thread::sleep_for(std::chrono::microseconds(worker == 1 ? 300 : 20));
            ++runs[size_t(part)];
        });
        for (int part = 0; part < parts; ++part) ASSERT_EQ(runs[size_t(part)], 1) << parts;
        EXPECT_EQ(runs[size_t(parts)], 0);
    }
}

TEST(SharedParts, TheSecondThreadTakesPartsOfALongJob) {
    SharedParts shared;
    std::atomic<int> on_second{0};
    for (int attempt = 0; attempt < 20 && on_second == 0; ++attempt)
        shared.run(20, [&](int, int worker) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (worker == 1) ++on_second;
        });
    EXPECT_GT(on_second, 0);
}
