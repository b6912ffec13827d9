#include "shell/ui/startup.h"

#include "calendar/ui/number_locale.h"
#include "kit/components.h"
#include "kit/style.h"
#include "log/clock.h"
#include "log/event_log.h"
#include "log/log_store.h"
#include "shell/build_stamp.h"
#include "shell/display_check.h"
#include "shell/log_opening.h"
#include "shell/ui/app_root.h"
#include "shell/ui/main_window.h"
#include "shell/ui/quit_on_signal.h"
#include "state/farm_state.h"
#include "state/store.h"
#include "sync/ui/sync_controller.h"
#include "workers/ui/workers_dialogs.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QLockFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <QWindow>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace ht {

namespace {

void reportStartFailure(const std::string& reason)
{
    std::fprintf(stderr, "harrowtally failed to start: %s\n", reason.c_str());
    std::fflush(stderr);
}

QtMessageHandler previousHandler = nullptr;
// The first complaint of the window-system plugin ("could not connect to
// display :99"): the cause, where the fatal message that follows only
// suggests reinstalling the program.
QString platformProblem;

// While starting, a fatal toolkit message (an unreachable display, a missing
// platform plugin) is a start failure: report it our way and end before the
// toolkit aborts.
void startupMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg) {
        reportStartFailure((platformProblem.isEmpty() ? message : platformProblem).toStdString());
        std::_Exit(EXIT_FAILURE);
    }
    if (type != QtDebugMsg && platformProblem.isEmpty() && context.category &&
        QLatin1StringView(context.category).startsWith(QLatin1StringView("qt.qpa")))
        platformProblem = message;
    if (previousHandler)
        previousHandler(type, context, message);
}

// Platforms that draw nowhere anyone can see; a message box there would only
// wait for a click that never comes.
bool headlessPlatform()
{
    const QString name = QGuiApplication::platformName();
    return name == QLatin1StringView("offscreen") || name == QLatin1StringView("minimal");
}

std::optional<std::string> readEnv(const char* name)
{
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    return qEnvironmentVariable(name).toStdString();
}

QString dataDirectory()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (dir.isEmpty())
        throw std::runtime_error("no data directory for the application");
    if (!QDir().mkpath(dir))
        throw std::runtime_error("cannot create the data directory " + dir.toStdString());
    return dir;
}

std::string databasePath(const QString& dir)
{
    return QDir(dir).filePath(QStringLiteral("harrowtally.sqlite3")).toStdString();
}

// The device id belongs to this machine and this data directory, and the
// numbers it issued are kept outside it.
IdentityGuard identityGuard(const QString& dir)
{
    return IdentityGuard{currentPlace(dir.toStdString()), defaultLedgerFolder()};
}

// This device's own settings (the window's place on its screens), kept in
// the user's configuration folder, apart from the farm's log.
QString deviceSettingsPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
        .filePath(QStringLiteral("harrowtally.conf"));
}

} // namespace

void showStartFailureBox(const std::string& reason)
{
    tell(nullptr, QStringLiteral("harrowtally failed to start: ") + QString::fromStdString(reason),
         QString::fromLatin1(applicationName), QStringLiteral("Quit"));
}

namespace {

// SQLite keeps a database's recent commits and its index of them in files
// beside it; they go wherever the database goes.
constexpr const char* journalSuffixes[] = {"-wal", "-shm"};

} // namespace

QString damagedFilePath(const QString& database, const QDateTime& at)
{
    const QFileInfo file(database);
    const QString stem = file.completeBaseName() + QStringLiteral("-damaged-") +
                         at.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString suffix = file.suffix().isEmpty() ? QString() : QLatin1Char('.') + file.suffix();
    const QDir dir = file.dir();
    QString path = dir.filePath(stem + suffix);
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = dir.filePath(stem + QLatin1Char('-') + QString::number(n) + suffix);
    return path;
}

std::optional<QString> moveStoreAside(const QString& database, const QDateTime& at, QString* error)
{
    const QString target = damagedFilePath(database, at);
    QFile file(database);
    if (!file.rename(target)) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    // A journal left behind would be read into the fresh file, and it may
    // hold the last changes: it goes with the database or nothing moves.
    std::vector<QString> moved;
    for (const char* suffix : journalSuffixes) {
        const QString journal = database + QLatin1StringView(suffix);
        if (!QFileInfo::exists(journal))
            continue;
        QFile from(journal);
        if (!from.rename(target + QLatin1StringView(suffix))) {
            if (error)
                *error = from.errorString();
            for (const QString& back : moved)
                QFile::rename(target + back, database + back);
            QFile::rename(target, database);
            return std::nullopt;
        }
        moved.push_back(QString::fromLatin1(suffix));
    }
    return target;
}

