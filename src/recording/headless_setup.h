#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "trigger_engine.h"

// What a recording without a window takes from a set-up file: the fields of the scope's ticked
// channels, the trigger («Синхронизация»'s field, condition, subtracted field and level) and the
// recorder part's seconds before and after a trigger.
struct HeadlessSetup {
    std::vector<int> scope_fields;
    TriggerSettings trigger;
    double before_s = 1.0;
    double after_s = 2.0;

    // The set-up file's choices, or nothing with the reason in `error`.
    //
    // This is where the set-up reader joins the headless recorder. Until it does, no set-up
    // file is read and every one is refused with a reason, so "--record-fields scope" and
    // "--record-mode event" end with a usage error instead of recording something unasked for.
    static std::optional<HeadlessSetup> read(const QString& path, QString& error);
};
