#pragma once

#include "sync/sync_folder.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class QWidget;

namespace ht {

class Clock;
class KeyValueStore;
class Store;

// Where the sync stands, as the card and the footer's mark say it.
struct SyncStatus
{
    enum class Kind {
        Off,     // no folder
        Synced,  // the last write went through and the last look found nothing wrong
        Problem, // missing, read-only, unreadable, a failed write, a fault, or another device's clock is ahead
    };
    Kind kind = Kind::Off;
    QString text; // the card's line
    QString mark; // the footer's short word
};

// Keeps the device's file in the sync folder and merges the others' files:
// a short while after each change of the log, whenever the folder's files
// change, and every few seconds in case a notification is missed (sync
// tools write in place or rename). The reading and writing run on a thread
// of their own, one job at a time; the merge lands on the window's thread
// in one step.
class SyncController final : public QObject
{
    Q_OBJECT
public:
    // The store and the clock must outlive the controller. Nothing happens
    // before begin().
    SyncController(Store& store, const Clock& clock, QObject* parent = nullptr);
    // Waits for a job in flight, then has what the own file still lacks
    // written on the sync thread; waits for both at most quitWaitMs, so that
    // a folder that hangs (a network share gone) never holds the quit.
    ~SyncController() override;

    // Reads the device's sync settings from its store (which must outlive
    // the controller) and starts, once the log has been read: the settings
    // share the store with the log's read.
    void begin(KeyValueStore& settings);
    // None before begin().
    const SyncFolder* folder() const { return m_folder.get(); }
    bool active() const { return m_folder && m_folder->active(); }
    // Starts syncing with the folder under that device name.
    void choose(const QString& folder, const QString& deviceName);
    void rename(const QString& deviceName);
    // Stops syncing; the files stay in the folder.
    void leave();
    SyncStatus status() const;

    // Runs a job now (or as soon as the running one ends).
    void lookNow();
    // True while no job runs nor waits: for tests.
    bool idle() const;
    // What writes the own file on the sync thread: writeOwnFile, unless a
    // test puts in one that hangs as a network share can. Set before begin().
    using FileWriter = std::function<OwnWriteResult(const OwnWrite&)>;
    void setFileWriter(FileWriter writer) { m_writer = std::move(writer); }
    // The host name, which a device is called until it is given a name.
    static QString defaultDeviceName();

    static constexpr int changeDebounceMs = 250;
    static constexpr int fileDebounceMs = 100;
    static constexpr int periodMs = 3000;
    static constexpr int quitWaitMs = 2000;

Q_SIGNALS:
    // After every job and every change of the settings.
    void changed();

private:
    struct Job;
    // What the window and the job's thread share: the thread tells the
    // window only while it is there, and says when it is done.
    struct Lifeline
    {
        std::mutex mutex;
        std::condition_variable ended;
        bool alive = true;
        bool running = false;
    };
    // Waits for the job's thread until the deadline; false when it runs on.
    bool waitForJob(std::chrono::steady_clock::time_point deadline);
    // The thread of a job that runs on past the quit is left to end alone.
    void abandonJob();
    void schedule(int delayMs);
    void start();
    void finish(std::shared_ptr<Job> job);
    void watch();
    void join();
    void quit();
    // Runs a step from the event loop: whatever it throws is reported as
    // the sync's problem, never let out into the loop.
    template <typename Step> void guarded(Step&& step);

    Store& m_store;
    const Clock& m_clock;
    std::unique_ptr<SyncFolder> m_folder;
    QFileSystemWatcher m_watcher;
    QTimer m_soon;
    QTimer m_period;
    QTimer m_heldCheck;
    std::size_t m_heldShown = 0; // held events when the card last heard of them
    std::thread m_thread;
    std::shared_ptr<Lifeline> m_lifeline = std::make_shared<Lifeline>();
    std::shared_ptr<Job> m_job; // the job whose end has not reached the window
    bool m_running = false;
    // Raised when the folder is chosen or left: a job started before
    // lands nowhere.
    std::uint64_t m_generation = 0;
    bool m_again = false;
    // After a failed write the next one waits for a change of the log or the
    // periodic look: the failed write's own traces in the folder (a
    // temporary made and removed) would otherwise start the next at once.
    bool m_writeHeld = false;
    std::function<void()> m_unsubscribe;
    FileWriter m_writer = writeOwnFile;
    // What the last step run from the event loop threw, until a job ends well.
    std::string m_fault;
};

// The controller of the window that holds the widget, or none (a view
// built without one shows no sync).
SyncController* syncControllerFor(const QWidget* widget);

} // namespace ht
