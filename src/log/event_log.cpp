#include "log/event_log.h"

#include "log/clock.h"
#include "log/log_store.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <unordered_map>

namespace ht {

namespace {

// One more level than an exchange line may have, for the list around the events,
// so that everything a restore took in can be read back at the next start.
constexpr int lineMaxDepth = 256;
constexpr int storedMaxDepth = lineMaxDepth + 1;

constexpr double maxSafeInteger = 9007199254740991.0; // 2^53 - 1

bool eventLess(const Event& a, const Event& b)
{
    return compareEvents(a, b) < 0;
}

} // namespace

std::string utcTimestamp(std::int64_t utcMillis)
{
    using namespace std::chrono;
    const sys_time<milliseconds> moment{milliseconds(utcMillis)};
    const sys_days day = floor<days>(moment);
    const year_month_day date{day};
    const hh_mm_ss<milliseconds> time{moment - day};
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()), static_cast<int>(time.subseconds().count()));
    return buffer;
}

namespace {

// The white space that a JavaScript trim removes, as UTF-8: a file written
// with a byte-order mark or odd spaces around its lines still reads.
constexpr std::string_view unicodeSpaces[] = {
    "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
    "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87",
    "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9",
    "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80", "\xEF\xBB\xBF",
};

bool isAsciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view trim(std::string_view text)
{
    bool changed = true;
    while (changed && !text.empty()) {
        changed = false;
        if (isAsciiSpace(text.front())) {
            text.remove_prefix(1);
            changed = true;
            continue;
        }
        for (const std::string_view space : unicodeSpaces) {
            if (text.starts_with(space)) {
                text.remove_prefix(space.size());
                changed = true;
                break;
            }
        }
    }
    changed = true;
    while (changed && !text.empty()) {
        changed = false;
        if (isAsciiSpace(text.back())) {
            text.remove_suffix(1);
            changed = true;
            continue;
        }
        for (const std::string_view space : unicodeSpaces) {
            if (text.ends_with(space)) {
                text.remove_suffix(space.size());
                changed = true;
                break;
            }
        }
    }
    return text;
}

// A seq as a JSON number: whole ones as integers, as the log writes them.
Json seqJson(double seq)
{
    if (std::abs(seq) <= maxSafeInteger && seq == std::trunc(seq))
        return static_cast<std::int64_t>(seq);
    return seq;
}

std::string establishDeviceId(LogStore& store, Random& random, bool* madeNow = nullptr)
{
    if (std::optional<std::string> stored = store.get(deviceKey); stored && !stored->empty())
        return *stored;
    if (madeNow)
        *madeNow = true;
    std::string id = newDeviceId(random);
    if (!store.set(deviceKey, id))
        std::cerr << "harrowtally: cannot save the device id: " << store.lastError() << '\n';
    return id;
}

// The seed mark stored beside the log; none when missing, emptied by a
// reset, or not readable as one.
std::optional<SeedMark> readSeedMark(LogStore& store)
{
    const std::optional<std::string> stored = store.get(seedKey);
    if (!stored || stored->empty())
        return std::nullopt;
    const std::optional<Json> parsed = parseJson(*stored);
    if (!parsed || !parsed->is_object())
        return std::nullopt;
    const auto device = parsed->find("device_id");
    const auto first = parsed->find("first");
    const auto last = parsed->find("last");
    if (device == parsed->end() || !device->is_string() || first == parsed->end() || !first->is_number() ||
        last == parsed->end() || !last->is_number())
        return std::nullopt;
    return SeedMark{device->get<std::string>(), first->get<double>(), last->get<double>()};
}

// The numbers of each device that the heads say were stored and no event
// holds: "numbers 4-6, 9 of device dev-k2m9qa". Only numbers after the
// device's lowest stored one count, since a reset drops the ones before.
std::string missingNumbers(const std::vector<Event>& events,
                           const std::vector<std::pair<std::string, double>>& heads)
{
    std::unordered_map<std::string_view, std::vector<std::int64_t>> seqs;
    for (const auto& [device, head] : heads)
        seqs[device];
    for (const Event& event : events)
        if (const auto it = seqs.find(event.deviceId()); it != seqs.end() && event.seq() >= 1 &&
                                                         event.seq() <= maxSafeInteger &&
                                                         event.seq() == std::trunc(event.seq()))
            it->second.push_back(static_cast<std::int64_t>(event.seq()));
    std::string out;
    for (const auto& [device, head] : heads) {
        std::vector<std::int64_t>& have = seqs[device];
        if (have.empty() || !(head <= maxSafeInteger))
            continue;
        std::sort(have.begin(), have.end());
        have.push_back(static_cast<std::int64_t>(head) + 1);
        std::string ranges;
        int shown = 0;
        std::int64_t total = 0;
        for (std::size_t i = 0; i + 1 < have.size(); ++i) {
            const std::int64_t from = have[i] + 1;
            const std::int64_t to = have[i + 1] - 1;
            if (from > to)
                continue;
            total += to - from + 1;
            if (++shown > 4)
                continue;
            ranges += (ranges.empty() ? "" : ", ") + std::to_string(from) +
                      (to > from ? "\u2013" + std::to_string(to) : std::string());
        }
        if (total == 0)
            continue;
        if (shown > 4)
            ranges += ", \u2026";
        out += (out.empty() ? "" : "; ") + std::string(total == 1 ? "number " : "numbers ") + ranges +
               " of device " + std::string(device);
    }
    return out;
}

} // namespace

