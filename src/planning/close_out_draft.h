#pragma once

#include "calendar/calendar.h"
#include "calendar/working_day.h"
#include "log/event.h"
#include "state/farm_state.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ht {

class Clock;

// Fixed texts of the close-out editor and the day timeline.
namespace closeOutText {
inline constexpr std::string_view closeTip = "Close without recording";
inline constexpr std::string_view timeAtWork = "Time at work";
inline constexpr std::string_view whereTimeWent = "Where the time went";
// The remainder note's end when no default area takes the remainder.
inline constexpr std::string_view unassigned = "unassigned (no default area)";
inline constexpr std::string_view onSite = "On site";
inline constexpr std::string_view breaks = "− Breaks (tea, lunch)";
inline constexpr std::string_view toAccountFor = "To account for";
inline constexpr std::string_view notePlaceholder = "Note…";
inline constexpr std::string_view noShowPlaceholder = "What was attempted…";
inline constexpr std::string_view nothingPlanned =
    "Nothing was planned. Add where the time went, or close out with the whole day as remainder.";
inline constexpr std::string_view linesRemoved =
    "Every line is removed. Add where the time went, or close out with the whole day as remainder.";
// The right column on a whole-day absence: the plan, of which nothing was worked.
inline constexpr std::string_view absentHead = "What was planned";
inline constexpr std::string_view absentNothingPlanned = "Nothing was planned for the day.";
inline constexpr std::string_view absentLinesRemoved = "Every line is removed: nothing is carried forward.";
inline constexpr std::string_view notWorked = "not worked";
inline constexpr std::string_view carry = "Carry forward";
inline constexpr std::string_view complete = "Complete";
inline constexpr std::string_view dispositionTip = "Carry forward offers it into the next day's planning";
inline constexpr std::string_view removeTip = "Remove this line";
inline constexpr std::string_view addLine = "+ Add where time went";
inline constexpr std::string_view balanced = "Balanced against the normal day.";
inline constexpr std::string_view footer =
    "Carried tasks are offered into the next day's planning — never copied silently.";
inline constexpr std::string_view cancel = "Cancel";
inline constexpr std::string_view plannedCaption = "Planned";
inline constexpr std::string_view actualCaption =
    "Actual — edges shift hours · segments reorder · right end shortens the day";
inline constexpr std::string_view edgeTip = "Drag to move hours between neighbours";
inline constexpr std::string_view dayEndTip = "Drag left to shorten the day — the worker left early";
inline constexpr std::string_view nothingToPlace = "Nothing to place yet.";
// What assistive technology reads for the controls that have no text of their own.
inline constexpr std::string_view kindsGroup = "Time at work";
inline constexpr std::string_view hoursOnSite = "Hours on site";
inline constexpr std::string_view leftAt = "Left at "; // before the time a partial day ended
inline constexpr std::string_view note = "Note";
inline constexpr std::string_view carryName = ": carry forward"; // after the line's name
inline constexpr std::string_view lessName = ": half an hour less";
inline constexpr std::string_view moreName = ": half an hour more";
inline constexpr std::string_view hoursName = " hours";
inline constexpr std::string_view removeName = "Remove "; // before the line's name
inline constexpr std::string_view removed = " removed.";  // after the line's name
} // namespace closeOutText

// ---- The draft ------------------------------------------------------------

// One place the worker's hours went: an area or task, with the day's
// allocations of that node it stands for.
struct CloseOutLine
{
    std::string key;                   // unique within the draft
    std::vector<std::string> allocIds; // in allocation order; empty for a line added in the editor
    std::string nodeId;
    double planned = 0;
    double actual = 0;                 // 0 or more, never rounded
    std::string disposition = "carry"; // "complete" or "carry"
    bool operator==(const CloseOutLine&) const = default;
};

// The attendance the editor will record; no kind is a normal day.
struct DraftMark
{
    std::optional<std::string> kind; // "partial", "vacation", "sick", "no_show"
    double hours = 4;                // hours on site of a partial day
    std::string note;
    bool operator==(const DraftMark&) const = default;
};

// Everything the editor holds until the close-out; taken once when it opens.
struct CloseOutDraft
{
    DateKey date;
    std::string workerId;
    DraftMark mark;
    std::vector<CloseOutLine> lines;
    // The allocations of the lines removed in the editor, which the close-out removes.
    std::vector<std::string> removedAllocIds = {};
    bool operator==(const CloseOutDraft&) const = default;
};

// The lines and mark of the row as the state holds them: one line per node,
// proposing the recorded hours, or the planned hours when none are recorded.
CloseOutDraft openCloseOutDraft(const FarmState& state, std::string_view date, std::string_view workerId);

