// platform/api/sql/tests/PageCodecTest.cpp: pages encrypted one by one with
// a fresh nonce, verified by their tag, page 1's format bytes in clear; the
// engine reading and writing through the codec's file layer; re-keying;
// in-memory databases left alone.
#include "platform/api/sql/PageCodec.h"
#include "platform/api/sql/CodecVfs.h"
#include "platform/api/sql/tests/SqlEngineSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace sqlengine::testing {
namespace {

constexpr int32_t kPage = 1024;

// Fills a page with a repeatable pattern and then sets the header fields that SQLite keeps on page
// 1. For other page numbers these bytes are ordinary data.
std::vector<uint8_t> samplePage(uint8_t seed)
{
    std::vector<uint8_t> page(kPage);
    for (size_t i = 0; i < page.size(); ++i)
        page[i] = uint8_t(seed + i * 7);
    // SQLite stores the page size big-endian at offset 16, so 1024 becomes the bytes 4 and 0.
    // Offset 20 holds the count of reserved bytes at the end of each page.
    page[16] = kPage >> 8;
    page[17] = kPage & 0xFF;
    page[20] = PageCodec::kReserve;
    return page;
}

TEST(PageCodecTest, OnePageWrittenTwiceGivesTwoImagesThatDecryptAlike)
{
    PageCodec codec(kKey, 16);
    const std::vector<uint8_t> page = samplePage(3);
    const uint8_t* image = codec.encrypt(page.data(), 2, kPage, PageCodec::kReserve, PageCodec::kWriteFile);
    ASSERT_NE(image, nullptr);
    // Copied out before the codec is called again, so the two images can be compared whatever
    // buffer the returned pointer leads to.
    std::vector<uint8_t> first(image, image + kPage);
    image = codec.encrypt(page.data(), 2, kPage, PageCodec::kReserve, PageCodec::kWriteFile);
    std::vector<uint8_t> second(image, image + kPage);
    EXPECT_NE(first, second) << "a fresh nonce each write";
    // Only the bytes before the reserve are page data. The reserve holds the tag and the nonce, so
    // it is left out of the comparisons.
    const size_t usable = kPage - PageCodec::kReserve;
    EXPECT_FALSE(std::equal(page.begin(), page.begin() + usable, first.begin())) << "the data is encrypted";
    for (std::vector<uint8_t>* copy : { &first, &second }) {
        // Decrypts in place. Two different images give back one page because each carries its own
        // nonce.
        EXPECT_TRUE(codec.decrypt(copy->data(), 2, kPage, PageCodec::kReserve));
        EXPECT_TRUE(std::equal(page.begin(), page.begin() + usable, copy->begin()));
    }
}

TEST(PageCodecTest, AnyFlippedBitReadsAsZeros)
{
    PageCodec codec(kKey, 16);
    const std::vector<uint8_t> page = samplePage(9);
    const uint8_t* image = codec.encrypt(page.data(), 1, kPage, PageCodec::kReserve, PageCodec::kWriteFile);
    const std::vector<uint8_t> stored(image, image + kPage);
    // Page 1's format bytes are in clear.
    EXPECT_TRUE(std::equal(page.begin() + 16, page.begin() + 24, stored.begin() + 16));
    const int32_t usable = kPage - PageCodec::kReserve;
    // In the data, the encrypted tag, the nonce.
    for (int32_t at : { 0, 100, usable - 1, usable, usable + 15, usable + 16, usable + 31 }) {
        // A fresh copy each round, because a failed decrypt overwrites the buffer.
        std::vector<uint8_t> damaged = stored;
        damaged[size_t(at)] ^= 0x10;
        EXPECT_FALSE(codec.decrypt(damaged.data(), 1, kPage, PageCodec::kReserve)) << at;
        // A page that fails its check is wiped as a whole, so no partly decrypted bytes reach the
        // caller.
        EXPECT_TRUE(std::all_of(damaged.begin(), damaged.end(), [](uint8_t b) { return b == 0; })) << at;
    }
    std::vector<uint8_t> wrongKey = stored;
    // The same bytes with length 15 make another key: repetition fills the sixteenth byte with 1
    // where the full key has 16.
    PageCodec other(kKey, 15);
    EXPECT_FALSE(other.decrypt(wrongKey.data(), 1, kPage, PageCodec::kReserve));
}

TEST(PageCodecTest, AShortKeyIsRepeatedToSixteenBytes)
{
    const uint8_t five[5] = { 0xA0, 0xA1, 0xA2, 0xA3, 0xA4 };
    // Five bytes three times make fifteen, and the sixteenth starts the key over with 0xA0.
    const uint8_t sixteen[16]
        = { 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA0 };
    PageCodec shortKey(five, 5);
    // The slot keeps the length as it was given, though its bytes are already filled up to
    // sixteen.
    EXPECT_EQ(shortKey.writeSlot().length(), 5);
    EXPECT_EQ(std::memcmp(shortKey.writeSlot().bytes(), sixteen, 16), 0);
    PageCodec fullKey(sixteen, 16);
    const std::vector<uint8_t> page = samplePage(1);
    const uint8_t* image
        = shortKey.encrypt(page.data(), 3, kPage, PageCodec::kReserve, PageCodec::kWriteFile);
    std::vector<uint8_t> stored(image, image + kPage);
    // A codec given the sixteen bytes outright reads what the short key wrote, so both use the
    // same key.
    EXPECT_TRUE(fullKey.decrypt(stored.data(), 3, kPage, PageCodec::kReserve));
    PageCodec none(nullptr, 0);
    // With no key, pages go through unchanged in both directions.
    EXPECT_TRUE(none.passes(PageCodec::kRead) && none.passes(PageCodec::kWriteFile));
}

TEST(PageCodecTest, AnEncryptedFileHoldsNoPlaintextAndReadsBackOnlyWithItsKey)
{
    TempDatabaseFile file("codec");
    {
        // The inner block closes the connection before the raw bytes are read.
        auto db = file.open();
        ASSERT_TRUE(db);
        ASSERT_EQ(db->exec("CREATE TABLE notes (body TEXT); BEGIN;"
                           "INSERT INTO notes VALUES ('strawberry swirl');"
                           "INSERT INTO notes VALUES ('mint chip'); COMMIT;"),
            SQLITE_OK)
            << db->lastFailure().message;
        // A transaction rolled back: the journal's pages are put back.
        ASSERT_EQ(db->exec("BEGIN; UPDATE notes SET body = 'gone'; ROLLBACK;"), SQLITE_OK);
        // The first row has its old text again, so the rollback restored the page correctly
        // through the codec.
        EXPECT_EQ(firstValue(*db, "SELECT body FROM notes ORDER BY rowid"), "text strawberry swirl");
        EXPECT_EQ(firstValue(*db, "PRAGMA temp_store"), "integer 2") << "temporary pages stay in memory";
    }
    const std::vector<uint8_t> bytes = file.bytes();
    ASSERT_GE(bytes.size(), 1024u);
    // Built from iterators, so zero bytes do not end the string and find searches the whole file.
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(text.find("strawberry"), std::string::npos);
    // A clear SQLite file begins with this text, so the start of page 1 is encrypted as well, up
    // to the format bytes.
    EXPECT_EQ(text.find("SQLite format"), std::string::npos);
    EXPECT_EQ(bytes[20], PageCodec::kReserve) << "the reserve stands in clear";
    {
        auto db = file.open();
        EXPECT_EQ(firstValue(*db, "SELECT count(*) FROM notes"), "integer 2");
    }
    {
        const uint8_t wrong[16] = {};
        auto db = file.open(wrong, 16);
        // Either way of failing will do: no connection at all, or a first query that cannot be
        // prepared. The null check comes first so that a missing connection is not dereferenced.
        ASSERT_TRUE(db == nullptr || firstValue(*db, "SELECT count(*) FROM notes") == "error");
    }
}

TEST(PageCodecTest, ReKeyingEncryptsAFileWithTheReserveAndRefusesOneWithout)
{
    TempDatabaseFile reserved("rekey");
    {
        // An empty key: a codec whose slots let pages through, and the
        // reserve in a new file.
        auto db = reserved.open(kKey, 0);
        ASSERT_TRUE(db);
        ASSERT_EQ(db->exec("CREATE TABLE t (v TEXT); INSERT INTO t VALUES ('vanilla bean');"), SQLITE_OK);
        EXPECT_TRUE(db->hasReserve());
    }
    auto text = [](const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); };
    // Proves that the text can be found while the file is clear, which gives the later search for
    // the encrypted file its meaning.
    EXPECT_NE(text(reserved.bytes()).find("vanilla bean"), std::string::npos);
    {
        auto db = reserved.open(nullptr, 0);
        ASSERT_EQ(db->rekey(kKey, 16), SQLITE_OK) << db->lastFailure().message;
        // The connection that changed the key must go on reading and writing with the new one,
        // without being reopened.
        EXPECT_EQ(firstValue(*db, "SELECT v FROM t"), "text vanilla bean");
        EXPECT_EQ(db->exec("INSERT INTO t VALUES ('after')"), SQLITE_OK);
    }
    EXPECT_EQ(text(reserved.bytes()).find("vanilla bean"), std::string::npos);
    // The temporary connection lives until the end of the full expression, so it is still open
    // while the value is read. It uses kKey by default, and the count of 2 includes the row added
    // after re-keying.
    EXPECT_EQ(firstValue(*reserved.open(), "SELECT count(*) FROM t"), "integer 2");
    {
        // And back to clear with an empty key.
        auto db = reserved.open();
        ASSERT_EQ(db->rekey(nullptr, 0), SQLITE_OK);
    }
    EXPECT_NE(text(reserved.bytes()).find("vanilla bean"), std::string::npos);

