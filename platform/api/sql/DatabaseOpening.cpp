// platform/api/sql/DatabaseOpening.cpp
#include "platform/api/sql/DatabaseOpening.h"

#include "platform/api/sql/CodecVfs.h"
#include "platform/api/sql/ConnectionTexts.h"
#include "platform/api/sql/PageCodec.h"

#include <sqlite3.h>

#include <fstream>

namespace sqlengine {

namespace {

SqlDatabase::Failure failureOf(int code, int32_t detailId, const char* message)
{
    return SqlDatabase::Failure { code, message ? message : "", ErrorDetail { detailId, {} } };
}

// Whether the file at path has room for the codec in every page. Page 1's
// bytes 16 to 23 stay in clear in an encrypted file, so its page size and
// reserve can be read before any key is tried; a file too short for them
// is a new database.
bool fileHasReserve(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    uint8_t header[24] = {};
    if (!in.read(reinterpret_cast<char*>(header), sizeof header))
        return true;
    int32_t pageSize = (header[16] << 8) | header[17];
    if (pageSize == 1)
        pageSize = 65536;
    return PageCodec::carries(pageSize, header[20]);
}

// A new file is stamped with this system's user version; a file made
// elsewhere keeps its own.
void stampUserVersion(SqlDatabase& db, const std::optional<std::string>& schema, bool existed)
{
    if (existed)
        return;
    db.exec("PRAGMA " + (schema ? quoteIdentifier(*schema) + "." : std::string())
        + "user_version = " + std::to_string(kOwnUserVersion));
}

} // namespace

int writePragma(SqlDatabase& db, const std::string& name, int64_t value)
{
    return db.exec("PRAGMA " + name + " = " + std::to_string(value));
}

int64_t readPragma(SqlDatabase& db, const std::string& name)
{
    sqlite3_stmt* statement = nullptr;
    if (db.prepare("PRAGMA " + name, false, &statement) != SQLITE_OK)
        return 0;
    int64_t value = 0;
    if (sqlite3_step(statement) == SQLITE_ROW)
        value = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    return value;
}

OpenOutcome openDatabase(const OpenRequest& request)
{
    OpenOutcome outcome;
    const bool memory = request.path.empty() || request.path == ":memory:";
    const bool existed = request.existed && !memory;
    // 1. A key for a file made without the codec's room would be taken for
    // garbage pages (and then overwritten): refused before anything opens.
    if (request.key && existed && !fileHasReserve(request.path)) {
        outcome.failure = failureOf(SQLITE_CANTOPEN, 1011,
            "An encryption key cannot be specified when the database is not encrypted.");
        return outcome;
    }
    // 2. The handle, with the key when there is one. The engine side reads
    // the schema at once, so a wrong key fails here with the engine's code.
    const uint8_t* key = request.key ? request.key->data() : nullptr;
    const int32_t keyLength = request.key ? int32_t(request.key->size()) : 0;
    SqlDatabase::Failure failure;
    std::unique_ptr<SqlDatabase> db = SqlDatabase::open(request.path,
        request.flags | (request.serialisedByOwner ? SQLITE_OPEN_NOMUTEX : 0), key, keyLength, failure);
    if (!db) {
        if (failure.code == SQLITE_CANTOPEN)
            outcome.failure = failureOf(SQLITE_CANTOPEN, 1001, "Connection closed.");
        else
            outcome.failure = std::move(failure);
        return outcome;
    }
    // 3. Configuration; a new file takes it, an existing one keeps its own.
    if (db->exec("PRAGMA encoding = 'UTF-16'") != SQLITE_OK) {
        outcome.failure = db->lastFailure();
        outcome.failure.code = SQLITE_CANTOPEN;
        return outcome;
    }
    if (request.autoCompact && writePragma(*db, "auto_vacuum", 1) != SQLITE_OK) {
        outcome.failure = failureOf(SQLITE_CANTOPEN, 1005, "Auto compact could not be turned on.");
        return outcome;
    }
    if (request.pageSize != 1024 && writePragma(*db, "page_size", request.pageSize) != SQLITE_OK) {
        outcome.failure = failureOf(SQLITE_CANTOPEN, 1006, "The pageSize value could not be set.");
        return outcome;
    }
    // 4. The probe: reading the catalogue fails on a wrong key or on a file
    // that is not a database.
    sqlite3_stmt* probe = nullptr;
    const int rc = db->prepare("select * from sqlite_master;", false, &probe);
    sqlite3_finalize(probe);
    if (rc != SQLITE_OK) {
        outcome.failure = db->lastFailure();
        return outcome;
    }
    // 5. The user version.
    outcome.userVersion = existed ? int32_t(readPragma(*db, "user_version")) : kOwnUserVersion;
    if (!memory)
        stampUserVersion(*db, std::nullopt, existed);
    outcome.database = std::move(db);
    return outcome;
}

int attachDatabase(SqlDatabase& db, const std::string& path, const std::string& name, bool existed,
    const std::optional<std::vector<uint8_t>>& key, SqlDatabase::Failure& failure)
{
    const bool memory = path.empty() || path == ":memory:";
    uint64_t token = 0;
    if (key && !memory)
        token = CodecVfs::depositKey(key->data(), int32_t(key->size()));
    int rc = db.exec(attachStatement(path, name, token));
    if (token)
        CodecVfs::forgetKey(token);
    if (rc == SQLITE_OK && token) {
        // As for the main file: a new encrypted file gets the codec's room.
        int reserve = PageCodec::kReserve;
        sqlite3_file_control(db.handle(), name.c_str(), SQLITE_FCNTL_RESERVE_BYTES, &reserve);
        db.exec("PRAGMA temp_store = MEMORY");
    }
    if (rc == SQLITE_OK)
        rc = db.syncConversions();
    if (rc != SQLITE_OK) {
        failure = db.lastFailure();
        failure.code = rc == SQLITE_ERROR ? SQLITE_CANTOPEN : rc;
        return failure.code;
    }
    if (!memory)
        stampUserVersion(db, name, existed);
    return SQLITE_OK;
}

} // namespace sqlengine
