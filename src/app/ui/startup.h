#pragma once

#include <memory>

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

} // namespace ht
