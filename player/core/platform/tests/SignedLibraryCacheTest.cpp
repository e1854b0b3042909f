// player/core/platform/tests/SignedLibraryCacheTest.cpp: the disk cache of
// signed libraries: its directory, lookups and records, size and eviction.
#include "player/core/platform/SignedLibraryCache.h"
#include "player/core/CorePlayer.h"
#include "player/core/platform/CTGlobals.h"
#include "player/core/platform/PlayerSettings.h"
#include "player/core/platform/tests/HeapFixture.h"
#include "runtime/gc/SystemAlloc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Gives each test a player whose cache works on real files, along with helpers that build the file
// names and take records apart independently of the cache. A library is a .qmz file, and its
// record is a .heu file with the same base name.
class SignedLibraryCacheTest : public HeapFixture {
protected:
    template <class Work> void withPlayer(Work&& work)
    {
        CorePlayer* player = createPlayer(&globals, m_gc.get(), nullptr);
        ASSERT_NE(player, nullptr);
        EXPECT_TRUE(enterPlayer(player, [&] { work(*player); }));
        destroyPlayer(player);
    }
    // A digest whose first byte is first, the rest counting up.
    static std::vector<uint8_t> digest(uint8_t first)
    {
        // 32 bytes is the length of a SHA-256 digest. The sum is cut to a byte, so counting wraps
        // from 255 to 0.
        std::vector<uint8_t> bytes(32);
        for (size_t i = 0; i < 32; ++i)
            bytes[i] = uint8_t(first + i);
        return bytes;
    }
    // Writes each byte as two upper-case hex digits, high half first, so 0xA0 becomes "A0". The
    // default of 20 bytes gives the 40 digits of a file name, while a record holds all 32 bytes as
    // 64 digits.
    static std::string nameOf(const std::vector<uint8_t>& bytes, size_t n = 20)
    {
        std::string text;
        for (size_t i = 0; i < n; ++i) {
            text += "0123456789ABCDEF"[bytes[i] >> 4];
            text += "0123456789ABCDEF"[bytes[i] & 15];
        }
        return text;
    }
    static std::string file(const SignedLibraryCache& cache, const std::string& name)
    {
        return cache.directory().utf8() + "/" + name;
    }
    // Splits a record into its fields, each ended by a zero byte. Text after the last zero is not
    // returned, so a record of just "0" gives no fields, and neither does a file that cannot be
    // opened.
    static std::vector<std::string> fields(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::string> result;
        size_t start = 0;
        for (size_t end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1)
            result.push_back(bytes.substr(start, end - start));
        return result;
    }
    static void writeFile(const std::string& path, const std::string& bytes)
    {
        // The temporary stream is closed at the end of this statement, so the bytes are in the
        // file before the cache looks at it.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string lookupPath(
        SignedLibraryCache& cache, const std::vector<uint8_t>& bytes, const char* key)
    {
        // The caller owns the returned path and must free it with systemFree(). It is copied into
        // a string first, with "<null>" standing for a lookup that found nothing.
        char* path = cache.lookup(bytes.data(), key);
        std::string text = path ? path : "<null>";
        VHgc::systemFree(path);
        return text;
    }

    // A member and not a local of withPlayer(), so that a test can change the configuration while
    // its player is running.
    CTGlobals globals;
};

TEST_F(SignedLibraryCacheTest, DirectoryHasEightCharactersOfTheAlphabetAndIsFoundAgain)
{
    withPlayer([](CorePlayer& player) {
        const std::string& path = player.signedLibraryCache()->directory().utf8();
        std::string name = std::filesystem::path(path).filename();
        ASSERT_EQ(name.size(), 8u);
        for (char c : name)
            EXPECT_NE(std::string("ABCDEFGHJKLMNPQRSTUVWXYZ23456789").find(c), std::string::npos) << name;
        EXPECT_EQ(std::filesystem::path(path).parent_path().filename(), "AssetCache");
        // A second cache of the same name must pick up the existing directory. If it made a new
        // random name, libraries stored earlier would be lost to it.
        SignedLibraryCache again(&player, "AssetCache");
        EXPECT_EQ(again.directory().utf8(), path);
    });
    // Without a temporary directory the cache stays usable but empty: its path is empty, lookups
    // give null and the size is 0.
    CTFileManager::faults().failTemporaryDirectory = true;
    withPlayer([](CorePlayer& player) {
        SignedLibraryCache broken(&player, "AssetCache");
        EXPECT_TRUE(broken.directory().isEmpty());
        std::vector<uint8_t> bytes = digest(1);
        EXPECT_EQ(broken.lookup(bytes.data(), "k"), nullptr);
        EXPECT_EQ(broken.computeSize(), 0u);
    });
}

