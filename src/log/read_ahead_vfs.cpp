#include "log/read_ahead_vfs.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ht {

namespace {

// A file control opcode of this layer's own (SQLite keeps those up to 100
// free for layers): the argument is the block size in bytes, 0 to stop.
constexpr int readAheadControl = 0x4854;

// While a ReadAhead lives: a few blocks, each following one forward pass.
// A table whose pages were reused after others were freed (a saved state
// replaced, rows set aside) is read as several passes interleaved, each
// moving forward through its own part of the file.
struct Blocks
{
    static constexpr int count = 4;
    static constexpr int recentCount = 8;
    // A read that starts at most this far past where a recent one ended
    // moves forward; anything else is read as asked, page by page.
    static constexpr sqlite3_int64 nearBytes = 64 * 1024;

    // Left unset: a page of a block is first touched when a read fills it,
    // so a small file costs only the pages it fills.
    explicit Blocks(int bytes) : size(bytes)
    {
        for (Block& b : blocks)
            b.bytes = std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(bytes));
    }

    struct Block
    {
        std::unique_ptr<char[]> bytes;
        sqlite3_int64 at = 0;
        sqlite3_int64 valid = 0;
        std::uint64_t used = 0;
    };

    Block* holding(sqlite3_int64 offset, int amount)
    {
        for (Block& b : blocks)
            if (offset >= b.at && offset + amount <= b.at + b.valid)
                return &b;
        return nullptr;
    }

    bool movesForward(sqlite3_int64 offset) const
    {
        for (const sqlite3_int64 end : recentEnds)
            if (end > 0 && offset >= end && offset - end <= nearBytes)
                return true;
        return false;
    }

    Block& leastUsed()
    {
        return *std::min_element(std::begin(blocks), std::end(blocks),
                                 [](const Block& a, const Block& b) { return a.used < b.used; });
    }

    void forget()
    {
        for (Block& b : blocks)
            b.valid = 0;
    }

    int size;
    Block blocks[count];
    sqlite3_int64 recentEnds[recentCount] = {};
    int nextRecent = 0;
    std::uint64_t tick = 0;
};

struct File
{
    sqlite3_file base; // first, so SQLite's pointer is this one's
    sqlite3_file* real;
    Blocks* blocks; // null while reading page by page
};

sqlite3_vfs* realVfs(sqlite3_vfs* vfs)
{
    return static_cast<sqlite3_vfs*>(vfs->pAppData);
}

File* fileOf(sqlite3_file* file)
{
    return reinterpret_cast<File*>(file);
}

void forget(File* f)
{
    if (f->blocks != nullptr)
        f->blocks->forget();
}

void dropBlocks(File* f)
{
    delete f->blocks;
    f->blocks = nullptr;
}

int xClose(sqlite3_file* file)
{
    File* f = fileOf(file);
    dropBlocks(f);
    return f->real->pMethods->xClose(f->real);
}

int xRead(sqlite3_file* file, void* out, int amount, sqlite3_int64 offset)
{
    File* f = fileOf(file);
    Blocks* blocks = f->blocks;
    if (blocks != nullptr && amount <= blocks->size) {
        Blocks::Block* from = blocks->holding(offset, amount);
        if (from == nullptr && blocks->movesForward(offset)) {
            sqlite3_int64 size = 0;
            if (f->real->pMethods->xFileSize(f->real, &size) == SQLITE_OK && offset + amount <= size) {
                Blocks::Block& block = blocks->leastUsed();
                const auto bytes = static_cast<int>(std::min<sqlite3_int64>(blocks->size, size - offset));
                block.valid = 0;
                if (f->real->pMethods->xRead(f->real, block.bytes.get(), bytes, offset) == SQLITE_OK) {
                    block.at = offset;
                    block.valid = bytes;
                    from = &block;
                }
            }
        }
        blocks->recentEnds[blocks->nextRecent] = offset + amount;
        blocks->nextRecent = (blocks->nextRecent + 1) % Blocks::recentCount;
        if (from != nullptr) {
            from->used = ++blocks->tick;
            std::memcpy(out, from->bytes.get() + (offset - from->at), static_cast<std::size_t>(amount));
            return SQLITE_OK;
        }
    }
    // Out of order, past the end, a failed block or a large read: as the
    // layer below says.
    return f->real->pMethods->xRead(f->real, out, amount, offset);
}

int xWrite(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset)
{
    File* f = fileOf(file);
    forget(f);
    return f->real->pMethods->xWrite(f->real, data, amount, offset);
}

int xTruncate(sqlite3_file* file, sqlite3_int64 size)
{
    File* f = fileOf(file);
    forget(f);
    return f->real->pMethods->xTruncate(f->real, size);
}

