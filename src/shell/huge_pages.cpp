#include "shell/huge_pages.h"

#include <cstdlib>
#include <malloc.h>
#include <string>
#include <unistd.h>

namespace ht {

bool askForHugePages()
{
#if defined(__linux__) && defined(__GLIBC__)
    static constexpr char name[] = "GLIBC_TUNABLES";
    static constexpr char setting[] = "glibc.malloc.hugetlb";
    const char* current = std::getenv(name);
    const std::string tunables = current != nullptr ? current : "";
    // Present, whatever its value: the user's choice, or this has run before.
    if (tunables.find(setting) != std::string::npos)
        return false;
    // Grown only as far as it is asked for, the heap keeps handing out the
    // first bytes of a 2 MiB range before it covers the range whole, which
    // then gets small pages after all (a thousand faults on reading 100,000
    // events). Grown 64 MiB ahead, a range lies whole in the heap before it
    // is touched; what is never touched costs nothing. Asked for at run time
    // (mallopt) it made no such difference.
    const std::string ours = std::string(setting) + "=1:glibc.malloc.top_pad=67108864";
    const std::string value = tunables.empty() ? ours : tunables + ":" + ours;
    return ::setenv(name, value.c_str(), 1) == 0;
#else
    return false;
#endif
}

void preferHugePages(char** argv)
{
#if defined(__linux__) && defined(__GLIBC__)
    // When execv returns, the program goes on as it was started.
    if (askForHugePages())
        ::execv("/proc/self/exe", argv);
#else
    (void)argv;
#endif
}

void shareOneHeap()
{
#if defined(__linux__) && defined(__GLIBC__)
    ::mallopt(M_ARENA_MAX, 1);
#endif
}

} // namespace ht