    TempDatabaseFile plain("plain");
    sqlite3* handle = nullptr;
    // Made through plain SQLite, so its pages have no reserve and no room for a tag and a nonce.
    ASSERT_EQ(sqlite3_open(plain.path().c_str(), &handle), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(handle, "CREATE TABLE t (v)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(handle);
    auto opened = plain.open(nullptr, 0);
    ASSERT_TRUE(opened);
    EXPECT_FALSE(opened->hasReserve());
    // Refused with a code of its own.
    EXPECT_EQ(opened->rekey(kKey, 16), kCodecNoReserve);
    // Under an open transaction: busy.
    auto keyed = reserved.open(nullptr, 0);
    // BEGIN alone takes no lock in SQLite; the SELECT is what starts the read transaction. The
    // file is in clear again by now, hence the empty key.
    ASSERT_EQ(keyed->exec("BEGIN; SELECT * FROM t;"), SQLITE_OK);
    EXPECT_EQ(keyed->rekey(kKey, 16), SQLITE_BUSY);
}

TEST(PageCodecTest, InMemoryDatabasesStayInClear)
{
    SqlDatabase::Failure failure;
    auto db = SqlDatabase::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, kKey, 16, failure);
    ASSERT_TRUE(db);
    // A key was passed, yet no codec is set up for the in-memory database.
    EXPECT_EQ(CodecVfs::codecOf(db->handle(), "main"), nullptr);
    ASSERT_EQ(db->exec("ATTACH ':memory:' AS side; CREATE TABLE side.t (v); INSERT INTO side.t VALUES (1)"),
        SQLITE_OK);
    // An attached in-memory database is refused a codec in the same way, and its rows stay
    // readable.
    EXPECT_EQ(CodecVfs::attachCodec(db->handle(), "side", kKey, 16), nullptr);
    EXPECT_EQ(firstValue(*db, "SELECT v FROM side.t"), "integer 1");
}

TEST(PageCodecTest, AnAttachedFileTakesItsKeyFromItsName)
{
    TempDatabaseFile main("main");
    TempDatabaseFile side("side");
    auto db = main.open();
    // The key is left with the file layer and only a token for it goes into the URI, so the text
    // of the ATTACH statement does not hold the key.
    const uint64_t token = CodecVfs::depositKey(kKey, 16);
    const std::string attach = "ATTACH '" + codecUri(side.path(), token) + "' AS side";
    ASSERT_EQ(db->exec(attach), SQLITE_OK) << db->lastFailure().message;
    ASSERT_TRUE(CodecVfs::attachCodec(db->handle(), "side", kKey, 16));
    ASSERT_EQ(db->exec("CREATE TABLE side.t (v TEXT); INSERT INTO side.t VALUES ('rocky road')"), SQLITE_OK);
    // Closes both files before the raw bytes of the attached one are read.
    db.reset();
    const std::vector<uint8_t> bytes = side.bytes();
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()).find("rocky road"), std::string::npos);
    // The file opens by itself with the same key, so nothing in it depends on having been
    // attached.
    EXPECT_EQ(firstValue(*side.open(), "SELECT v FROM t"), "text rocky road");
}

} // namespace
} // namespace sqlengine::testing
