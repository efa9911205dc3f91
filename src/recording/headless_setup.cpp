/*
 * Turns a set-up file into what a recording without a window needs. read loads the file with
 * SetupReader, and turns a refusal or a missing scope part into a one-line message in `error` and
 * an empty result; otherwise it hands the Setup to from. from maps the scope's ticked channels to
 * field indexes, copies the trigger, and copies the recorder's seconds before and after. Parts the
 * set-up lacks leave HeadlessSetup's defaults.
 */
#include "headless_setup.h"

#include <algorithm>
#include <iterator>

#include "output_streamer_structure.h"
#include "setup_error.h"
#include "setup_reader.h"

namespace {

// The trigger conditions in the order of ControlChoices::TRIGGER_CONDITIONS.
constexpr TriggerCondition CONDITIONS[] = {TriggerCondition::Rising, TriggerCondition::Falling,
                                           TriggerCondition::Either, TriggerCondition::Outside};
// from indexes this table by position in ControlChoices::TRIGGER_CONDITIONS, so both must list the
// same choices in the same order.
static_assert(std::size(CONDITIONS) == 4, "one condition for each of the trigger's choices");

}  // namespace

std::optional<HeadlessSetup> HeadlessSetup::read(const QString& path, bool scope_needed,
                                                 QString& error) {
    Setup setup;
    try {
        setup = SetupReader::read_file(path);
    } catch (const SetupError& refused) {
        error = QStringLiteral("--setup \"%1\": %2").arg(path, refused.english());
        return std::nullopt;
    }
    // Checked only when the caller needs the scope. Without that need, a file with no scope part
    // still gives a result with no fields and TriggerSettings' default trigger.
    if (scope_needed && !setup.scope) {
        error = QStringLiteral(
                    "--setup \"%1\": the set-up has no \"scope\" part, which the "
                    "channels and the trigger come from.")
                    .arg(path);
        return std::nullopt;
    }
    return from(setup);
}

HeadlessSetup HeadlessSetup::from(const Setup& setup) {
    // The reader has checked every name and choice: the lookups below find what they look for.
    static const OutputStreamerStructure layout;
    HeadlessSetup result;
    if (setup.scope) {
        const Setup::Scope& scope = *setup.scope;
        // Only the first `channels` rows are read; an unticked row, or one with no field chosen,
        // adds nothing.
        for (int i = 0; i < scope.channels; ++i) {
            const Setup::ScopeRow& row = scope.rows[size_t(i)];
            if (!row.on || !row.field) continue;
            const int field = layout.parse_field_name(*row.field);
            // A field on two ticked channels is recorded once, in order of first appearance:
            // channels on fields 5, 3, 5 give {5, 3}.
            if (std::find(result.scope_fields.begin(), result.scope_fields.end(), field) ==
                result.scope_fields.end())
                result.scope_fields.push_back(field);
        }
        const Setup::Trigger& trigger = scope.trigger;
        // -1 stands for "none": no source field when the trigger has none, and no subtracted field
        // for the NO_REFERENCE choice.
        result.trigger.source = trigger.field ? layout.parse_field_name(*trigger.field) : -1;
        result.trigger.reference = trigger.reference == ControlChoices::NO_REFERENCE
                                       ? -1
                                       : layout.parse_field_name(trigger.reference);
        // A condition missing from the list leaves TriggerSettings' default condition.
        const int condition = ControlChoices::TRIGGER_CONDITIONS.indexOf(trigger.condition);
        if (condition >= 0) result.trigger.condition = CONDITIONS[condition];
        result.trigger.level = trigger.level;
        result.trigger.position = trigger.position_percent;
    }
    if (setup.recorder) {
        result.before_s = setup.recorder->before_s;
        result.after_s = setup.recorder->after_s;
    }
    return result;
}
