#pragma once

#include <sqlite3.h>

namespace ht {

// SQLite asks for a database file one page at a time, so one pass over a
// large table is thousands of reads of 4 KiB, each a system call; on a
// virtual machine the calls cost more than the copying. This file system
// layer, over the default one, reads a connection's main file in large
// blocks while a ReadAhead of that connection lives; otherwise every call
// goes to the layer below unchanged, and only the calls that layer has.
//
// The name to open a connection with, for the layer over `below` (a
// registered layer's name; null for SQLite's default); registered on first
// use. Null when there is no such layer to build on (the connection then
// opens without it).
const char* readAheadVfsName(const char* below = nullptr);

// Reads of `db`'s main file go through a block of `blockBytes` while this
// lives. A connection opened without the layer ignores it. Made and
// dropped within one read transaction: inside one, the pages a reader takes
// from the main file do not change (others' writes wait in the WAL until
// no reader needs the older pages), and a write through this connection
// drops the block.
class ReadAhead final
{
public:
    explicit ReadAhead(sqlite3* db, int blockBytes = 256 * 1024);
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

private:
    sqlite3* m_db;
};

} // namespace ht
