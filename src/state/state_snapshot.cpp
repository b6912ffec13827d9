#include "state/state_snapshot.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace ht {

namespace {

// Numbers are stored as the machine holds them, little-endian: the bytes are
// a cache of this program's own, refolded from the log when they do not
// decode. Doubles keep every bit, so NaN payloads and -0.0 come back as they
// were.
static_assert(std::endian::native == std::endian::little);
static_assert(sizeof(double) == 8 && std::numeric_limits<double>::is_iec559);

constexpr std::string_view magic = "htfs";

// Layout: magic, version (u32), then the fields of FarmState in declaration
// order. A string is a u32 length and its bytes; an optional a flag byte (0
// or 1) and the value when 1; a bool one byte; a list or map a u32 count and
// its items; a map entry its key and then its value.
class Writer final
{
public:
    std::string take() { return std::move(m_out); }

    void raw(const void* data, std::size_t size) { m_out.append(static_cast<const char*>(data), size); }
    void u32(std::uint32_t v) { raw(&v, sizeof v); }
    void count(std::size_t n)
    {
        if (n > std::numeric_limits<std::uint32_t>::max())
            throw std::length_error("encodeFarmState: too many items for the format");
        u32(static_cast<std::uint32_t>(n));
    }
    void flag(bool v) { m_out.push_back(v ? '\1' : '\0'); }
    void f64(double v) { raw(&v, sizeof v); }
    void u64(std::uint64_t v) { raw(&v, sizeof v); }
    void str(std::string_view s)
    {
        count(s.size());
        raw(s.data(), s.size());
    }
    template <class T> void opt(const std::optional<T>& v)
    {
        flag(v.has_value());
        if (v)
            put(*v);
    }

    void put(const std::string& s) { str(s); }
    void put(double v) { f64(v); }
    void put(bool v) { flag(v); }
    void put(const Worker& w)
    {
        str(w.id);
        str(w.name);
        flag(w.archived);
        opt(w.dayHours);
        count(w.dayHoursChanges.size());
        for (const DayHoursChange& c : w.dayHoursChanges) {
            u64(static_cast<std::uint64_t>(c.madeAt));
            opt(c.hours);
        }
        u64(static_cast<std::uint64_t>(w.addedAt));
    }
    void put(const RowBudget& b)
    {
        flag(b.normalDay.has_value());
        if (b.normalDay)
            raw(b.normalDay->data(), sizeof *b.normalDay);
        flag(b.hasDayHours);
        opt(b.dayHours);
    }
    void put(const NormalDay& d)
    {
        for (const std::string* s : {&d.start, &d.teaStart, &d.teaEnd, &d.lunchStart, &d.lunchEnd, &d.end})
            str(*s);
    }
    void put(const Node& n)
    {
        str(n.id);
        str(n.kind);
        opt(n.parentId);
        str(n.name);
        str(n.state);
        flag(n.archived);
    }
    void put(const Allocation& a)
    {
        str(a.id);
        str(a.date);
        str(a.workerId);
        str(a.nodeId);
        count(a.thirds.size());
        for (const int third : a.thirds)
            u32(static_cast<std::uint32_t>(third));
        opt(a.actual);
        opt(a.disposition);
    }
    void put(const AttendanceMark& m)
    {
        str(m.kind);
        opt(m.hours);
        opt(m.note);
    }
    void put(const std::vector<std::string>& list)
    {
        count(list.size());
        for (const std::string& s : list)
            str(s);
    }
    // OrderedMap<V> and AllocationMap alike.
    template <class Map> void map(const Map& m)
    {
        count(m.size());
        for (const auto& [key, value] : m) {
            str(key);
            put(value);
        }
    }

private:
    std::string m_out;
};

// A recorded budget as the fold leaves it: clock times within the day, and
// a day length only where one was recorded.
bool fitsDay(const RowBudget& budget)
{
    if (budget.dayHours && !budget.hasDayHours)
        return false;
    if (budget.normalDay)
        for (const std::int16_t minutes : *budget.normalDay)
            if (minutes < 0 || minutes >= 24 * 60)
                return false;
    return true;
}

// Reads with every step bounds-checked. The first failure empties what is
// left, so every later read fails too and the caller checks once at the end.
class Reader final
{
public:
    explicit Reader(std::string_view bytes) : m_rest(bytes) {}

    bool ok() const { return !m_failed; }
    bool atEnd() const { return m_rest.empty(); }
    void fail()
    {
        m_failed = true;
        m_rest = {};
    }

