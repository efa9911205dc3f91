#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

#include "output_streamer_structure.h"
#include "record_generator.h"

// Checks scope exports against the stand-in's record generator: an export is right when its time
// stamps count up by one and every one of its field files holds exactly the values the stand-in
// sent for those records. The stand-in's records depend only on their index, so one generator,
// moved on from export to export, regenerates what each frame should hold.
class ExportCheck {
public:
    // Empty when the export in `folder` is right, else the first fault found.
    QString check(const QString& folder);
    // First time stamp of an export, or -1 when it has none.
    static std::int64_t first_stamp(const QString& folder);

private:
    OutputStreamerStructure _layout;
    RecordGenerator _generator;
};
