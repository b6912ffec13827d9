/*
 * Packs a folded state, its build stamp and its event digest into one byte string, and unpacks
 * them by consuming the fields in the order they were written, giving nothing once one does not
 * fit.
 */
#include "state/saved_fold.h"

#include "state/state_snapshot.h"

#include <cstring>

namespace ht {

namespace {

constexpr std::string_view magic = "htsf";

template <class Number> void put(std::string& out, Number value)
{
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// On too few bytes both arguments stay untouched; otherwise `in` moves past the number, ready for
// the next field.
template <class Number> bool take(std::string_view& in, Number& value)
{
    if (in.size() < sizeof value)
        return false;
    // Copied, not cast, because the number may be unaligned: after a three-byte stamp the digest
    // starts at offset 11.
    std::memcpy(&value, in.data(), sizeof value);
    in.remove_prefix(sizeof value);
    return true;
}

} // namespace

// Layout: magic, the stamp's length (u32) and bytes, the digest (u64), then
// the state as encodeFarmState writes it; numbers as the machine holds them.
std::string encodeSavedFold(const FarmState& state, std::string_view buildStamp, std::uint64_t digest)
{
    std::string out(magic);
    put(out, static_cast<std::uint32_t>(buildStamp.size()));
    out.append(buildStamp);
    put(out, digest);
    out += encodeFarmState(state);
    return out;
}

std::optional<SavedFold> decodeSavedFold(std::string_view bytes)
{
    if (!bytes.starts_with(magic))
        return std::nullopt;
    bytes.remove_prefix(magic.size());
    std::uint32_t stampSize = 0;
    // The length is itself input, and remove_prefix beyond the end would be undefined.
    if (!take(bytes, stampSize) || bytes.size() < stampSize)
        return std::nullopt;
    SavedFold saved;
    saved.buildStamp = std::string(bytes.substr(0, stampSize));
    bytes.remove_prefix(stampSize);
    if (!take(bytes, saved.digest))
        return std::nullopt;
    // The state has no length field, so it takes all remaining bytes and must stay last.
    std::optional<FarmState> state = decodeFarmState(bytes);
    if (!state)
        return std::nullopt;
    saved.state = std::move(*state);
    return saved;
}

} // namespace ht