    std::string_view bytes(std::size_t n)
    {
        if (n > m_rest.size()) {
            fail();
            return {};
        }
        const std::string_view out = m_rest.substr(0, n);
        m_rest.remove_prefix(n);
        return out;
    }
    template <class Number> Number number()
    {
        Number v = 0;
        if (const std::string_view b = bytes(sizeof v); b.size() == sizeof v)
            std::memcpy(&v, b.data(), sizeof v);
        return v;
    }
    std::uint32_t u32() { return number<std::uint32_t>(); }
    std::uint64_t u64() { return number<std::uint64_t>(); }
    // A count of items that each take at least `minItemBytes`: one the rest
    // cannot hold fails here, before anything is reserved for it.
    std::size_t count(std::size_t minItemBytes)
    {
        const std::size_t n = u32();
        if (n > m_rest.size() / minItemBytes) {
            fail();
            return 0;
        }
        return n;
    }
    bool flag()
    {
        const std::string_view b = bytes(1);
        if (!b.empty() && b[0] != '\0' && b[0] != '\1')
            fail();
        return !b.empty() && b[0] == '\1';
    }
    double f64() { return number<double>(); }
    std::string str() { return std::string(bytes(u32())); }
    template <class T> void opt(std::optional<T>& v)
    {
        if (flag()) {
            v.emplace();
            get(*v);
        }
    }

    void get(std::string& s) { s = str(); }
    void get(double& v) { v = f64(); }
    // Only closed rows are kept, each as true.
    void get(bool& v)
    {
        v = flag();
        if (!v)
            fail();
    }
    void get(Worker& w)
    {
        w.id = str();
        w.name = str();
        w.archived = flag();
        opt(w.dayHours);
        // A change holds at least its time and a flag.
        w.dayHoursChanges.resize(count(sizeof(std::uint64_t) + 1));
        for (DayHoursChange& c : w.dayHoursChanges) {
            c.madeAt = static_cast<std::int64_t>(u64());
            opt(c.hours);
        }
        w.addedAt = static_cast<std::int64_t>(u64());
    }
    void get(RowBudget& b)
    {
        if (flag()) {
            b.normalDay.emplace();
            for (std::int16_t& minutes : *b.normalDay)
                minutes = number<std::int16_t>();
        }
        b.hasDayHours = flag();
        opt(b.dayHours);
        if (!fitsDay(b))
            fail();
    }
    void get(NormalDay& d)
    {
        for (std::string* s : {&d.start, &d.teaStart, &d.teaEnd, &d.lunchStart, &d.lunchEnd, &d.end})
            *s = str();
    }
    void get(Node& n)
    {
        n.id = str();
        n.kind = str();
        opt(n.parentId);
        n.name = str();
        n.state = str();
        n.archived = flag();
        if (n.kind != "area" && n.kind != "task")
            fail();
    }
    void get(Allocation& a)
    {
        a.id = str();
        a.date = str();
        a.workerId = str();
        a.nodeId = str();
        a.thirds.resize(count(sizeof(std::uint32_t)));
        for (int& third : a.thirds) {
            const std::uint32_t read = u32();
            if (read > 2)
                fail();
            third = static_cast<int>(read);
        }
        opt(a.actual);
        opt(a.disposition);
    }
    void get(AttendanceMark& m)
    {
        m.kind = str();
        opt(m.hours);
        opt(m.note);
    }
    void get(std::vector<std::string>& list)
    {
        const std::size_t n = count(sizeof(std::uint32_t));
        list.reserve(n);
        for (std::size_t i = 0; i < n && ok(); ++i)
            list.push_back(str());
    }
    // Entries go in with set, in order, so an AllocationMap rebuilds its day
    // lists. A key met twice cannot come from the encoder and fails.
    template <class V, class Map> void map(Map& m)
    {
        // Every entry holds at least its key's length and one byte of value.
        const std::size_t n = count(sizeof(std::uint32_t) + 1);
        m.reserve(n);
        for (std::size_t i = 0; i < n && ok(); ++i) {
            std::string key = str();
            V value{};
            get(value);
            if constexpr (requires { value.id; })
                if (value.id != key)
                    fail();
            if (ok())
                m.set(std::move(key), std::move(value));
        }
        if (m.size() != n)
            fail();
    }

private:
    std::string_view m_rest;
    bool m_failed = false;
};

// The fold adds an id to the order when it first adds the worker or node,
// and never removes either: the order lists every key once.
template <class Map> bool isOrderOf(const std::vector<std::string>& order, const Map& map)
{
    if (order.size() != map.size())
        return false;
    std::vector<std::string_view> sorted(order.begin(), order.end());
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
        return false;
    return std::all_of(order.begin(), order.end(), [&](const std::string& id) { return map.contains(id); });
}

// What the fold can leave and the reader takes back; anything else (thirds
// other than 0-2 from a foreign event, which the views read as nothing) is
// not saved, and such a farm is folded at each start instead.
bool fitsFormat(const FarmState& state)
{
    for (const auto& [id, allocation] : state.allocations)
        for (const int third : allocation.thirds)
            if (third < 0 || third > 2)
                return false;
    for (const auto& [id, worker] : state.workers)
        if (worker.id != id)
            return false;
    for (const auto& [id, node] : state.nodes)
        if (node.id != id || (node.kind != "area" && node.kind != "task"))
            return false;
    for (const auto& [id, closed] : state.closedRows)
        if (!closed)
            return false;
    for (const auto& [key, budget] : state.rowBudgets)
        if (!fitsDay(budget))
            return false;
    return isOrderOf(state.workerOrder, state.workers) && isOrderOf(state.nodeOrder, state.nodes);
}

void writeState(Writer& w, const FarmState& state)
{
    w.raw(magic.data(), magic.size());
    w.u32(farmStateFormatVersion);
    const NormalDay& d = state.normalDay;
    for (const std::string* s : {&d.start, &d.teaStart, &d.teaEnd, &d.lunchStart, &d.lunchEnd, &d.end})
        w.str(*s);
    w.opt(state.defaultAreaId);
    w.map(state.workers);
    w.put(state.workerOrder);
    w.map(state.nodes);
    w.put(state.nodeOrder);
    w.map(state.allocations);
    w.map(state.attendance);
    w.map(state.closedRows);
    w.map(state.rowBudgets);
    w.count(state.normalDayChanges.size());
    for (const NormalDayChange& c : state.normalDayChanges) {
        w.u64(static_cast<std::uint64_t>(c.madeAt));
        w.put(c.day);
    }
}

// The state that fills the rest of the bytes.
std::optional<FarmState> readState(Reader& r)
{
    if (r.bytes(magic.size()) != magic || r.u32() != farmStateFormatVersion)
        return std::nullopt;
    FarmState state;
    NormalDay& d = state.normalDay;
    for (std::string* s : {&d.start, &d.teaStart, &d.teaEnd, &d.lunchStart, &d.lunchEnd, &d.end})
        *s = r.str();
    r.opt(state.defaultAreaId);
    r.map<Worker>(state.workers);
    r.get(state.workerOrder);
    r.map<Node>(state.nodes);
    r.get(state.nodeOrder);
    r.map<Allocation>(state.allocations);
    r.map<AttendanceMark>(state.attendance);
    r.map<bool>(state.closedRows);
    r.map<RowBudget>(state.rowBudgets);
    // A change holds at least its time and six text lengths.
    state.normalDayChanges.resize(r.count(sizeof(std::uint64_t) + 6 * sizeof(std::uint32_t)));
    for (NormalDayChange& c : state.normalDayChanges) {
        c.madeAt = static_cast<std::int64_t>(r.u64());
        r.get(c.day);
    }
    if (!r.ok() || !r.atEnd() || !isOrderOf(state.workerOrder, state.workers) ||
        !isOrderOf(state.nodeOrder, state.nodes))
        return std::nullopt;
    return state;
}

} // namespace

