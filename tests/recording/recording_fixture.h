#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "generator_check.h"
#include "record_generator.h"
#include "recording_read.h"
#include "recording_writer.h"

// A recording folder of its own per test, and the writer fed straight from the generator.
class RecordingFixture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(_dir.isValid()); }

    RecordingSettings settings() const {
        RecordingSettings settings;
        settings.folder = _dir.filePath(QStringLiteral("rec"));
        settings.source = QStringLiteral("127.0.0.1:50602");
        return settings;
    }

    // The recording's files, in the order of their first time stamps.
    QStringList files() const {
        const QDir folder(_dir.filePath(QStringLiteral("rec")));
        std::vector<std::pair<std::int32_t, QString>> found;
        for (const QString& name : folder.entryList({QStringLiteral("*.h5")}, QDir::Files)) {
            const QString path = folder.filePath(name);
            const RecordingRead file(path, true);
            const auto first = file.field_range(QStringLiteral("Метка_времени"), 0, 1);
            found.emplace_back(first.empty() ? -1 : first[0], path);
        }
        std::sort(found.begin(), found.end());
        QStringList paths;
        for (const auto& entry : found) paths << entry.second;
        return paths;
    }

    // Feeds the blocks, stops and waits for the files to be closed.
    static RecordingProgress record(RecordingWriter& writer, const std::vector<QByteArray>& blocks,
                                    std::uint64_t connection = 1) {
        for (const QByteArray& block : blocks) writer.take_block(block, connection);
        writer.stop();
        writer.wait();
        return writer.progress();
    }

    // Feeds the generator's stream block by block, `pause_ms` apart, until the writer ends on
    // its own or `seconds` pass; returns whether it ended.
    static bool feed_until_end(RecordingWriter& writer, int pause_ms, int seconds = 60) {
        RecordGenerator generator;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (writer.running() && std::chrono::steady_clock::now() < deadline) {
            QByteArray block(static_cast<int>(generator.record_bytes()) * PlotData::SEGMENT_LENGTH,
                             Qt::Uninitialized);
            generator.generate(PlotData::SEGMENT_LENGTH, block.data());
            writer.take_block(block, 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
        }
        return !writer.running();
    }

    QTemporaryDir _dir;
};
