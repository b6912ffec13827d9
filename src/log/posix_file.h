// Small helpers over POSIX file descriptors, shared by the files the program
// writes beside its store (the ledger of issued numbers, the sync folder's).
#pragma once

#include <string_view>

namespace ht {

// Writes every byte, going on after an interrupted or short write; false,
// with errno set, on a failure.
bool writeAll(int fd, std::string_view bytes);

} // namespace ht