std::string encodeFarmState(const FarmState& state)
{
    if (!fitsFormat(state))
        return {};
    Writer w;
    writeState(w, state);
    return w.take();
}

std::optional<FarmState> decodeFarmState(std::string_view bytes)
{
    Reader r(bytes);
    return readState(r);
}

std::uint64_t savedFoldChecksum(std::string_view bytes)
{
    // Each step is a bijection of both the sum so far and the word taken in,
    // so bytes that differ within one word always give another sum; any other
    // change passes with a chance of one in 2^64. Eight bytes a step keeps
    // it well below the cost of decoding.
    constexpr std::uint64_t factor = 0x9e3779b97f4a7c15ULL;
    std::uint64_t sum = 0x6a09e667f3bcc909ULL ^ (static_cast<std::uint64_t>(bytes.size()) * factor);
    const auto step = [&](std::uint64_t word) { sum = std::rotl(sum ^ word, 29) * factor; };
    std::size_t at = 0;
    for (; at + 8 <= bytes.size(); at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes.data() + at, 8);
        step(word);
    }
    std::uint64_t tail = 0;
    std::memcpy(&tail, bytes.data() + at, bytes.size() - at);
    step(tail);
    sum ^= sum >> 32;
    return sum * factor;
}

// The checksum of what follows it, then the stamp and the digest, then the
// state.
std::string encodeSavedFold(const FarmState& state, std::string_view buildStamp, std::uint64_t digest)
{
    if (!fitsFormat(state))
        return {};
    Writer w;
    w.u64(0);
    w.str(buildStamp);
    w.u64(digest);
    writeState(w, state);
    std::string bytes = w.take();
    const std::uint64_t sum = savedFoldChecksum(std::string_view(bytes).substr(sizeof sum));
    std::memcpy(bytes.data(), &sum, sizeof sum);
    return bytes;
}

std::optional<SavedFold> decodeSavedFold(std::string_view bytes)
{
    // Checked before anything is decoded: a changed byte in a name or a
    // number would decode as well as the original.
    std::uint64_t sum = 0;
    if (bytes.size() < sizeof sum)
        return std::nullopt;
    std::memcpy(&sum, bytes.data(), sizeof sum);
    bytes.remove_prefix(sizeof sum);
    if (savedFoldChecksum(bytes) != sum)
        return std::nullopt;
    Reader r(bytes);
    SavedFold saved;
    saved.buildStamp = r.str();
    saved.digest = r.u64();
    std::optional<FarmState> state = readState(r);
    if (!state)
        return std::nullopt;
    saved.state = std::move(*state);
    return saved;
}

} // namespace ht