Question damagedStoreQuestion(const std::string& reason, const QString& database)
{
    // The reason names the file when the store does; otherwise it is added.
    const QString file = QDir::toNativeSeparators(database);
    QString details = QString::fromStdString(reason);
    if (!details.contains(file))
        details += QStringLiteral(" (%1)").arg(file);
    Question question(
        QStringLiteral(
            "harrowtally cannot open your farm: the file it keeps the farm in is damaged and cannot be "
            "read.\n\n"
            "The damaged file is not deleted. It is kept as it is, beside a new one, under a name with "
            "today's date.\n\n"
            "Restore from file\u2026 brings your farm back from a file: one you exported (Export log, in "
            "Settings & data), or this device's file in your sync folder.\n"
            "Start an empty farm starts with no workers and no areas; you can still restore a file later, "
            "in Settings & data.\n"
            "Quit changes nothing.\n\n"
            "Details: %1")
            .arg(details),
        QStringLiteral("Restore from file\u2026"));
    question.alternative = QStringLiteral("Start an empty farm");
    question.cancel = QStringLiteral("Quit");
    question.title = QString::fromLatin1(applicationName);
    return question;
}

WayBack offerWayBack(QWidget* parent, const std::string& reason, const QString& database,
                     WorkersDialogs& dialogs)
{
    const Question question = damagedStoreQuestion(reason, database);
    WayBack way;
    for (;;) {
        const Answer answer = dialogs.ask(parent, question);
        if (answer == Answer::Back)
            return {};
        if (answer == Answer::Alternative) {
            way.way = DamagedStoreWay::EmptyFarm;
            break;
        }
        // The file is read before anything moves, so that a wrong pick
        // leaves every way open.
        const QString path = dialogs.openFileName(parent);
        if (path.isEmpty())
            continue;
        QApplication::setOverrideCursor(Qt::BusyCursor);
        PreparedRestore prepared;
        try {
            prepared = prepareRestore(path);
        } catch (const std::exception& error) {
            prepared = {
                std::nullopt,
                QStringLiteral("Could not restore the file: %1").arg(QString::fromUtf8(error.what()))};
        }
        QApplication::restoreOverrideCursor();
        const QString name = QFileInfo(path).fileName();
        QString refused = prepared.error;
        if (prepared.lines && prepared.lines->events.empty())
            refused = QStringLiteral("No events in %1: it holds no farm to restore.").arg(name);
        if (!refused.isEmpty()) {
            tell(parent, refused, question.title, QStringLiteral("Back"));
            continue;
        }
        way = {DamagedStoreWay::Restore, {}, std::move(prepared), name};
        break;
    }
    QString error;
    const std::optional<QString> moved = moveStoreAside(database, QDateTime::currentDateTime(), &error);
    if (!moved) {
        tell(parent,
             QStringLiteral("The damaged file %1 could not be moved aside: %2. Nothing was changed.")
                 .arg(QDir::toNativeSeparators(database), error),
             question.title, QStringLiteral("Quit"));
        return {};
    }
    std::fprintf(stderr, "harrowtally: the damaged store was moved aside to %s\n", qPrintable(*moved));
    way.keptAs = *moved;
    return way;
}

StoreStart::StoreStart(QString database, std::function<IdentityGuard()> guard)
    : m_database(std::move(database)), m_guard(std::move(guard)),
      m_opening(std::make_unique<LogOpening>(m_database.toStdString(), m_clock, m_random, m_guard()))
{
}

StoreStart::~StoreStart()
{
    // The opening goes first: it may still be reading with the clock.
    m_opening.reset();
}

std::optional<std::pair<std::string, bool>> StoreStart::build(MainWindow& window)
{
    try {
        m_opened = m_opening->take();
        m_history = std::make_unique<UndoHistory>(*m_opened.log);
        m_store = storeOver(m_opened, *m_history);
        window.buildContent(*m_store, m_clock)->banner()->setStoreFile(m_database);
    } catch (const StoreDamaged& error) {
        return std::pair<std::string, bool>(error.what(), true);
    } catch (const std::exception& error) {
        return std::pair<std::string, bool>(error.what(), false);
    }
    finishWayBack(window);
    return std::nullopt;
}