EventLog::EventLog(LogStore& store, const Clock& clock, Random& random, IdentityGuard guard)
    : m_store(store), m_clock(clock), m_random(random), m_seedMark(readSeedMark(store)),
      m_hlc(std::string(), clock)
{
    bool madeNow = false;
    m_deviceId = establishDeviceId(store, random, &madeNow);
    readIdentity();
    guardAtStart(guard, madeNow);
    m_hlc.setDeviceId(m_deviceId);
    readStore();
}

EventLog::EventLog(LogStore& store, const Clock& clock, Random& random, LoadLater later, IdentityGuard guard)
    : m_store(store), m_clock(clock), m_random(random), m_seedMark(readSeedMark(store)),
      m_hlc(std::string(), clock), m_loaded(false), m_loadAwaited(std::move(later.awaited))
{
    // Settled here, before the log is shared: deviceId() is read without
    // waiting for the read.
    bool madeNow = false;
    m_deviceId = establishDeviceId(store, random, &madeNow);
    readIdentity();
    guardAtStart(guard, madeNow);
    m_hlc.setDeviceId(m_deviceId);
}

namespace {

const char* reasonName(RenewalReason reason)
{
    switch (reason) {
    case RenewalReason::Copied:
        return "copied";
    case RenewalReason::PutBack:
        return "put_back";
    case RenewalReason::SharedId:
        return "shared";
    case RenewalReason::Exhausted:
        return "exhausted";
    }
    return "copied";
}

std::optional<RenewalReason> reasonNamed(std::string_view name)
{
    for (const RenewalReason reason :
         {RenewalReason::Copied, RenewalReason::PutBack, RenewalReason::SharedId, RenewalReason::Exhausted})
        if (name == reasonName(reason))
            return reason;
    return std::nullopt;
}

std::string textField(const Json& object, const char* key)
{
    const Json* field = findField(object, key);
    return field && field->is_string() ? field->get<std::string>() : std::string();
}

// The device's head as the store keeps it beside the events.
double storedHead(LogStore& store, std::string_view deviceId)
{
    const std::optional<std::string> text = store.storedHeads();
    if (!text)
        return 0;
    const std::optional<Json> heads = parseJson(*text);
    if (!heads || !heads->is_object())
        return 0;
    const Json* head = findField(*heads, deviceId);
    return head && head->is_number() ? head->get<double>() : 0;
}

} // namespace

void EventLog::readIdentity()
{
    const std::optional<std::string> text = m_store.get(identityEntryKey);
    if (!text)
        return;
    const std::optional<Json> entry = parseJson(*text);
    if (!entry || !entry->is_object())
        return;
    if (const Json* place = findField(*entry, "place"); place && place->is_object())
        m_place = DevicePlace{textField(*place, "machine"), textField(*place, "folder")};
    if (const Json* former = findField(*entry, "former"); former && former->is_array())
        for (const Json& id : *former)
            if (id.is_string() && id.get<std::string>() != m_deviceId)
                m_formerIds.push_back(id.get<std::string>());
    if (const Json* last = findField(*entry, "former_last"); last && last->is_object())
        for (const auto& [id, seq] : last->items())
            if (seq.is_number())
                m_formerLast[id] = seq.get<double>();
    if (const Json* notice = findField(*entry, "notice"); notice && notice->is_object())
        if (const std::optional<RenewalReason> reason = reasonNamed(textField(*notice, "reason")))
            m_notice =
                IdentityNotice{*reason, textField(*notice, "device_id"), textField(*notice, "former_id")};
}

std::string EventLog::identityEntry() const
{
    Json entry = Json::object();
    if (m_place)
        entry["place"] = Json{{"machine", m_place->machine}, {"folder", m_place->folder}};
    entry["former"] = m_formerIds;
    if (!m_formerLast.empty()) {
        Json last = Json::object();
        for (const auto& [id, seq] : m_formerLast)
            last[id] = seqJson(seq);
        entry["former_last"] = last;
    }
    if (m_notice)
        entry["notice"] = Json{{"reason", reasonName(m_notice->reason)},
                               {"device_id", m_notice->deviceId},
                               {"former_id", m_notice->formerId}};
    return writeJson(entry);
}

void EventLog::guardAtStart(const IdentityGuard& guard, bool madeNow)
{
    if (!guard.ledger.empty())
        m_ledger = std::make_unique<IssuedLedger>(guard.ledger);
    std::optional<RenewalReason> renewal;
    if (guard.place) {
        if (!madeNow && m_place && *m_place != *guard.place)
            renewal = RenewalReason::Copied;
        // A store of an earlier version, or a new one: bound where it is.
        if (madeNow || !m_place) {
            m_place = guard.place;
            if (!m_store.set(identityEntryKey, identityEntry()))
                std::cerr << "harrowtally: cannot save where the device id belongs: " << m_store.lastError()
                          << '\n';
        }
    }
    double lastIssued = 0;
    if (!renewal && !madeNow && (m_ledger || guard.place)) {
        const double head = storedHead(m_store, m_deviceId);
        const std::optional<double> issued = m_ledger ? m_ledger->issued(m_deviceId) : std::nullopt;
        lastIssued = std::max(head, issued.value_or(0));
        if (issued && *issued > head)
            renewal = RenewalReason::PutBack;
        // Renewed now rather than at the next change, which may come while
        // the log is read on another thread, where the id must not change.
        else if (head >= maxSafeInteger)
            renewal = RenewalReason::Exhausted;
        else if (m_ledger)
            m_ledger->record(m_deviceId, head);
    }
    if (!renewal)
        return;
    m_place = guard.place ? guard.place : m_place;
    if (*renewal == RenewalReason::Copied)
        lastIssued = storedHead(m_store, m_deviceId);
    renewDeviceId(*renewal, lastIssued);
    // Nothing has been read yet: the write carries the id alone, with the
    // heads as they are stored.
    EventWrite write;
    write.heads = m_store.storedHeads().value_or("{}");
    write.entries.emplace_back(deviceKey, m_deviceId);
    write.entries.emplace_back(identityEntryKey, identityEntry());
    if (m_store.writeEvents(write))
        m_identityUnsaved = false;
    else
        std::cerr << "harrowtally: cannot save the new device id: " << m_store.lastError() << '\n';
}

