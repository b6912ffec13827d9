/*
 * Turns attendance marks into the words shown on the board, tells whether a mark takes the whole
 * day, and looks a mark up by day and worker.
 */
#include "planning/attendance.h"

#include "calendar/calendar.h"
#include "calendar/number_style.h"
#include "calendar/working_day.h"

namespace ht {

std::string attendanceLabel(std::string_view kind, std::optional<double> hours)
{
    if (kind == "no_show")
        return "No-show";
    if (kind == "vacation")
        return "Vacation";
    if (kind == "sick")
        return "Sick";
    return "Partial day — " + readableHours(hours.value_or(0)) + " h on site";
}

std::string attendanceLabel(const AttendanceMark& mark)
{
    return attendanceLabel(mark.kind, mark.hours);
}

bool isFullDayAbsence(const AttendanceMark& mark)
{
    return mark.kind != "partial";
}

std::string outMarkText(const AttendanceMark& mark)
{
    std::string text = attendanceLabel(mark);
    // An empty note counts as none, so the text does not end in a bare dash.
    if (mark.note && !mark.note->empty())
        text += " — " + *mark.note;
    return text;
}

const AttendanceMark* attendanceOf(const FarmState& state, std::string_view date, std::string_view workerId)
{
    // The key joins day and worker through rowKey, as buildBoardRow does for its own lookup.
    return state.attendance.find(rowKey(date, workerId));
}

} // namespace ht
