#pragma once

namespace ht {

// Starts the program over, once, with the C library's allocator told to
// back its heap with huge pages (a setting it reads only when a program
// starts). A large log is held in millions of small blocks; with 4 KiB
// pages the first touch of each page costs more than reading the log
// itself. Returns when the setting is already there or cannot be made.
void preferHugePages(char** argv);

// One heap for every thread. The log is read on a thread of its own and then
// lives on the main one; in a heap of that thread's own its blocks would miss
// the huge pages above, and at a million events reading and folding took
// three times as long.
void shareOneHeap();

} // namespace ht
