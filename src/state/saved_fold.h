#pragma once

#include "state/farm_state.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ht {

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

std::string encodeSavedFold(const FarmState& state, std::string_view buildStamp, std::uint64_t digest);
// Nothing for bytes that encodeSavedFold cannot have made.
std::optional<SavedFold> decodeSavedFold(std::string_view bytes);

} // namespace ht
