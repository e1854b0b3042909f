// platform/api/sql/fuzz/PagesFuzz.cpp: any bytes opened as an encrypted
// database file and read through the codec: its schema, every table's rows,
// an integrity check, a write. A damaged or foreign file reads as invalid
// pages, never as a crash. An input whose first byte is odd is taken as the
// clear pages of such a file, encrypted with the key before it is opened,
// so that what the engine reads behind the codec is any bytes too.
#include "platform/api/sql/PageCodec.h"
#include "platform/api/sql/SqlDatabase.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const uint8_t kKey[16] = { 'p', 'a', 'r', 'l', 'o', 'u', 'r' };

void drain(sqlengine::SqlDatabase& db, const std::string& sql)
{
    sqlite3_stmt* statement = nullptr;
    if (db.prepare(sql, false, &statement) != SQLITE_OK)
        return;
    for (int rows = 0; rows < 1000 && db.step(statement) == SQLITE_ROW; ++rows)
        for (int i = 0; i < sqlite3_column_count(statement); ++i)
            sqlite3_column_blob(statement, i);
    sqlite3_finalize(statement);
}

// The file image of clear pages: each page of the size and reserve its
// first page's header gives, encrypted; the bytes unchanged when the header
// gives no format the codec can carry.
std::vector<uint8_t> encryptedImage(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> image(data, data + size);
    if (size < 24)
        return image;
    const int32_t field = int32_t(data[16]) << 8 | data[17];
    const int32_t pageSize = field == 1 ? 65536 : field;
    const int32_t reserve = data[20];
    if (pageSize < 512 || (pageSize & (pageSize - 1)) || !sqlengine::PageCodec::carries(pageSize, reserve))
        return image;
    sqlengine::PageCodec codec(kKey, 7);
    for (size_t offset = 0; offset + size_t(pageSize) <= size; offset += size_t(pageSize)) {
        const uint8_t* out = codec.encrypt(&image[offset], uint32_t(offset / size_t(pageSize) + 1), pageSize,
            reserve, sqlengine::PageCodec::kWriteFile);
        if (out)
            std::copy(out, out + pageSize, image.begin() + std::ptrdiff_t(offset));
    }
    return image;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = "/tmp/vh-sql-pages-fuzz-" + std::to_string(getpid()) + ".db";
    {
        const bool clear = size > 0 && (data[0] & 1);
        const std::vector<uint8_t> image
            = clear ? encryptedImage(data + 1, size - 1) : std::vector<uint8_t>(data, data + size);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    }
    sqlengine::SqlDatabase::Failure failure;
    if (auto db = sqlengine::SqlDatabase::open(path, SQLITE_OPEN_READWRITE, kKey, 7, failure)) {
        drain(*db, "SELECT name, sql FROM sqlite_master");
        drain(*db, "PRAGMA quick_check");
        sqlite3_stmt* tables = nullptr;
        if (db->prepare("SELECT name FROM sqlite_master WHERE type = 'table' LIMIT 8", false, &tables)
            == SQLITE_OK) {
            while (db->step(tables) == SQLITE_ROW)
                if (const auto* name = sqlite3_column_text(tables, 0))
                    drain(*db,
                        "SELECT * FROM " + sqlengine::quoteIdentifier(reinterpret_cast<const char*>(name)));
            sqlite3_finalize(tables);
        }
        db->exec("CREATE TABLE IF NOT EXISTS fuzz (v DATE); INSERT INTO fuzz VALUES ('2011-03-05')");
    }
    std::remove(path.c_str());
    std::remove((path + "-journal").c_str());
    return 0;
}