int xSync(sqlite3_file* file, int flags)
{
    return fileOf(file)->real->pMethods->xSync(fileOf(file)->real, flags);
}

int xFileSize(sqlite3_file* file, sqlite3_int64* size)
{
    return fileOf(file)->real->pMethods->xFileSize(fileOf(file)->real, size);
}

int xLock(sqlite3_file* file, int level)
{
    return fileOf(file)->real->pMethods->xLock(fileOf(file)->real, level);
}

int xUnlock(sqlite3_file* file, int level)
{
    // Another connection may write once this one lets go.
    forget(fileOf(file));
    return fileOf(file)->real->pMethods->xUnlock(fileOf(file)->real, level);
}

int xCheckReservedLock(sqlite3_file* file, int* out)
{
    return fileOf(file)->real->pMethods->xCheckReservedLock(fileOf(file)->real, out);
}

int xFileControl(sqlite3_file* file, int op, void* argument)
{
    File* f = fileOf(file);
    if (op == readAheadControl) {
        const int bytes = *static_cast<int*>(argument);
        dropBlocks(f);
        if (bytes > 0)
            f->blocks = new Blocks(bytes);
        return SQLITE_OK;
    }
    return f->real->pMethods->xFileControl(f->real, op, argument);
}

int xSectorSize(sqlite3_file* file)
{
    return fileOf(file)->real->pMethods->xSectorSize(fileOf(file)->real);
}

int xDeviceCharacteristics(sqlite3_file* file)
{
    return fileOf(file)->real->pMethods->xDeviceCharacteristics(fileOf(file)->real);
}

int xShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** out)
{
    return fileOf(file)->real->pMethods->xShmMap(fileOf(file)->real, region, size, extend, out);
}

int xShmLock(sqlite3_file* file, int offset, int n, int flags)
{
    // A WAL reader's snapshot starts and ends with these locks: a block
    // read under an older snapshot must not serve a newer one.
    forget(fileOf(file));
    return fileOf(file)->real->pMethods->xShmLock(fileOf(file)->real, offset, n, flags);
}

void xShmBarrier(sqlite3_file* file)
{
    fileOf(file)->real->pMethods->xShmBarrier(fileOf(file)->real);
}

int xShmUnmap(sqlite3_file* file, int deleteFlag)
{
    return fileOf(file)->real->pMethods->xShmUnmap(fileOf(file)->real, deleteFlag);
}

int xFetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out)
{
    return fileOf(file)->real->pMethods->xFetch(fileOf(file)->real, offset, amount, out);
}

int xUnfetch(sqlite3_file* file, sqlite3_int64 offset, void* page)
{
    return fileOf(file)->real->pMethods->xUnfetch(fileOf(file)->real, offset, page);
}

// One table per version of the methods the layer below may have: SQLite
// calls a method only when the version says it is there, and the layer
// below has no other (a version-2 layer has no xFetch, a version-1 one no
// shared memory).
const sqlite3_io_methods methodsOfVersion[] = {
    {1, xClose, xRead, xWrite, xTruncate, xSync, xFileSize, xLock, xUnlock, xCheckReservedLock, xFileControl,
     xSectorSize, xDeviceCharacteristics, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {2, xClose, xRead, xWrite, xTruncate, xSync, xFileSize, xLock, xUnlock, xCheckReservedLock, xFileControl,
     xSectorSize, xDeviceCharacteristics, xShmMap, xShmLock, xShmBarrier, xShmUnmap, nullptr, nullptr},
    {3, xClose, xRead, xWrite, xTruncate, xSync, xFileSize, xLock, xUnlock, xCheckReservedLock, xFileControl,
     xSectorSize, xDeviceCharacteristics, xShmMap, xShmLock, xShmBarrier, xShmUnmap, xFetch, xUnfetch},
};

const sqlite3_io_methods* methodsFor(const sqlite3_io_methods* below)
{
    if (below == nullptr)
        return nullptr;
    const int version = std::clamp(below->iVersion, 1, 3);
    return &methodsOfVersion[version - 1];
}

int xOpen(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    File* f = fileOf(file);
    f->real = reinterpret_cast<sqlite3_file*>(f + 1);
    f->blocks = nullptr;
    const int code = realVfs(vfs)->xOpen(realVfs(vfs), name, f->real, flags, outFlags);
    // Only a file the layer below opened gets methods, so SQLite closes
    // only those.
    f->base.pMethods = methodsFor(f->real->pMethods);
    return code;
}

int xDelete(sqlite3_vfs* vfs, const char* name, int syncDir)
{
    return realVfs(vfs)->xDelete(realVfs(vfs), name, syncDir);
}

int xAccess(sqlite3_vfs* vfs, const char* name, int flags, int* out)
{
    return realVfs(vfs)->xAccess(realVfs(vfs), name, flags, out);
}

int xFullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out)
{
    return realVfs(vfs)->xFullPathname(realVfs(vfs), name, size, out);
}

