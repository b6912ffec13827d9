#pragma once

#include <string>

namespace ht {

// The build id the linker wrote into the running program, in hex: two builds
// of different code never share one. Empty when the program has none.
const std::string& programBuildStamp();

} // namespace ht
