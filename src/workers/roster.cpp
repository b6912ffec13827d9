/*
 * Derives what the Workers section shows from a FarmState, and drafts the events its edits stand
 * for. One walk over the allocations builds the ledger of hours and records per worker, while the
 * split of workerOrder by archived flag feeds both the sidebar and the subtitle. Title and
 * subtitle resolve the selection the same way: an existing worker first, then the settings, then
 * the whole roster. Workers and allocations are handed out as pointers into the state, so they
 * must not outlive it. Nothing here changes the state; an edit only yields a draft.
 */
#include "workers/roster.h"

#include "areas/area_tree.h"
#include "areas/text_case.h"
#include "calendar/calendar.h"
#include "calendar/number_style.h"
#include "calendar/working_day.h"

#include <cmath>
#include <cstdlib>

namespace ht {

ActualTotalsMap workerTotals(const FarmState& state)
{
    return workerLedger(state).totals;
}

WorkerLedger workerLedger(const FarmState& state)
{
    WorkerLedger ledger;
    // One test gates both the totals and the record lists, so the two cover the same allocations.
    for (const auto& [id, allocation] : state.allocations)
        if (countsActual(allocation)) {
            accumulateActual(ledger.totals, allocation.workerId, allocation);
            ledger.counting[allocation.workerId].push_back(&allocation);
        }
    return ledger;
}

const std::vector<const Allocation*>& WorkerLedger::countingOf(const std::string& workerId) const
{
    // The result is a reference, so a worker without records needs an empty list that outlives the
    // call; a local one would dangle.
    static const std::vector<const Allocation*> none;
    const auto it = counting.find(workerId);
    return it == counting.end() ? none : it->second;
}

double grandTotal(const ActualTotalsMap& totals)
{
    double sum = 0;
    for (const auto& [key, entry] : totals)
        sum += entry.hours;
    return sum;
}

Roster rosterOf(const FarmState& state)
{
    Roster roster;
    for (const std::string& id : state.workerOrder) {
        const Worker* worker = state.workers.find(id);
        // An id in workerOrder that has no worker is passed over, so neither list ever holds a
        // null pointer.
        if (!worker)
            continue;
        (worker->archived ? roster.deactivated : roster.active).push_back(worker);
    }
    return roster;
}

RosterSidebar rosterSidebar(const FarmState& state, std::string_view filter)
{
    // Two forms of the filter are kept: the trimmed text as typed for the message, the lower-case
    // one for comparing. A filter of spaces only trims to nothing and counts as blank.
    const std::string text = trimText(filter);
    const std::string folded = lowerText(text);
    RosterSidebar sidebar;
    sidebar.allRow = text.empty();
    const Roster roster = rosterOf(state);
    const auto matches = [&folded](const Worker* worker) {
        return folded.empty() || lowerText(worker->name).find(folded) != std::string::npos;
    };
    for (const Worker* worker : roster.active)
        if (matches(worker))
            sidebar.active.push_back(worker);
    for (const Worker* worker : roster.deactivated)
        if (matches(worker))
            sidebar.deactivated.push_back(worker);
    // With a blank filter, empty lists mean an empty roster rather than a failed search, so no
    // message is set.
    if (!text.empty() && sidebar.active.empty() && sidebar.deactivated.empty())
        sidebar.nothingMatches = "Nothing matches \"" + text + "\".";
    return sidebar;
}

const Worker* selectedWorker(const FarmState& state, const WorkersSelection& selection)
{
    if (selection.kind != WorkersSelection::Kind::Worker)
        return nullptr;
    return state.workers.find(selection.workerId);
}

std::string dayCountText(std::size_t days)
{
    return readableCount(days) + (days == 1 ? " day" : " days");
}

std::string workersTitle(const FarmState& state, const WorkersSelection& selection)
{
    // A selection of a worker who does not exist gives null here and ends at "Workers", just as
    // Kind::All does.
    if (const Worker* worker = selectedWorker(state, selection))
        return worker->name;
    if (selection.kind == WorkersSelection::Kind::Settings)
        return "Settings & data";
    return "Workers";
}

std::string workersSubtitle(const FarmState& state, const WorkersSelection& selection,
                            const ActualTotalsMap& totals, std::string_view today)
{
    if (const Worker* worker = selectedWorker(state, selection)) {
        // A worker without counting allocations has no entry in the totals and reads "0 h over 0
        // days", with no last date.
        const ActualTotals* entry = totals.find(worker->id);
        std::string text = readableHours(entry ? entry->hours : 0) + " h over " +
                           dayCountText(entry ? entry->days.size() : 0);
        if (entry && entry->last)
            text += " · last worked " + shortDateLabel(*entry->last, today);
        return text;
    }
    if (selection.kind == WorkersSelection::Kind::Settings)
        return "The farm's Normal day (its breaks define the thirds) · the event log";
    // The head count takes active workers only, while the hours sum every entry of the totals
    // passed in, those of deactivated workers included.
    return readableCount(rosterOf(state).active.size()) + " on the roster · " +
           readableHours(grandTotal(totals)) + " h recorded";
}

std::string eventCountChip(std::size_t events, std::string_view deviceId)
{
    return readableCount(events) + (events == 1 ? " event" : " events") + " · device " +
           std::string(deviceId);
}

double dayLengthShown(const FarmState& state, const Worker& worker, std::string_view date)
{
    const DayBudget budget = budgetInForce(state, &worker, date);
    if (budget.dayHours)
        return *budget.dayHours;
    // Rounded once, after adding: three thirds of 2⅓ h show as 7, where rounding each to 2.33
    // first would give 6.99.
    double sum = 0;
    for (const Third& third : budget.thirds())
        sum += third.hours;
    return round2(sum);
}

double readDayHours(std::string_view text)
{
    // Plain decimals only ("7", "7.5", ".25"): no sign, exponent, hex or
    // words, which strtod alone would take.
    const std::string trimmed = trimText(text);
    // A digit is required because "." and an empty text pass the loop without one. A second point
    // falls to the last branch, so "1.2.3" reads as 0.
    bool digit = false;
    bool point = false;
    for (char c : trimmed) {
        if (c >= '0' && c <= '9')
            digit = true;
        else if (c == '.' && !point)
            point = true;
        else
            return 0;
    }
    if (!digit)
        return 0;
    // strtod follows the C locale, so the decimal point is always ".".
    const double value = std::strtod(trimmed.c_str(), nullptr);
    // A run of digits too long for a double comes back from strtod as infinity, which is turned
    // into 0 like other unusable text.
    return std::isfinite(value) ? value : 0;
}

std::optional<EventDraft> addWorkerDraft(std::string_view name, const Clock& clock)
{
    const std::string trimmed = trimText(name);
    if (trimmed.empty())
        return std::nullopt;
    return EventDraft("worker.added", newEntityId("wrk", clock), Json{{"name", trimmed}});
}

EventDraft dayHoursDraft(std::string_view workerId, double hours)
{
    return EventDraft("worker.day_hours", std::string(workerId), Json{{"hours", hours}});
}

EventDraft archiveToggleDraft(const Worker& worker)
{
    // The payload names the state to reach, not a flip: an active worker gives archived = true.
    return EventDraft("worker.archived", worker.id, Json{{"archived", !worker.archived}});
}

std::optional<EventDraft> renameDraft(const Worker& worker, const std::optional<std::string>& answer)
{
    // Only a cancelled or blank answer is dropped; one equal to the current name still gives a
    // draft.
    if (!answer)
        return std::nullopt;
    const std::string trimmed = trimText(*answer);
    if (trimmed.empty())
        return std::nullopt;
    return EventDraft("worker.renamed", worker.id, Json{{"name", trimmed}});
}

} // namespace ht