bool StoreStart::fail(MainWindow& window, WorkersDialogs* dialogs, const std::string& reason, bool damaged)
{
    reportStartFailure(reason);
    // Started from a menu, nobody reads the diagnostic output; headless,
    // nobody could answer.
    if (!dialogs)
        return false;
    if (!damaged || m_movedAside) {
        showStartFailureBox(reason);
        return false;
    }
    WayBack way = offerWayBack(&window, reason, m_database, *dialogs);
    if (way.way == DamagedStoreWay::Quit)
        return false;
    m_movedAside = true;
    m_wayBack = std::move(way);
    return true;
}

void StoreStart::reopen(MainWindow& window)
{
    // Views first, then what they read.
    window.clearContent();
    m_store.reset();
    m_history.reset();
    m_opened = OpenedLog();
    const LogOpening::Seed seed = !m_wayBack                                     ? LogOpening::Seed::Demo
                                  : m_wayBack->way == DamagedStoreWay::EmptyFarm ? LogOpening::Seed::EmptyFarm
                                                                                 : LogOpening::Seed::Nothing;
    m_opening.reset();
    m_opening = std::make_unique<LogOpening>(m_database.toStdString(), m_clock, m_random, m_guard(), seed);
}

bool StoreStart::show(MainWindow& window, WorkersDialogs* dialogs)
{
    for (std::optional<std::pair<std::string, bool>> failure = build(window); failure;
         failure = build(window)) {
        if (!fail(window, dialogs, failure->first, failure->second))
            return false;
        reopen(window);
    }
    return true;
}

bool StoreStart::recover(MainWindow& window, WorkersDialogs* dialogs, const std::string& reason, bool damaged)
{
    // The saved state is on show; a fresh start replaces it.
    if (!fail(window, dialogs, reason, damaged))
        return false;
    reopen(window);
    if (const auto again = build(window)) {
        fail(window, dialogs, again->first, again->second);
        return false;
    }
    return true;
}

void StoreStart::finishWayBack(MainWindow& window)
{
    if (!m_wayBack)
        return;
    WayBack way = std::move(*m_wayBack);
    m_wayBack.reset();
    QString said =
        QStringLiteral("The damaged file is kept as %1.").arg(QDir::toNativeSeparators(way.keptAs));
    if (way.way == DamagedStoreWay::Restore) {
        // Into a log of nothing: no normal day of its own stands over the file's.
        QApplication::setOverrideCursor(Qt::BusyCursor);
        const DataMessage restored = restoreParsed(*m_store, std::move(way.restore), way.restoreName);
        QApplication::restoreOverrideCursor();
        said += QLatin1Char(' ') + restored.text;
    } else {
        said +=
            QStringLiteral(" harrowtally starts with an empty farm: add your workers and areas, or restore "
                           "a file under Settings & data.");
    }
    tell(&window, said, QString::fromLatin1(applicationName), QStringLiteral("Start"));
}

namespace {

// Why no file can be written in the folder, in the user's words; none when
// one can. The lock's own error does not say, so a small file is tried.
std::optional<std::string> whyNotWritable(const QString& dir)
{
    const QByteArray probe =
        QFile::encodeName(QDir(dir).filePath(QStringLiteral(".harrowtally-probe-%1").arg(::getpid())));
    int error = 0;
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = errno;
    } else {
        if (::write(fd, "x", 1) != 1 || ::fsync(fd) != 0)
            error = errno;
        ::close(fd);
        ::unlink(probe.constData());
    }
    const std::string where = QDir::toNativeSeparators(dir).toStdString();
    switch (error) {
    case 0:
        return std::nullopt;
    case ENOSPC:
    case EDQUOT:
        return "no space left on the disk holding " + where;
    case EROFS:
        return where + " is read-only: the disk holding it is mounted read-only";
    case EACCES:
    case EPERM:
        return where + " is read-only for this user";
    default:
        return "cannot write in " + where + ": " + std::strerror(error);
    }
}

} // namespace

