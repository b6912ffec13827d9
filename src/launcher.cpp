// What the user starts: makes the one setting the allocator reads only when a
// process starts (huge pages for the heap), then becomes the program itself.
// It loads only the C and C++ runtime, so the program, with its toolkit, is
// loaded once; asked for from within, the setting cost a second start.

#include "shell/huge_pages.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <unistd.h>

int main(int /*argc*/, char** argv)
{
    ht::askForHugePages();
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    // Without its own place, a relative name would run whatever the current
    // folder holds under it.
    if (error || !self.is_absolute()) {
        std::fprintf(stderr, "harrowtally: cannot find where it is installed: %s\n", error.message().c_str());
        return 127;
    }
    const fs::path here = self.parent_path();
    // Beside it in the build, under libexec when installed.
    const fs::path candidates[] = {here / "harrowtally-app",
                                   here / ".." / "libexec" / "harrowtally" / "harrowtally-app"};
    int reason = ENOENT;
    for (const fs::path& program : candidates) {
        // argv[0] stays as the user gave it: the program's name and window
        // class come from it.
        ::execv(program.c_str(), argv);
        if (errno != ENOENT)
            reason = errno;
    }
    std::fprintf(stderr, "harrowtally: cannot start %s: %s\n", candidates[0].c_str(), std::strerror(reason));
    return 127;
}
