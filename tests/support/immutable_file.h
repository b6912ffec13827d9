#pragma once

#include <cstdlib>
#include <string>

namespace ht::test {

// A file made immutable, which holds even for root, as long as this lives or
// until unlocked; locked() is false where the file system cannot do it.
class ImmutableFile
{
public:
    explicit ImmutableFile(const std::string& path) : m_path(path) { m_locked = run("+i"); }
    ~ImmutableFile() { (void)unlock(); }
    ImmutableFile(const ImmutableFile&) = delete;
    ImmutableFile& operator=(const ImmutableFile&) = delete;

    bool locked() const { return m_locked; }
    bool unlock()
    {
        if (m_locked)
            m_locked = !run("-i");
        return !m_locked;
    }

private:
    bool run(const char* change) const
    {
        const std::string command = std::string("chattr ") + change + " '" + m_path + "' 2>/dev/null";
        return std::system(command.c_str()) == 0;
    }

    std::string m_path;
    bool m_locked = false;
};

} // namespace ht::test