bool EventLog::othersWriteUnder(std::string_view formerId) const
{
    awaitLoad();
    const auto last = m_formerLast.find(formerId);
    if (last == m_formerLast.end())
        return true;
    const auto head = m_headIndex.find(formerId);
    return head != m_headIndex.end() && m_heads[head->second].second > last->second;
}

bool EventLog::isOwnId(std::string_view deviceId) const
{
    return deviceId == m_deviceId ||
           std::find(m_formerIds.begin(), m_formerIds.end(), deviceId) != m_formerIds.end();
}

double EventLog::ownHead() const
{
    const auto it = m_headIndex.find(m_deviceId);
    // Whole, so that numbering goes on in whole numbers after a fraction an
    // older version took in under this id.
    return it != m_headIndex.end() ? std::floor(m_heads[it->second].second) : 0;
}

void EventLog::renewDeviceId(RenewalReason reason, std::optional<double> lastIssued)
{
    const std::string former = m_deviceId;
    double last = lastIssued.value_or(ownHead());
    if (!lastIssued && m_ledger)
        last = std::max(last, m_ledger->issued(former).value_or(0));
    m_formerLast[former] = std::max(m_formerLast[former], last);
    std::string id;
    for (int attempt = 0;; ++attempt) {
        id = newDeviceId(m_random);
        // A random source that keeps giving a used id is walked past it.
        if (attempt >= 8)
            id = id.substr(0, 4) + (toBase36(attempt) + id.substr(4)).substr(0, id.size() - 4);
        if (!isOwnId(id) && !m_headIndex.contains(id))
            break;
    }
    std::cerr << "harrowtally: this device now writes as " << id << " instead of " << former << '\n';
    m_formerIds.push_back(former);
    m_deviceId = id;
    m_hlc.setDeviceId(id);
    // A second renewal before the first was told tells of the last id only.
    m_notice = IdentityNotice{reason, id, m_notice ? m_notice->formerId : former};
    m_identityUnsaved = true;
}

void EventLog::dismissIdentityNotice()
{
    if (!m_notice)
        return;
    m_notice.reset();
    if (m_identityUnsaved)
        persist();
    else if (!m_store.set(identityEntryKey, identityEntry()))
        m_identityUnsaved = true;
    notify();
}

namespace {

// The log whose load() runs on this thread: its own calls go ahead.
thread_local const EventLog* loadingHere = nullptr;

} // namespace

void EventLog::load(const std::function<void()>& then, const ReadVisitor& eachRead)
{
    if (loaded())
        throw std::logic_error("the log is loaded already");
    loadingHere = this;
    std::exception_ptr failure;
    try {
        readStore(eachRead);
        if (then)
            then();
    } catch (const std::exception& error) {
        failure = std::current_exception();
        m_loadFailure = error.what();
    } catch (...) {
        failure = std::current_exception();
        m_loadFailure = "the stored log cannot be read";
    }
    if (failure) {
        m_events.clear();
        m_texts.clear();
        m_held.clear();
    }
    loadingHere = nullptr;
    {
        const std::lock_guard lock(m_loadMutex);
        m_loaded.store(true, std::memory_order_release);
    }
    m_loadEnded.notify_all();
    if (failure)
        std::rethrow_exception(failure);
}

void EventLog::waitForLoad() const
{
    if (loadingHere == this)
        return;
    if (m_loadAwaited)
        m_loadAwaited();
    std::unique_lock lock(m_loadMutex);
    m_loadEnded.wait(lock, [this] { return m_loaded.load(std::memory_order_acquire); });
}

EventLog::~EventLog() = default;

Json EventLog::headsMap() const
{
    awaitLoad();
    Json heads = Json::object();
    for (const auto& [deviceId, seq] : m_heads)
        heads[deviceId] = seqJson(seq);
    return heads;
}

void EventLog::raiseHead(std::string_view deviceId, double seq)
{
    // A log is mostly long runs of one device's events: its head is the one
    // raised last, found without a lookup.
    if (m_lastHead < m_heads.size() && m_heads[m_lastHead].first == deviceId) {
        double& head = m_heads[m_lastHead].second;
        head = std::max(head, seq);
    } else if (const auto it = m_headIndex.find(deviceId); it != m_headIndex.end()) {
        double& head = m_heads[it->second].second;
        head = std::max(head, seq);
        m_lastHead = it->second;
    } else {
        m_lastHead = m_heads.size();
        m_headIndex.emplace(std::string(deviceId), m_heads.size());
        m_heads.emplace_back(std::string(deviceId), std::max(0.0, seq));
    }
}

