#include "sync/ui/sync_controller.h"

#include "log/clock.h"
#include "log/event_log.h"
#include "log/json.h"
#include "state/store.h"
#include "sync/held_notice.h"

#include <QDateTime>
#include <QDir>
#include <QSysInfo>
#include <QWidget>

#include <cstdio>
#include <exception>
#include <utility>

namespace ht {

namespace {

QString qstr(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace

// What one job reads and writes off the window's thread.
struct SyncController::Job
{
    std::optional<OwnWrite> write;
    OwnWriteResult written;
    std::filesystem::path folder;
    std::string ownName;
    std::map<std::string, FilePosition> positions;
    FilePosition own;
    std::optional<std::uint64_t> ownSum; // the whole own file is checked against it
    std::optional<FilePosition> readOwn;
    FolderLook look;
    std::uint64_t generation = 0;
    bool writeDone = false;           // the write ran to its end, whatever came after
    std::optional<std::string> fault; // what the thread threw
};

SyncController::SyncController(Store& store, const Clock& clock, QObject* parent)
    : QObject(parent), m_store(store), m_clock(clock)
{
    m_soon.setSingleShot(true);
    connect(&m_soon, &QTimer::timeout, this, [this] { guarded([this] { start(); }); });
    m_period.setInterval(periodMs);
    connect(&m_period, &QTimer::timeout, this, [this] {
        guarded([this] {
            m_writeHeld = false;
            schedule(0);
        });
    });
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this,
            [this] { guarded([this] { schedule(fileDebounceMs); }); });
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this,
            [this] { guarded([this] { schedule(fileDebounceMs); }); });
    m_unsubscribe = store.log().subscribe([this] {
        m_writeHeld = false;
        if (active())
            schedule(changeDebounceMs);
        // A restore may hold events, a merge release them: the card says so.
        if (m_store.log().held().size() != m_heldShown) {
            m_heldShown = m_store.log().held().size();
            Q_EMIT changed();
        }
    });
    // Every look merges the held events that are due; without a folder, or
    // while it cannot be read (no look merges then), this does.
    m_heldCheck.setInterval(periodMs);
    connect(&m_heldCheck, &QTimer::timeout, this, [this] {
        guarded([this] {
            if (!active() || m_folder->problem() == FolderProblem::Missing ||
                m_folder->problem() == FolderProblem::Unreadable)
                m_store.mergeDueHeld();
        });
    });
}

void SyncController::begin(KeyValueStore& settings)
{
    if (m_folder)
        return;
    m_folder = std::make_unique<SyncFolder>(settings, m_clock);
    // A folder chosen in an earlier run is looked at as one chosen now:
    // at once, whenever its files change and every period besides.
    if (m_folder->active()) {
        m_period.start();
        guarded([this] {
            watch();
            schedule(0);
        });
    } else {
        guarded([this] { m_store.mergeDueHeld(); });
    }
    m_heldShown = m_store.log().held().size();
    m_heldCheck.start();
    Q_EMIT changed();
}

template <typename Step> void SyncController::guarded(Step&& step)
{
    try {
        step();
    } catch (const std::exception& error) {
        m_fault = error.what();
        Q_EMIT changed();
    } catch (...) {
        m_fault = "an unknown error";
        Q_EMIT changed();
    }
}

SyncController::~SyncController()
{
    m_unsubscribe();
    // Nothing may leave a destructor; the window is going, so what goes
    // wrong is said on the error output and the next start writes again.
    try {
        quit();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "harrowtally: the sync's last write failed: %s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "harrowtally: the sync's last write failed\n");
    }
}

void SyncController::quit()
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(quitWaitMs);
    if (!waitForJob(deadline)) {
        abandonJob();
        return;
    }
    // A job that ended without its end reaching the window: its write is
    // kept, its look left for the next start.
    if (m_job && m_job->generation == m_generation && m_job->write && active())
        m_folder->finishWrite(*m_job->write, m_job->written);
    m_job.reset();
    // What the last changes added is written before the window goes, so
    // that the next start finds the own file whole and need not rewrite it.
    // A file left short (the wait ran out) is written again whole then.
    if (!active())
        return;
    const std::optional<OwnWrite> write = m_folder->prepareWrite(m_store.log());
    if (!write)
        return;
    auto job = std::make_shared<Job>();
    job->write = *write;
    {
        const std::lock_guard lock(m_lifeline->mutex);
        m_lifeline->running = true;
    }
    m_thread = std::thread([job, lifeline = m_lifeline, writer = m_writer] {
        try {
            job->written = writer(*job->write);
        } catch (const std::exception& error) {
            job->written = OwnWriteResult{};
            job->written.reason = error.what();
        }
        const std::lock_guard lock(lifeline->mutex);
        lifeline->running = false;
        lifeline->ended.notify_all();
    });
    if (!waitForJob(deadline)) {
        abandonJob();
        return;
    }
    m_folder->finishWrite(*job->write, job->written);
}