void* xDlOpen(sqlite3_vfs* vfs, const char* name)
{
    return realVfs(vfs)->xDlOpen(realVfs(vfs), name);
}

void xDlError(sqlite3_vfs* vfs, int size, char* out)
{
    realVfs(vfs)->xDlError(realVfs(vfs), size, out);
}

void (*xDlSym(sqlite3_vfs* vfs, void* handle, const char* symbol))(void)
{
    return realVfs(vfs)->xDlSym(realVfs(vfs), handle, symbol);
}

void xDlClose(sqlite3_vfs* vfs, void* handle)
{
    realVfs(vfs)->xDlClose(realVfs(vfs), handle);
}

int xRandomness(sqlite3_vfs* vfs, int size, char* out)
{
    return realVfs(vfs)->xRandomness(realVfs(vfs), size, out);
}

int xSleep(sqlite3_vfs* vfs, int micros)
{
    return realVfs(vfs)->xSleep(realVfs(vfs), micros);
}

int xCurrentTime(sqlite3_vfs* vfs, double* out)
{
    return realVfs(vfs)->xCurrentTime(realVfs(vfs), out);
}

int xGetLastError(sqlite3_vfs* vfs, int size, char* out)
{
    return realVfs(vfs)->xGetLastError(realVfs(vfs), size, out);
}

int xCurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* out)
{
    return realVfs(vfs)->xCurrentTimeInt64(realVfs(vfs), out);
}

// One layer over each layer below it asked for, kept for the process's life.
struct Layer
{
    sqlite3_vfs vfs{};
    std::string name;
};

sqlite3_vfs* registered(const char* below)
{
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<Layer>, std::less<>> layers;
    const std::string key = below != nullptr ? below : "";
    const std::lock_guard lock(mutex);
    sqlite3_vfs* real = sqlite3_vfs_find(below);
    std::unique_ptr<Layer>& layer = layers[key];
    // A layer below that was unregistered and registered again under its
    // name (tests make and drop theirs) gets a layer of its own.
    if (layer && layer->vfs.pAppData == real)
        return &layer->vfs;
    // The one before stays in memory: a connection may still hold it.
    static std::vector<std::unique_ptr<Layer>> retired;
    if (layer) {
        sqlite3_vfs_unregister(&layer->vfs);
        retired.push_back(std::move(layer));
    }
    if (real == nullptr || real->iVersion < 1)
        return nullptr;
    layer = std::make_unique<Layer>();
    layer->name = key.empty() ? "ht-read-ahead" : "ht-read-ahead/" + key;
    sqlite3_vfs& vfs = layer->vfs;
    vfs.iVersion = std::min(real->iVersion, 2);
    vfs.szOsFile = static_cast<int>(sizeof(File)) + real->szOsFile;
    vfs.mxPathname = real->mxPathname;
    vfs.zName = layer->name.c_str();
    vfs.pAppData = real;
    vfs.xOpen = xOpen;
    vfs.xDelete = xDelete;
    vfs.xAccess = xAccess;
    vfs.xFullPathname = xFullPathname;
    vfs.xDlOpen = xDlOpen;
    vfs.xDlError = xDlError;
    vfs.xDlSym = xDlSym;
    vfs.xDlClose = xDlClose;
    vfs.xRandomness = xRandomness;
    vfs.xSleep = xSleep;
    vfs.xCurrentTime = xCurrentTime;
    vfs.xGetLastError = xGetLastError;
    if (vfs.iVersion >= 2 && real->xCurrentTimeInt64 != nullptr)
        vfs.xCurrentTimeInt64 = xCurrentTimeInt64;
    else
        vfs.iVersion = 1;
    if (sqlite3_vfs_register(&vfs, 0) != SQLITE_OK)
        layer.reset();
    return layer ? &layer->vfs : nullptr;
}

} // namespace

const char* readAheadVfsName(const char* below)
{
    const sqlite3_vfs* vfs = registered(below);
    return vfs != nullptr ? vfs->zName : nullptr;
}

ReadAhead::ReadAhead(sqlite3* db, int blockBytes) : m_db(db)
{
    sqlite3_file_control(m_db, "main", readAheadControl, &blockBytes);
}

ReadAhead::~ReadAhead()
{
    int stop = 0;
    sqlite3_file_control(m_db, "main", readAheadControl, &stop);
}

} // namespace ht