void EventLog::readStore(const ReadVisitor& eachRead)
{
    // Both throw when the store cannot be read: starting empty over a log
    // that is there would let the next write build on a wrong picture.
    const std::optional<std::string> legacy = m_store.get(eventsKey);
    std::vector<std::int64_t> unreadable;
    // Rows read strictly because the store could not vouch for them, and found whole.
    std::vector<std::int64_t> checked;
    std::int64_t rowCount = 0;
    const auto first = [&](const StoredEvents& meta) {
        // The heads kept beside the events come first: they hold the numbers
        // this device used before a reset, and those of events that have
        // gone missing.
        if (meta.heads) {
            if (const std::optional<Json> heads = parseJson(*meta.heads); heads && heads->is_object())
                for (const auto& [deviceId, seq] : heads->items())
                    if (seq.is_number())
                        raiseHead(deviceId, seq.get<double>());
        }
        // One buffer, with room to grow, so that neither the start nor an
        // emit soon after moves the whole log.
        if (meta.recordedCount && *meta.recordedCount > 0) {
            const auto count = static_cast<std::size_t>(*meta.recordedCount);
            m_events.reserve(count + count / 8 + 1024);
        }
    };
    // Each row is read into its event straight from the database's buffer.
    std::vector<JsonMemberView> payloadMembers;
    m_readCount = 0;
    const StoredEvents stored = m_store.readEvents(
        [&](std::int64_t rowId, std::string_view text, bool asWritten) {
            ++rowCount;
            // Every stored text was checked strictly when it was taken in;
            // only one the store cannot vouch for is checked so again.
            std::optional<Event> event =
                asWritten
                    ? eventFromWrittenText(text, lineMaxDepth, eachRead ? &payloadMembers : nullptr, &m_texts)
                    : eventFromStoredText(text, lineMaxDepth);
            if (event) {
                if (!asWritten) {
                    checked.push_back(rowId);
                    payloadMembers.clear();
                }
                if (admit(*event)) {
                    if (eachRead) {
                        eachRead(*event, payloadMembers);
                        ++m_readCount;
                    }
                    m_events.push_back(std::move(*event));
                }
            } else {
                unreadable.push_back(rowId);
            }
        },
        first);

    m_store.vouchFor(checked);
    std::string damage;
    bool recorded = true;
    if (stored.recordedCount && *stored.recordedCount > rowCount) {
        const std::int64_t missing = *stored.recordedCount - rowCount;
        damage = std::to_string(missing) +
                 (missing == 1 ? " stored event is missing" : " stored events are missing");
        if (const std::string which = missingNumbers(m_events, m_heads); !which.empty())
            damage += " (" + which + ")";
        damage += "; restore an exported file or sync from another device, which brings them back";
        // Said at this start, then counted out, so that the next start is
        // not told again and its saved state is used; the heads keep the
        // lost numbers from being handed out again.
        recorded = m_store.recordCount(rowCount);
    }
    if (!unreadable.empty()) {
        if (m_events.empty())
            std::cerr << "event log unreadable; starting empty\n";
        // Kept aside, not deleted, so they can be mended by hand; out of the
        // way of the same events coming back from a file.
        const bool setAside = m_store.setAside(unreadable);
        recorded = recorded && setAside;
        if (!damage.empty())
            damage += "; ";
        damage += std::to_string(unreadable.size()) + " stored events cannot be read" +
                  (setAside ? " and were set aside" : "");
    }
    if (!damage.empty()) {
        m_storeDamage = damage;
        m_damageRecorded = recorded;
        std::cerr << "harrowtally: the stored event log is damaged: " << damage << '\n';
    }
    m_readInOrder = sortEvents(0);

    if (legacy && !legacy->empty()) {
        loadLegacy(*legacy);
        m_readInOrder = false;
    }
    if (m_events.capacity() < m_events.size() + 1024)
        m_events.reserve(m_events.size() + m_events.size() / 8 + 1024);
    readHeld();
}

void EventLog::readHeld()
{
    const std::optional<std::string> text = m_store.get(heldKey);
    if (!text || text->empty())
        return;
    m_held = HeldEvents::decode(*text);
    // None should be in the log (a merge forgets the ones it takes in, in
    // its own write), but a log mended by hand might hold some.
    std::vector<Event> merged;
    for (const Event& event : m_held.all())
        if (m_identities.contains(event.deviceId(), event.seq()))
            merged.push_back(event);
    m_heldUnsaved = m_held.release(merged);
}

// The log as the landed version kept it: one JSON array under eventsKey. It
// moves into rows in one transaction, which deletes the old entry, so a start
// killed half-way finds it still there and moves it again.
void EventLog::loadLegacy(const std::string& text)
{
    std::vector<Event> events;
    bool readable = false;
    if (std::optional<Json> parsed = parseJson(text, storedMaxDepth); parsed && parsed->is_array()) {
        readable = true;
        events.reserve(parsed->size());
        for (const Json& element : *parsed) {
            std::optional<Event> event = eventFromJson(element);
            if (!event) {
                readable = false;
                break;
            }
            events.push_back(std::move(*event));
        }
    }
    m_dropLegacy = true;
    if (readable) {
        take(events, true);
        m_rewriteAll = true;
    } else {
        std::cerr << "event log unreadable; starting empty\n";
        // Its text goes under a key of its own in the same transaction that
        // removes it, so it is never lost; until that write succeeds nothing
        // else is written.
        m_legacyBackup.emplace(std::string(eventsKey) + ".unreadable-" + utcTimestamp(m_clock.nowMillis()),
                               text);
    }
    if (!persist() && m_legacyBackup)
        std::cerr
            << "harrowtally: cannot save the unreadable event log aside; changes are not saved until it "
               "is\n";
}