// Returns true at once when nothing runs. The lock is released before join(), because the thread
// needs the same mutex to finish; with running already false, the join is short.
bool SyncController::waitForJob(std::chrono::steady_clock::time_point deadline)
{
    {
        std::unique_lock lock(m_lifeline->mutex);
        if (!m_lifeline->ended.wait_until(lock, deadline, [this] { return !m_lifeline->running; }))
            return false;
    }
    join();
    return true;
}

// The thread tests alive under the same mutex, so it has either posted its end already or will see
// false and leave the controller alone. Detaching is needed because destroying a joinable
// std::thread ends the process.
void SyncController::abandonJob()
{
    {
        const std::lock_guard lock(m_lifeline->mutex);
        m_lifeline->alive = false;
    }
    if (m_thread.joinable())
        m_thread.detach();
}

void SyncController::join()
{
    if (m_thread.joinable())
        m_thread.join();
}

QString SyncController::defaultDeviceName()
{
    const QString host = QSysInfo::machineHostName();
    return host.isEmpty() ? QStringLiteral("This device") : host;
}

void SyncController::choose(const QString& folder, const QString& deviceName)
{
    if (!m_folder)
        return;
    join();
    m_running = false;
    ++m_generation;
    const QString name = deviceName.trimmed().isEmpty() ? defaultDeviceName() : deviceName.trimmed();
    m_fault.clear();
    m_writeHeld = false;
    guarded([&] {
        m_folder->setFolder(QDir::cleanPath(folder).toStdString(), name.toStdString());
        m_period.start();
        watch();
        Q_EMIT changed();
        schedule(0);
    });
}

void SyncController::rename(const QString& deviceName)
{
    const QString name = deviceName.trimmed();
    if (name.isEmpty() || !m_folder)
        return;
    guarded([&] {
        m_folder->setDeviceName(name.toStdString());
        Q_EMIT changed();
        if (m_folder->active())
            schedule(changeDebounceMs);
    });
}

void SyncController::leave()
{
    if (!m_folder)
        return;
    join();
    m_running = false;
    m_again = false;
    ++m_generation;
    m_soon.stop();
    m_period.stop();
    if (!m_watcher.files().isEmpty())
        m_watcher.removePaths(m_watcher.files());
    if (!m_watcher.directories().isEmpty())
        m_watcher.removePaths(m_watcher.directories());
    m_fault.clear();
    guarded([this] {
        m_folder->leave();
        Q_EMIT changed();
    });
}

void SyncController::lookNow()
{
    m_writeHeld = false;
    schedule(0);
}

bool SyncController::idle() const
{
    return !m_running && !m_again && !m_soon.isActive();
}

// With 250 ms armed and 50 ms gone, a file notification asking for 100 ms finds 200 ms left and
// restarts the timer at 100; with 80 ms left it would change nothing. While a job runs the request
// is only noted, and finish() turns it into a new delay.
void SyncController::schedule(int delayMs)
{
    if (!active())
        return;
    if (m_running) {
        m_again = true;
        return;
    }
    // A later change within the wait does not push it further out: the
    // file follows a run of changes at most this late.
    if (!m_soon.isActive() || m_soon.remainingTime() > delayMs)
        m_soon.start(delayMs);
}

