#include "path_cells.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <cmath>
#include <vector>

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

testing::Message named(const std::vector<Edge>& edges) {
    testing::Message message;
    for (const Edge& e : edges)
        message << " " << e.x0 << "," << e.y0 << " to " << e.x1 << "," << e.y1;
    return message;
}

// Adds the edges (up to eight: worked out together) to one set of cells, each drawn upwards
// when up, and row by row to another, and expects the same cells of both (to rounding, and to
// the ten-thousandth of the weight by which an edge almost upright over a cell's side may
// differ, where it is taken at its middle). Returns how many were worked out at once.
int expect_added_as_by_rows(const std::vector<Edge>& edges, float weight, bool up = false) {
    Cells added = fresh(), by_rows = fresh();
    for (const Edge& e : edges) {
        if (up)
            added.add(e.x1, e.y1, e.x0, e.y0, -weight);
        else
            added.add(e.x0, e.y0, e.x1, e.y1, weight);
        by_rows.add_by_rows(e.x0, e.y0, e.x1, e.y1, weight);
    }
    const int at_once = added.flush();
    const float bound = 2e-4f * std::abs(weight) * float(edges.size());
    for (size_t i = 0; i < added.data.size(); ++i) {
        const auto where = [&]() {
            return testing::Message()
                   << "cell " << i % 16 << " of row " << i / 16 << ", edges" << named(edges);
        };
        EXPECT_NEAR(added.data[i], by_rows.data[i], bound) << where();
        // Cells the edges do not reach stay clear, so that the final sum passes over them.
        if (by_rows.data[i] == 0) {
            EXPECT_EQ(added.data[i], 0.0f) << where();
        }
    }
    return at_once;
}
}  // namespace

TEST(PathCells, ShortEdgesAddedAtOnceAsRowByRow) {
    const std::vector<Edge> edges = {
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
        EXPECT_EQ(expect_added_as_by_rows({e}, 1), 1) << named({e});
        EXPECT_EQ(expect_added_as_by_rows({e}, -2.5f, true), 1) << named({e});
    }
    // Eight at once, each in its lane, and a ninth beyond them.
    EXPECT_EQ(expect_added_as_by_rows(edges, 1), 9);
    QRandomGenerator random(7);
    std::vector<Edge> group;
    int groups = 0;
    while (groups < 250) {
        const float x0 = 1 + 8 * float(random.generateDouble());
        const float y0 = 1 + 4 * float(random.generateDouble());
        const float x1 = x0 + 5.9f * float(random.generateDouble()) - 2.95f;
        const float y1 = std::floor(y0) + 2 * float(random.generateDouble());
        const float lo = std::min(x0, x1), hi = std::max(x0, x1);
        if (!(y1 > y0) || lo < 0 || hi >= std::floor(lo) + 3) continue;
        group.push_back({x0, y0, x1, y1});
        if (group.size() < 8) continue;
        ASSERT_EQ(expect_added_as_by_rows(group, 1.5f, groups % 2 == 1), 8) << named(group);
        group.clear();
        ++groups;
    }
}

TEST(PathCells, LongerEdgesAreAddedRowByRow) {
    const std::vector<Edge> longer = {
        {3.0f, 2.5f, 3.5f, 4.5f},    // over three rows
        {3.5f, 2.5f, 6.5f, 2.8f},    // over four cells
        {-0.5f, 2.5f, 0.5f, 2.8f},   // left of the first cell
        {13.5f, 2.5f, 14.5f, 2.8f},  // nearer the end of the row than four cells
        {3.0f, 7.2f, 3.5f, 7.8f},    // in the last row
    };
    for (const Edge& e : longer) EXPECT_EQ(expect_added_as_by_rows({e}, 1), 0) << named({e});
    // Among short ones, in lanes of their own.
    std::vector<Edge> mixed = longer;
    mixed.insert(mixed.begin() + 2, {3.6f, 2.2f, 4.4f, 2.6f});
    mixed.push_back({5.5f, 2.5f, 3.1f, 3.9f});
    EXPECT_EQ(expect_added_as_by_rows(mixed, 1), 2);
}

TEST(PathCells, EdgesWaitUntilFlushedOrManyWait) {
    Cells cells = fresh();
    cells.add(3.2f, 2.1f, 3.7f, 2.9f, 1);
    for (float cell : cells.data) ASSERT_EQ(cell, 0.0f);
    EXPECT_EQ(cells.flush(), 1);
    EXPECT_EQ(cells.flush(), 0);
    float sum = 0;
    for (float cell : cells.data) sum += cell;
    EXPECT_NEAR(sum, 0.8f, 1e-6f);  // each row's cells sum to the height it closes off

    Cells full = fresh();
    for (int k = 0; k < Cells::WAITING; ++k) full.add(3.2f, 2.1f, 3.7f, 2.9f, 1);
    EXPECT_EQ(full.waiting, 0);
    EXPECT_NEAR(full.data[2 * 16 + 3] + full.data[2 * 16 + 4], 0.8f * Cells::WAITING, 1e-3f);
}
