// player/core/platform/SignedLibraryCache.h
//
// SignedLibraryCache: a player's disk cache of signed platform libraries,
// found by digest. It lives in a directory of eight random characters under
// the temporary player directory's "AssetCache", found again by later runs
// (the first such directory wins), and holds per library:
//   <name>.qmz  the library, <name> the first 20 bytes of its 32-byte digest
//               as 40 upper-case hexadecimal digits;
//   <name>.heu  its record: NUL-terminated text fields: origin flag (0, or 1
//               once asked for under a key other than the stored one), time
//               of last use (ms since 1970), use count, the whole digest
//               (64 digits) and, when known, the requester's key (64 digits
//               of the SHA-256 of its key text); readers take 256 bytes.
// and "cacheSize.txt", the running size total (decimal digits and a NUL),
// counted in 4096-byte blocks, so that a full scan is needed only when it
// is missing. Over its limit the least recently used libraries go first.
// This system reads and maintains the cache; it stores no new libraries.
//
// A cache whose set-up failed has an empty directory: every file operation
// fails quietly and lookups answer null. Nothing reaches script code.
#pragma once

#include "platform/ios/CTFileManager.h"

#include <cstdint>
#include <string>
#include <vector>

class CorePlayer;

class SignedLibraryCache {
public:
    static constexpr uint64_t kBlockSize = 4096;
    static constexpr uint64_t kDefaultLimit = 20971520;

    // A record's fields as scanned: time of last use, use count, name.
    struct Entry {
        double time = 0;
        int32_t count = 0;
        std::string name;
    };

    SignedLibraryCache(CorePlayer* player, const char* subdirectory);

    // The limit in bytes: 0 when "LocalFileReadDisable" is on; else the
    // configured "AssetCacheSize" (megabytes); else the settings store's
    // "secureCrossDomainCacheSize" (kilobytes), or 20 MB while that is -1.
    // Never negative.
    int64_t getLimit();
    // The library's path (a new text, VHgc::systemFree) after its record was
    // touched, or null when the cache is off or holds no such library.
    char* lookup(const uint8_t digest[32], const char* keyText);
    // The size total: "cacheSize.txt", else a recount of the libraries.
    uint64_t computeSize();
    // Adds delta to "cacheSize.txt" (0 when absent) and answers the sum.
    uint64_t addToSize(int64_t delta);
    // Evicts until the total is within the limit: libraries of origin 0
    // first, then stray files, then anything.
    void enforceLimit();
    // Evicts among all records (or those of origin 0), forgets the total and
    // answers a recount.
    uint64_t trim(bool allEntries, uint64_t currentSize);
    // Deletes every file whose name is not 44 characters long and the total;
    // answers a recount.
    uint64_t removeStrayFiles();
    // Removes the oldest of entries[1..] until size is within 60 % of the
    // limit; answers the bytes removed.
    uint64_t evict(std::vector<Entry>& entries, uint64_t currentSize);

    void writeRecord(const VexaFileString& recordPath, int originFlag, int32_t useCount,
        const std::string& digestHex, bool newEntry, const std::string& newKey, const std::string& storedKey);
    void touchRecord(
        const VexaFileString& recordPath, const std::string& digestHex, const std::string& newKey);

    // A fixed limit in bytes in place of the computed one (-1: computed);
    // for tests.
    void setFixedLimit(int64_t bytes) { m_cachedLimit = bytes; }
    const VexaFileString& directory() const { return m_directory; }
    int64_t lastLimit() const { return m_lastLimit; }

private:
    VexaFileString inDirectory(const std::string& name) const;
    // Entry 0 stays empty.
    std::vector<Entry> collectEntries(bool allEntries);
    static uint64_t blocksFor(int64_t size) { return kBlockSize * (uint64_t(size) / kBlockSize + 1); }

    VexaFileString m_directory;
    VexaFileString m_sizeFile;
    CorePlayer* m_player;
    CTFileManager m_files;
    int64_t m_cachedLimit = -1; // a fixed limit, or -1

    int64_t m_lastLimit = 0;
};
