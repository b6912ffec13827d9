#pragma once

#include "state/farm_state.h"

#include <optional>
#include <string>
#include <string_view>

namespace ht {

// "No-show", "Vacation", "Sick", or "Partial day — {hours} h on site" for
// any other kind (missing hours read as 0).
std::string attendanceLabel(std::string_view kind, std::optional<double> hours);
std::string attendanceLabel(const AttendanceMark& mark);

// Every kind but "partial" hides the row's track: an unknown kind is
// labelled as a partial day yet treated as absent, so its plan is not
// offered for editing on a day the worker was not there.
bool isFullDayAbsence(const AttendanceMark& mark);

// The out-mark strip's text: the label, then " — {note}" for a non-empty note.
std::string outMarkText(const AttendanceMark& mark);

// The worker's mark on the day, or none.
const AttendanceMark* attendanceOf(const FarmState& state, std::string_view date, std::string_view workerId);

} // namespace ht
