/*
 * Runs a table of attendance marks through the label, the strip text and the full-day test, each
 * row stating all three results.
 */
#include "planning/attendance.h"

#include <gtest/gtest.h>

namespace ht {
namespace {

TEST(Attendance, LabelsStripTextAndWhatHidesTheTrack)
{
    struct Case
    {
        AttendanceMark mark;
        const char* label;
        const char* strip;
        bool absent;
    };
    // The vacation's note goes on the strip but not in the label, its 4 hours show in neither, and
    // an empty note adds no dash. A partial day without hours reads as 0 h. 2.675 must give 2.68
    // although the nearest double lies just below it.
    const Case cases[] = {
        {{"no_show", std::nullopt, std::nullopt}, "No-show", "No-show", true},
        {{"vacation", 4.0, std::string("Lake")}, "Vacation", "Vacation — Lake", true},
        {{"sick", std::nullopt, std::string("")}, "Sick", "Sick", true},
        {{"partial", 4.0, std::nullopt}, "Partial day — 4 h on site", "Partial day — 4 h on site", false},
        {{"partial", std::nullopt, std::nullopt},
         "Partial day — 0 h on site",
         "Partial day — 0 h on site",
         false},
        {{"partial", 2.675, std::nullopt},
         "Partial day — 2.68 h on site",
         "Partial day — 2.68 h on site",
         false},
        // An unknown kind reads as a partial day but hides the track like an absence.
        {{"holiday", 3.0, std::nullopt}, "Partial day — 3 h on site", "Partial day — 3 h on site", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(attendanceLabel(c.mark), c.label) << c.mark.kind;
        EXPECT_EQ(outMarkText(c.mark), c.strip) << c.mark.kind;
        EXPECT_EQ(isFullDayAbsence(c.mark), c.absent) << c.mark.kind;
    }
}

} // namespace
} // namespace ht