bool EventLog::persist()
{
    return persist({});
}

bool EventLog::persist(std::span<const Event> fresh)
{
    awaitLoad();
    if (m_loadFailure) {
        m_unsaved.insert(m_unsaved.end(), fresh.begin(), fresh.end());
        m_persistError = *m_loadFailure;
        return false;
    }
    // Reserved whole, so that the views the write takes stay where they are.
    std::vector<std::string> keys;
    std::vector<std::string> texts;
    const std::vector<Event>& source = m_rewriteAll ? m_events : m_unsaved;
    keys.reserve(source.size() + fresh.size());
    texts.reserve(source.size() + fresh.size());
    EventWrite write;
    write.clear = m_rewriteAll;
    write.events.reserve(source.size() + fresh.size());
    for (const std::span<const Event> part : {std::span<const Event>(source), fresh}) {
        for (const Event& event : part) {
            keys.push_back(event.identityKey());
            texts.push_back(event.text());
            write.events.push_back(
                StoredEvent{keys.back(), event.deviceId(), event.seq(), event.hlc(), texts.back()});
        }
    }
    write.heads = writeJson(headsMap());
    write.dropLegacy = m_dropLegacy;
    write.saveAside = m_legacyBackup;
    if (m_seedEntry)
        write.entries.emplace_back(seedKey, *m_seedEntry);
    if (m_heldUnsaved)
        write.entries.emplace_back(heldKey, m_held.encode());
    if (m_identityUnsaved) {
        write.entries.emplace_back(deviceKey, m_deviceId);
        write.entries.emplace_back(identityEntryKey, identityEntry());
    }

    if (!m_store.writeEvents(write)) {
        // Kept to be written with the next change.
        if (!m_rewriteAll)
            m_unsaved.insert(m_unsaved.end(), fresh.begin(), fresh.end());
        m_persistError = m_store.lastError();
        std::cerr << "harrowtally: cannot save the event log: " << *m_persistError << '\n';
        return false;
    }
    if (m_legacyBackup)
        m_unreadableBackupKey = m_legacyBackup->first;
    m_legacyBackup.reset();
    m_seedEntry.reset();
    m_heldUnsaved = false;
    m_identityUnsaved = false;
    m_dropLegacy = false;
    m_rewriteAll = false;
    m_unsaved.clear();
    m_persistError.reset();
    return true;
}

bool EventLog::persistRefusedUntilRestart() const
{
    awaitLoad();
    return m_persistError && m_store.refusesWritesUntilRestart();
}

std::uint64_t EventLog::textDigest() const
{
    awaitLoad();
    // Each text's hash is mixed into the digest so far, so that the order
    // counts, and events added after the others extend it as it stands.
    const auto mix = [](std::uint64_t x) {
        x ^= x >> 30;
        x *= 0xbf58476d1ce4e5b9ULL;
        x ^= x >> 27;
        x *= 0x94d049bb133111ebULL;
        return x ^ (x >> 31);
    };
    if (m_digestEpoch != m_orderEpoch || m_digestCount > m_events.size()) {
        m_digest = 0;
        m_digestCount = 0;
        m_digestEpoch = m_orderEpoch;
    }
    std::string text;
    for (; m_digestCount < m_events.size(); ++m_digestCount) {
        text.clear();
        m_events[m_digestCount].appendText(text);
        m_digest = mix(m_digest + std::hash<std::string_view>{}(text));
    }
    return m_digest;
}

bool EventLog::foldMayBeSaved() const
{
    awaitLoad();
    return !(m_loadFailure || m_rewriteAll || !m_unsaved.empty() || m_legacyBackup || m_persistError ||
             (m_storeDamage && !m_damageRecorded));
}

bool EventLog::saveFoldedState(std::string_view state)
{
    if (!foldMayBeSaved() || state.empty())
        return false;
    return m_store.saveState(state, static_cast<std::int64_t>(m_events.size()));
}

bool EventLog::sortEvents(std::size_t firstNew)
{
    bool kept = true;
    const auto middle = m_events.begin() + static_cast<std::ptrdiff_t>(firstNew);
    if (!std::is_sorted(middle, m_events.end(), eventLess)) {
        std::stable_sort(middle, m_events.end(), eventLess);
        kept = false;
    }
    // New events usually belong after the old ones; merge only when they do not.
    if (firstNew > 0 && middle != m_events.end() && eventLess(*middle, *(middle - 1))) {
        std::inplace_merge(m_events.begin(), middle, m_events.end(), eventLess);
        ++m_orderEpoch;
        kept = false;
    }
    return kept;
}

