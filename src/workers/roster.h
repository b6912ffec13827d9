#pragma once

#include "log/event.h"
#include "state/farm_state.h"
#include "workers/actual_totals.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ht {

class Clock;

// What the Workers section's main region shows: the roster table, the
// settings pane or one worker's history.
struct WorkersSelection
{
    enum class Kind { All, Settings, Worker };
    Kind kind = Kind::All;
    std::string workerId; // for Kind::Worker

    static WorkersSelection all() { return {}; }
    static WorkersSelection settings() { return {Kind::Settings, {}}; }
    static WorkersSelection worker(std::string id) { return {Kind::Worker, std::move(id)}; }
    bool operator==(const WorkersSelection&) const = default;
};

// Totals of every counting allocation of the farm by worker id; a worker
// without counting allocations has no entry.
ActualTotalsMap workerTotals(const FarmState& state);

// The counting allocations of a state by worker, with the totals above: one
// walk of the farm's history, meant to be made once per state (memoOfState)
// and shared, so that picking a worker reads only that worker's records.
// Points into the state it was made from.
struct WorkerLedger
{
    ActualTotalsMap totals;
    std::unordered_map<std::string, std::vector<const Allocation*>> counting; // in the map's order

    const std::vector<const Allocation*>& countingOf(const std::string& workerId) const;
};
WorkerLedger workerLedger(const FarmState& state);
double grandTotal(const ActualTotalsMap& totals);

// The workers of workerOrder, in that order, split by their archived flag.
struct Roster
{
    std::vector<const Worker*> active;
    std::vector<const Worker*> deactivated;
};
Roster rosterOf(const FarmState& state);

// What the sidebar lists for a filter text.
struct RosterSidebar
{
    bool allRow = true; // "All workers": only while the filter is blank
    std::vector<const Worker*> active;
    std::vector<const Worker*> deactivated;    // the "Deactivated" group, whatever the checkbox says
    std::optional<std::string> nothingMatches; // Nothing matches "text".
};
// A worker matches when the name holds the trimmed filter, ignoring case.
RosterSidebar rosterSidebar(const FarmState& state, std::string_view filter);

// The worker the selection names, when it names one that exists.
const Worker* selectedWorker(const FarmState& state, const WorkersSelection& selection);

// "1 day", "3 days".
std::string dayCountText(std::size_t days);
std::string workersTitle(const FarmState& state, const WorkersSelection& selection);
// A worker's last date carries its year when it is not today's.
std::string workersSubtitle(const FarmState& state, const WorkersSelection& selection,
                            const ActualTotalsMap& totals, std::string_view today);
// "{count} events · device {id}".
std::string eventCountChip(std::size_t events, std::string_view deviceId);

// The value of a worker's "Day length" field on a date (today): the
// worker's own day length, else the normal day's working hours rounded to
// two decimals, both as the settings put them in force on that date (not as
// a closed row recorded them).
double dayLengthShown(const FarmState& state, const Worker& worker, std::string_view date);
// The field's text read as a decimal number; 0 when it is not one (an
// emptied field included). Never negative.
double readDayHours(std::string_view text);

// "worker.added" with a new "wrk" id and the trimmed name; none for a blank name.
std::optional<EventDraft> addWorkerDraft(std::string_view name, const Clock& clock);
EventDraft dayHoursDraft(std::string_view workerId, double hours);
// Deactivates an active worker, reactivates a deactivated one.
EventDraft archiveToggleDraft(const Worker& worker);
// "worker.renamed" with the trimmed answer; none for a cancelled or blank one.
std::optional<EventDraft> renameDraft(const Worker& worker, const std::optional<std::string>& answer);

} // namespace ht
