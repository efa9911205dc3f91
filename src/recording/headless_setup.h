#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "setup.h"
#include "trigger_engine.h"

// What a recording without a window takes from a set-up file: the fields of the scope's ticked
// channels, the trigger («Синхронизация»'s field, condition, subtracted field and level) and the
// recorder part's seconds before and after a trigger.
struct HeadlessSetup {
    std::vector<int> scope_fields;
    TriggerSettings trigger;
    double before_s = 1.0;
    double after_s = 2.0;

    // The set-up file's choices, or nothing with the line for standard error in `error`: a file
    // the set-up reader refuses, or one without the scope part that the fields or the trigger
    // come from (`scope_needed`).
    static std::optional<HeadlessSetup> read(const QString& path, bool scope_needed,
                                             QString& error);
    // The same from a set-up already read.
    static HeadlessSetup from(const Setup& setup);
};
