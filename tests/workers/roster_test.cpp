/*
 * Checks the worker roster's logic from recorded events through to displayed text and back to new
 * events. One shared farm is built by applying events, and tests derive totals, headings and the
 * filtered sidebar from its state. The later tests cover the other direction, where user input
 * becomes an event draft or a day length, with blank or unreadable input giving no draft or zero.
 * The farm's figures are repeated in several expectations, so a changed booking or worker has to
 * be followed through the tests that use it.
 */
#include "calendar/calendar.h"
#include "log/clock.h"
#include "workers/roster.h"
#include "workers/workers_fixture.h"

#include <gtest/gtest.h>

namespace ht {
namespace {

using test::FarmBuilder;

// Reduces the sidebar's worker pointers to names in their given order, so comparing the result
// checks order as well as membership. Each pointer is dereferenced and must not be null.
std::vector<std::string> names(const std::vector<const Worker*>& workers)
{
    std::vector<std::string> out;
    for (const Worker* w : workers)
        out.push_back(w->name);
    return out;
}

// Ann has 8 h on one day, Ben nothing that counts, Cy (deactivated) 3.5 h.
FarmBuilder roster()
{
    FarmBuilder f;
    // Anneke has no bookings; her name shares its first letters with Ann's, which gives the filter
    // test two matches for one text.
    f.worker("w1", "Ann Dube").worker("w2", "Ben Kaya").worker("w3", "Cy Moyo").worker("w4", "Anneke Smit");
    f.apply("worker.archived", "w3", {{"archived", true}});
    f.apply("task.added", "t", {{"name", "Dig"}});
    // Two bookings on the same date: the hours add up to 5 + 3 = 8, but the set of days must hold
    // one entry.
    f.booked("a1", "2026-07-01", "w1", "t", 5).booked("a2", "2026-07-01", "w1", "t", 3);
    f.booked("b1", "2026-07-02", "w2", "t", 0).booked("b2", "2026-07-03", "w2", "t", std::nullopt);
    f.booked("c1", "2026-06-30", "w3", "t", 3.5);
    return f;
}

TEST(WorkerTotals, CountOnlyNonZeroActualsAndDeactivatedWorkersStillCount)
{
    const FarmBuilder f = roster();
    const ActualTotalsMap totals = workerTotals(f.s);
    // Stops the test here if w1 has no entry, since the next lines dereference the result.
    ASSERT_NE(totals.find("w1"), nullptr);
    EXPECT_EQ(totals.find("w1")->hours, 8);
    EXPECT_EQ(totals.find("w1")->days.size(), 1u);
    EXPECT_EQ(totals.find("w2"), nullptr); // planned and 0-hour allocations only
    EXPECT_EQ(totals.find("w3")->last, "2026-06-30");
    // 8 from Ann plus 3.5 from Cy, who is deactivated. These values are exact in binary floating
    // point, so plain equality holds.
    EXPECT_EQ(grandTotal(totals), 11.5);
}

TEST(WorkersTopBar, TitleAndSubtitleFollowTheSelection)
{
    FarmBuilder f = roster();
    // A worker without any bookings, needed for the subtitle that has no last-worked part.
    f.worker("w5", "Di Zulu");
    const ActualTotalsMap totals = workerTotals(f.s);
    struct Case
    {
        WorkersSelection selection;
        std::string title;
        std::string subtitle;
    };
    // The roster count of 4 is five workers less the deactivated Cy, while the 11.5 h still
    // includes his 3.5. An id that matches no worker falls back to the heading for the whole
    // roster.
    const Case cases[] = {
        {WorkersSelection::all(), "Workers", "4 on the roster · 11.5 h recorded"},
        {WorkersSelection::settings(), "Settings & data",
         "The farm's Normal day (its breaks define the thirds) · the event log"},
        {WorkersSelection::worker("w1"), "Ann Dube", "8 h over 1 day · last worked Wed 1 Jul"},
        {WorkersSelection::worker("w5"), "Di Zulu", "0 h over 0 days"},
        {WorkersSelection::worker("w3"), "Cy Moyo", "3.5 h over 1 day · last worked Tue 30 Jun"},
        {WorkersSelection::worker("nobody"), "Workers", "4 on the roster · 11.5 h recorded"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(workersTitle(f.s, c.selection), c.title);
        EXPECT_EQ(workersSubtitle(f.s, c.selection, totals, "2026-07-02"), c.subtitle) << c.title;
    }
    // The same date gains its year once today falls in another year; with today in 2026 the table
    // above expects it without one.
    EXPECT_EQ(workersSubtitle(f.s, WorkersSelection::worker("w1"), totals, "2027-01-04"),
              "8 h over 1 day · last worked Wed 1 Jul 2026");
    EXPECT_EQ(dayCountText(2), "2 days");
    // No number style is set in this test, so the count has no thousands separator. The singular
    // form belongs to 1 alone, and 0 takes the plural.
    EXPECT_EQ(eventCountChip(1234, "dev-x1"), "1234 events · device dev-x1");
    EXPECT_EQ(eventCountChip(1, "dev-x1"), "1 event · device dev-x1");
    EXPECT_EQ(eventCountChip(0, "dev-x1"), "0 events · device dev-x1");
}

TEST(RosterSidebar, FilterMatchesTrimmedNamesIgnoringCaseAndShowsTheDeactivatedGroup)
{
    const FarmBuilder f = roster();
    struct Case
    {
        std::string filter;
        bool allRow;
        std::vector<std::string> active;
        std::vector<std::string> deactivated;
        std::optional<std::string> nothing;
    };
    // A filter of spaces counts as empty and keeps the row for all workers, while the other
    // filters hide it. The message needs both groups to be empty: "moy" leaves no active worker
    // but still finds Cy, so there is none. It quotes the trimmed text, zz without its spaces.
    const Case cases[] = {
        {"", true, {"Ann Dube", "Ben Kaya", "Anneke Smit"}, {"Cy Moyo"}, std::nullopt},
        {"   ", true, {"Ann Dube", "Ben Kaya", "Anneke Smit"}, {"Cy Moyo"}, std::nullopt},
        {"  ANN ", false, {"Ann Dube", "Anneke Smit"}, {}, std::nullopt},
        {"moy", false, {}, {"Cy Moyo"}, std::nullopt},
        {" zz ", false, {}, {}, "Nothing matches \"zz\"."},
    };
    for (const Case& c : cases) {
        const RosterSidebar s = rosterSidebar(f.s, c.filter);
        EXPECT_EQ(s.allRow, c.allRow) << c.filter;
        EXPECT_EQ(names(s.active), c.active) << c.filter;
        EXPECT_EQ(names(s.deactivated), c.deactivated) << c.filter;
        EXPECT_EQ(s.nothingMatches, c.nothing) << c.filter;
    }
}

TEST(RosterDrafts, AddRenameArchiveAndDayLength)
{
    FixedClock clock(1'780'000'000'000);
    EXPECT_EQ(addWorkerDraft("   ", clock), std::nullopt);
    const std::optional<EventDraft> added = addWorkerDraft("  Eve Ndlovu \t", clock);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->type, "worker.added");
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // the id begins with this prefix. The rest of the id is left unchecked.
    EXPECT_EQ(added->entityId.rfind("wrk-", 0), 0u);
    EXPECT_EQ(added->payload, (Json{{"name", "Eve Ndlovu"}}));

    const Worker active{"w1", "Ann", false, std::nullopt};
    const Worker gone{"w2", "Ben", true, std::nullopt};
    // The payload carries the state to move to, not the current one: an active worker yields true,
    // an archived one false.
    EXPECT_EQ(archiveToggleDraft(active), EventDraft("worker.archived", "w1", Json{{"archived", true}}));
    EXPECT_EQ(archiveToggleDraft(gone), EventDraft("worker.archived", "w2", Json{{"archived", false}}));
    // A missing name and a blank one both give no draft, so neither can produce a rename event; a
    // real name is trimmed first.
    EXPECT_EQ(renameDraft(active, std::nullopt), std::nullopt);
    EXPECT_EQ(renameDraft(active, std::string("  ")), std::nullopt);
    EXPECT_EQ(renameDraft(active, std::string(" Anna ")),
              EventDraft("worker.renamed", "w1", Json{{"name", "Anna"}}));
    EXPECT_EQ(dayHoursDraft("w1", 7.25), EventDraft("worker.day_hours", "w1", Json{{"hours", 7.25}}));
}

TEST(RosterDayLength, ShowsTheOwnLengthElseTheNormalDayAndReadsTextAsANumberOrZero)
{
    FarmBuilder f;
    f.worker("w1", "Ann").worker("w2", "Ben");
    f.apply("worker.day_hours", "w2", {{"hours", 8}}); // equal to the normal day: still its own
    // This event shortens the farm's normal day to 7.75 h. The worker without an own length
    // follows it, while the one with a stored 8 keeps 8, which shows that a length equal to the
    // earlier default is not dropped.
    f.apply("settings.normal_day", "settings", {{"teaEnd", "10:00"}});
    EXPECT_EQ(dayLengthShown(f.s, *f.s.workers.find("w1"), "2026-07-20"), 7.75);
    EXPECT_EQ(dayLengthShown(f.s, *f.s.workers.find("w2"), "2026-07-20"), 8);
    EXPECT_TRUE(f.s.workers.find("w2")->dayHours.has_value()); // the "short day" tag

    // The whole text must be a plain decimal, with outer spaces allowed. Exponent, hex and inf
    // forms, which strtod would accept, give 0, and 7.5.1 gives 0 rather than its leading 7.5.
    const std::pair<const char*, double> texts[] = {{"7.5", 7.5}, {" 6 ", 6},  {".25", 0.25}, {"", 0},
                                                    {"abc", 0},   {"-3", 0},   {"1e3", 0},    {"7.5.1", 0},
                                                    {".", 0},     {"0x10", 0}, {"inf", 0}};
    for (const auto& [text, hours] : texts)
        EXPECT_EQ(readDayHours(text), hours) << text;
}

} // namespace
} // namespace ht
