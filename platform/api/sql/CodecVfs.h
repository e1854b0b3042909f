// platform/api/sql/CodecVfs.h
//
// The page codec between the engine and its files: a file layer ("vh-codec")
// over the system's own that encrypts the pages of a database's main file
// and of its rollback journal as they are written and decrypts them as they
// are read, with the database's PageCodec. Other files (temporary
// databases, statement journals) pass unchanged; an encrypted database
// never opens a write-ahead log, which would hold its pages in clear.
//
// The layer sees file images, not the engine's page cache: a journal
// record keeps the checksum the engine made over the clear page, and a
// read of part of page 1 (the header the engine reads before it knows the
// page size) reads and decrypts the whole page. Memory-mapped reads are
// refused for the same reason.
//
// How a database gets its codec: the key is deposited here for a token,
// and the file name, as a URI, carries the token as its "codec" parameter
// (so no key ever stands in a name); or attachCodec gives an open
// database's file one.
#pragma once

#include "platform/api/sql/PageCodec.h"

#include <cstdint>
#include <memory>
#include <string>

struct sqlite3;

namespace sqlengine {

class CodecVfs {
public:
    static constexpr const char* kName = "vh-codec";

    // Registers the layer once (not as the default); false when the engine
    // refused it.
    static bool install();
    static bool installed();

    // The key held for the next open of a file name carrying the token;
    // taken (and forgotten) by that open.
    static uint64_t depositKey(const uint8_t* key, int32_t length);
    static void forgetKey(uint64_t token);

    // The codec of database name of db (its main file), made (with key,
    // empty for both slots disabled) when it has none; null for a
    // database whose file is not this layer's (in-memory ones).
    static std::shared_ptr<PageCodec> attachCodec(
        sqlite3* db, const char* name, const uint8_t* key, int32_t length);
    static std::shared_ptr<PageCodec> codecOf(sqlite3* db, const char* name);

    // The main file of database name of db as this layer keeps it: raw
    // page reads and writes for the re-key, bypassing the codec.
    struct RawFile;
    static RawFile* rawFile(sqlite3* db, const char* name);
    static int readRaw(RawFile* file, void* buffer, int amount, int64_t offset);
    static int writeRaw(RawFile* file, const void* buffer, int amount, int64_t offset);
    static int syncRaw(RawFile* file);
    static int64_t sizeRaw(RawFile* file);
};

// path as a URI file name ("file:" and the path, its reserved characters
// escaped), with the codec's token as a parameter when given.
std::string codecUri(const std::string& path, uint64_t token);

} // namespace sqlengine
