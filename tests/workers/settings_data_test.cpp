#include "workers/settings_data.h"

#include <gtest/gtest.h>

namespace ht {
namespace {

TEST(ThirdsPreview, FollowsTheNormalDay)
{
    NormalDay day;
    EXPECT_EQ(thirdsPreview(day)[1],
              (ThirdPreview{"Tea \u2192 lunch", "09:45\u201312:00 \u00b7 2.25 h", 2.25}));
    EXPECT_EQ(normalDayLine(day), "Normal day = 8 working hours.");

    day.teaEnd = "10:00"; // "Tea to" moved a quarter later
    const auto boxes = thirdsPreview(day);
    EXPECT_EQ(boxes[0], (ThirdPreview{"Start \u2192 tea", "07:00\u201309:30 \u00b7 2.5 h", 2.5}));
    EXPECT_EQ(boxes[1], (ThirdPreview{"Tea \u2192 lunch", "10:00\u201312:00 \u00b7 2 h", 2}));
    EXPECT_EQ(boxes[2], (ThirdPreview{"Lunch \u2192 end", "12:45\u201316:00 \u00b7 3.25 h", 3.25}));
    EXPECT_EQ(normalDayLine(day), "Normal day = 7.75 working hours.");

    day.lunchStart = "09:00"; // a third that ends before it starts counts 0
    EXPECT_EQ(thirdsPreview(day)[1].line, "10:00\u201309:00 \u00b7 0 h");
}

TEST(NormalDayDraft, CarriesOneValidFieldOnly)
{
    EXPECT_EQ(normalDayDraft("teaEnd", "09:50"),
              EventDraft("settings.normal_day", "settings", Json{{"teaEnd", "09:50"}}));
    for (const char* text : {"", "9:50", "09:5", "25:00", "09:60", "ab:cd", "09:50 "})
        EXPECT_EQ(normalDayDraft("teaEnd", text), std::nullopt) << text;
    EXPECT_EQ(normalDayDraft("breakfast", "08:00"), std::nullopt);
    for (const NormalDayField& f : normalDayFields)
        EXPECT_FALSE(normalDayValue(NormalDay{}, f.name).empty()) << f.name;
}

TEST(DataMessages, CountWithPluralsPerNumber)
{
    const std::string tail = ". Restoring the same file again changes nothing.";
    EXPECT_EQ(restoreMessage(1, 1), "Restored: 1 new event merged, 1 line ignored" + tail);
    EXPECT_EQ(restoreMessage(0, 0), "Restored: 0 new events merged" + tail);
    EXPECT_EQ(restoreMessage(2, 3), "Restored: 2 new events merged, 3 lines ignored" + tail);
    EXPECT_EQ(restoreMessage(1, 0), "Restored: 1 new event merged" + tail);
    EXPECT_EQ(exportedMessage(42), "Exported 42 events.");
}

} // namespace
} // namespace ht
