// platform/api/sql/tests/SqlEngineSupport.h: a database file of the test's
// own, opened through the engine side, and the values it reads back.
#pragma once

#include "platform/api/sql/SqlDatabase.h"

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace sqlengine::testing {

inline const uint8_t kKey[16] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 };

// Owns a directory rather than a single file, so that whatever SQLite puts beside the database,
// such as a journal, is removed with it.
class TempDatabaseFile {
public:
    explicit TempDatabaseFile(const std::string& name)
    {
        // The process id keeps parallel test runs apart and the counter keeps objects of one run
        // apart, even under the same name.
        m_dir = std::filesystem::temp_directory_path()
            / ("vh-sql-" + name + "-" + std::to_string(getpid()) + "-" + std::to_string(s_counter++));
        // Clears what an earlier process with the same id may have left.
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
    }
    ~TempDatabaseFile() { std::filesystem::remove_all(m_dir); }
    std::string path() const { return (m_dir / "data.db").string(); }

    // Each call makes a new connection, and creates the file if needed. The failure details are
    // dropped, so callers check the pointer. A length of 0 means no key.
    std::unique_ptr<SqlDatabase> open(const uint8_t* key = kKey, int32_t length = 16) const
    {
        SqlDatabase::Failure failure;
        return SqlDatabase::open(path(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, key, length, failure);
    }
    // Reads the file past the engine, as it is on disk. A missing file gives an empty vector.
    std::vector<uint8_t> bytes() const
    {
        std::ifstream in(path(), std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    void write(const std::vector<uint8_t>& bytes) const
    {
        std::ofstream out(path(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

private:
    static inline int s_counter = 0;
    std::filesystem::path m_dir;
};

// The first column of the first row of sql, as text ("null" for NULL,
// "error" when it fails), with its storage class before it.
inline std::string firstValue(SqlDatabase& db, const std::string& sql)
{
    sqlite3_stmt* statement = nullptr;
    if (db.prepare(sql, false, &statement) != SQLITE_OK)
        return "error";
    // Stays "none" when the step gives no row; "error" comes from a failed prepare.
    std::string text = "none";
    if (db.step(statement) == SQLITE_ROW) {
        switch (sqlite3_column_type(statement, 0)) {
        case SQLITE_INTEGER:
            text = "integer " + std::to_string(sqlite3_column_int64(statement, 0));
            break;
        case SQLITE_FLOAT: {
            char number[64];
            // Seventeen significant digits tell any two doubles apart, and the sign of zero is
            // kept: -0.0 gives "real -0".
            std::snprintf(number, sizeof number, "%.17g", sqlite3_column_double(statement, 0));
            text = std::string("real ") + number;
            break;
        }
        case SQLITE_TEXT:
            text = std::string("text ") + reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            break;
        case SQLITE_BLOB:
            // Only the length is given, not the content.
            text = "blob " + std::to_string(sqlite3_column_bytes(statement, 0));
            break;
        default:
            text = "null";
        }
    }
    sqlite3_finalize(statement);
    return text;
}

} // namespace sqlengine::testing
