// platform/api/sql/fuzz/PagesFuzz.cpp: any bytes opened as an encrypted
// database file and read through the codec: its schema, every table's rows,
// an integrity check, a write. A damaged or foreign file reads as invalid
// pages, never as a crash.
#include "platform/api/sql/SqlDatabase.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = "/tmp/vh-sql-pages-fuzz-" + std::to_string(getpid()) + ".db";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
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
