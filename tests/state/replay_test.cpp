/*
 * Plays random editing sessions on three simulated devices and checks that exchanging log files
 * brings them to one result. Each step picks a device, moves its clock and then emits, undoes,
 * redoes, exports or imports, after which the store's state is compared with a fold of the whole
 * log. Exported files gather in one shared pool from which a later import draws, so a file may
 * arrive late, repeatedly or back at its writer. A last exchange gives each device everyone's
 * final file before the logs and states are compared. The scenario draws its choices from one
 * seeded generator, so adding or removing a draw changes everything that follows it.
 */
#include "state/device.h"
#include "state/state_dump.h"
#include "state/store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace ht {
namespace {

// Three devices emit, undo and redo at random while their clocks stand
// still, jump back or move on, and swap exchange files in any order. Once
// each has taken in everyone's final file, all three must hold the same log
// in the same order and fold it to the same farm.
class Scenario
{
public:
    explicit Scenario(unsigned seed) : m_rng(seed)
    {
        // The clocks start at most 19 apart, so times on different devices can coincide or
        // overlap.
        const char* ids[] = {"dev-k2m9qa", "dev-0abcde", "dev-zz0001"};
        for (const char* id : ids)
            m_devices.push_back(std::make_unique<test::Device>(id, 1'780'000'000'000 + pick(20)));
    }

    void run(int steps)
    {
        // Each device adds the same four workers and three tasks itself, so the merged log holds
        // these additions once per device. Later drafts also pick worker 4 and task 3, which are
        // not among them, so events naming an absent entity are exercised too.
        for (auto& d : m_devices) {
            std::vector<EventDraft> seed;
            for (int w = 0; w < 4; ++w)
                seed.emplace_back("worker.added", workerId(w), Json{{"name", "Worker " + std::to_string(w)}});
            for (int n = 0; n < 3; ++n)
                seed.emplace_back("task.added", nodeId(n), Json{{"parentId", nullptr}, {"name", "Task"}});
            d->store.emit(seed);
        }
        // The failure test is needed because a failed ASSERT in a helper returns only from that
        // helper, not from this loop.
        for (int step = 0; step < steps && !::testing::Test::HasFailure(); ++step) {
            test::Device& d = *m_devices[pick(m_devices.size())];
            moveClock(d);
            // While no file has been exported, draws from 78 to 92 fail the import condition and
            // fall through to the round trip.
            const unsigned op = pick(100);
            if (op < 45)
                d.store.emit(randomBatch(false));
            else if (op < 57)
                d.store.undo();
            else if (op < 65)
                d.store.redo();
            else if (op < 78)
                m_files.push_back(d.log.exportJsonl());
            else if (op < 93 && !m_files.empty())
                d.log.importJsonl(m_files[pick(m_files.size())]);
            else
                undoRedoRoundTrip(d);
            checkDevice(d);
        }
        exchangeFinalFiles();
    }

    void expectConverged() const
    {
        const test::Device& first = *m_devices[0];
        const auto firstHeads = heads(first);
        const Json firstState = test::dumpState(first.store.state());
        for (std::size_t i = 1; i < m_devices.size(); ++i) {
            const test::Device& d = *m_devices[i];
            SCOPED_TRACE(d.log.deviceId());
            // Compared first and fatally: with different logs, the differences in heads and state
            // below would only be consequences.
            ASSERT_EQ(identities(d), identities(first));
            EXPECT_EQ(heads(d), firstHeads);
            EXPECT_TRUE(d.store.state() == first.store.state());
            EXPECT_EQ(test::dumpState(d.store.state()), firstState);
        }
    }

private:
    // Gives 0 to n - 1; n must not be zero, which is why the import branch checks that there are
    // files first.
    unsigned pick(std::size_t n) { return static_cast<unsigned>(m_rng() % n); }