std::vector<Event> EventLog::append(const std::vector<EventDraft>& drafts)
{
    awaitLoad();
    for (const EventDraft& draft : drafts) {
        // Such an event could be written but not read back at the next start.
        if (draft.type.empty())
            throw std::invalid_argument("event draft without a type");
    }
    // Numbers past 2^53 - 1 cannot be told apart: the device goes on under a new id.
    if (ownHead() + static_cast<double>(drafts.size()) > maxSafeInteger)
        renewDeviceId(RenewalReason::Exhausted);
    const double head = ownHead();
    if (head + static_cast<double>(drafts.size()) > maxSafeInteger)
        throw std::overflow_error("too many events in one change");

    std::vector<Event> created;
    created.reserve(drafts.size());
    const std::size_t firstNew = m_events.size();
    double seq = head;
    for (const EventDraft& draft : drafts) {
        seq += 1;
        Json object = Json::object();
        object["device_id"] = m_deviceId;
        object["seq"] = seqJson(seq);
        object["hlc"] = m_hlc.now();
        object["type"] = draft.type;
        object["v"] = draft.v && !draft.v->is_null() ? *draft.v : Json(1);
        object["entity_id"] = draft.entityId;
        object["payload"] = draft.payload.is_null() ? Json::object() : draft.payload;
        std::optional<Event> event = eventFromJson(object);
        m_identities.insert(event->deviceId(), event->seq());
        created.push_back(*event);
        if (!m_rewriteAll)
            m_unsaved.push_back(*event);
        m_events.push_back(std::move(*event));
    }
    if (!drafts.empty())
        raiseHead(m_deviceId, seq);
    sortEvents(firstNew);
    persist();
    if (m_ledger && !drafts.empty())
        m_ledger->record(m_deviceId, seq);
    notify();
    return created;
}

bool EventLog::admit(const Event& event)
{
    if (!m_identities.insert(event.deviceId(), event.seq()))
        return false;
    m_hlc.observe(event.hlc());
    raiseHead(event.deviceId(), event.seq());
    return true;
}

void EventLog::keepNew(std::vector<Event>& events, std::vector<Event>* dropped)
{
    // In order, so that of two copies within the list the first is kept.
    auto kept = events.begin();
    for (auto it = events.begin(); it != events.end(); ++it) {
        if (!admit(*it)) {
            if (dropped)
                dropped->push_back(std::move(*it));
            continue;
        }
        if (kept != it)
            *kept = std::move(*it);
        ++kept;
    }
    events.erase(kept, events.end());
}

namespace {

bool sameIdentity(const Event& a, const Event& b)
{
    return a.seq() == b.seq() && a.deviceId() == b.deviceId();
}

// Two events of one identity and stamp: copies of one event when what they
// say and their length agree, which spares building both texts for each of
// the many copies a folder brings.
bool sameContent(const Event& a, const Event& b)
{
    return a.textSize() == b.textSize() && a.type() == b.type() && a.entityId() == b.entityId() &&
           a.payloadText() == b.payloadText();
}

// What an event says, apart from who numbered it: every member but the
// identity and the re-issue mark, in an order that does not depend on how
// its text was written.
std::string meaningOf(const Event& event)
{
    nlohmann::json value = nlohmann::json::parse(event.text(), nullptr, false);
    if (!value.is_object())
        return event.text();
    value.erase("device_id");
    value.erase("seq");
    value.erase(std::string(reissueMember));
    return value.dump();
}

bool stampLess(const Event& a, const Event& b)
{
    return a.hlc() < b.hlc();
}

} // namespace

std::vector<Event> EventLog::clashesAmong(std::vector<Event>& dropped, std::span<const Event> batch) const
{
    // The batch in the log's order, to be found by stamp as the log is; made
    // only when a dropped event is not a copy of one the log holds already.
    std::vector<const Event*> sortedBatch;
    const auto pointerLess = [](const Event* a, const Event* b) { return eventLess(*a, *b); };
    std::vector<Event> clashing;
    // A file lists its events in its device's order, mostly this log's: the
    // copy of the next one is usually a few places after the copy of the last.
    std::size_t next = 0;
    constexpr std::size_t probe = 16;
    for (Event& event : dropped) {
        // The event of that identity under the same stamp, if any.
        const Event* held = nullptr;
        for (std::size_t at = next; at < std::min(next + probe, m_events.size()) && !held; ++at)
            if (sameIdentity(m_events[at], event) && m_events[at].hlc() == event.hlc())
                held = &m_events[at];
        if (!held) {
            const auto [from, to] = std::equal_range(m_events.begin(), m_events.end(), event, eventLess);
            for (auto it = from; it != to && !held; ++it)
                if (sameIdentity(*it, event))
                    held = &*it;
        }
        if (held && held >= m_events.data() && held < m_events.data() + m_events.size())
            next = static_cast<std::size_t>(held - m_events.data()) + 1;
        if (!held && !batch.empty()) {
            if (sortedBatch.empty()) {
                for (const Event& e : batch)
                    sortedBatch.push_back(&e);
                std::stable_sort(sortedBatch.begin(), sortedBatch.end(), pointerLess);
            }
            const auto [first, last] =
                std::equal_range(sortedBatch.begin(), sortedBatch.end(), &event, pointerLess);
            for (auto it = first; it != last && !held; ++it)
                if (sameIdentity(**it, event))
                    held = *it;
        }
        // Held under another stamp, or under the same one with other
        // content: the identity stands for two events. What each says
        // counts, not how its text was written.
        if (held && (sameContent(*held, event) || meaningOf(*held) == meaningOf(event)))
            continue;
        clashing.push_back(std::move(event));
    }
    return clashing;
}

