#pragma once

#include "log/event.h"
#include "state/farm_state.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ht {

// One of the six times of the normal day as the settings pane edits it.
struct NormalDayField
{
    std::string_view name;  // the payload and state field: "teaEnd"
    std::string_view label; // "Tea to"
};
// Row by row in a grid of two columns: Start, End; Tea from, Tea to; Lunch from, Lunch to.
inline constexpr std::array<NormalDayField, 6> normalDayFields{{{"start", "Start"},
                                                                {"end", "End"},
                                                                {"teaStart", "Tea from"},
                                                                {"teaEnd", "Tea to"},
                                                                {"lunchStart", "Lunch from"},
                                                                {"lunchEnd", "Lunch to"}}};

// The clock text of a field of the normal day ("" for an unknown name).
std::string normalDayValue(const NormalDay& day, std::string_view field);
// "settings.normal_day" holding that one field; none unless the text is a
// clock text ("HH:MM"), so an emptied or half-typed field changes nothing.
std::optional<EventDraft> normalDayDraft(std::string_view field, std::string_view text);

// One box of the thirds preview.
struct ThirdPreview
{
    std::string label; // "Tea → lunch"
    std::string line;  // "09:45–12:00 · 2.25 h"
    double hours = 0;  // the box's share of the row
    bool operator==(const ThirdPreview&) const = default;
};
std::array<ThirdPreview, 3> thirdsPreview(const NormalDay& day);
// "Normal day = 8 working hours."
std::string normalDayLine(const NormalDay& day);

// The messages of the data actions.
std::string exportedMessage(std::size_t events);
// "Restored: {added} new event{s} merged[, {skipped} line{s} ignored]. Restoring the same file again changes
// nothing."
std::string restoreMessage(std::size_t added, std::size_t skipped);
// "No events in {file}: nothing was merged."
std::string noEventsMessage(std::string_view fileName);
inline constexpr std::string_view reseededMessage = "Re-seeded the demo farm.";
inline constexpr std::string_view resetQuestion = "Wipe this device and re-seed the demo farm?";
inline constexpr std::string_view emptyFarmMessage = "Started an empty farm.";
inline constexpr std::string_view emptyFarmQuestion =
    "Wipe this device and start an empty farm? Every worker, area, task, plan and booked hour on it "
    "goes; export the log first to keep them.";

} // namespace ht