    static std::string workerId(int i) { return "wrk-" + std::to_string(i); }
    static std::string nodeId(int i) { return "task-" + std::to_string(i); }
    // Gives the 27th, 28th or 29th. The sum must stay a single digit, since it is appended to the
    // "2" of the day.
    std::string date() { return "2026-07-2" + std::to_string(7 + pick(3)); }
    std::string rowKey() { return date() + "/" + workerId(static_cast<int>(pick(5))); }

    void moveClock(test::Device& d)
    {
        const unsigned kind = pick(10);
        if (kind < 2)
            return; // stands still
        // The cast comes before the minus because pick returns unsigned: negating an unsigned 7
        // would give 4294967289, a huge jump forward instead of a small one back.
        if (kind == 2)
            d.clock.advance(-static_cast<std::int64_t>(1 + pick(50)));
        else
            d.clock.advance(1 + pick(30));
    }

    // With restorable set, removals and additions are drawn again instead of returned. The caller
    // shares one moved flag across a batch, and it is set here once a worker move has been handed
    // out.
    EventDraft randomDraft(bool restorable, bool& moved)
    {
        // Only ten allocation ids exist, so plans often hit one already planned, and other events
        // may name one that is not there.
        const std::string alloc = "alc-" + std::to_string(pick(10));
        for (;;) {
            switch (pick(12)) {
            case 0:
            case 1:
            case 2: {
                // Any subset of 0, 1 and 2 in ascending order, including the empty one.
                Json thirds = Json::array();
                for (int t = 0; t < 3; ++t)
                    if (pick(2) == 0)
                        thirds.push_back(t);
                return EventDraft("alloc.planned", alloc,
                                  Json{{"date", date()},
                                       {"workerId", workerId(static_cast<int>(pick(5)))},
                                       {"nodeId", nodeId(static_cast<int>(pick(3)))},
                                       {"thirds", thirds}});
            }
            case 3:
                if (restorable)
                    continue;
                return EventDraft("alloc.removed", alloc);
            case 4:
                // Null one time in five, otherwise quarter hours from 0 to 0.25 * 32 = 8.
                return EventDraft("alloc.actual", alloc,
                                  Json{{"hours", pick(5) == 0 ? Json(nullptr) : Json(0.25 * pick(33))}});
            case 5: {
                const char* kinds[] = {"complete", "carry"};
                return EventDraft("alloc.disposition", alloc,
                                  Json{{"disposition", pick(3) == 0 ? Json(nullptr) : Json(kinds[pick(2)])}});
            }
            case 6: {
                const char* kinds[] = {"partial", "vacation", "sick", "no_show"};
                Json payload = Json::object();
                payload["kind"] = pick(4) == 0 ? Json(nullptr) : Json(kinds[pick(4)]);
                if (pick(2) == 0)
                    payload["hours"] = 0.5 * pick(17);
                if (pick(3) == 0)
                    payload["note"] = "note " + std::to_string(pick(5));
                return EventDraft("attendance.marked", rowKey(), payload);
            }
            case 7:
                return EventDraft("day.row_closed", rowKey());
            case 8:
                return EventDraft("day.row_reopened", rowKey());
            case 9:
                if (restorable)
                    continue;
                return EventDraft("worker.added", workerId(static_cast<int>(pick(5))),
                                  Json{{"name", "Name " + std::to_string(pick(100))}});
            case 10: {
                // A gesture moves one worker; moves of several in one batch
                // are not undone by their inverses in general.
                if (moved)
                    continue;
                moved = true;
                // Values 0 to 4 name a worker, possibly the moved one itself; 5 stands for null.
                const unsigned before = pick(6);
                return EventDraft("worker.moved", workerId(static_cast<int>(pick(5))),
                                  Json{{"beforeId", before == 5 ? Json(nullptr)
                                                                : Json(workerId(static_cast<int>(before)))}});
            }
            default:
                return EventDraft("task.state", nodeId(static_cast<int>(pick(4))),
                                  Json{{"state", pick(2) == 0 ? "open" : "done"}});
            }
        }
    }

    std::vector<EventDraft> randomBatch(bool restorable)
    {
        std::vector<EventDraft> batch;
        bool moved = false;
        const unsigned size = 1 + pick(3);
        for (unsigned i = 0; i < size; ++i)
            batch.push_back(randomDraft(restorable, moved));
        return batch;
    }

