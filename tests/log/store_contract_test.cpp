/*
 * Drives two LogStore implementations through one table of cases and compares what each case reads
 * back with a single expected list. The steps see the LogStore interface alone and turn readings
 * into text, partly through eventsOf and savedOf, so a difference between the stores shows up as a
 * differing string. Writes come from eventsWrite, which lends out views of one shared buffer, so a
 * write has to be stored before the next one is built.
 */
#include "log/memory_store.h"
#include "log/sqlite_store.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ht {
namespace {

// The in-memory store stands in for the database in every other test, so
// it must keep the same contract: each case runs the same steps on both
// and states what they must come to.

StoredEvent stored(const std::string& key, const std::string& text)
{
    return StoredEvent{key, "dev-a", 1, "h", text};
}

EventWrite eventsWrite(const std::vector<std::pair<std::string, std::string>>& events, bool clear = false)
{
    // Static, so the views outlive this call, but one buffer serves all calls: the next call
    // overwrites it and leaves the views of an earlier write dangling.
    static std::vector<std::pair<std::string, std::string>> keep; // the views point into it
    keep = events;
    EventWrite write;
    write.clear = clear;
    // Bound by reference: a copied pair would die with its pass of the loop and the views with it.
    for (const auto& [key, text] : keep)
        write.events.push_back(stored(key, text));
    // The number is the size of this write alone, not a running total: a write of two events and
    // then one of one leave {"dev-a":1} beside a count of 3.
    write.heads = R"({"dev-a":)" + std::to_string(events.size()) + "}";
    return write;
}

// The stored events' texts, the heads and the recorded count.
std::string eventsOf(LogStore& store)
{
    // The row numbers in the pairs are left out of the text, so the two stores need not number
    // their rows alike.
    const StoredEvents events = store.readEvents();
    std::string out = "[";
    for (const auto& [row, text] : events.rows)
        out += text + ";";
    out += "] heads " + events.heads.value_or("none") + " count " +
           (events.recordedCount ? std::to_string(*events.recordedCount) : std::string("none"));
    return out;
}

std::string savedOf(LogStore& store)
{
    const std::optional<SavedState> saved = store.savedState();
    return saved ? saved->bytes + "@" + std::to_string(saved->eventCount) : std::string("none");
}

struct ContractCase
{
    const char* name;
    // Gets a new store each time; the returned list is compared whole, so the number and order of
    // the readings matter too.
    std::function<std::vector<std::string>(LogStore&)> steps; // what each step read
    std::vector<std::string> expected;
};

const std::vector<ContractCase>& contractCases()
{
    static const std::vector<ContractCase> cases = {
        {"values: missing, empty and bytes are told apart",
         [](LogStore& s) {
             std::vector<std::string> out;
             out.push_back(s.get("k") ? "some" : "none");
             s.set("k", "");
             out.push_back(s.get("k") ? "'" + *s.get("k") + "'" : "none");
             // The length is given because a string made from the bare literal would end at the
             // zero byte and hold only "a".
             s.set("k", std::string("a\0b", 3));
             out.push_back(std::to_string(s.get("k")->size()));
             return out;
         },
         {"none", "''", "3"}},
        {"events: appended in order with heads and a running count",
         [](LogStore& s) {
             std::vector<std::string> out{eventsOf(s)};
             EXPECT_TRUE(s.writeEvents(eventsWrite({{"dev-a/1", "e1"}, {"dev-a/2", "e2"}})));
             EXPECT_TRUE(s.writeEvents(eventsWrite({{"dev-a/3", "e3"}})));
             out.push_back(eventsOf(s));
             return out;
         },
         {"[] heads none count none", R"([e1;e2;e3;] heads {"dev-a":1} count 3)"}},
        {"events: a clear replaces them, a repeated key refuses the whole write",
         [](LogStore& s) {
             EXPECT_TRUE(s.writeEvents(eventsWrite({{"dev-a/1", "e1"}, {"dev-a/2", "e2"}})));
             EXPECT_TRUE(s.writeEvents(eventsWrite({{"dev-a/9", "e9"}}, true)));
             std::vector<std::string> out{eventsOf(s)};
             // The new key comes before the repeated one, so a store that writes row by row has to
             // take e10 back. The heads of this write would be {"dev-a":2}; still reading 1 shows
             // that they were refused as well.
             out.push_back(s.writeEvents(eventsWrite({{"dev-a/10", "e10"}, {"dev-a/9", "again"}}))
                               ? "written"
                               : "refused");
             out.push_back(eventsOf(s));
             return out;
         },
         {R"([e9;] heads {"dev-a":1} count 1)", "refused", R"([e9;] heads {"dev-a":1} count 1)"}},
        {"events: entries go in with them",
         [](LogStore& s) {
             EventWrite write = eventsWrite({{"dev-a/1", "e1"}});
             write.entries = {{"seed", "dev-a/1"}};
             EXPECT_TRUE(s.writeEvents(write));
             return std::vector<std::string>{s.get("seed").value_or("none")};
         },
         {"dev-a/1"}},
        {"saved state: only of exactly the stored events, dropped by the next write of events",
         [](LogStore& s) {
             std::vector<std::string> out;
             EXPECT_TRUE(s.writeEvents(eventsWrite({{"dev-a/1", "e1"}, {"dev-a/2", "e2"}})));
             out.push_back(s.saveState("S1", 1) ? "saved" : "refused");
             out.push_back(savedOf(s));
             // The literal is split because \02 would be read as one octal character; the three
             // bytes are S, zero and 2.
             out.push_back(s.saveState(std::string("S\0"
                                                   "2",
                                                   3),
                                       2)
                               ? "saved"
                               : "refused");
             out.push_back(std::to_string(s.savedState().value_or(SavedState{}).bytes.size()));
             out.push_back(s.saveState("S2", 2) ? "saved" : "refused");
             out.push_back(savedOf(s));
             EXPECT_TRUE(s.writeEvents(eventsWrite({{"dev-a/3", "e3"}})));
             out.push_back(savedOf(s));
             out.push_back(s.saveState("S3", 3) ? "saved" : "refused");
             out.push_back(savedOf(s));
             return out;
         },
         {"refused", "none", "saved", "3", "saved", "S2@2", "none", "saved", "S3@3"}},
        {"set aside: the rows leave the log and the count",
         [](LogStore& s) {
             EXPECT_TRUE(
                 s.writeEvents(eventsWrite({{"dev-a/1", "e1"}, {"dev-a/2", "bad"}, {"dev-a/3", "e3"}})));
             // The second row's number, which setAside takes in place of the event's key. The
             // count then falls from 3 to 2, while the heads stay at 3.
             const std::int64_t bad = s.readEvents().rows.at(1).first;
             EXPECT_TRUE(s.setAside({bad}));
             return std::vector<std::string>{eventsOf(s)};
         },
         {R"([e1;e3;] heads {"dev-a":3} count 2)"}},
    };
    return cases;
}

TEST(StoreContract, TheMemoryStoreAndTheDatabaseKeepTheSameContract)
{
    // Declared outside the loop, so it outlives each database, which is destroyed at the end of
    // its pass.
    test::TempFolder folder("ht-contract");
    int n = 0;
    for (const ContractCase& c : contractCases()) {
        MemoryStore memory;
        EXPECT_EQ(c.steps(memory), c.expected) << "memory: " << c.name;
        SqliteStore database((folder.path() / ("case" + std::to_string(n++) + ".db")).string());
        EXPECT_EQ(c.steps(database), c.expected) << "database: " << c.name;
    }
}

} // namespace
} // namespace ht
