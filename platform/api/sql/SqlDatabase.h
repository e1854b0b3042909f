// platform/api/sql/SqlDatabase.h
//
// SqlDatabase: one engine handle as the SQL API uses it. It opens the
// database through the codec's file layer (with a key: encrypted, 32
// reserved bytes a page), prepares statements in the user-statement mode
// or without it, steps them, and keeps the last failure with its detail
// id and arguments. It also holds what the stock engine does not do
// itself: the extended affinities' conversions, made by temporary
// triggers on every table column that has one (kept in step with the
// schema: at open, and after a statement that creates, alters or drops a
// table), the key change that rewrites every page, and the column lists
// of the schema results.
//
// One thread at a time uses a handle (the connection's worker, or the
// player's thread for a synchronous connection).
#pragma once

#include "platform/api/sql/ColumnAffinity.h"
#include "platform/api/sql/StatementRules.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_context;
struct sqlite3_value;
struct sqlite3_mutex;

namespace sqlengine {

// The codec's own result code: a database without the reserve cannot be
// encrypted.
constexpr int kCodecNoReserve = 102;

// One column of a table or view in a schema result.
struct ColumnInfo {
    std::string name;
    std::optional<std::string> dataType;
    std::string collationType; // "noCase" or "binary"
    bool primaryKey = false;
    bool allowNull = true;
    bool autoIncrement = false;
};

class SqlDatabase {
public:
    struct Failure {
        int code = 0;
        std::string message;
        ErrorDetail detail;
    };

    // The database at path (flags: the engine's open flags; key null for
    // none). Null with failure filled when it cannot be opened.
    static std::unique_ptr<SqlDatabase> open(
        const std::string& path, int flags, const uint8_t* key, int32_t keyLength, Failure& failure);
    ~SqlDatabase();
    SqlDatabase(const SqlDatabase&) = delete;
    SqlDatabase& operator=(const SqlDatabase&) = delete;

    sqlite3* handle() const { return m_db; }

    // One statement of sql (UTF-8 or UTF-16); the rest's start in tail.
    int prepare(const std::string& sql, bool userMode, sqlite3_stmt** statement, const char** tail = nullptr);
    int prepare16(
        const void* sql, int bytes, bool userMode, sqlite3_stmt** statement, const void** tail = nullptr);
    // A step; a failure is kept, and a finished statement that changed a
    // table's columns brings the conversions up to date.
    int step(sqlite3_stmt* statement);
    // Every statement of sql, prepared and stepped to its end.
    int exec(const std::string& sql, bool userMode = false);
    const Failure& lastFailure() const { return m_failure; }
    // The engine's code of the first action the last preparation reported
    // (9 delete, 18 insert, 21 select, 23 update ...), -1 for none: a
    // statement's kind.
    int firstAction() const { return m_firstAction; }

    // The key of an open database, before its pages are read: 5 while a
    // transaction is open.
    int setKey(const uint8_t* key, int32_t length);
    // Every page rewritten under the new key (empty: in clear).
    int rekey(const uint8_t* key, int32_t length);
    bool hasReserve();
    bool hasOpenTransaction() const;

    // The affinity of a result column that comes straight from a table
    // column; NONE otherwise.
    Affinity columnAffinity(sqlite3_stmt* statement, int column);
    // The columns of table or view name in database.
    std::vector<ColumnInfo> loadColumnInfo(const std::string& database, const std::string& name, bool view);
    // The conversion triggers made again for every table.
    int syncConversions();

private:
    explicit SqlDatabase(sqlite3* db);
    static int authorize(
        void* self, int action, const char* a, const char* b, const char* db, const char* trigger);
    static void convert(sqlite3_context* context, int argc, sqlite3_value** argv);
    int prepareText(const char* sql, int bytes, bool userMode, sqlite3_stmt** statement, const char** tail);
    void beginPrepare(bool userMode);
    int finishPrepare(int rc, sqlite3_stmt** statement);
    int fail(int code, const std::string& message, ErrorDetail detail);
    int failFromEngine(int code);
    int rewritePages(int64_t pages, bool toNew, int64_t& done);
    int pageSize();

    sqlite3* m_db;
    Failure m_failure;
    bool m_userMode = false;
    int m_firstAction = -1;
    bool m_ddlSeen = false;
    bool m_syncing = false;
    bool m_engineTableTarget = false;
    std::optional<Refusal> m_refusal;
    std::optional<Refusal> m_engineTable;
    std::optional<ErrorDetail> m_conversionDetail;
    std::vector<std::string> m_triggers;
};

// "name" as an SQL identifier: in double quotes, inner ones doubled.
std::string quoteIdentifier(const std::string& name);

} // namespace sqlengine
