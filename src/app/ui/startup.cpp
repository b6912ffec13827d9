#include "app/ui/startup.h"

#include "app/display_check.h"
#include "app/ui/main_window.h"
#include "app/ui/style.h"
#include "demo/demo_seed.h"
#include "log/clock.h"
#include "log/event_log.h"
#include "log/key_value_store.h"
#include "state/store.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLockFile>
#include <QMessageBox>
#include <QStandardPaths>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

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
    std::unique_ptr<SqliteStore> storage;
    std::unique_ptr<EventLog> log;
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
    while (waited.elapsed() < 500 && (window.windowHandle() == nullptr || !window.windowHandle()->isExposed()))
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
    window.repaint();
}

void showAlreadyRunning()
{
    QMessageBox::warning(nullptr, QString::fromLatin1(applicationName), QStringLiteral("harrowtally is already running"));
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
    QApplication app(argc, argv);
    app.setProperty("description", QString::fromLatin1(applicationDescription));
    style::install(app);

    QString dir;
    std::unique_ptr<QLockFile> lock;
    try {
        dir = dataDirectory();
        lock = lockDataDirectory(dir);
    } catch (const std::exception& error) {
        reportStartFailure(error.what());
        if (!headlessPlatform())
            showStartFailureBox(error.what());
        return EXIT_FAILURE;
    }
    if (!lock) {
        showAlreadyRunning();
        return EXIT_FAILURE;
    }

    MainWindow window;
    window.setAccessibleDescription(QString::fromLatin1(applicationDescription));
    showFirst(window);

    Session session;
    try {
        session.storage = std::make_unique<SqliteStore>(databasePath(dir));
        session.log = std::make_unique<EventLog>(*session.storage, session.clock, session.random);
        seedIfEmpty(*session.log, session.clock);
        session.history = std::make_unique<UndoHistory>(*session.log);
        session.store = std::make_unique<Store>(*session.log, *session.history);
        window.buildContent(*session.store, session.clock);
    } catch (const std::exception& error) {
        reportStartFailure(error.what());
        // Started from a menu, nobody reads the diagnostic output.
        if (!headlessPlatform())
            showStartFailureBox(error.what());
        return EXIT_FAILURE;
    }
    window.show();
    qInstallMessageHandler(previousHandler);

    const int code = app.exec();
    window.clearContent(); // the views go before the store they read
    return code;
}

} // namespace ht
