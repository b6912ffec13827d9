// A SQLite file layer for tests, over the default one: it knows what the disk
// would hold after a power cut (of each file, what its last sync covered),
// and it can offer an older version of the file methods, as some layers do.
#pragma once

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace ht::test {

// Passes SQLite's calls on to the default file layer and keeps a model of the disk beside it.
// onOpen ties a named file to its entry in m_files, onWrite and onTruncate queue their changes
// there, and onSync replays the queue into the durable image. After cut() changes are refused, and
// restore() overwrites the real files from the model. A test opens connections by name(), works,
// cuts, closes them, restores, and only then looks at the files. The model sits under one mutex,
// and open files point into it, so the layer must outlive its connections.
class CutFileLayer final
{
public:
    // What reaches the disk of the writes after a file's last sync: none, or
    // the first half of them in order, the last of those torn in two.
    enum class Cut { dropUnsynced, tearUnsynced };

    struct Options
    {
        // Version 1 has no shared memory, so SQLite can use WAL there only in exclusive locking
        // mode; 2 adds shared memory and 3 memory-mapped reads.
        int ioVersion = 3;     // the file methods' version offered, at most the default layer's
        bool realSyncs = true; // false: a sync is noted but not made (for speed)
    };

    CutFileLayer() : CutFileLayer(Options{}) {}
    explicit CutFileLayer(Options options) : m_options(options)
    {
        static std::atomic<int> made{0};
        m_name = "ht-test-cut-" + std::to_string(++made);
        m_real = sqlite3_vfs_find(nullptr);
        m_vfs.iVersion = 2;
        // SQLite allocates this many bytes for an open file: our File first, then the room the
        // default layer wants for its own, which onOpen finds at f + 1.
        m_vfs.szOsFile = static_cast<int>(sizeof(File)) + m_real->szOsFile;
        m_vfs.mxPathname = m_real->mxPathname;
        // SQLite keeps this pointer, so m_name must not change while the layer is registered.
        m_vfs.zName = m_name.c_str();
        m_vfs.pAppData = this;
        m_vfs.xOpen = &CutFileLayer::onOpen;
        m_vfs.xDelete = &CutFileLayer::onDelete;
        m_vfs.xAccess = [](sqlite3_vfs* v, const char* n, int f, int* o) {
            return real(v)->xAccess(real(v), n, f, o);
        };
        m_vfs.xFullPathname = [](sqlite3_vfs* v, const char* n, int s, char* o) {
            return real(v)->xFullPathname(real(v), n, s, o);
        };
        m_vfs.xDlOpen = [](sqlite3_vfs* v, const char* n) { return real(v)->xDlOpen(real(v), n); };
        m_vfs.xDlError = [](sqlite3_vfs* v, int s, char* o) { real(v)->xDlError(real(v), s, o); };
        m_vfs.xDlSym = [](sqlite3_vfs* v, void* h, const char* s) { return real(v)->xDlSym(real(v), h, s); };
        m_vfs.xDlClose = [](sqlite3_vfs* v, void* h) { real(v)->xDlClose(real(v), h); };
        m_vfs.xRandomness = [](sqlite3_vfs* v, int s, char* o) {
            return real(v)->xRandomness(real(v), s, o);
        };
        m_vfs.xSleep = [](sqlite3_vfs* v, int us) { return real(v)->xSleep(real(v), us); };
        m_vfs.xCurrentTime = [](sqlite3_vfs* v, double* o) { return real(v)->xCurrentTime(real(v), o); };
        m_vfs.xGetLastError = [](sqlite3_vfs* v, int s, char* o) {
            return real(v)->xGetLastError(real(v), s, o);
        };
        m_vfs.xCurrentTimeInt64 = [](sqlite3_vfs* v, sqlite3_int64* o) {
            return real(v)->xCurrentTimeInt64(real(v), o);
        };
        // Zero leaves the default layer the default, so a connection comes through here only when
        // it is opened with name().
        sqlite3_vfs_register(&m_vfs, 0);
    }
    ~CutFileLayer() { sqlite3_vfs_unregister(&m_vfs); }
    CutFileLayer(const CutFileLayer&) = delete;
    CutFileLayer& operator=(const CutFileLayer&) = delete;

    const char* name() const { return m_name.c_str(); }

    // The power goes: every later write, sync, truncation and deletion
    // through the layer fails, so what the program does next (its
    // connections closing, say) reaches no disk.
    void cut(Cut how = Cut::dropUnsynced)
    {
        const std::lock_guard lock(m_mutex);
        // Nothing sets this back, so the layer refuses changes even after restore(); writing to
        // the files again takes another layer. Reads still pass.
        m_cut = how;
    }

    // Puts into each file the layer has seen what the disk holds after the
    // cut; once every connection through the layer is closed.
    void restore()
    {
        const std::lock_guard lock(m_mutex);
        for (auto& [path, state] : m_files) {
            // A file never synced, or deleted and not synced since, goes entirely, even under
            // tearUnsynced: its queued writes are not looked at.
            if (!state.durable) {
                std::filesystem::remove(path);
                continue;
            }
            std::string image = *state.durable;
            if (m_cut == Cut::tearUnsynced) {
                // With five queued changes kept is 2: the first two go in whole and the third with
                // half its bytes. With one, kept is 0 and that one is torn; with none, the second
                // loop condition stops at once.
                const std::size_t kept = state.pending.size() / 2;
                for (std::size_t i = 0; i <= kept && i < state.pending.size(); ++i) {
                    Write write = state.pending[i];
                    if (i == kept && !write.truncate)
                        write.data.resize(write.data.size() / 2);
                    apply(image, write);
                }
            }
            std::ofstream(path, std::ios::binary | std::ios::trunc) << image;
        }
        // What the connections shared in memory is gone with them.
        for (const auto& [path, state] : m_files)
            std::filesystem::remove(path + "-shm");
    }

    // Counts the calls made before the cut, including those that failed below or that realSyncs
    // left unmade.
    int syncs() const
    {
        const std::lock_guard lock(m_mutex);
        return m_syncs;
    }

private:
    struct Write
    {
        sqlite3_int64 offset = 0; // or the size, for a truncation
        bool truncate = false;
        std::string data;
    };
    struct FileState
    {
        std::optional<std::string> durable; // nullopt: not on the disk
        // In the order made; they outlive closing the file, because a close is not a sync.
        std::vector<Write> pending;
    };
    struct File
    {
        // Has to be first: SQLite sees only this part, and of() casts its pointer back to the
        // whole File.
        sqlite3_file base;
        CutFileLayer* layer;
        FileState* state; // null for a file without a name
        sqlite3_file* real;
    };

    static sqlite3_vfs* real(sqlite3_vfs* vfs) { return static_cast<CutFileLayer*>(vfs->pAppData)->m_real; }
    static File* of(sqlite3_file* file) { return reinterpret_cast<File*>(file); }
    static sqlite3_file* below(sqlite3_file* file) { return of(file)->real; }

    static void apply(std::string& image, const Write& write)
    {
        if (write.truncate) {
            image.resize(static_cast<std::size_t>(write.offset));
            return;
        }
        const auto end = static_cast<std::size_t>(write.offset) + write.data.size();
        // A write past the end fills the gap with zero bytes: 4 bytes at offset 16 of a 10-byte
        // image make it 20 long, with zeros at 10 to 15.
        if (image.size() < end)
            image.resize(end);
        std::memcpy(image.data() + write.offset, write.data.data(), write.data.size());
    }

    static std::string contentOf(sqlite3_file* file)
    {
        sqlite3_int64 size = 0;
        file->pMethods->xFileSize(file, &size);
        std::string content(static_cast<std::size_t>(size), '\0');
        if (size > 0)
            file->pMethods->xRead(file, content.data(), static_cast<int>(size), 0);
        return content;
    }

    static int onWrite(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset)
    {
        File* f = of(file);
        // Held across the real write too, so the order in the queue is the order in which the
        // writes were made.
        const std::lock_guard lock(f->layer->m_mutex);
        if (f->layer->m_cut)
            return SQLITE_IOERR_WRITE;
        const int code = f->real->pMethods->xWrite(f->real, data, amount, offset);
        if (code == SQLITE_OK && f->state != nullptr)
            f->state->pending.push_back({offset, false, std::string(static_cast<const char*>(data), amount)});
        return code;
    }

    static int onTruncate(sqlite3_file* file, sqlite3_int64 size)
    {
        File* f = of(file);
        const std::lock_guard lock(f->layer->m_mutex);
        if (f->layer->m_cut)
            return SQLITE_IOERR_TRUNCATE;
        const int code = f->real->pMethods->xTruncate(f->real, size);
        // Queued among the writes rather than applied at once, because a write before a truncation
        // and one after it leave different content, and neither is durable before a sync.
        if (code == SQLITE_OK && f->state != nullptr)
            f->state->pending.push_back({size, true, {}});
        return code;
    }

    static int onSync(sqlite3_file* file, int flags)
    {
        File* f = of(file);
        const std::lock_guard lock(f->layer->m_mutex);
        if (f->layer->m_cut)
            return SQLITE_IOERR_FSYNC;
        // Without real syncs the call counts as a success, so the model moves on just as it would
        // with them.
        const int code = f->layer->m_options.realSyncs ? f->real->pMethods->xSync(f->real, flags) : SQLITE_OK;
        if (code == SQLITE_OK && f->state != nullptr) {
            // A new file's first sync starts from an empty image, and from then on the file counts
            // as on the disk, even with nothing queued.
            std::string& durable = f->state->durable ? *f->state->durable : f->state->durable.emplace();
            for (const Write& done : f->state->pending)
                apply(durable, done);
            f->state->pending.clear();
        }
        ++f->layer->m_syncs;
        return code;
    }

    static int onOpen(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
    {
        auto* layer = static_cast<CutFileLayer*>(vfs->pAppData);
        File* f = of(file);
        f->layer = layer;
        f->state = nullptr;
        f->real = reinterpret_cast<sqlite3_file*>(f + 1);
        // Asked before the open, since that may create the file.
        const bool existed = name != nullptr && ::access(name, F_OK) == 0;
        const int code = layer->m_real->xOpen(layer->m_real, name, f->real, flags, outFlags);
        // SQLite calls xClose even after a failed open when pMethods is set, so ours is set
        // exactly when the default layer set its own.
        file->pMethods = nullptr;
        if (f->real->pMethods == nullptr)
            return code;
        // Asking for 3 over a default layer that offers 2 gives 2; otherwise the forwarders would
        // call methods it does not have.
        const int version =
            std::clamp(std::min(layer->m_options.ioVersion, f->real->pMethods->iVersion), 1, 3);
        file->pMethods = methodsFor(version);
        if (code == SQLITE_OK && name != nullptr) {
            const std::lock_guard lock(layer->m_mutex);
            const auto [at, made] = layer->m_files.try_emplace(name);
            // An existing file's content counts as synced when the layer first sees it; a file
            // just made stays nullopt until its first sync.
            if (made && existed)
                at->second.durable = contentOf(f->real);
            f->state = &at->second;
        }
        return code;
    }

    static int onDelete(sqlite3_vfs* vfs, const char* name, int syncDir)
    {
        auto* layer = static_cast<CutFileLayer*>(vfs->pAppData);
        const std::lock_guard lock(layer->m_mutex);
        if (layer->m_cut)
            return SQLITE_IOERR_DELETE;
        const int code = layer->m_real->xDelete(layer->m_real, name, syncDir);
        // Emptied rather than erased, because files still open hold a pointer to this entry. The
        // deletion counts as on the disk at once, whatever syncDir asks.
        if (const auto known = layer->m_files.find(name); code == SQLITE_OK && known != layer->m_files.end())
            known->second = FileState{};
        return code;
    }

    static sqlite3_io_methods methods(int version)
    {
        sqlite3_io_methods m = {};
        m.iVersion = version;
        m.xClose = [](sqlite3_file* f) { return below(f)->pMethods->xClose(below(f)); };
        m.xRead = [](sqlite3_file* f, void* out, int n, sqlite3_int64 at) {
            return below(f)->pMethods->xRead(below(f), out, n, at);
        };
        m.xWrite = &CutFileLayer::onWrite;
        m.xTruncate = &CutFileLayer::onTruncate;
        m.xSync = &CutFileLayer::onSync;
        m.xFileSize = [](sqlite3_file* f, sqlite3_int64* out) {
            return below(f)->pMethods->xFileSize(below(f), out);
        };
        m.xLock = [](sqlite3_file* f, int l) { return below(f)->pMethods->xLock(below(f), l); };
        m.xUnlock = [](sqlite3_file* f, int l) { return below(f)->pMethods->xUnlock(below(f), l); };
        m.xCheckReservedLock = [](sqlite3_file* f, int* out) {
            return below(f)->pMethods->xCheckReservedLock(below(f), out);
        };
        m.xFileControl = [](sqlite3_file* f, int op, void* arg) {
            return below(f)->pMethods->xFileControl(below(f), op, arg);
        };
        m.xSectorSize = [](sqlite3_file* f) { return below(f)->pMethods->xSectorSize(below(f)); };
        m.xDeviceCharacteristics = [](sqlite3_file* f) {
            return below(f)->pMethods->xDeviceCharacteristics(below(f));
        };
        if (version >= 2) {
            m.xShmMap = [](sqlite3_file* f, int region, int size, int extend, void volatile** out) {
                return below(f)->pMethods->xShmMap(below(f), region, size, extend, out);
            };
            m.xShmLock = [](sqlite3_file* f, int at, int n, int flags) {
                return below(f)->pMethods->xShmLock(below(f), at, n, flags);
            };
            m.xShmBarrier = [](sqlite3_file* f) { below(f)->pMethods->xShmBarrier(below(f)); };
            m.xShmUnmap = [](sqlite3_file* f, int del) {
                return below(f)->pMethods->xShmUnmap(below(f), del);
            };
        }
        if (version >= 3) {
            m.xFetch = [](sqlite3_file* f, sqlite3_int64 at, int n, void** out) {
                return below(f)->pMethods->xFetch(below(f), at, n, out);
            };
            m.xUnfetch = [](sqlite3_file* f, sqlite3_int64 at, void* page) {
                return below(f)->pMethods->xUnfetch(below(f), at, page);
            };
        }
        return m;
    }
    static const sqlite3_io_methods* methodsFor(int version)
    {
        // Built once and kept until the program ends, since open files point into it; the clamp in
        // onOpen keeps the index within 0 to 2.
        static const sqlite3_io_methods table[] = {methods(1), methods(2), methods(3)};
        return &table[version - 1];
    }

    Options m_options;
    std::string m_name;
    sqlite3_vfs* m_real = nullptr;
    sqlite3_vfs m_vfs = {};
    mutable std::mutex m_mutex;
    std::optional<Cut> m_cut;
    // A map leaves its entries in place when others are added, which File::state relies on.
    std::map<std::string, FileState> m_files;
    int m_syncs = 0;
};

} // namespace ht::test