std::unique_ptr<QLockFile> lockDataDirectory(const QString& dir)
{
    auto lock = std::make_unique<QLockFile>(QDir(dir).filePath(QStringLiteral("harrowtally.lock")));
    // Held for as long as the program runs, so never stale by age; a lock
    // whose process is gone is stale all the same.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0))
        return lock;
    if (lock->error() == QLockFile::LockFailedError)
        return nullptr;
    if (const std::optional<std::string> why = whyNotWritable(dir))
        throw std::runtime_error(*why);
    throw std::runtime_error("cannot lock the data directory " + dir.toStdString());
}

namespace {

// The window goes on screen before the log is read, so a long log delays
// its content, not the window. Bounded: a display that never exposes the
// window does not hold the start up.
void showFirst(QWidget& window)
{
    window.show();
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 500 &&
           (window.windowHandle() == nullptr || !window.windowHandle()->isExposed()))
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
    window.repaint();
}

// Runs `then` once the window has been painted for the first time, after
// that paint and the flush to the screen that follows it.
class AfterFirstPaint final : public QObject
{
public:
    AfterFirstPaint(QObject* watched, std::function<void()> then) : QObject(watched), m_then(std::move(then))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                m_then();
                deleteLater();
            });
        }
        return false;
    }

private:
    std::function<void()> m_then;
};

// For scripts/time-start, when HT_REPORT_START is set: the wall-clock moment,
// in nanoseconds since the epoch, at which the window was first painted with
// the farm in it, on the diagnostic output.
void reportFirstPaint(QWidget& window)
{
    new AfterFirstPaint(&window, [] {
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        std::fprintf(stderr, "harrowtally: painted at %lld ns\n",
                     static_cast<long long>(std::chrono::nanoseconds(now).count()));
        std::fflush(stderr);
    });
    // The window itself is painted again, not only the views just added.
    window.update();
}

// How long the farm stays unchanged before its state is saved: long enough
// that a run of changes saves once, short enough that a kill soon after
// them still finds it saved.
constexpr int quietMomentMs = 4000;

void showAlreadyRunning()
{
    std::fprintf(stderr, "harrowtally is already running\n");
    std::fflush(stderr);
    // Headless, a box would wait for a click nobody can make.
    if (!headlessPlatform())
        tell(nullptr, QStringLiteral("harrowtally is already running"));
}

} // namespace