    // Marks and closed rows that come back by an undo go to the end of their
    // map, so those two are compared as sets.
    static Json restorableView(const FarmState& state)
    {
        // Only these two parts lose their order; a changed order of workers, nodes or allocations
        // still makes the views differ.
        Json dump = test::dumpState(state);
        auto rows = dump["closedRows"].get<std::vector<std::string>>();
        std::sort(rows.begin(), rows.end());
        dump["closedRows"] = rows;
        std::map<std::string, Json> marks;
        for (const auto& [key, mark] : dump["attendance"].items())
            marks[key] = mark;
        dump["attendance"] = marks;
        return dump;
    }

    // A batch without removals or additions, undone and redone at once,
    // leaves the farm as it was before and after it.
    void undoRedoRoundTrip(test::Device& d)
    {
        const std::vector<EventDraft> batch = randomBatch(true);
        const Json before = restorableView(d.store.state());
        const auto version = d.history.version();
        d.store.emit(batch);
        const Json after = restorableView(d.store.state());
        // An unchanged version means the emit recorded nothing to undo. Going on would undo some
        // earlier batch and compare the wrong states.
        if (d.history.version() == version)
            return; // nothing in this batch can be undone
        ASSERT_EQ(d.store.undo(), batchLabel(batch));
        EXPECT_EQ(restorableView(d.store.state()), before);
        ASSERT_EQ(d.store.redo(), batchLabel(batch));
        EXPECT_EQ(restorableView(d.store.state()), after);
    }

    static void checkDevice(const test::Device& d)
    {
        EXPECT_TRUE(d.store.state() == foldEvents(d.log.all()))
            << d.log.deviceId() << ": store differs from a whole fold";
        EXPECT_LE(d.history.past().size(), historyLimit);
        EXPECT_FALSE(d.history.replaying());
    }

    void exchangeFinalFiles()
    {
        // All files are written before any is imported, so each holds just what its device knew
        // before this exchange.
        std::vector<std::string> finals;
        for (auto& d : m_devices)
            finals.push_back(d->log.exportJsonl());
        for (auto& d : m_devices) {
            std::vector<std::size_t> order;
            for (std::size_t i = 0; i < finals.size(); ++i) {
                // Each file is listed at least once, the device's own included, and about one in
                // three twice. An order of 0, 1, 1, 2 may be shuffled to 1, 2, 0, 1, which tests
                // both repeats and arrival order.
                order.push_back(i);
                if (pick(3) == 0)
                    order.push_back(i);
            }
            std::shuffle(order.begin(), order.end(), m_rng);
            for (std::size_t i : order) {
                d->clock.advance(static_cast<std::int64_t>(pick(5)));
                d->log.importJsonl(finals[i]);
            }
            checkDevice(*d);
        }
    }

    // Kept in log order, so the same events in a different order count as a difference.
    static std::vector<std::string> identities(const test::Device& d)
    {
        std::vector<std::string> keys;
        for (const Event& e : d.log.all())
            keys.push_back(e.identityKey());
        return keys;
    }

    static std::map<std::string, double> heads(const test::Device& d)
    {
        std::map<std::string, double> out;
        // Held in a local because items() only refers to the JSON, which must outlive the loop.
        const Json map = d.log.headsMap();
        for (const auto& [device, seq] : map.items())
            out[device] = seq.get<double>();
        return out;
    }

    std::mt19937 m_rng;
    std::vector<std::unique_ptr<test::Device>> m_devices;
    std::vector<std::string> m_files;
};

TEST(Replay, ThreeDevicesConvergeAfterExchangingTheirLogs)
{
    for (unsigned seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Scenario scenario(seed);
        // Between 30 and 89 steps: seed 59 gives 89, seed 60 gives 30.
        scenario.run(30 + static_cast<int>(seed % 60));
        scenario.expectConverged();
        if (::testing::Test::HasFailure())
            break;
    }
}

} // namespace
} // namespace ht
