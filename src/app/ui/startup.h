#pragma once

namespace ht {

// The whole program: checks for a display, starts the toolkit, opens the
// window, opens the store and the log (seeding an empty one), builds the
// root view and runs until the window closes. A start that fails prints
// "harrowtally failed to start: " and the reason and returns non-zero.
int runApplication(int argc, char** argv);

} // namespace ht
