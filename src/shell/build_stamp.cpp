/*
 * Reads the running program's build id from its ELF notes in memory and keeps it as hex for later
 * calls, so no file is opened.
 */
#include "shell/build_stamp.h"

#include <elf.h>
#include <link.h>

#include <cstdint>
#include <cstring>

namespace ht {

namespace {

// Rounds up to a multiple of four, as note names and contents are padded: 5 gives 8, while 4 stays
// 4.
constexpr std::size_t align4(std::size_t n)
{
    return (n + 3) & ~std::size_t{3};
}

// The notes of the first object dl_iterate_phdr names: the program itself.
int findBuildId(dl_phdr_info* info, std::size_t, void* result)
{
    auto& stamp = *static_cast<std::string*>(result);
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type != PT_NOTE)
            continue;
        // Header addresses are relative to where the object was loaded, so the load address is
        // added.
        const auto* at = reinterpret_cast<const unsigned char*>(info->dlpi_addr + header.p_vaddr);
        const unsigned char* const end = at + header.p_memsz;
        while (at + sizeof(ElfW(Nhdr)) <= end) {
            ElfW(Nhdr) note;
            std::memcpy(&note, at, sizeof note);
            const unsigned char* name = at + sizeof note;
            const unsigned char* desc = name + align4(note.n_namesz);
            // A note reaching past its segment ends the walk of that segment; the next header is
            // still tried.
            if (desc + note.n_descsz > end)
                break;
            // The name size of 4 counts the terminating zero.
            if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 && std::memcmp(name, "GNU", 4) == 0) {
                static constexpr char digits[] = "0123456789abcdef";
                for (std::size_t k = 0; k < note.n_descsz; ++k) {
                    // High half first: the byte 0xa7 becomes "a7".
                    stamp += digits[desc[k] >> 4];
                    stamp += digits[desc[k] & 15];
                }
                return 1;
            }
            at = desc + align4(note.n_descsz);
        }
    }
    return 1; // only the program itself
}

} // namespace

const std::string& programBuildStamp()
{
    // Filled on the first call only, and thread-safe as a local static; the reference stays good
    // until the program exits.
    static const std::string stamp = [] {
        std::string found;
        dl_iterate_phdr(findBuildId, &found);
        return found;
    }();
    return stamp;
}

} // namespace ht
