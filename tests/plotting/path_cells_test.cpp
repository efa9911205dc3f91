#include "path_cells.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <cmath>

using path_raster_detail::Cells;

namespace {
struct Edge {
    float x0, y0, x1, y1;  // going down: y0 < y1
};

Cells fresh() {
    Cells cells;
    cells.release(16, 8);
    cells.take();
    return cells;
}

// Adds the edge at once to one set of cells and row by row to another, and expects the same
// cells of both (to rounding, and to the ten-thousandth of the weight by which an edge almost
// upright over a cell's side may differ, where it is taken at its middle).
void expect_added_at_once_as_by_rows(const Edge& e, float weight) {
    Cells at_once = fresh(), by_rows = fresh();
    ASSERT_TRUE(at_once.short_edge(e.x0, e.y0, e.x1, e.y1, weight))
        << e.x0 << "," << e.y0 << " to " << e.x1 << "," << e.y1;
    by_rows.add_by_rows(e.x0, e.y0, e.x1, e.y1, weight);
    for (size_t i = 0; i < at_once.data.size(); ++i) {
        const auto where = [&]() {
            return testing::Message() << "cell " << i % 16 << " of row " << i / 16 << ", edge "
                                      << e.x0 << "," << e.y0 << " to " << e.x1 << "," << e.y1;
        };
        ASSERT_NEAR(at_once.data[i], by_rows.data[i], 2e-4f * std::abs(weight)) << where();
        // Cells the edge does not reach stay clear, so that the final sum passes over them.
        if (by_rows.data[i] == 0) {
            ASSERT_EQ(at_once.data[i], 0.0f) << where();
        }
    }
}
}  // namespace

TEST(PathCells, ShortEdgesAddedAtOnceAsRowByRow) {
    const Edge edges[] = {
        {3.25f, 2.5f, 3.25f, 2.75f},     // upright within a cell
        {3.2f, 2.1f, 3.7f, 2.9f},        // slanted within a cell
        {3.6f, 2.2f, 4.4f, 2.6f},        // over a cell's side
        {3.0f, 2.0f, 5.9f, 2.5f},        // from a corner over three cells
        {5.9f, 2.0f, 3.05f, 2.99f},      // leftwards over three cells
        {3.9995f, 2.3f, 4.0004f, 3.6f},  // almost upright over a side, into the next row
        {5.5f, 2.5f, 3.1f, 3.9f},        // leftwards into the next row
        {4.0f, 3.0f, 4.0f, 5.0f},        // upright down two whole rows
        {4.5f, 2.999f, 6.4f, 3.001f},    // flat over a row's side
    };
    for (const Edge& e : edges) {
        expect_added_at_once_as_by_rows(e, 1);
        expect_added_at_once_as_by_rows(e, -2.5f);
    }
    QRandomGenerator random(7);
    for (int k = 0; k < 2000; ++k) {
        const float x0 = 1 + 8 * float(random.generateDouble());
        const float y0 = 1 + 4 * float(random.generateDouble());
        const float x1 = x0 + 5.9f * float(random.generateDouble()) - 2.95f;
        const float y1 = std::floor(y0) + 2 * float(random.generateDouble());
        const float lo = std::min(x0, x1), hi = std::max(x0, x1);
        if (!(y1 > y0) || lo < 0 || hi >= std::floor(lo) + 3) continue;
        expect_added_at_once_as_by_rows({x0, y0, x1, y1}, 1.5f);
    }
}

TEST(PathCells, LongerEdgesAreLeftToTheRows) {
    Cells cells = fresh();
    const Edge longer[] = {
        {3.0f, 2.5f, 3.5f, 4.5f},    // over three rows
        {3.5f, 2.5f, 6.5f, 2.8f},    // over four cells
        {-0.5f, 2.5f, 0.5f, 2.8f},   // left of the first cell
        {13.5f, 2.5f, 14.5f, 2.8f},  // nearer the end of the row than four cells
        {3.0f, 7.2f, 3.5f, 7.8f},    // in the last row
    };
    for (const Edge& e : longer) EXPECT_FALSE(cells.short_edge(e.x0, e.y0, e.x1, e.y1, 1));
    for (float cell : cells.data) EXPECT_EQ(cell, 0.0f);
}