TEST_F(SignedLibraryCacheTest, LimitComesFromTheConfigurationOrTheSettingsStore)
{
    withPlayer([&](CorePlayer& player) {
        SignedLibraryCache& cache = *player.signedLibraryCache();
        // 20971520 is 20 * 1048576, the limit used while the setting still has its default of -1.
        EXPECT_EQ(cache.getLimit(), 20971520);
        // The setting counts in kilobytes: 2048 * 1024 is 2097152.
        player.settings().setInteger("secureCrossDomainCacheSize", 2048);
        EXPECT_EQ(cache.getLimit(), 2097152);
        player.setFrameBlocked(false);
        cache.getLimit();
        EXPECT_FALSE(player.frameBlocked());
        // Once configured, this size wins over the 2048 still in the settings store, and it counts
        // in megabytes. 4096 << 20 is 4294967296, hence the 64-bit type before the shift. A
        // negative size gives 0.
        globals.config().assetCacheSizeConfigured = true;
        globals.config().assetCacheSize = 4096; // beyond 32 bits in bytes
        EXPECT_EQ(cache.getLimit(), int64_t(4096) << 20);
        globals.config().assetCacheSize = -3;
        EXPECT_EQ(cache.getLimit(), 0);
        globals.config().localFileReadDisable = true;
        EXPECT_EQ(cache.getLimit(), 0);
    });
}

TEST_F(SignedLibraryCacheTest, LookupTouchesTheRecordAndMarksAnotherKey)
{
    withPlayer([&](CorePlayer& player) {
        SignedLibraryCache& cache = *player.signedLibraryCache();
        std::vector<uint8_t> bytes = digest(0xA0);
        std::string name = nameOf(bytes);
        EXPECT_EQ(lookupPath(cache, bytes, "key"), "<null>") << "no library";
        writeFile(file(cache, name + ".qmz"), "library");
        EXPECT_EQ(lookupPath(cache, bytes, "key"), file(cache, name + ".qmz"));
        std::vector<std::string> record = fields(file(cache, name + ".heu"));
        // Field 0 tells whether another key has been used, field 2 counts the successful lookups,
        // field 3 is the whole digest and field 4 the hash of the key. The failed lookup above was
        // not counted, so the count starts at 1.
        ASSERT_EQ(record.size(), 5u);
        EXPECT_EQ(record[0], "0");
        EXPECT_EQ(record[2], "1");
        EXPECT_EQ(record[3], nameOf(bytes, 32));
        EXPECT_EQ(record[4],
            "2C70E12B7A0646F92279F427C7B38E7334D8E5389CFF167A1DC30E73F826B683"); // SHA-256 of "key"

        lookupPath(cache, bytes, "key");
        record = fields(file(cache, name + ".heu"));
        EXPECT_EQ(record[0], "0") << "the same key";
        EXPECT_EQ(record[2], "2");
        lookupPath(cache, bytes, "other");
        record = fields(file(cache, name + ".heu"));
        EXPECT_EQ(record[0], "1") << "another key";
        EXPECT_EQ(record[2], "3");
        // Going back to the first key does not clear the flag: once a library has been asked for
        // under two keys, its record keeps saying so.
        lookupPath(cache, bytes, "key");
        EXPECT_EQ(fields(file(cache, name + ".heu"))[0], "1") << "the origin flag stays";

        // The library is still on disk, but with local reads disabled the lookup has to act as if
        // it were not.
        globals.config().localFileReadDisable = true;
        EXPECT_EQ(lookupPath(cache, bytes, "key"), "<null>");
    });
}