void SyncController::start()
{
    if (!active() || m_running)
        return;
    join();
    auto job = std::make_shared<Job>();
    // What to write is taken here, where the log lives; the bytes go out on
    // the other thread.
    if (!m_writeHeld)
        job->write = m_folder->prepareWrite(m_store.log());
    job->folder = m_folder->settings().folder;
    job->ownName = ownFileName(m_store.log().deviceId());
    job->positions = m_folder->positions();
    job->own = m_folder->settings().own;
    job->ownSum = m_folder->ownSumToCheck();
    job->readOwn = m_folder->ownToRead();
    job->generation = m_generation;
    m_running = true;
    m_again = false;
    m_job = job;
    {
        const std::lock_guard lock(m_lifeline->mutex);
        m_lifeline->running = true;
    }
    // The thread touches only the job and, while the window is there, posts
    // the job's end to it: a quit may leave it behind on a folder that hangs.
    m_thread = std::thread([this, job, lifeline = m_lifeline, writer = m_writer] {
        try {
            if (job->write) {
                job->written = writer(*job->write);
                job->writeDone = true;
            }
            // The own file is checked where this job left it; a write that
            // went through checked it whole where that was due.
            const bool written = !job->write || job->written.outcome == OwnWriteResult::Outcome::Written;
            const FilePosition own = job->write ? job->written.position : job->own;
            job->look = lookAtFolder(job->folder, job->ownName, job->positions, written ? &own : nullptr,
                                     job->write ? std::nullopt : job->ownSum,
                                     job->readOwn ? &*job->readOwn : nullptr);
        } catch (const std::exception& error) {
            job->fault = error.what();
        } catch (...) {
            job->fault = "an unknown error";
        }
        const std::lock_guard lock(lifeline->mutex);
        if (lifeline->alive)
            QMetaObject::invokeMethod(
                this, [this, job] { guarded([&] { finish(job); }); }, Qt::QueuedConnection);
        lifeline->running = false;
        lifeline->ended.notify_all();
    });
}

void SyncController::finish(std::shared_ptr<Job> job)
{
    if (m_job == job)
        m_job.reset();
    if (job->generation != m_generation)
        return; // the folder was chosen anew or left meanwhile
    m_running = false;
    if (!active())
        return;
    if (job->fault) {
        // A write that ended is kept; the look is left to the next job.
        if (job->write && job->writeDone)
            m_folder->finishWrite(*job->write, job->written);
        m_fault = *job->fault;
        Q_EMIT changed();
        return;
    }
    m_fault.clear();
    if (job->write) {
        m_folder->finishWrite(*job->write, job->written);
        m_writeHeld = job->written.outcome == OwnWriteResult::Outcome::Failed;
    }
    const bool more = job->look.more;
    const SyncMerge merge = m_folder->finishLook(m_store, std::move(job->look));
    const bool replaced = job->write && job->written.outcome == OwnWriteResult::Outcome::Replaced;
    watch();
    Q_EMIT changed();
    // A merge adds to the own file; a file found replaced or lost is
    // written whole.
    if (more || replaced || merge.ownLost || m_again || merge.added > 0)
        schedule(more || replaced || merge.ownLost ? 0 : changeDebounceMs);
}

void SyncController::watch()
{
    if (!m_folder)
        return;
    const SyncSettings& settings = m_folder->settings();
    if (settings.folder.empty())
        return;
    const QString folder = QString::fromStdString(settings.folder);
    if (!m_watcher.directories().contains(folder))
        m_watcher.addPath(folder);
    // A file renamed over by a sync tool is dropped from the watch: added again.
    QStringList files;
    for (const auto& [name, position] : settings.files) {
        // A name Qt cannot hold as it is is not watched: the folder's own
        // notification and the periodic look still see it change.
        if (!isValidUtf8(name))
            continue;
        const QString path = folder + QLatin1Char('/') + QString::fromStdString(name);
        if (!m_watcher.files().contains(path))
            files << path;
    }
    if (!files.isEmpty())
        m_watcher.addPaths(files);
}

