#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace ht {

// A hash that looks text keys up without making a string of them.
struct TextHash
{
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// The identity keys (device id, seq) of the events of a log. A device numbers
// its events 1, 2, 3..., so its seqs are kept as bits; only odd ones (not
// whole, or far beyond what the device has used) go to a hash set. No text
// key is built per event.
class IdentitySet final
{
public:
    // True when the identity was not yet in the set.
    bool insert(std::string_view deviceId, double seq)
    {
        Device& device = deviceOf(deviceId);
        if (seq >= 1 && seq == std::floor(seq) &&
            seq <= static_cast<double>(device.bits.size() * 2 + denseSlack)) {
            const auto index = static_cast<std::size_t>(seq);
            if (index >= device.bits.size())
                device.bits.resize(std::max(index + 1, device.bits.size() * 2), false);
            if (device.bits[index] || (!device.sparse.empty() && device.sparse.contains(seq)))
                return false;
            device.bits[index] = true;
            return true;
        }
        return device.sparse.insert(seq).second;
    }

    bool contains(std::string_view deviceId, double seq) const
    {
        const auto it = m_index.find(deviceId);
        if (it == m_index.end())
            return false;
        const Device& device = m_devices[it->second];
        if (seq >= 1 && seq == std::floor(seq) && seq < static_cast<double>(device.bits.size()))
            return device.bits[static_cast<std::size_t>(seq)] || device.sparse.contains(seq);
        return device.sparse.contains(seq);
    }

    void clear()
    {
        m_index.clear();
        m_devices.clear();
        m_last = 0;
    }

private:
    static constexpr std::size_t denseSlack = 1 << 16;

    struct Device
    {
        std::string id;
        std::vector<bool> bits;
        std::unordered_set<double> sparse;
    };

    Device& deviceOf(std::string_view deviceId)
    {
        // A log is mostly long runs of one device's events: the device of
        // the last insert is found without hashing its id.
        if (m_last < m_devices.size() && m_devices[m_last].id == deviceId)
            return m_devices[m_last];
        if (const auto it = m_index.find(deviceId); it != m_index.end()) {
            m_last = it->second;
            return m_devices[it->second];
        }
        m_last = m_devices.size();
        m_index.emplace(std::string(deviceId), m_devices.size());
        Device& device = m_devices.emplace_back();
        device.id = deviceId;
        return device;
    }

    std::unordered_map<std::string, std::size_t, TextHash, std::equal_to<>> m_index;
    std::vector<Device> m_devices;
    std::size_t m_last = 0;
};

} // namespace ht