// The mark as dayFigures reads it: none for a normal day.
std::optional<AttendanceMark> markOf(const DraftMark& mark);
// Vacation, sick, no-show (any kind but a partial day): the worker was not at work.
bool isWholeDayAbsence(const DraftMark& mark);
// "Off sick", "On vacation", "No-show"; "Away" for a kind this version does not know.
std::string absenceText(std::string_view kind);

// The draft as the close-out records it: on a whole-day absence every line
// at 0 h, for nobody worked them. The draft itself keeps the hours, which
// come back when the day is a working day again.
CloseOutDraft recordedDraft(const CloseOutDraft& draft);
// The empty ledger's text: whether anything was planned, and whether the worker was at work.
std::string_view emptyLedgerText(const CloseOutDraft& draft);

// ---- Derived figures ----------------------------------------------------------

// Absent: a whole-day absence, with nothing to account for.
enum class CloseOutNote { Remainder, Overtime, Balanced, Absent };

// The figures of the draft as recorded (see recordedDraft).
struct CloseOutFigures
{
    DayFigures figures; // with the draft mark
    DayFigures normal;  // the worker's day without a mark
    double total = 0;   // the lines' hours; a value that is not finite counts 0
    double remainder = 0;
    double overtime = 0;
    CloseOutNote note = CloseOutNote::Balanced;
    std::string absence; // the kind of a whole-day absence, else empty
};

CloseOutFigures closeOutFigures(const FarmState& state, const CloseOutDraft& draft);

// "{total} / {budget} h".
std::string progressText(const CloseOutFigures& figures);
// The fill of the progress bar, 0 … 1 (0 when the budget is 0).
double progressFraction(const CloseOutFigures& figures);
// The one note under the progress: remainder, overtime or balanced. The
// remainder note's area name is returned apart so it can be drawn in bold.
struct NoteText
{
    std::string before; // "{remainder} h remainder → "
    std::string bold;   // the default area's name, or empty
    std::string after;  // closeOutText::unassigned, the overtime, balanced or absence text
};
NoteText closeOutNoteText(const FarmState& state, const CloseOutFigures& figures);
// ---- Spoken ---------------------------------------------------------------------

// What a screen reader says of the day's balance, the progress and the note
// in words: "6 of 8 h accounted for: 2 h remainder to Farm general."
std::string balanceSpeech(const FarmState& state, const CloseOutFigures& figures);
// The figures of the left column: "On site 8 h, breaks 1.25 h, to account for 6.75 h."
std::string figuresSpeech(const CloseOutFigures& figures);
// "Packing 5.25 h." after a step changed a line's hours.
std::string lineHoursSpeech(std::string_view lineName, double hours);
// What a close-out recorded, said once it is recorded (the state is the one
// after it): "Closed out Bongani Sithole: 8 h booked, 2 h remainder to
// Farm general. 3 of 12 rows closed."
std::string closeOutResultSpeech(const FarmState& state, const CloseOutDraft& draft);

// Where the close-out books a remainder: the farm's default area while it
// names an existing area, else none (the remainder stays unassigned).
const Node* remainderArea(const FarmState& state);

// ---- Edits --------------------------------------------------------------------

// Snaps hours to the nearest quarter hour, halves going up.
double snapQuarter(double hours);
// Hours as typed: 0 for text that is not a number; never negative or infinite.
double hoursFromText(std::string_view text);

// Adds a line for the node, dividing max(budget, current sum) evenly in
// quarter hours. False, and nothing changed, when the node has a line.
bool addCloseOutLine(CloseOutDraft& draft, std::string_view nodeId, double budget);

// setPair: line i takes the first hours, line i + 1 the second when given.
void setLinePair(CloseOutDraft& draft, int index, double hours, std::optional<double> next);
// onReorder: the line at `from` is taken out and put back at `to`.
void moveLine(CloseOutDraft& draft, int from, int to);
// The line leaves the draft; its allocations are removed at the close-out.
void removeCloseOutLine(CloseOutDraft& draft, int index);

// ---- Recording ----------------------------------------------------------------

// The close-out batch, in its order: the mark, each line's merge, hours,
// disposition and task state, the remainder on the default area, the
// closed row.
std::vector<EventDraft> closeOutBatch(const FarmState& state, const CloseOutDraft& draft, const Clock& clock);
// What closing out records: the batch of the draft as recorded, with the
// allocations of the removed lines (those still in the state) removed right
// after the mark, so that no removed plan stays on the board or its footer.
std::vector<EventDraft> closeOutEvents(const FarmState& state, const CloseOutDraft& draft,
                                       const Clock& clock);

} // namespace ht