SyncStatus SyncController::status() const
{
    SyncStatus status;
    if (!m_folder)
        return status;
    const SyncSettings& settings = m_folder->settings();
    const std::optional<HeldNotice> held =
        heldNotice(m_store.log().held().devices(), m_folder->devices(), m_clock.nowMillis());
    if (settings.folder.empty()) {
        status.text = QStringLiteral("No folder. The farm stays on this device.");
        if (held)
            status.text += QStringLiteral(" ") + qstr(held->text);
        return status;
    }
    const QString folder = QString::fromStdString(settings.folder);
    if (!m_fault.empty()) {
        status.kind = SyncStatus::Kind::Problem;
        status.text = QStringLiteral("The sync stopped on an error: %1").arg(qstr(m_fault));
        status.mark = QStringLiteral("Sync error");
        return status;
    }
    switch (m_folder->problem()) {
    case FolderProblem::Missing:
        status.kind = SyncStatus::Kind::Problem;
        status.text = QStringLiteral("The folder %1 is missing.").arg(folder);
        status.mark = QStringLiteral("Sync folder missing");
        return status;
    case FolderProblem::ReadOnly:
        status.kind = SyncStatus::Kind::Problem;
        status.text = QStringLiteral("The folder %1 is read-only.").arg(folder);
        status.mark = QStringLiteral("Sync folder read-only");
        return status;
    case FolderProblem::Unreadable:
        status.kind = SyncStatus::Kind::Problem;
        status.text =
            QStringLiteral("The folder %1 cannot be read: %2").arg(folder, qstr(m_folder->problemReason()));
        status.mark = QStringLiteral("Sync folder unreadable");
        return status;
    case FolderProblem::None:
        break;
    }
    if (!m_folder->writeProblem().empty()) {
        status.kind = SyncStatus::Kind::Problem;
        status.text = QStringLiteral("Cannot write this device's file in the folder: %1")
                          .arg(qstr(m_folder->writeProblem()));
        status.mark = QStringLiteral("Sync file not written");
        return status;
    }
    if (!m_folder->saveError().empty()) {
        status.kind = SyncStatus::Kind::Problem;
        status.text =
            QStringLiteral("Cannot keep this device's sync settings: %1").arg(qstr(m_folder->saveError()));
        status.mark = QStringLiteral("Sync error");
        return status;
    }
    status.kind = SyncStatus::Kind::Synced;
    // A file under an id this device had before counts only while another
    // device goes on writing it (the one its data folder was copied from);
    // one under an id another device says it had before, not at all.
    const std::set<std::string> replaced = m_folder->formerIdsOfOthers();
    std::size_t devices = 0;
    for (const auto& [id, name] : m_folder->devices())
        devices +=
            !replaced.contains(id) && (!m_store.log().isOwnId(id) || m_store.log().othersWriteUnder(id)) ? 1
                                                                                                         : 0;
    status.text = devices == 0 ? QStringLiteral("No other device has written to the folder yet")
                               : QStringLiteral("Synced with %1 device%2")
                                     .arg(devices)
                                     .arg(devices == 1 ? QString() : QStringLiteral("s"));
    if (settings.lastFrom && settings.lastAt) {
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(*settings.lastAt).toLocalTime();
        status.text +=
            QStringLiteral(" \u00b7 last change from %1 at %2")
                .arg(QString::fromStdString(*settings.lastFrom), at.toString(QStringLiteral("HH:mm")));
    }
    status.mark = QStringLiteral("Synced");
    if (m_folder->heldBack())
        status.text +=
            QStringLiteral(" \u00b7 changes this device could not save are shared once they are saved");
    // A clock set wrong on another device is for someone to put right there.
    if (held) {
        status.kind = SyncStatus::Kind::Problem;
        status.text += QStringLiteral(". ") + qstr(held->text);
        status.mark = qstr(held->mark);
    }
    return status;
}

// Climbs from the widget through its parents and takes the first controller that is a direct child
// of one, so the nearest wins; one held by a sibling widget is passed over. A null widget gives
// null.
SyncController* syncControllerFor(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (auto* controller = w->findChild<SyncController*>(QString(), Qt::FindDirectChildrenOnly))
            return controller;
    return nullptr;
}

} // namespace ht