int runApplication(int argc, char** argv)
{
    if (const std::optional<std::string> reason = displayUnavailableReason(readEnv)) {
        reportStartFailure(*reason);
        return EXIT_FAILURE;
    }
    previousHandler = qInstallMessageHandler(startupMessageHandler);
    // Figures read in the user's own way, set before the log's thread starts.
    setNumberStyle(numberStyleOf(QLocale::system()));

    QApplication::setApplicationName(QString::fromLatin1(applicationName));
    QApplication::setApplicationVersion(QString::fromLatin1(applicationVersion));
    QApplication::setApplicationDisplayName(QString::fromLatin1(applicationName));
    QApplication::setDesktopFileName(QString::fromLatin1(applicationName));

    // The data directory is locked before anything reads the store, and the
    // log is read and folded while the toolkit starts and the window goes on
    // screen. In this order, the lock is released last.
    std::optional<std::string> lockFailure;
    std::unique_ptr<QLockFile> lock;
    std::optional<StoreStart> start;
    QString database;
    try {
        const QString dir = dataDirectory();
        lock = lockDataDirectory(dir);
        database = QString::fromStdString(databasePath(dir));
        if (lock)
            start.emplace(database, [dir] { return identityGuard(dir); });
    } catch (const std::exception& error) {
        lockFailure = error.what();
    }

    QApplication app(argc, argv);
    app.setProperty("description", QString::fromLatin1(applicationDescription));
    style::install(app);

    if (lockFailure) {
        reportStartFailure(*lockFailure);
        if (!headlessPlatform())
            showStartFailureBox(*lockFailure);
        return EXIT_FAILURE;
    }
    if (!lock) {
        showAlreadyRunning();
        return EXIT_FAILURE;
    }

    QSettings deviceSettings(deviceSettingsPath(), QSettings::IniFormat);
    MainWindow window;
    window.setAccessibleDescription(QString::fromLatin1(applicationDescription));
    window.place(deviceSettings);
    // A log still being read shows an empty window meanwhile, unless the last
    // run saved its state, which is worth the moment it takes to decode; one
    // that is ready shows the farm at the first paint.
    if (!start->opening().waitForSavedState())
        showFirst(window);

    // Headless, nobody could answer the way back from a damaged store file.
    WorkersDialogs* dialogs = headlessPlatform() ? nullptr : &nativeWorkersDialogs();
    if (!start->show(window, dialogs))
        return EXIT_FAILURE;
    if (qEnvironmentVariableIsSet("HT_REPORT_START"))
        reportFirstPaint(window);

    // The state is saved beside the log after every quiet moment, on a
    // thread of its own, so that a start after a kill or a power cut is warm
    // too; the first one also checks a state taken from the last save.
    const std::shared_ptr<const FarmState> savedShown =
        start->store()->settled() ? nullptr : start->store()->sharedState();
    bool checkPending = false;
    StateKeeper keeper(database.toStdString(), programBuildStamp(), start->clock(),
                       [&window, &start](std::shared_ptr<const FarmState> fold, std::size_t eventCount,
                                         std::uint64_t orderEpoch) {
                           QMetaObject::invokeMethod(
                               &window,
                               [&start, fold = std::move(fold), eventCount, orderEpoch] {
                                   if (Store* store = start->store())
                                       store->replaceFold(fold, eventCount, orderEpoch);
                               },
                               Qt::QueuedConnection);
                       });
    auto* quiet = new QTimer(&window);
    quiet->setSingleShot(true);
    quiet->setInterval(quietMomentMs);
    QObject::connect(quiet, &QTimer::timeout, &window, [&] {
        Store* store = start->store();
        if (!store)
            return;
        const std::optional<StateToSave> save = store->stateToSave();
        if (!save || (save->state == keeper.lastSaved() && !checkPending))
            return;
        keeper.keep({*save, store->log().orderEpoch(), checkPending});
        checkPending = false;
    });
    Store::Unsubscribe stopKeeping;
    const auto keepState = [&] {
        stopKeeping = start->store()->subscribe([quiet] { quiet->start(); });
        quiet->start();
        // The sync settings share the store file with the log's read, so the
        // folder is taken up once the log has been read.
        if (SyncController* sync = window.sync())
            sync->begin(*start->opened().storage);
    };
    // Shown from the saved state: the log is read once the window has been
    // painted (or after a second, should it not be: on another desktop, say),
    // and the store settles on its fold once the read has ended, or the start
    // fails after all.
    if (!start->store()->settled()) {
        new AfterFirstPaint(&window, [&] { start->opening().readLog(); });
        QTimer::singleShot(1000, &window, [&] { start->opening().readLog(); });
        auto* settling = new QTimer(&window);
        settling->setInterval(10);
        QObject::connect(settling, &QTimer::timeout, &window, [&, settling] {
            if (!start->opening().ended())
                return;
            settling->deleteLater();
            settling->stop();
            if (const std::optional<std::string> reason = start->opening().failure()) {
                if (start->recover(window, dialogs, *reason, start->opening().failedOnDamage()))
                    keepState();
                else
                    QApplication::exit(EXIT_FAILURE);
                return;
            }
            start->store()->settle();
            if (qEnvironmentVariableIsSet("HT_REPORT_START"))
                std::fprintf(stderr, "harrowtally: settled\n");
            // Kept when it proved to be the fold by the events' digest (here,
            // or at a change made before now); its own bytes are checked
            // once, at the first quiet moment.
            if (start->store()->keptSavedState()) {
                keeper.setSaved(savedShown);
                checkPending = true;
            }
            keepState();
        });
        settling->start();
    } else {
        keepState();
    }
    window.show();
    qInstallMessageHandler(previousHandler);
    quitOnTerminationSignals(&window);

    const int code = app.exec();
    // Ended by a signal, the window was not closed, which keeps its place.
    if (window.isVisible())
        window.savePlacement(deviceSettings);
    window.clearContent(); // the views go before the store they read
    if (stopKeeping)
        stopKeeping();
    // Saved for the next start to show at once, unless the last quiet moment
    // saved it already; a state that is not exactly the fold of the stored
    // log is refused by the store.
    if (Store* store = start->store(); store && !start->opening().failure()) {
        store->settle();
        if (const std::optional<StateToSave> save = store->stateToSave();
            save && save->state != keeper.lastSaved())
            keeper.keep({*save, store->log().orderEpoch(), false});
    }
    keeper.finish();
    return code;
}

} // namespace ht
