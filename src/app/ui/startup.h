#pragma once

#include <memory>
#include <string>

class QLockFile;
class QString;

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

} // namespace ht
