#pragma once

#include "log/clock.h"
#include "log/device_identity.h"
#include "shell/log_opening.h"
#include "workers/ui/data_transfer.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

class QDateTime;
class QLockFile;
class QWidget;

namespace ht {

class MainWindow;
class WorkersDialogs;
struct Question;

// One running instance per data directory, as two would each write from
// their own picture of the store: the lock beside the database, held for the
// life of the process. A lock left by a process that has died is taken over.
// nullptr when another running instance holds it; throws std::runtime_error
// when the lock cannot be made at all.
std::unique_ptr<QLockFile> lockDataDirectory(const QString& dir);

// The whole program: checks for a display, starts the toolkit, opens the
// window, opens the store and the log (seeding an empty one), builds the
// root view and runs until the window closes. A start that fails prints
// "harrowtally failed to start: " and the reason and returns non-zero.
int runApplication(int argc, char** argv);

// A start that failed after the toolkit came up, in a modal message box for a
// user who started the program from a menu and sees no diagnostic output.
// Shows the same line as that output; returns when the box is closed.
void showStartFailureBox(const std::string& reason);

// Where a damaged store file is kept when moved aside at `at`: beside it,
// named with the local time ("harrowtally-damaged-20261215-224305.sqlite3"),
// numbered on when that name is taken.
QString damagedFilePath(const QString& database, const QDateTime& at);
// Moves the store file and its journal files to damagedFilePath; the new
// path, or none with the reason in `error` (then nothing has moved).
std::optional<QString> moveStoreAside(const QString& database, const QDateTime& at, QString* error);
// The ways on from a store file that is damaged, as the start asks them.
enum class DamagedStoreWay { Quit, EmptyFarm, Restore };

// What the start asks then: what happened in plain words first, what each
// way does, the technical reason last. "Restore from file…" is the verb (and
// Enter), "Start an empty farm" the alternative, "Quit" the way back.
Question damagedStoreQuestion(const std::string& reason, const QString& database);

// The way taken, once the damaged file is out of the way.
struct WayBack
{
    DamagedStoreWay way = DamagedStoreWay::Quit;
    QString keptAs;          // where the damaged file is kept now
    PreparedRestore restore; // Restore: the chosen file, read
    QString restoreName;     // Restore: the chosen file's name
};

// Asks damagedStoreQuestion. "Restore from file…" asks for the file and
// reads it before anything moves: a file not chosen asks again, one that
// cannot be read or holds no events says why and asks again. Then the
// damaged file and its journals move aside (moveStoreAside), kept as they
// were; a move that fails says why, and the way is Quit. A Quit leaves the
// file where and as it was.
WayBack offerWayBack(QWidget* parent, const std::string& reason, const QString& database,
                     WorkersDialogs& dialogs);

// The store of a start and the views over it: the log opened while the
// toolkit starts, the window's content built over it, and on a damaged
// store file the way back the user takes. What runApplication does between
// the window going on screen and the event loop, apart so that it runs
// headless in tests.
class StoreStart final
{
public:
    // Begins opening the store file; `guard` gives each opening its identity guard.
    StoreStart(QString database, std::function<IdentityGuard()> guard);
    ~StoreStart();
    StoreStart(const StoreStart&) = delete;
    StoreStart& operator=(const StoreStart&) = delete;

    // Builds the window's content over what the opening opened. A failure is
    // reported; on a damaged store file the way back is asked through
    // `dialogs` (none: nobody can answer) and taken, the file opened anew.
    // True once the window shows a farm; false when the start ends.
    bool show(MainWindow& window, WorkersDialogs* dialogs);
    // The same after the log's read failed while the saved state was shown.
    bool recover(MainWindow& window, WorkersDialogs* dialogs, const std::string& reason, bool damaged);

    LogOpening& opening() { return *m_opening; }
    const Clock& clock() const { return m_clock; }
    OpenedLog& opened() { return m_opened; }
    // None until the content is built.
    Store* store() const { return m_store.get(); }
    const QString& database() const { return m_database; }

private:
    // The failure, if any, and whether the store file is damaged.
    std::optional<std::pair<std::string, bool>> build(MainWindow& window);
    // Reports the failure; on a damaged file, the way back. True when the
    // file is to be opened anew.
    bool fail(MainWindow& window, WorkersDialogs* dialogs, const std::string& reason, bool damaged);
    void reopen(MainWindow& window);
    // Says where the damaged file is, and brings the chosen file's farm in.
    void finishWayBack(MainWindow& window);

    const QString m_database;
    const std::function<IdentityGuard()> m_guard;
    // In the order they are made; the opening, which uses the clock, ends first.
    SystemClock m_clock;
    SystemRandom m_random;
    OpenedLog m_opened;
    std::unique_ptr<UndoHistory> m_history;
    std::unique_ptr<Store> m_store;
    std::optional<WayBack> m_wayBack; // taken, not yet finished
    bool m_movedAside = false;        // once per run: a fresh file that fails is not moved
    std::unique_ptr<LogOpening> m_opening;
};

} // namespace ht
