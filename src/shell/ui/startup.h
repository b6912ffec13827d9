#pragma once

#include <memory>
#include <optional>
#include <string>

class QDateTime;
class QLockFile;
class QString;
class QWidget;

namespace ht {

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
// After a start that failed on a damaged store file: shows the failure and
// offers "Move the damaged file aside and start fresh" or "Quit". When the
// user moves it, says where it is now kept and returns that path; a Quit,
// or a move that fails (which says why), leaves the file as it was and
// returns none.
std::optional<QString> offerFreshStart(QWidget* parent, const std::string& reason, const QString& database);

} // namespace ht