std::vector<Event> EventLog::reissue(const std::vector<Event>& clashing, std::span<const Event> batch)
{
    std::vector<Event> made;
    const auto heldAmong = [](auto begin, auto end, const Event& event, const std::string& meaning) {
        for (auto it = begin; it != end; ++it)
            if (it->hlc() == event.hlc() && meaningOf(*it) == meaning)
                return true;
        return false;
    };
    double seq = ownHead();
    for (const Event& event : clashing) {
        // Kept under the same stamp, so that it stands where the original
        // stands in every device's order, and every device folds the same.
        const std::string meaning = meaningOf(event);
        const auto [from, to] = std::equal_range(m_events.begin(), m_events.end(), event, stampLess);
        if (heldAmong(from, to, event, meaning) || heldAmong(batch.begin(), batch.end(), event, meaning) ||
            heldAmong(made.begin(), made.end(), event, meaning))
            continue;
        std::optional<Json> object = parseJson(event.text());
        if (!object || !object->is_object() || seq + 1 > maxSafeInteger)
            continue;
        seq += 1;
        (*object)["device_id"] = m_deviceId;
        (*object)["seq"] = seqJson(seq);
        (*object)[std::string(reissueMember)] = event.identityKey();
        std::optional<Event> copy = eventFromJson(*object);
        if (!copy || !admit(*copy))
            continue;
        std::cerr << "harrowtally: " << event.identityKey() << " stands for two events; the one this device "
                  << "lacked is kept as " << copy->identityKey() << '\n';
        made.push_back(std::move(*copy));
    }
    return made;
}

void EventLog::join(std::vector<Event>& events)
{
    const std::size_t firstNew = m_events.size();
    if (m_events.capacity() < firstNew + events.size())
        m_events.reserve(std::max(firstNew + events.size(), m_events.capacity() * 2));
    std::move(events.begin(), events.end(), std::back_inserter(m_events));
    sortEvents(firstNew);
}

std::size_t EventLog::take(std::vector<Event>& events, bool fromStore)
{
    keepNew(events);
    const std::size_t added = events.size();
    if (!fromStore && !m_rewriteAll)
        m_unsaved.insert(m_unsaved.end(), events.begin(), events.end());
    join(events);
    return added;
}

void EventLog::setAside(std::vector<Event>& events)
{
    if (m_held.hold(events, m_deviceId, m_clock.nowMillis(), m_identities) > 0)
        m_heldUnsaved = true;
    // Those the events bring again are merged now (or were already).
    if (m_held.release(events))
        m_heldUnsaved = true;
}

std::size_t EventLog::hold(std::vector<Event>& events)
{
    awaitLoad();
    const std::size_t held = m_held.hold(events, m_deviceId, m_clock.nowMillis(), m_identities);
    if (held == 0)
        return 0;
    m_heldUnsaved = true;
    // Nothing left for a merge to write them with.
    if (events.empty())
        persistHeld();
    return held;
}

void EventLog::persistHeld()
{
    if (m_loadFailure)
        return;
    if (m_store.set(heldKey, m_held.encode())) {
        m_heldUnsaved = false;
        return;
    }
    // Tried again with the next write of the log.
    m_persistError = m_store.lastError();
    std::cerr << "harrowtally: cannot save the events held for their stamps: " << *m_persistError << '\n';
}

void EventLog::addDueHeld(std::vector<Event>& events) const
{
    awaitLoad();
    if (m_held.empty())
        return;
    std::vector<Event> due = m_held.due(m_clock.nowMillis());
    events.insert(events.end(), std::make_move_iterator(due.begin()), std::make_move_iterator(due.end()));
}

std::size_t EventLog::ingest(std::vector<Event> events, IngestOptions options)
{
    awaitLoad();
    for (const Event& event : events) {
        // Only events made by eventFromJson carry the text the log writes.
        if (event.textSize() == 0)
            throw std::invalid_argument("event without its JSON text");
    }
    setAside(events);
    const double headBefore = ownHead();
    std::vector<Event> dropped;
    keepNew(events, &dropped);
    const std::size_t added = events.size();
    // Events under this device's id that it never made, or a number of it
    // that means something else elsewhere: another program writes under
    // this id (a copy of the data folder, say). The device takes a new id
    // before it numbers anything more.
    bool shared = std::any_of(events.begin(), events.end(), [&](const Event& event) {
        return event.deviceId() == m_deviceId && event.seq() > headBefore;
    });
    const std::vector<Event> clashing =
        dropped.empty() ? std::vector<Event>{} : clashesAmong(dropped, events);
    shared = shared || std::any_of(clashing.begin(), clashing.end(),
                                   [&](const Event& event) { return event.deviceId() == m_deviceId; });
    if (shared)
        renewDeviceId(RenewalReason::SharedId);
    std::vector<Event> reissued = clashing.empty() ? std::vector<Event>{} : reissue(clashing, events);
    if (options.reissued)
        *options.reissued = reissued;
    if (options.quiet && events.empty() && reissued.empty() && !shared)
        return 0;
    std::move(reissued.begin(), reissued.end(), std::back_inserter(events));
    const bool numbered = events.size() > added;

    if (!options.persist) {
        if (!m_rewriteAll)
            m_unsaved.insert(m_unsaved.end(), events.begin(), events.end());
        join(events);
    } else {
        // The new events are written from where they stand, before they join
        // the log; a copy is kept only when the write fails.
        persist(events);
        join(events);
    }
    if (m_ledger && numbered)
        m_ledger->record(m_deviceId, ownHead());
    if (options.persist)
        notify();
    return added;
}

