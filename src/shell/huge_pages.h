#pragma once

namespace ht {

// Tells the C library's allocator, through the environment, to back the heap
// with huge pages: a setting it reads only when a program starts. A large log
// is held in millions of small blocks; with 4 KiB pages the first touch of
// each page costs more than reading the log itself. False when the setting is
// there already (the user's choice, or made before) or cannot be made.
bool askForHugePages();

// Starts the program over, once, with the setting above. Returns when it is
// there already or cannot be made. The launcher makes it before the program
// starts, so that the program is not loaded twice.
void preferHugePages(char** argv);

// One heap for every thread. The log is read on a thread of its own and then
// lives on the main one; in a heap of that thread's own its blocks would miss
// the huge pages above, and at a million events reading and folding took
// three times as long.
void shareOneHeap();

} // namespace ht
