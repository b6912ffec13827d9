#pragma once

#include "state/farm_state.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ht {

// The folded state as compact bytes, so a start can show the farm before
// the whole log is read. The bytes open with "htfs" and this version; a
// change of layout takes a new version, and bytes of another version decode
// to nothing (the caller folds the log instead).
inline constexpr std::uint32_t farmStateFormatVersion = 4;

// Every field and every map's keys, in order; doubles bit for bit. Empty for
// a state the fold leaves only from foreign events (thirds other than 0-2):
// the format does not carry it.
std::string encodeFarmState(const FarmState& state);
// The state the bytes were encoded from, or none for bytes this version of
// encodeFarmState cannot have made (damaged, cut short, another version), and
// for states no fold leaves: a map entry whose id is not its key, a worker or
// node order that does not list each of them once, a third other than 0-2, a
// row kept as not closed, a node neither area nor task, a recorded budget
// with a time outside the day or a day length it does not say it recorded.
std::optional<FarmState> decodeFarmState(std::string_view bytes);

// A fold saved beside the log, with what tells whether it may stand for the
// fold of the log read at the next start: the build of the program that
// folded it (another build may fold differently) and the digest of the
// events it folds (EventLog::textDigest).
struct SavedFold
{
    std::string buildStamp;
    std::uint64_t digest = 0;
    FarmState state;
};

// Guarded by a checksum of the bytes taken here; empty when encodeFarmState
// would be.
std::string encodeSavedFold(const FarmState& state, std::string_view buildStamp, std::uint64_t digest);
// Nothing for bytes that encodeSavedFold cannot have made, checked by their
// checksum before anything is decoded.
std::optional<SavedFold> decodeSavedFold(std::string_view bytes);

// The checksum a saved fold opens with, of the bytes after it.
std::uint64_t savedFoldChecksum(std::string_view bytes);

} // namespace ht