TEST_F(SignedLibraryCacheTest, EvictionFreesTheOldestFirst)
{
    withPlayer([&](CorePlayer& player) {
        SignedLibraryCache& cache = *player.signedLibraryCache();
        // Five libraries of 100000 bytes (25 blocks each, one more for the
        // record: 106496 bytes), last used at times 50, 10, 40, 20, 30.
        const double times[] = { 50, 10, 40, 20, 30 };
        // The vector starts with an empty element and the real entries follow from index 1. The
        // loop that collects the survivors skips the empty one by its name.
        std::vector<SignedLibraryCache::Entry> entries(1);
        for (int i = 0; i < 5; ++i) {
            std::string name = nameOf(digest(uint8_t(16 * i)));
            writeFile(file(cache, name + ".qmz"), std::string(100000, 'x'));
            writeFile(file(cache, name + ".heu"), "0");
            entries.push_back({ times[i], 1, name });
        }
        cache.setFixedLimit(1000000);
        // The amount to free follows from the size passed in, not from the 532480 bytes on disk.
        // Getting from 1000000 down to 60 % of the limit takes 400000 bytes. Three libraries give
        // 319488, which is too little, and four give 425984, so the ones used at 10, 20, 30 and 40
        // go.
        uint64_t freed = cache.evict(entries, 1000000);
        EXPECT_GE(freed, 400000u);
        EXPECT_LT(freed, 400000u + 106496u);
        std::vector<double> kept;
        for (const auto& entry : entries)
            if (!entry.name.empty() && std::filesystem::exists(file(cache, entry.name + ".qmz")))
                kept.push_back(entry.time);
        std::sort(kept.begin(), kept.end());
        EXPECT_EQ(kept, (std::vector<double> { 50 }));
    });
}

TEST_F(SignedLibraryCacheTest, SizeTotalIsKeptAndRecountedFromTheLibraries)
{
    withPlayer([&](CorePlayer& player) {
        SignedLibraryCache& cache = *player.signedLibraryCache();
        std::string name = nameOf(digest(3));
        // 5000 bytes take two blocks of 4096, and the record takes one more, which makes 12288.
        // The files are written without the cache knowing, so there is no stored total to start
        // from.
        writeFile(file(cache, name + ".qmz"), std::string(5000, 'x'));
        writeFile(file(cache, name + ".heu"), "0");
        EXPECT_EQ(cache.computeSize(), 8192u + 4096u) << "a lost total is recounted, not 0";
        // 12288 plus 4096 is 16384. The next computeSize() returns that kept total although no
        // file has grown.
        EXPECT_EQ(cache.addToSize(4096), 16384u);
        EXPECT_EQ(cache.computeSize(), 16384u);

        writeFile(file(cache, "stray.txt"), "x");
        std::filesystem::create_directory(file(cache, "sub"));
        // The return value is a new count from the libraries, which drops the 4096 added above.
        // The library and its record both stay, since they belong together.
        EXPECT_EQ(cache.removeStrayFiles(), 12288u);
        EXPECT_TRUE(std::filesystem::exists(file(cache, name + ".qmz")));
        EXPECT_TRUE(std::filesystem::exists(file(cache, name + ".heu")));
        EXPECT_FALSE(std::filesystem::exists(file(cache, "stray.txt")));
    });
}

TEST_F(SignedLibraryCacheTest, EnforcementEvictsUntilWithinTheLimit)
{
    withPlayer([&](CorePlayer& player) {
        SignedLibraryCache& cache = *player.signedLibraryCache();
        for (int i = 0; i < 4; ++i) {
            std::vector<uint8_t> bytes = digest(uint8_t(40 * i + 1));
            writeFile(file(cache, nameOf(bytes) + ".qmz"), std::string(40000, 'x'));
            // The lookup writes the record that gives each library its extra block: 40000 bytes
            // round up to 40960, and 4096 more make 45056.
            lookupPath(cache, bytes, "k");
        }
        // Four libraries of 10 blocks and a record block each.
        EXPECT_EQ(cache.computeSize(), 4u * 45056u);
        cache.setFixedLimit(100000);
        // The total starts at 180224. Two evictions bring it to 90112, which is under the limit of
        // 100000 but still above the target of 60000, so a third library goes and one remains.
        cache.enforceLimit();
        EXPECT_EQ(cache.computeSize(), 45056u) << "three evicted, down to 60 % of the limit";
    });
}

} // namespace
