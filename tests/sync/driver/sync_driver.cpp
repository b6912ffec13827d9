// One device of a farm syncing through a folder, without a window: for the
// script that runs two of them over a folder kept by a real sync tool.
//
//   sync_driver <data dir> <folder> <device name> <changes> <other events> <timeout s>
//   sync_driver --read <data dir>
//   sync_driver --device <data dir>
//   sync_driver --move-folder <data dir> <folder>
//
// Makes its changes (with an undo and a redo among them), syncing after
// each, then syncs until it holds <other events> events of other devices or
// the time is up. Prints the log's size, its digest and the fold's, which
// are the same on every device that holds the same events. With --read,
// only prints them for the store of a data directory (the program's, after
// it quit) and changes nothing; with --device, prints the device id its log
// writes under. --move-folder changes only the sync folder that a copied
// data directory names, to where the folder lies on this machine (the same
// place in another home), and opens no log, so that the program finds the
// copy as it was made.

#include "log/clock.h"
#include "log/event_log.h"
#include "log/sqlite_store.h"
#include "state/state_snapshot.h"
#include "state/store.h"
#include "sync/sync_folder.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace {

void printFarm(const ht::EventLog& log, const ht::Store& store)
{
    std::printf("events=%zu log=%016llx farm=%016llx\n", log.all().size(),
                static_cast<unsigned long long>(log.textDigest()),
                static_cast<unsigned long long>(ht::bytesSum(ht::encodeFarmState(store.state()))));
}

// The store of a data directory the program made, or nothing when there is none.
std::optional<ht::SqliteStore> openStore(const std::filesystem::path& data)
{
    const std::filesystem::path store = data / "harrowtally.sqlite3";
    if (!std::filesystem::is_regular_file(store)) {
        std::fprintf(stderr, "sync_driver: no store at %s\n", store.c_str());
        return std::nullopt;
    }
    return std::optional<ht::SqliteStore>(std::in_place, store.string());
}

} // namespace

int main(int argc, char** argv)
{
    using namespace ht;
    const std::string_view mode = argc > 1 ? argv[1] : "";
    if (argc == 3 && (mode == "--read" || mode == "--device")) {
        std::optional<SqliteStore> storage = openStore(argv[2]);
        if (!storage)
            return 1;
        SystemClock clock;
        SystemRandom random;
        EventLog log(*storage, clock, random);
        if (mode == "--device") {
            std::printf("%s\n", log.deviceId().c_str());
            return 0;
        }
        UndoHistory history(log);
        Store state(log, history);
        printFarm(log, state);
        return 0;
    }
    if (argc == 4 && mode == "--move-folder") {
        std::optional<SqliteStore> storage = openStore(argv[2]);
        if (!storage)
            return 1;
        const std::optional<std::string> text = storage->get(syncKey);
        SyncSettings settings = decodeSyncSettings(text.value_or(""));
        if (settings.folder.empty()) {
            std::fprintf(stderr, "sync_driver: the store at %s names no sync folder\n", argv[2]);
            return 1;
        }
        settings.folder = argv[3];
        if (!storage->set(syncKey, encodeSyncSettings(settings))) {
            std::fprintf(stderr, "sync_driver: %s\n", storage->lastError().c_str());
            return 1;
        }
        return 0;
    }
    if (argc != 7) {
        std::fprintf(stderr,
                     "usage: sync_driver <data dir> <folder> <name> <changes> <other events> <timeout s>\n"
                     "       sync_driver --read|--device <data dir>\n"
                     "       sync_driver --move-folder <data dir> <folder>\n");
        return 2;
    }
    const std::filesystem::path data = argv[1];
    const std::string folder = argv[2];
    const std::string name = argv[3];
    const int changes = std::atoi(argv[4]);
    const std::size_t otherEvents = std::strtoul(argv[5], nullptr, 10);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[6]));

    std::filesystem::create_directories(data);
    SqliteStore storage((data / "harrowtally.sqlite3").string());
    SystemClock clock;
    SystemRandom random;
    EventLog log(storage, clock, random);
    UndoHistory history(log);
    Store store(log, history);
    SyncFolder sync(storage, clock);
    sync.setFolder(folder, name);

    const std::string task = "task-" + log.deviceId();
    store.emit({{"task.added", task, Json{{"parentId", nullptr}, {"name", name}}}});
    for (int i = 0; i < changes; ++i) {
        store.emit({{"task.state", task, Json{{"state", i % 2 == 0 ? "done" : "open"}}}});
        sync.syncNow(store);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    store.undo();
    store.redo();

    const auto others = [&] {
        std::size_t count = 0;
        for (const Event& event : log.all())
            count += event.deviceId() != log.deviceId();
        return count;
    };
    while (true) {
        sync.syncNow(store);
        if (others() >= otherEvents)
            break;
        if (std::chrono::steady_clock::now() > deadline) {
            std::fprintf(stderr, "%s: %zu of %zu events of the other device after the time-out\n",
                         name.c_str(), others(), otherEvents);
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    printFarm(log, store);
    return 0;
}