void EventLog::reset()
{
    awaitLoad();
    m_events.clear();
    m_texts.clear();
    m_identities.clear();
    m_unsaved.clear();
    m_rewriteAll = true;
    ++m_orderEpoch;
    // This device keeps its head, also across a restart (it is stored with
    // the events): the numbering goes on after the reset, so a file exported
    // before it merges back without identity clashes.
    std::optional<double> ownHead;
    if (const auto it = m_headIndex.find(m_deviceId); it != m_headIndex.end())
        ownHead = m_heads[it->second].second;
    m_heads.clear();
    m_headIndex.clear();
    if (ownHead) {
        m_headIndex.emplace(m_deviceId, 0);
        m_heads.emplace_back(m_deviceId, *ownHead);
    }
    if (m_seedMark) {
        m_seedMark.reset();
        m_seedEntry = std::string();
    }
    // They belong to the farm that goes: a folder or a file taken in after
    // the reset brings back those that still belong.
    if (!m_held.empty()) {
        m_held.clear();
        m_heldUnsaved = true;
    }
    persist();
    notify();
}

std::vector<Event> EventLog::appendSeed(const std::vector<EventDraft>& drafts)
{
    awaitLoad();
    // Renewed here rather than in append, so that the mark names the numbers the seed takes.
    if (ownHead() + static_cast<double>(drafts.size()) > maxSafeInteger)
        renewDeviceId(RenewalReason::Exhausted);
    const double head = ownHead();
    const std::optional<SeedMark> before = m_seedMark;
    const std::optional<std::string> entryBefore = m_seedEntry;
    if (drafts.empty()) {
        m_seedMark.reset();
        m_seedEntry = std::string();
    } else {
        m_seedMark = SeedMark{m_deviceId, head + 1, head + static_cast<double>(drafts.size())};
        Json stored = Json::object();
        stored["device_id"] = m_deviceId;
        stored["first"] = seqJson(m_seedMark->firstSeq);
        stored["last"] = seqJson(m_seedMark->lastSeq);
        m_seedEntry = writeJson(stored);
    }
    try {
        return append(drafts);
    } catch (...) {
        m_seedMark = before;
        m_seedEntry = entryBefore;
        throw;
    }
}

std::string EventLog::exportJsonl() const
{
    awaitLoad();
    Json header = Json::object();
    header["_meta"] = true;
    header["format"] = "harrowtally.eventlog";
    header["version"] = formatVersion;
    header["exported_at"] = utcTimestamp(m_clock.nowMillis());
    header["heads"] = headsMap();

    std::string text = writeJson(header);
    text.push_back('\n');
    std::size_t size = text.size();
    for (const Event& event : m_events)
        size += event.textSize() + 1;
    text.reserve(size);
    for (const Event& event : m_events) {
        event.appendText(text);
        text.push_back('\n');
    }
    return text;
}

ImportResult EventLog::importJsonl(std::string_view text)
{
    return importParsed(parseJsonl(text));
}

ParsedLines EventLog::parseJsonl(std::string_view text,
                                 const std::function<void(std::size_t, std::size_t)>& progress)
{
    ParsedLines parsed;
    parsed.events.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    constexpr std::size_t linesPerReport = 4096;
    std::size_t lines = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = trim(text.substr(start, end - start));
        start = end + 1;
        if (progress && ++lines % linesPerReport == 0)
            progress(std::min(start, text.size()), text.size());
        if (line.empty())
            continue;

        bool header = false;
        std::optional<Event> event = eventFromLine(line, lineMaxDepth, &header);
        if (header)
            continue;
        if (event)
            parsed.events.push_back(std::move(*event));
        else
            ++parsed.skipped;
    }
    if (progress)
        progress(text.size(), text.size());
    return parsed;
}

ImportResult EventLog::importParsed(ParsedLines parsed)
{
    awaitLoad();
    ImportResult result;
    result.skipped = parsed.skipped;
    result.events = parsed.events.size();
    // Counted here, apart from those ingest would hold, and stored with the merge.
    result.held = m_held.hold(parsed.events, m_deviceId, m_clock.nowMillis(), m_identities);
    m_heldUnsaved = m_heldUnsaved || result.held > 0;
    addDueHeld(parsed.events);
    result.added = ingest(std::move(parsed.events));
    return result;
}

std::string EventLog::exportFileName(std::int64_t utcMillis)
{
    return "harrowtally-" + utcTimestamp(utcMillis).substr(0, 10) + ".jsonl";
}

std::string EventLog::exportFileName() const
{
    return exportFileName(m_clock.nowMillis());
}

EventLog::Unsubscribe EventLog::subscribe(Listener listener)
{
    const std::uint64_t id = m_nextListenerId++;
    m_listeners.emplace_back(id, std::move(listener));
    return [this, id] { std::erase_if(m_listeners, [id](const auto& entry) { return entry.first == id; }); };
}

void EventLog::notify()
{
    // Over a copy, so listeners may subscribe or unsubscribe while being told;
    // one removed meanwhile is not called any more, as its owner may be gone.
    const auto listeners = m_listeners;
    for (const auto& [id, listener] : listeners) {
        const bool subscribed = std::any_of(m_listeners.begin(), m_listeners.end(),
                                            [id = id](const auto& entry) { return entry.first == id; });
        if (subscribed)
            listener();
    }
}

} // namespace ht
