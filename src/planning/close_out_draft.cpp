/*
 * Manages the closing of one worker's day, from opening a draft to the events that record it.
 * openCloseOutDraft folds the day's allocations into one line per node, the edit functions change
 * that draft in memory, and closeOutFigures derives total, remainder and overtime from it for the
 * texts, the spoken sentences and the recording alike. closeOutEvents zeroes the lines of a
 * whole-day absence, lets closeOutBatch build the events and then slips in the removals. The farm
 * state is read through const references, and changes leave as event drafts in a deliberate order.
 */
#include "planning/close_out_draft.h"

#include "areas/area_tree.h"
#include "calendar/number_style.h"
#include "planning/attendance.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <iterator>

namespace ht {

namespace {

// In hours. A remainder or overtime must exceed this to appear in the note or be recorded, so a
// trace left by rounding still counts as balanced.
constexpr double tolerance = 0.01;

// Keeps one NaN or infinite line from spoiling a whole sum.
double finiteOr0(double value)
{
    return std::isfinite(value) ? value : 0;
}

const Worker* workerOf(const FarmState& state, std::string_view id)
{
    return state.workers.find(std::string(id));
}

// The pointer leads into draft.lines, so it must not be used after a line is added, moved or
// removed.
CloseOutLine* lineOf(CloseOutDraft& draft, std::string_view nodeId)
{
    for (CloseOutLine& line : draft.lines)
        if (line.nodeId == nodeId)
            return &line;
    return nullptr;
}

bool validIndex(const CloseOutDraft& draft, int index)
{
    return index >= 0 && index < int(draft.lines.size());
}

// An empty thirds list plans the node without claiming a part of the day, as new lines and the
// remainder do.
Json placement(const CloseOutDraft& draft, std::string_view nodeId, std::vector<int> thirds)
{
    Json payload = Json::object();
    payload["date"] = draft.date;
    payload["workerId"] = draft.workerId;
    payload["nodeId"] = std::string(nodeId);
    payload["thirds"] = std::move(thirds);
    return payload;
}

} // namespace

// ---- The draft ------------------------------------------------------------

CloseOutDraft openCloseOutDraft(const FarmState& state, std::string_view date, std::string_view workerId)
{
    CloseOutDraft draft;
    draft.date = std::string(date);
    draft.workerId = std::string(workerId);
    if (const AttendanceMark* mark = attendanceOf(state, date, workerId)) {
        draft.mark.kind = mark->kind;
        // A mark without hours opens at 4. A missing note opens as an empty string, which markOf
        // turns back into no note.
        draft.mark.hours = mark->hours.value_or(4);
        draft.mark.note = mark->note.value_or(std::string());
    }
    for (const Allocation* a : allocationsOnDate(state, date, workerId)) {
        const double planned = a->thirds.empty() ? 0 : thirdsHours(state, workerId, date, a->thirds);
        // Until hours are recorded, the planned ones stand in as the proposal.
        const double actual = a->actual.value_or(planned);
        // A second allocation of a node adds to its line: 3 h planned, then 2 h planned with 4 h
        // recorded, give planned 5 and actual 7. The order of allocIds matters, since
        // closeOutBatch keeps the first.
        if (CloseOutLine* line = lineOf(draft, a->nodeId)) {
            line->allocIds.push_back(a->id);
            line->planned = round2(line->planned + planned);
            line->actual = round2(line->actual + actual);
            // A later disposition wins, while an allocation without one leaves the earlier value
            // standing.
            if (a->disposition)
                line->disposition = *a->disposition;
            continue;
        }
        // The node id doubles as the line's key; it is unique here because a node gets a single
        // line.
        draft.lines.push_back(
            {a->nodeId, {a->id}, a->nodeId, planned, actual, a->disposition.value_or("carry")});
    }
    return draft;
}

// The draft can hold hours and a note while no kind is chosen; without a kind they do not make a
// mark.
std::optional<AttendanceMark> markOf(const DraftMark& mark)
{
    if (!mark.kind)
        return std::nullopt;
    return AttendanceMark{*mark.kind, mark.hours,
                          mark.note.empty() ? std::nullopt : std::optional(mark.note)};
}

bool isWholeDayAbsence(const DraftMark& mark)
{
    const std::optional<AttendanceMark> m = markOf(mark);
    return m && isFullDayAbsence(*m);
}

std::string absenceText(std::string_view kind)
{
    if (kind == "sick")
        return "Off sick";
    if (kind == "vacation")
        return "On vacation";
    if (kind == "no_show")
        return "No-show";
    // Also the answer for kinds not listed above, so the text is not left empty.
    return "Away";
}

CloseOutDraft recordedDraft(const CloseOutDraft& draft)
{
    // A copy is changed, so the hours typed into the open draft survive and count again if the
    // absence is taken off.
    CloseOutDraft recorded = draft;
    if (isWholeDayAbsence(draft.mark))
        for (CloseOutLine& line : recorded.lines)
            line.actual = 0;
    return recorded;
}

// Does not look at draft.lines, so the caller decides when the ledger is empty. Removing a line
// that was added in the draft leaves removedAllocIds as it was, and the wording remains that of a
// day with nothing planned.
std::string_view emptyLedgerText(const CloseOutDraft& draft)
{
    const bool removed = !draft.removedAllocIds.empty();
    if (isWholeDayAbsence(draft.mark))
        return removed ? closeOutText::absentLinesRemoved : closeOutText::absentNothingPlanned;
    return removed ? closeOutText::linesRemoved : closeOutText::nothingPlanned;
}

// ---- Derived figures ----------------------------------------------------------

CloseOutFigures closeOutFigures(const FarmState& state, const CloseOutDraft& draft)
{
    CloseOutFigures f;
    const Worker* worker = workerOf(state, draft.workerId);
    const std::optional<AttendanceMark> mark = markOf(draft.mark);
    const DayBudget budget = budgetOn(state, worker, draft.date);
    f.figures = budget.figures(mark ? &*mark : nullptr);
    // The same day computed without the mark, next to the figures that respect it.
    f.normal = budget.figures(nullptr);
    const bool absent = isWholeDayAbsence(draft.mark);
    if (absent)
        f.absence = *draft.mark.kind;
    // Nobody worked the lines of an absence: they count 0 h, as recorded.
    for (const CloseOutLine& line : draft.lines)
        f.total += absent ? 0 : finiteOr0(line.actual);
    // With a budget of 8, a total of 6 leaves 2, while a total of 9.5 leaves 0 instead of a
    // negative remainder.
    f.remainder = std::max(0.0, round2(f.figures.budget - f.total));
    f.overtime = overtimeHours(f.total, f.figures);
    // The order decides: an absence outranks the others, and a remainder is named before overtime.
    f.note = absent                    ? CloseOutNote::Absent
             : f.remainder > tolerance ? CloseOutNote::Remainder
             : f.overtime > tolerance  ? CloseOutNote::Overtime
                                       : CloseOutNote::Balanced;
    return f;
}

std::string progressText(const CloseOutFigures& figures)
{
    return readableHours(figures.total) + " / " + readableHours(figures.figures.budget) + " h";
}

double progressFraction(const CloseOutFigures& figures)
{
    // Written as a negation so that a NaN budget ends here too, along with 0, before the division.
    // Beyond the budget the fraction stays full: 10 of 8 gives 1.
    if (!(figures.figures.budget > 0))
        return 0;
    return std::clamp(figures.total / figures.figures.budget, 0.0, 1.0);
}

// The written note, the spoken one and closeOutBatch all ask here, so the area that is named is
// also the one that receives the hours.
const Node* remainderArea(const FarmState& state)
{
    // A default area deleted on another device and merged would take hours
    // that no tree or report shows; it counts as no default area.
    const Node* area = state.defaultAreaId ? state.nodes.find(*state.defaultAreaId) : nullptr;
    return area && area->kind == "area" ? area : nullptr;
}

NoteText closeOutNoteText(const FarmState& state, const CloseOutFigures& figures)
{
    switch (figures.note) {
    case CloseOutNote::Remainder: {
        // An area's name goes into the bold part and the fallback wording into the part after it;
        // the other notes fill the last part alone.
        NoteText text{readableHours(figures.remainder) + " h remainder → ", {}, {}};
        if (const Node* area = remainderArea(state))
            text.bold = area->name;
        else
            text.after = std::string(closeOutText::unassigned);
        return text;
    }
    case CloseOutNote::Overtime:
        return {{}, {}, readableHours(figures.overtime) + " h beyond the normal day — recorded as overtime."};
    case CloseOutNote::Absent:
        return {{}, {}, absenceText(figures.absence) + " — no hours to account for."};
    case CloseOutNote::Balanced:
        break;
    }
    return {{}, {}, std::string(closeOutText::balanced)};
}

// ---- Spoken ---------------------------------------------------------------------

namespace {

// The note's words, with "→" said as "to".
std::string spokenNote(const FarmState& state, const CloseOutFigures& figures)
{
    if (figures.note == CloseOutNote::Remainder && !remainderArea(state))
        return readableHours(figures.remainder) + " h remainder, " + std::string(closeOutText::unassigned);
    // The branch above has already returned when there is no area, so the pointer is set here.
    if (figures.note == CloseOutNote::Remainder)
        return readableHours(figures.remainder) + " h remainder to " + remainderArea(state)->name;
    const NoteText text = closeOutNoteText(state, figures);
    std::string out = text.before + text.bold + text.after;
    // Callers build the note into a longer sentence and add the full stop themselves.
    if (!out.empty() && out.back() == '.')
        out.pop_back();
    return out;
}

std::string lowerFirst(std::string text)
{
    // The cast matters: std::tolower is undefined for a negative char, which a byte of UTF-8 text
    // can be.
    if (!text.empty())
        text.front() = char(std::tolower(static_cast<unsigned char>(text.front())));
    return text;
}

} // namespace

std::string balanceSpeech(const FarmState& state, const CloseOutFigures& figures)
{
    // An absence is the whole sentence, so it keeps its capital; the other notes follow a colon.
    if (figures.note == CloseOutNote::Absent)
        return spokenNote(state, figures) + ".";
    return readableHours(figures.total) + " of " + readableHours(figures.figures.budget) +
           " h accounted for: " + lowerFirst(spokenNote(state, figures)) + ".";
}

std::string figuresSpeech(const CloseOutFigures& figures)
{
    const DayFigures& f = figures.figures;
    return std::string(closeOutText::onSite) + " " + readableHours(f.onSite) + " h, breaks " +
           readableHours(f.breaks) + " h, " + lowerFirst(std::string(closeOutText::toAccountFor)) + " " +
           readableHours(f.budget) + " h.";
}

std::string lineHoursSpeech(std::string_view lineName, double hours)
{
    return std::string(lineName) + " " + readableHours(hours) + " h.";
}

std::string closeOutResultSpeech(const FarmState& state, const CloseOutDraft& draft)
{
    const Worker* worker = workerOf(state, draft.workerId);
    std::string text = "Closed out " + (worker ? worker->name : std::string("—")) + ": ";
    const CloseOutFigures f = closeOutFigures(state, draft);
    const Node* area = remainderArea(state);
    if (f.note == CloseOutNote::Absent) {
        text += lowerFirst(absenceText(f.absence)) + ", no hours booked.";
    } else {
        if (draft.mark.kind == "partial")
            text += "partial day, ";
        // The remainder is booked on the default area, when there is one.
        const bool booked = f.note == CloseOutNote::Remainder && area;
        // With a total of 6 and a remainder of 2 this says 8 when the default area takes the rest,
        // but 6 when there is none.
        text += readableHours(booked ? round2(f.total + f.remainder) : f.total) + " h booked";
        if (f.note == CloseOutNote::Remainder)
            text += ", " + spokenNote(state, f);
        else if (f.note == CloseOutNote::Overtime)
            text += ", " + readableHours(f.overtime) + " h of it overtime";
        text += ".";
    }
    std::size_t rows = 0;
    std::size_t closed = 0;
    for (const std::string& id : state.workerOrder)
        if (const Worker* w = state.workers.find(id); w && !w->archived) {
            ++rows;
            // Reads the state as given: this draft's row counts as closed only if the state
            // already holds it. Archived workers are left out of both numbers.
            closed += state.closedRows.contains(rowKey(draft.date, id)) ? 1 : 0;
        }
    return text + " " + readableCount(closed) + " of " + readableCount(rows) + " rows closed.";
}

// ---- Edits --------------------------------------------------------------------

double snapQuarter(double hours)
{
    // Halves go up: 2.3 becomes 9.7 before the floor and so 2.25, while 2.375 becomes 10 and so
    // 2.5.
    return std::floor(hours * 4 + 0.5) / 4;
}

double hoursFromText(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    // std::from_chars reads a minus sign but rejects a leading plus.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double value = 0;
    // Parsing ignores the locale, so "2,5" stops at the comma and yields 0. Words such as "inf"
    // and "nan" do parse, which is why the value is tested for being finite.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Only a whole number reads: "2.5h" is not one, and the line's hours
    // stay within 0 … finite whatever is typed.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value) || value < 0)
        return 0;
    return value;
}

// Makes room for the new line by shrinking the others in proportion. A node that already has a
// line is refused, which keeps lineOf unambiguous.
bool addCloseOutLine(CloseOutDraft& draft, std::string_view nodeId, double budget)
{
    if (lineOf(draft, nodeId))
        return false;
    const std::size_t n = draft.lines.size();
    double sum = 0;
    for (const CloseOutLine& line : draft.lines)
        sum += finiteOr0(line.actual);
    // Taking the larger value preserves hours beyond the budget: with a budget of 8 and lines
    // adding up to 10, 10 are shared out.
    const double share = std::max(budget, sum);
    // For a budget of 8 and two lines of 4, 8 / 3 snaps to 2.75. The factor is then 5.25 / 8, and
    // both old lines go from 2.625 to 2.75.
    const double newShare = snapQuarter(share / double(n + 1));
    // Lines that add up to 0 cannot be scaled; the factor 0 avoids the division, and the new line
    // gets the whole share.
    const double factor = sum == 0 ? 0 : (share - newShare) / sum;
    double rescaled = 0;
    for (CloseOutLine& line : draft.lines) {
        line.actual = snapQuarter(finiteOr0(line.actual) * factor);
        rescaled += line.actual;
    }
    CloseOutLine line;
    // allocIds stays empty, which is how closeOutBatch knows that an allocation has to be planned
    // for this line.
    line.key = "new-" + std::to_string(n) + "-" + std::string(nodeId);
    line.nodeId = std::string(nodeId);
    // Takes what the snapped lines leave rather than newShare, so the rounding is absorbed here: 8
    // - 5.5 = 2.5 in the example above. Many small lines rounded up can exceed the share, and then
    // this is 0.
    line.actual = std::max(0.0, round2(share - rescaled));
    draft.lines.push_back(std::move(line));
    return true;
}

// Both values are stored as given, so snapping them or keeping their sum is up to the caller. On
// the last line, next is ignored.
void setLinePair(CloseOutDraft& draft, int index, double hours, std::optional<double> next)
{
    if (!validIndex(draft, index))
        return;
    draft.lines[std::size_t(index)].actual = hours;
    if (next && validIndex(draft, index + 1))
        draft.lines[std::size_t(index + 1)].actual = *next;
}

void moveLine(CloseOutDraft& draft, int from, int to)
{
    if (!validIndex(draft, from) || !validIndex(draft, to) || from == to)
        return;
    CloseOutLine line = std::move(draft.lines[std::size_t(from)]);
    draft.lines.erase(draft.lines.begin() + from);
    // The target index applies after the erase: moving 0 to 2 in A, B, C gives B, C, A. It was
    // valid before, so now it is at most the end, where insert is still allowed.
    draft.lines.insert(draft.lines.begin() + to, std::move(line));
}

void removeCloseOutLine(CloseOutDraft& draft, int index)
{
    if (!validIndex(draft, index))
        return;
    // The reference dies with the erase, so the ids are copied out first. The line's hours are not
    // spread over the others; they drop out of the total.
    const CloseOutLine& line = draft.lines[std::size_t(index)];
    draft.removedAllocIds.insert(draft.removedAllocIds.end(), line.allocIds.begin(), line.allocIds.end());
    draft.lines.erase(draft.lines.begin() + index);
}

// ---- Recording ----------------------------------------------------------------

std::vector<EventDraft> closeOutBatch(const FarmState& state, const CloseOutDraft& draft, const Clock& clock)
{
    // Writes the lines' hours as they stand; for a whole-day absence closeOutEvents passes in a
    // draft already zeroed by recordedDraft. Removed lines are not handled here either.
    std::vector<EventDraft> batch;
    const RowKey key = rowKey(draft.date, draft.workerId);
    const CloseOutFigures figures = closeOutFigures(state, draft);

    Json mark = Json::object();
    if (draft.mark.kind) {
        mark["kind"] = *draft.mark.kind;
        mark["hours"] = draft.mark.hours;
        if (!draft.mark.note.empty())
            mark["note"] = draft.mark.note;
    } else {
        // Without a mark the event is still written, with a null kind, so the record states that
        // there is none.
        mark["kind"] = nullptr;
    }
    batch.emplace_back("attendance.marked", key, std::move(mark));

    for (const CloseOutLine& line : draft.lines) {
        std::string id;
        // A line added in the draft has no allocation yet. Its plan goes first, so the id is
        // introduced before hours and disposition refer to it.
        if (line.allocIds.empty()) {
            id = newEntityId("alc", clock);
            batch.emplace_back("alloc.planned", id, placement(draft, line.nodeId, {}));
        } else {
            id = line.allocIds.front();
            // Several allocations of the node become one: the first id gets the union of their
            // thirds and the line's whole hours, and the rest are removed. Thirds 0, 1 and 1, 2
            // give 0, 1, 2. A single allocation keeps its plan and needs no new one.
            if (line.allocIds.size() > 1) {
                std::vector<int> thirds;
                for (const std::string& allocId : line.allocIds)
                    if (const Allocation* a = state.allocations.find(allocId))
                        thirds.insert(thirds.end(), a->thirds.begin(), a->thirds.end());
                std::sort(thirds.begin(), thirds.end());
                thirds.erase(std::unique(thirds.begin(), thirds.end()), thirds.end());
                batch.emplace_back("alloc.planned", id, placement(draft, line.nodeId, std::move(thirds)));
                for (std::size_t i = 1; i < line.allocIds.size(); ++i)
                    batch.emplace_back("alloc.removed", line.allocIds[i]);
            }
        }
        batch.emplace_back("alloc.actual", id, Json{{"hours", line.actual}});
        batch.emplace_back("alloc.disposition", id, Json{{"disposition", line.disposition}});
        if (line.disposition == "complete") {
            const Node* node = state.nodes.find(line.nodeId);
            // Nodes of another kind get no state event, nor does a task that is already done.
            if (node && node->kind == "task" && node->state != "done")
                batch.emplace_back("task.state", line.nodeId, Json{{"state", "done"}});
        }
    }

    // Books the rest as an allocation of its own, even if a line already names this area;
    // openCloseOutDraft adds up allocations of one node when it reads them.
    if (const Node* area = remainderArea(state); figures.remainder > tolerance && area) {
        const std::string id = newEntityId("alc", clock);
        batch.emplace_back("alloc.planned", id, placement(draft, area->id, {}));
        batch.emplace_back("alloc.actual", id, Json{{"hours", figures.remainder}});
        batch.emplace_back("alloc.disposition", id, Json{{"disposition", "complete"}});
    }

    // What the day was counted against, so that it keeps these figures
    // whatever the normal day or the worker's day length become.
    const DayBudget budget = budgetOn(state, workerOf(state, draft.workerId), draft.date);
    Json closed = Json::object();
    if (figures.overtime > tolerance)
        closed["overtime"] = figures.overtime;
    closed["dayHours"] = budget.dayHours ? Json(*budget.dayHours) : Json(nullptr);
    closed["normalDay"] = normalDayJson(budget.normalDay);
    // Closes the batch, after the events that settle the row's hours.
    batch.emplace_back("day.row_closed", key, std::move(closed));
    return batch;
}

std::vector<EventDraft> closeOutEvents(const FarmState& state, const CloseOutDraft& draft, const Clock& clock)
{
    std::vector<EventDraft> batch = closeOutBatch(state, recordedDraft(draft), clock);
    std::vector<EventDraft> removals;
    // Only while still on this row: one moved to another row on another device is not this draft's.
    for (const std::string& id : draft.removedAllocIds)
        if (const Allocation* a = state.allocations.find(id);
            a && a->date == draft.date && a->workerId == draft.workerId)
            removals.emplace_back("alloc.removed", id);
    // Removals go behind the mark and ahead of the plans. A node that was removed and added again
    // thus gives up its old allocation before the new one is planned under a fresh id.
    const auto afterMark =
        !batch.empty() && batch.front().type == "attendance.marked" ? batch.begin() + 1 : batch.begin();
    batch.insert(afterMark, std::make_move_iterator(removals.begin()),
                 std::make_move_iterator(removals.end()));
    return batch;
}

} // namespace ht
