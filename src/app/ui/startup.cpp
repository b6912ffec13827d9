#include "app/ui/startup.h"

#include "app/build_stamp.h"
#include "app/display_check.h"
#include "app/log_opening.h"
#include "app/ui/main_window.h"
#include "app/ui/quit_on_signal.h"
#include "app/ui/style.h"
#include "log/clock.h"
#include "log/event_log.h"
#include "state/store.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLockFile>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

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

// Everything that lives as long as the program: the store, the log, the
// history and the store of the views, in the order they are made.
struct Session
{
    SystemClock clock;
    SystemRandom random;
    OpenedLog opened;
    std::unique_ptr<UndoHistory> history;
    std::unique_ptr<Store> store;
};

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

} // namespace

void showStartFailureBox(const std::string& reason)
{
    QMessageBox box(QMessageBox::Critical, QString::fromLatin1(applicationName),
                    QStringLiteral("harrowtally failed to start: ") + QString::fromStdString(reason),
                    QMessageBox::Close);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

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

void showAlreadyRunning()
{
    QMessageBox::warning(nullptr, QString::fromLatin1(applicationName),
                         QStringLiteral("harrowtally is already running"));
}

} // namespace

int runApplication(int argc, char** argv)
{
    if (const std::optional<std::string> reason = displayUnavailableReason(readEnv)) {
        reportStartFailure(*reason);
        return EXIT_FAILURE;
    }
    previousHandler = qInstallMessageHandler(startupMessageHandler);

    QApplication::setApplicationName(QString::fromLatin1(applicationName));
    QApplication::setApplicationVersion(QString::fromLatin1(applicationVersion));
    QApplication::setApplicationDisplayName(QString::fromLatin1(applicationName));
    QApplication::setDesktopFileName(QString::fromLatin1(applicationName));

    // The data directory is locked before anything reads the store, and the
    // log is read and folded while the toolkit starts and the window goes on
    // screen. In this order, the lock is released last and the opening, which
    // uses the session's clock, ends first.
    std::optional<std::string> lockFailure;
    std::unique_ptr<QLockFile> lock;
    Session session;
    std::optional<LogOpening> opening;
    try {
        const QString dir = dataDirectory();
        lock = lockDataDirectory(dir);
        if (lock)
            opening.emplace(databasePath(dir), session.clock, session.random);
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

    MainWindow window;
    window.setAccessibleDescription(QString::fromLatin1(applicationDescription));
    // A log still being read shows an empty window meanwhile, unless the last
    // run saved its state, which is worth the moment it takes to decode; one
    // that is ready shows the farm at the first paint.
    if (!opening->waitForSavedState())
        showFirst(window);

    const auto failStart = [](const std::string& reason) {
        reportStartFailure(reason);
        // Started from a menu, nobody reads the diagnostic output.
        if (!headlessPlatform())
            showStartFailureBox(reason);
    };
    try {
        session.opened = opening->take();
        session.history = std::make_unique<UndoHistory>(*session.opened.log);
        session.store = storeOver(session.opened, *session.history);
        window.buildContent(*session.store, session.clock);
    } catch (const std::exception& error) {
        failStart(error.what());
        return EXIT_FAILURE;
    }
    if (qEnvironmentVariableIsSet("HT_REPORT_START"))
        reportFirstPaint(window);
    // Shown from the saved state: the log is read once the window has been
    // painted (or after a second, should it not be: on another desktop, say),
    // and the store settles on its fold once the read has ended, or the start
    // fails after all.
    if (!session.store->settled()) {
        new AfterFirstPaint(&window, [&] { opening->readLog(); });
        QTimer::singleShot(1000, &window, [&] { opening->readLog(); });
        auto* settling = new QTimer(&window);
        settling->setInterval(10);
        QObject::connect(settling, &QTimer::timeout, &window, [&, settling] {
            if (!opening->ended())
                return;
            settling->deleteLater();
            settling->stop();
            if (const std::optional<std::string> reason = opening->failure()) {
                failStart(*reason);
                QApplication::exit(EXIT_FAILURE);
                return;
            }
            session.store->settle();
            if (qEnvironmentVariableIsSet("HT_REPORT_START"))
                std::fprintf(stderr, "harrowtally: settled\n");
        });
        settling->start();
    }
    window.show();
    qInstallMessageHandler(previousHandler);
    quitOnTerminationSignals(&window);

    const int code = app.exec();
    window.clearContent(); // the views go before the store they read
    // Saved for the next start to show at once; a state that is not exactly
    // the fold of the stored log is refused by the store.
    if (!opening->failure()) {
        session.store->settle();
        session.store->saveState(programBuildStamp());
    }
    return code;
}

} // namespace ht
