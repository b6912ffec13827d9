#include "sync/ui/sync_controller.h"

#include "log/event_log.h"
#include "state/store.h"

#include <QDateTime>
#include <QDir>
#include <QSysInfo>
#include <QWidget>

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
    std::optional<FilePosition> readOwn;
    FolderLook look;
    std::uint64_t generation = 0;
};

SyncController::SyncController(Store& store, const Clock& clock, QObject* parent)
    : QObject(parent), m_store(store), m_clock(clock)
{
    m_soon.setSingleShot(true);
    connect(&m_soon, &QTimer::timeout, this, &SyncController::start);
    m_period.setInterval(periodMs);
    connect(&m_period, &QTimer::timeout, this, [this] { schedule(0); });
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { schedule(fileDebounceMs); });
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, [this] { schedule(fileDebounceMs); });
    m_unsubscribe = store.log().subscribe([this] {
        if (active())
            schedule(changeDebounceMs);
    });
}

void SyncController::begin(KeyValueStore& settings)
{
    if (m_folder)
        return;
    m_folder = std::make_unique<SyncFolder>(settings, m_clock);
    if (m_folder->active()) {
        m_period.start();
        watch();
        schedule(0);
    }
    Q_EMIT changed();
}

SyncController::~SyncController()
{
    m_unsubscribe();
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
    m_thread = std::thread([job, lifeline = m_lifeline] {
        job->written = writeOwnFile(*job->write);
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
    m_folder->setFolder(QDir::cleanPath(folder).toStdString(), name.toStdString());
    m_period.start();
    watch();
    Q_EMIT changed();
    schedule(0);
}

void SyncController::rename(const QString& deviceName)
{
    const QString name = deviceName.trimmed();
    if (name.isEmpty() || !m_folder)
        return;
    m_folder->setDeviceName(name.toStdString());
    Q_EMIT changed();
    if (m_folder->active())
        schedule(changeDebounceMs);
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
    m_folder->leave();
    Q_EMIT changed();
}

void SyncController::lookNow()
{
    schedule(0);
}

bool SyncController::idle() const
{
    return !m_running && !m_again && !m_soon.isActive();
}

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
    job->write = m_folder->prepareWrite(m_store.log());
    job->folder = m_folder->settings().folder;
    job->ownName = ownFileName(m_store.log().deviceId());
    job->positions = m_folder->positions();
    job->own = m_folder->settings().own;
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
    m_thread = std::thread([this, job, lifeline = m_lifeline] {
        if (job->write)
            job->written = writeOwnFile(*job->write);
        // The own file is checked where this job left it.
        const bool written = !job->write || job->written.outcome == OwnWriteResult::Outcome::Written;
        const FilePosition own = job->write ? job->written.position : job->own;
        job->look = lookAtFolder(job->folder, job->ownName, job->positions, written ? &own : nullptr,
                                 job->readOwn ? &*job->readOwn : nullptr);
        const std::lock_guard lock(lifeline->mutex);
        if (lifeline->alive)
            QMetaObject::invokeMethod(
                this, [this, job] { finish(job); }, Qt::QueuedConnection);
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
    if (job->write)
        m_folder->finishWrite(*job->write, job->written);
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
    if (settings.folder.empty()) {
        status.text = QStringLiteral("No folder. The farm stays on this device.");
        return status;
    }
    const QString folder = QString::fromStdString(settings.folder);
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
    status.kind = SyncStatus::Kind::Synced;
    const std::size_t devices = m_folder->devices().size();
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
    return status;
}

SyncController* syncControllerFor(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (auto* controller = w->findChild<SyncController*>(QString(), Qt::FindDirectChildrenOnly))
            return controller;
    return nullptr;
}

} // namespace ht
