#pragma once

namespace ht {

// Starts the program over, once, with the C library's allocator told to
// back its heap with huge pages (a setting it reads only when a program
// starts). A large log is held in millions of small blocks; with 4 KiB
// pages the first touch of each page costs more than reading the log
// itself. Returns when the setting is already there or cannot be made.
void preferHugePages(char** argv);

} // namespace ht
