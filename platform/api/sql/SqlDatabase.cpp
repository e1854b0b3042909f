// platform/api/sql/SqlDatabase.cpp
#include "platform/api/sql/SqlDatabase.h"

#include "platform/api/sql/CodecVfs.h"

#include <sqlite3.h>

#include <cctype>
#include <cstring>
#include <strings.h>
#include <vector>

namespace sqlengine {

namespace {

// The conversion triggers' names: temporary, of this handle only, never
// stored in a database file.
constexpr const char* kTriggerPrefix = "vh_affinity_";

// When a value stored into a column of affinity needs the conversion (the
// engine's own affinity has already made what it can of it); null for
// affinities the engine's own handling leaves as they should be.
const char* conversionNeeded(Affinity affinity)
{
    // "%1" stands for the new value and is filled in by syncConversions, more than once where a
    // test names it twice. The boolean test, for example, leaves a stored 0 or 1 alone but sends
    // an integer 2, a real 1.0 or a text to the conversion.
    switch (affinity) {
    case Affinity::kInteger:
        return "typeof(%1) IN ('real','text','blob')";
    case Affinity::kNumeric:
    case Affinity::kReal:
        return "typeof(%1) IN ('text','blob')";
    case Affinity::kDate:
        return "typeof(%1) = 'text'";
    case Affinity::kBoolean:
        return "(typeof(%1) IN ('text','real') OR (typeof(%1) = 'integer' AND %1 NOT IN (0, 1)))";
    case Affinity::kByteArray:
        return "typeof(%1) = 'blob'";
    default:
        return nullptr;
    }
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to)
{
    // The search resumes behind the inserted text, so a replacement that itself holds the searched
    // text is not replaced again: a"b becomes a""b and the loop ends. This also keeps a column
    // that is itself named %1 intact when a conversion test is filled in.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string columnText(sqlite3_stmt* statement, int column)
{
    // The engine's pointer is good only until the statement is stepped or finalized, so callers
    // get a copy; SQL NULL becomes an empty string.
    const auto* text = sqlite3_column_text(statement, column);
    return text ? reinterpret_cast<const char*>(text) : "";
}

// A statement that may have changed a table's columns: one that writes,
// led by CREATE, ALTER or DROP.
bool changesSchema(sqlite3_stmt* statement)
{
    // The cheapest test comes first: a SELECT is read-only and leaves here without its text being
    // looked at.
    if (sqlite3_stmt_readonly(statement))
        return false;
    const char* sql = sqlite3_sql(statement);
    while (sql && std::isspace(uint8_t(*sql)))
        ++sql;
    // Checked at every insert's and update's end: most are told apart by
    // their first letter.
    if (!sql || ((*sql | 0x20) != 'c' && (*sql | 0x20) != 'a' && (*sql | 0x20) != 'd'))
        return false;
    // The first letter alone is not enough: DELETE passes the test above with its 'd' and is told
    // from DROP only here.
    return strncasecmp(sql, "create", 6) == 0 || strncasecmp(sql, "alter", 5) == 0
        || strncasecmp(sql, "drop", 4) == 0;
}

} // namespace

// Makes any name usable inside SQL text by doubling its quotes: my"tab becomes "my""tab". Every
// name put into the generated SQL of this class goes through it.
std::string quoteIdentifier(const std::string& name)
{
    return "\"" + replaceAll(name, "\"", "\"\"") + "\"";
}

SqlDatabase::SqlDatabase(sqlite3* db)
    : m_db(db)
{
    // Both registrations hand the engine this object's address, so the object must stay where it
    // is for as long as the handle may call back. The function has to exist before syncConversions
    // creates triggers that call it.
    sqlite3_set_authorizer(m_db, &SqlDatabase::authorize, this);
    sqlite3_create_function_v2(
        m_db, "vh_affinity", 2, SQLITE_UTF8, this, &SqlDatabase::convert, nullptr, nullptr, nullptr);
}

SqlDatabase::~SqlDatabase()
{
    // The handle is owned by this object. The v2 form accepts statements that are still
    // unfinalized: the engine then frees the handle once the last of them is gone.
    sqlite3_close_v2(m_db);
}

std::unique_ptr<SqlDatabase> SqlDatabase::open(
    const std::string& path, int flags, const uint8_t* key, int32_t keyLength, Failure& failure)
{
    // The file layer must be registered first, because sqlite3_open_v2 below selects it by name.
    if (!CodecVfs::install()) {
        failure = Failure { SQLITE_ERROR, "the codec's file layer could not be registered", {} };
        return nullptr;
    }
    // An empty path means an in-memory database, and those take no key: the token stays 0 and the
    // steps for encrypted files further down are skipped.
    const bool memory = path.empty() || path == ":memory:";
    uint64_t token = 0;
    if (key && !memory)
        token = CodecVfs::depositKey(key, keyLength);
    sqlite3* db = nullptr;
    const std::string name = memory ? std::string(":memory:") : codecUri(path, token);
    // The key itself never appears in the name: it waits under the token while the engine opens
    // the file, and is withdrawn straight after, whether or not the open succeeded.
    const int rc = sqlite3_open_v2(name.c_str(), &db, flags | SQLITE_OPEN_URI, CodecVfs::kName);
    if (token)
        CodecVfs::forgetKey(token);
    if (rc != SQLITE_OK) {
        // A failed open can still leave a handle. Its message must be copied before the handle is
        // closed, since the text belongs to it; without a handle, memory ran out.
        failure = Failure { rc, db ? sqlite3_errmsg(db) : "out of memory", {} };
        sqlite3_close_v2(db);
        return nullptr;
    }
    // Only primary result codes are wanted, so that comparisons with plain codes such as
    // SQLITE_BUSY hold.
    sqlite3_extended_result_codes(db, 0);
    std::unique_ptr<SqlDatabase> database(new SqlDatabase(db));
    if (token) {
        // The call reads the wanted size from this variable and writes the previous one back into
        // it, so a constant cannot be passed.
        int reserve = PageCodec::kReserve;
        sqlite3_file_control(db, "main", SQLITE_FCNTL_RESERVE_BYTES, &reserve);
        // Temporary tables, sorts and statement journals hold pages of the
        // database in clear: in memory, never in a file.
        sqlite3_exec(db, "PRAGMA temp_store = MEMORY", nullptr, nullptr, nullptr);
    }
    // The triggers live only in this handle's temp schema and so have to be built at every open.
    // On failure the message is taken before the database object goes out of scope and closes the
    // handle.
    if (const int synced = database->syncConversions(); synced != SQLITE_OK) {
        failure = database->lastFailure();
        return nullptr;
    }
    return database;
}

namespace {

bool writesCatalogue(int action, const char* table)
{
    if (action != SQLITE_INSERT && action != SQLITE_UPDATE && action != SQLITE_DELETE)
        return false;
    // For CREATE TABLE the engine first reports an INSERT on sqlite_master and only then the
    // table's creation. Names are compared without regard to case, as the engine does.
    return table
        && (sqlite3_stricmp(table, "sqlite_master") == 0
            || sqlite3_stricmp(table, "sqlite_temp_master") == 0);
}

} // namespace

int SqlDatabase::authorize(void* self, int action, const char* a, const char* b, const char* db, const char*)
{
    // Called by the engine while a statement is compiled, once for each thing it would do.
    // Verdicts are collected in the members that beginPrepare cleared and are acted upon in
    // finishPrepare.
    auto* database = static_cast<SqlDatabase*>(self);
    // A schema change first asks to write the catalogue table; that row is
    // the engine's, not what the statement is.
    if (database->m_firstAction < 0 && !writesCatalogue(action, a))
        database->m_firstAction = action;
    // Outside user mode everything is allowed, which is what lets syncConversions read the
    // catalogue tables. The first action is recorded above in either mode.
    if (!database->m_userMode)
        return SQLITE_OK;
    if (StatementRules::isSchemaChange(action))
        database->m_ddlSeen = true;
    Refusal refusal;
    switch (StatementRules::judge(action, a, b, db, refusal)) {
    case StatementRules::Verdict::kRefuse:
        // The first refusal is the one reported; later ones for the same statement do not replace
        // it.
        if (!database->m_refusal)
            database->m_refusal = std::move(refusal);
        return SQLITE_DENY;
    case StatementRules::Verdict::kEngineTableTarget:
        database->m_engineTableTarget = true;
        [[fallthrough]];
    case StatementRules::Verdict::kEngineTableUse:
        // Use of an engine table is noted but not denied yet, because it may belong to a schema
        // change that has not been reported so far; finishPrepare decides once all actions are
        // known. A target replaces a plain use noted earlier.
        if (!database->m_engineTable || database->m_engineTableTarget)
            database->m_engineTable = std::move(refusal);
        return SQLITE_OK;
    case StatementRules::Verdict::kAllow:
        break;
    }
    return SQLITE_OK;
}

void SqlDatabase::beginPrepare(bool userMode)
{
    // Must run directly before each compile, with finishPrepare directly after it; otherwise one
    // statement would be judged by what an earlier one left in these members.
    m_userMode = userMode;
    m_firstAction = -1;
    m_ddlSeen = false;
    m_engineTableTarget = false;
    m_refusal.reset();
    m_engineTable.reset();
}

int SqlDatabase::finishPrepare(int rc, sqlite3_stmt** statement)
{
    // User mode ends with the compile, so statements this class prepares for itself afterwards are
    // not judged as the user's.
    m_userMode = false;
    // The engine's own tables are not there for user statements, but for
    // the rows a schema change writes into them.
    if (rc == SQLITE_OK && m_engineTable && (m_engineTableTarget || !m_ddlSeen)) {
        // The compile itself succeeded here, so the statement exists and has to be released before
        // the caller is told of a failure. A SELECT on a catalogue table ends this way: a use was
        // noted and no schema change seen.
        sqlite3_finalize(*statement);
        *statement = nullptr;
        Refusal refusal = std::move(*m_engineTable);
        m_engineTable.reset();
        return fail(SQLITE_ERROR, refusal.message, std::move(refusal.detail));
    }
    if (rc == SQLITE_OK)
        return rc;
    // A denial makes the engine fail with a general authorization message; the refusal kept by
    // authorize says what was wrong and is reported in its place.
    if (m_refusal) {
        Refusal refusal = std::move(*m_refusal);
        m_refusal.reset();
        return fail(SQLITE_ERROR, refusal.message, std::move(refusal.detail));
    }
    return failFromEngine(rc);
}

int SqlDatabase::prepare(const std::string& sql, bool userMode, sqlite3_stmt** statement, const char** tail)
{
    // The tail points into the text of sql, so the caller must keep that string alive and
    // unchanged while it uses the tail.
    return prepareText(sql.c_str(), int(sql.size()), userMode, statement, tail);
}

int SqlDatabase::prepareText(
    const char* sql, int bytes, bool userMode, sqlite3_stmt** statement, const char** tail)
{
    *statement = nullptr;
    Refusal refusal;
    // Text rules come before the compile, so a statement refused by them never reaches the engine.
    // The copy takes exactly bytes characters, so the count must be the real length and not -1.
    if (userMode && StatementRules::refusesText(std::string(sql, size_t(bytes)), refusal))
        return fail(SQLITE_ERROR, refusal.message, std::move(refusal.detail));
    beginPrepare(userMode);
    const int rc = sqlite3_prepare_v2(m_db, sql, bytes, statement, tail);
    return finishPrepare(rc, statement);
}

int SqlDatabase::prepare16(
    const void* sql, int bytes, bool userMode, sqlite3_stmt** statement, const void** tail)
{
    *statement = nullptr;
    // The first word, for the refusal the authorizer cannot see.
    std::string head;
    // Units outside ASCII become spaces, one for one, and at most 256 units are taken; the full
    // text goes to the engine untouched.
    const auto* units = static_cast<const char16_t*>(sql);
    for (int i = 0; i < bytes / 2 && head.size() < 256; ++i)
        head += units[i] < 0x80 ? char(units[i]) : ' ';
    Refusal refusal;
    if (userMode && StatementRules::refusesText(head, refusal))
        return fail(SQLITE_ERROR, refusal.message, std::move(refusal.detail));
    beginPrepare(userMode);
    const int rc = sqlite3_prepare16_v2(m_db, sql, bytes, statement, tail);
    return finishPrepare(rc, statement);
}

int SqlDatabase::step(sqlite3_stmt* statement)
{
    // Cleared before every run: convert fills it from inside sqlite3_step, and a detail left by an
    // earlier failure would otherwise be attached to an unrelated error.
    m_conversionDetail.reset();
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_DONE) {
        // A new or altered table needs triggers before the next write to it. When rebuilding them
        // fails, that code is returned in place of SQLITE_DONE although the statement itself has
        // completed.
        if (!m_syncing && changesSchema(statement)) {
            const int synced = syncConversions();
            if (synced != SQLITE_OK)
                return synced;
        }
        return rc;
    }
    if (rc == SQLITE_ROW)
        return rc;
    // A failed conversion carries its own detail; for other errors failFromEngine derives one from
    // the engine's message.
    if (m_conversionDetail) {
        ErrorDetail detail = std::move(*m_conversionDetail);
        m_conversionDetail.reset();
        return fail(rc, sqlite3_errmsg(m_db), std::move(detail));
    }
    return failFromEngine(rc);
}

int SqlDatabase::exec(const std::string& sql, bool userMode)
{
    // Runs the statements of sql one after another, each compile starting at the tail of the one
    // before. Rows are dropped, and the first error ends the run while the effects of earlier
    // statements stay.
    const char* rest = sql.c_str();
    const char* end = rest + sql.size();
    while (rest < end) {
        sqlite3_stmt* statement = nullptr;
        const char* tail = nullptr;
        int rc = prepareText(rest, int(end - rest), userMode, &statement, &tail);
        if (rc != SQLITE_OK)
            return rc;
        // Success without a statement means there was nothing to compile, as with blanks after the
        // last semicolon.
        if (!statement)
            break;
        rest = tail ? tail : end;
        while ((rc = step(statement)) == SQLITE_ROW) { }
        // The failure was recorded inside step, so finalizing first loses nothing.
        sqlite3_finalize(statement);
        if (rc != SQLITE_DONE)
            return rc;
    }
    return SQLITE_OK;
}

int SqlDatabase::fail(int code, const std::string& message, ErrorDetail detail)
{
    // Returns the code it is given, so callers can record a failure and leave in one statement;
    // the record stays until the next failure replaces it.
    m_failure = Failure { code, message, std::move(detail) };
    return code;
}

int SqlDatabase::failFromEngine(int code)
{
    // The engine's message describes its latest call on this handle, so this must run before any
    // other call is made on it.
    const std::string message = sqlite3_errmsg(m_db);
    return fail(code, message, StatementRules::detailOf(message));
}

void SqlDatabase::convert(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    // The body of vh_affinity(letter, value), called from the triggers: the first argument is the
    // column's affinity as one character, the second the value just stored. The value is unpacked,
    // converted in place and returned with whatever kind it then has.
    auto* self = static_cast<SqlDatabase*>(sqlite3_user_data(context));
    const auto* code = sqlite3_value_text(argv[0]);
    SqlValue value;
    switch (sqlite3_value_type(argv[1])) {
    case SQLITE_INTEGER:
        value.kind = SqlValue::kInteger;
        value.integer = sqlite3_value_int64(argv[1]);
        break;
    case SQLITE_FLOAT:
        value.kind = SqlValue::kReal;
        value.real = sqlite3_value_double(argv[1]);
        break;
    case SQLITE_TEXT:
        value.kind = SqlValue::kText;
        value.bytes.assign(
            reinterpret_cast<const char*>(sqlite3_value_text(argv[1])), size_t(sqlite3_value_bytes(argv[1])));
        break;
    case SQLITE_BLOB:
        value.kind = SqlValue::kBlob;
        // An empty blob comes back as a null pointer; bytes then stay empty.
        if (const void* blob = sqlite3_value_blob(argv[1]))
            value.bytes.assign(static_cast<const char*>(blob), size_t(sqlite3_value_bytes(argv[1])));
        break;
    default:
        // NULL is returned as it is, without any conversion.
        sqlite3_result_null(context);
        return;
    }
    ConversionFailure failure;
    if (!code || !convertForAffinity(Affinity(code[0]), value, failure)) {
        self->m_conversionDetail = ErrorDetail { failure.detailId, {} };
        // The code must be set after the message, because setting the message resets the code to
        // SQLITE_ERROR. The error aborts the write that fired the trigger, and step then picks up
        // the detail stored above.
        sqlite3_result_error(context, failure.message ? failure.message : "conversion failed", -1);
        sqlite3_result_error_code(context, SQLITE_MISMATCH);
        return;
    }
    switch (value.kind) {
    case SqlValue::kInteger:
        sqlite3_result_int64(context, value.integer);
        break;
    case SqlValue::kReal:
        sqlite3_result_double(context, value.real);
        break;
    case SqlValue::kText:
        // SQLITE_TRANSIENT makes the engine copy the bytes, which is needed because value is gone
        // when this function returns.
        sqlite3_result_text(context, value.bytes.data(), int(value.bytes.size()), SQLITE_TRANSIENT);
        break;
    case SqlValue::kBlob:
        sqlite3_result_blob(context, value.bytes.data(), int(value.bytes.size()), SQLITE_TRANSIENT);
        break;
    case SqlValue::kNull:
        sqlite3_result_null(context);
        break;
    }
}

int SqlDatabase::syncConversions()
{
    // Rebuilds all conversion triggers from the present schema by composing one script: first the
    // drops of the old ones, then the new ones. Numbering restarts at 0, so the drops have to come
    // first for the names to be free again.
    m_syncing = true;
    std::string script;
    for (const std::string& name : m_triggers)
        script += "DROP TRIGGER IF EXISTS temp." + quoteIdentifier(name) + ";";
    m_triggers.clear();
    // Every table of every database, with its declared column types.
    std::vector<std::pair<std::string, std::string>> tables;
    sqlite3_stmt* list = nullptr;
    int rc = sqlite3_prepare_v2(m_db, "PRAGMA database_list", -1, &list, nullptr);
    std::vector<std::string> databases;
    // Column 1 is the schema's name: main, temp or the name given to an attached database.
    while (rc == SQLITE_OK && sqlite3_step(list) == SQLITE_ROW)
        databases.push_back(columnText(list, 1));
    sqlite3_finalize(list);
    for (const std::string& database : databases) {
        const std::string master = database == "temp" ? "sqlite_temp_master" : "sqlite_master";
        // The underscore is escaped because LIKE takes it for any character: sqlite_sequence is
        // left out, while a user's table named sqliteX is kept. Views are left out by the type.
        const std::string query = "SELECT name FROM " + quoteIdentifier(database) + "." + master
            + " WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'";
        sqlite3_stmt* names = nullptr;
        if (sqlite3_prepare_v2(m_db, query.c_str(), -1, &names, nullptr) == SQLITE_OK)
            while (sqlite3_step(names) == SQLITE_ROW)
                tables.emplace_back(database, columnText(names, 0));
        sqlite3_finalize(names);
    }
    for (const auto& [database, table] : tables) {
        const std::string qualified = quoteIdentifier(database) + "." + quoteIdentifier(table);
        // Only tables with row ids: the conversion finds its row by it.
        sqlite3_stmt* probe = nullptr;
        // The query is only compiled, never run: for a table without row ids the engine already
        // rejects the column name.
        const bool rowids
            = sqlite3_prepare_v2(m_db, ("SELECT rowid FROM " + qualified).c_str(), -1, &probe, nullptr)
            == SQLITE_OK;
        sqlite3_finalize(probe);
        if (!rowids)
            continue;
        sqlite3_stmt* columns = nullptr;
        const std::string info
            = "PRAGMA " + quoteIdentifier(database) + ".table_info(" + quoteIdentifier(table) + ")";
        if (sqlite3_prepare_v2(m_db, info.c_str(), -1, &columns, nullptr) != SQLITE_OK)
            continue;
        struct Converted {
            std::string column;
            Affinity affinity;
            bool integerKey;
        };
        std::vector<Converted> converted;
        // Counts the columns of the primary key, since INTEGER makes a column the row id only when
        // it is the whole key. In a key of two INTEGER columns both are ordinary columns and stay
        // in the list.
        int keys = 0;
        while (sqlite3_step(columns) == SQLITE_ROW) {
            const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(columns, 2));
            const Affinity affinity = affinityOfType(type && *type ? type : nullptr);
            // Column 5 is the column's place in the primary key, counted from 1, or 0 when it is
            // not part of it.
            const bool key = sqlite3_column_int(columns, 5) > 0;
            keys += key;
            if (conversionNeeded(affinity))
                converted.push_back(Converted {
                    columnText(columns, 1), affinity, key && type && strcasecmp(type, "INTEGER") == 0 });
        }
        sqlite3_finalize(columns);
        // The engine keeps an INTEGER PRIMARY KEY (the row id) an integer
        // itself.
        if (keys == 1)
            std::erase_if(converted, [](const Converted& c) { return c.integerKey; });
        if (converted.empty())
            continue;
        // One trigger for inserts and one for updates of those columns:
        // each column converted where it needs it, the others kept.
        for (const bool update : { false, true }) {
            std::string when;
            std::string set;
            std::string of;
            for (const Converted& c : converted) {
                const std::string column = quoteIdentifier(c.column);
                const std::string value = "NEW." + column;
                // The affinity travels as a one-character SQL string, which convert turns back
                // into the enumerator. The text is left open here so that either the new or the
                // old value can be appended.
                const std::string conversion = "vh_affinity('" + std::string(1, char(c.affinity)) + "', ";
                // For a blob X inserted as is, the insert trigger stores its wrapped form W, which
                // fires the update trigger with old X and new W. W equals the conversion of X, so
                // it is left alone. A later update from W to another blob Y matches neither test
                // and is wrapped.
                std::string needed = replaceAll(conversionNeeded(c.affinity), "%1", value);
                // A wrapped blob is a blob again: neither the update that
                // wrapped it (the insert's conversion) nor one that kept
                // it wraps it twice.
                if (update && c.affinity == Affinity::kByteArray)
                    needed += " AND " + value + " IS NOT OLD." + column + " AND " + value + " IS NOT "
                        + conversion + "OLD." + column + ")";
                // The trigger runs if at least one column needs converting, so writes of values
                // that already fit cost no second update.
                when += (when.empty() ? "(" : " OR (") + needed + ")";
                // SET names every listed column even when just one caused the trigger to run; the
                // CASE repeats each column's own test so that the rest keep their values.
                set += (set.empty() ? "" : ", ") + column + " = CASE WHEN " + needed + " THEN " + conversion
                    + value + ") ELSE " + value + " END";
                of += (of.empty() ? "" : ", ") + column;
            }
            // The name's number is the count so far: the first table gets 0 for inserts and 1 for
            // updates, the next one 2 and 3.
            const std::string name = kTriggerPrefix + std::to_string(m_triggers.size());
            m_triggers.push_back(name);
            // The table is qualified after ON but not in the body, where SQLite accepts no schema
            // name for an UPDATE's table. For updates, OF limits the trigger to statements that
            // set one of the listed columns.
            script += "CREATE TEMP TRIGGER " + quoteIdentifier(name) + " AFTER "
                + (update ? "UPDATE OF " + of : std::string("INSERT")) + " ON " + qualified
                + " FOR EACH ROW WHEN " + when + " BEGIN UPDATE " + quoteIdentifier(table) + " SET " + set
                + " WHERE rowid = NEW.rowid; END;";
        }
    }
    char* error = nullptr;
    // An empty script succeeds. A failing one stops at the statement at fault; names listed but
    // never created do no harm next time, as the drops say IF EXISTS.
    rc = sqlite3_exec(m_db, script.c_str(), nullptr, nullptr, &error);
    m_syncing = false;
    if (rc != SQLITE_OK) {
        fail(rc, error ? error : sqlite3_errmsg(m_db), {});
        sqlite3_free(error);
    }
    return rc;
}

int SqlDatabase::setKey(const uint8_t* key, int32_t length)
{
    // A running SELECT counts too, since it holds a read transaction. No page is rewritten here;
    // changing the key of existing content is the work of rekey.
    if (hasOpenTransaction())
        return fail(SQLITE_BUSY, "database is locked", {});
    if (!CodecVfs::attachCodec(m_db, "main", key, length))
        return SQLITE_OK; // an in-memory database stays in clear
    return SQLITE_OK;
}

bool SqlDatabase::hasReserve()
{
    // A negative value only asks for the present reserve; open passes a real size to set one.
    int reserve = -1;
    if (sqlite3_file_control(m_db, "main", SQLITE_FCNTL_RESERVE_BYTES, &reserve) != SQLITE_OK)
        return false;
    return PageCodec::carries(pageSize(), reserve);
}

bool SqlDatabase::hasOpenTransaction() const
{
    // Without a schema name the engine reports the highest state among all attached databases, so
    // a transaction on any of them counts.
    return sqlite3_txn_state(m_db, nullptr) != SQLITE_TXN_NONE;
}

int SqlDatabase::rewritePages(int64_t pages, bool toNew, int64_t& done)
{
    // Reads, decrypts, encrypts and writes back pages 1 to pages beneath the engine's page cache.
    // done is the last page written, which tells rekey how far to go back. The caller must hold
    // the exclusive lock.
    done = 0;
    CodecVfs::RawFile* file = CodecVfs::rawFile(m_db, "main");
    std::shared_ptr<PageCodec> codec = CodecVfs::codecOf(m_db, "main");
    const int pageSize = this->pageSize();
    int reserve = -1;
    sqlite3_file_control(m_db, "main", SQLITE_FCNTL_RESERVE_BYTES, &reserve);
    if (!file || !codec || pageSize <= 0)
        return SQLITE_ERROR;
    std::vector<uint8_t> page(static_cast<size_t>(pageSize));
    // SQLite never stores data in the page that holds byte 2^30, where its file locks lie. With
    // pages of 4096 bytes this is page 262145, which starts at exactly 1073741824.
    const int64_t lockPage = (int64_t(1) << 30) / pageSize + 1;
    // toNew: from the read slot's key to the write slot's; else back.
    PageCodec reader(nullptr, 0);
    PageCodec writer(nullptr, 0);
    {
        // The keys are copied into two local codecs, so the shared codec's lock is held just for
        // the copying and not during the file work.
        std::lock_guard<std::mutex> hold(codec->lock());
        reader.readSlot().copyFrom(toNew ? codec->readSlot() : codec->writeSlot());
        writer.writeSlot().copyFrom(toNew ? codec->writeSlot() : codec->readSlot());
    }
    for (int64_t pgno = 1; pgno <= pages; ++pgno) {
        if (pgno == lockPage)
            continue;
        const int64_t offset = (pgno - 1) * pageSize;
        int rc = CodecVfs::readRaw(file, page.data(), pageSize, offset);
        if (rc != SQLITE_OK)
            return rc;
        // A page that does not verify is never rewritten: that would put
        // zeros in its place under the new key.
        if (!reader.passes(PageCodec::kRead)
            && !reader.decrypt(page.data(), uint32_t(pgno), pageSize, reserve))
            return SQLITE_CORRUPT;
        // When the writer passes, no encryption applies and the page goes out as it stands after
        // the reader's step.
        const uint8_t* image = page.data();
        if (!writer.passes(PageCodec::kWriteFile))
            image = writer.encrypt(page.data(), uint32_t(pgno), pageSize, reserve, PageCodec::kWriteFile);
        if (!image)
            return SQLITE_IOERR;
        rc = CodecVfs::writeRaw(file, image, pageSize, offset);
        if (rc != SQLITE_OK)
            return rc;
        // Set only after a successful write: if page 7 of 10 does not verify, done is 6 and
        // exactly those six pages are turned back.
        done = pgno;
    }
    return CodecVfs::syncRaw(file);
}

int SqlDatabase::pageSize()
{
    sqlite3_stmt* statement = nullptr;
    // Stays 0 when the query fails; callers treat that as an error or as no pages.
    int size = 0;
    if (sqlite3_prepare_v2(m_db, "PRAGMA main.page_size", -1, &statement, nullptr) == SQLITE_OK
        && sqlite3_step(statement) == SQLITE_ROW)
        size = sqlite3_column_int(statement, 0);
    sqlite3_finalize(statement);
    return size;
}

int SqlDatabase::rekey(const uint8_t* key, int32_t length)
{
    if (hasOpenTransaction())
        return fail(SQLITE_BUSY, "database is locked", {});
    // Encrypted pages need room at their end for the codec's data, so this is checked before
    // anything is changed.
    if (!hasReserve())
        return fail(kCodecNoReserve, "the database has no room for the codec's data", {});
    if (sqlite3_db_readonly(m_db, "main") == 1)
        return fail(SQLITE_READONLY, "attempt to write a readonly database", {});
    // A database opened without a key has no codec yet; one with no key is attached, so that the
    // old state can be read as clear pages.
    std::shared_ptr<PageCodec> codec = CodecVfs::codecOf(m_db, "main");
    if (!codec)
        codec = CodecVfs::attachCodec(m_db, "main", nullptr, 0);
    if (!codec)
        return fail(SQLITE_NOMEM, "out of memory", {});
    // The exclusive lock keeps every other handle out while the pages
    // change keys; the engine's cache keeps the clear pages, which stay
    // what they were.
    int rc = sqlite3_exec(m_db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        return failFromEngine(rc);
    // The size is taken under the exclusive lock, when no other handle can make the file grow:
    // 40960 bytes in pages of 4096 are 10 pages. A missing file gives -1 and ends as an I/O error
    // below.
    CodecVfs::RawFile* file = CodecVfs::rawFile(m_db, "main");
    const int size = pageSize();
    const int64_t bytes = file ? CodecVfs::sizeRaw(file) : -1;
    const int64_t pages = size > 0 && bytes > 0 ? bytes / size : 0;
    {
        std::lock_guard<std::mutex> hold(codec->lock());
        // From here until the slots are made equal again, the read slot holds the old key and the
        // write slot the new one, which is what lets rewritePages work in either direction.
        codec->writeSlot().schedule(key, length);
    }
    int64_t done = 0;
    rc = bytes < 0 ? SQLITE_IOERR : rewritePages(pages, true, done);
    if (rc != SQLITE_OK && done > 0) {
        // What was rewritten goes back to the old key.
        int64_t undone = 0;
        rewritePages(done, false, undone);
    }
    {
        // Both slots end up with the same key, the new one on success and the old one on failure,
        // before the transaction ends and other handles can get in.
        std::lock_guard<std::mutex> hold(codec->lock());
        if (rc == SQLITE_OK)
            codec->readSlot().copyFrom(codec->writeSlot());
        else
            codec->writeSlot().copyFrom(codec->readSlot());
    }
    sqlite3_exec(m_db, rc == SQLITE_OK ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
    // The code may come from the raw file work, of which the handle knows nothing, so its text is
    // looked up by code and not taken from the handle.
    return rc == SQLITE_OK ? rc : fail(rc, sqlite3_errstr(rc), {});
}

Affinity SqlDatabase::columnAffinity(sqlite3_stmt* statement, int column)
{
    const char* database = sqlite3_column_database_name(statement, column);
    const char* table = sqlite3_column_table_name(statement, column);
    const char* origin = sqlite3_column_origin_name(statement, column);
    // An expression such as a + 1 has no table column behind it. For an alias the names are those
    // of the underlying column, not of the alias.
    if (!database || !table || !origin)
        return Affinity::kNone;
    const char* type = nullptr;
    if (sqlite3_table_column_metadata(
            m_db, database, table, origin, &type, nullptr, nullptr, nullptr, nullptr)
        != SQLITE_OK)
        return Affinity::kNone;
    // A missing and an empty declaration are both passed on as null.
    return affinityOfType(type && *type ? type : nullptr);
}

std::vector<ColumnInfo> SqlDatabase::loadColumnInfo(
    const std::string& database, const std::string& name, bool view)
{
    std::vector<ColumnInfo> columns;
    // The statement is compiled for its column names and never stepped, so no row is read.
    const std::string sql = "SELECT * FROM " + quoteIdentifier(database) + "." + quoteIdentifier(name) + ";";
    // Plain column names, whatever the handle's naming setting.
    bool fullNames = false;
    {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(m_db, "PRAGMA full_column_names", -1, &statement, nullptr) == SQLITE_OK
            && sqlite3_step(statement) == SQLITE_ROW)
            fullNames = columnText(statement, 0) == "1";
        sqlite3_finalize(statement);
    }
    // With full names a column could come back as t.a, which the metadata lookup below would not
    // find. The setting is put back right after the compile, before its result is checked, so a
    // failure does not leave it changed.
    if (fullNames)
        sqlite3_exec(
            m_db, "PRAGMA short_column_names = 1; PRAGMA full_column_names = 0", nullptr, nullptr, nullptr);
    sqlite3_stmt* statement = nullptr;
    const int rc = sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr);
    if (fullNames)
        sqlite3_exec(
            m_db, "PRAGMA short_column_names = 0; PRAGMA full_column_names = 1", nullptr, nullptr, nullptr);
    // A table or view that cannot be compiled gives an empty list, not a recorded failure.
    if (rc != SQLITE_OK)
        return columns;
    for (int i = 0, n = sqlite3_column_count(statement); i < n; ++i) {
        const char* column = sqlite3_column_name(statement, i);
        if (!column)
            continue;
        // The engine's metadata call fails for views, so their columns get fixed answers: no type,
        // binary collation, no key, NULL allowed.
        if (view) {
            columns.push_back(ColumnInfo { column, std::nullopt, "binary", false, true, false });
            continue;
        }
        const char* type = nullptr;
        const char* collation = nullptr;
        int notNull = 0, primaryKey = 0, autoIncrement = 0;
        if (sqlite3_table_column_metadata(m_db, database.c_str(), name.c_str(), column, &type, &collation,
                &notNull, &primaryKey, &autoIncrement)
            != SQLITE_OK)
            continue;
        ColumnInfo info;
        info.name = column;
        // A column declared without a type leaves dataType unset, which differs from an empty
        // string.
        if (type && *type)
            info.dataType = std::string(type);
        // Everything but NOCASE is reported as binary, RTRIM included.
        info.collationType = collation && std::strcmp(collation, "NOCASE") == 0 ? "noCase" : "binary";
        info.primaryKey = primaryKey == 1;
        info.allowNull = !notNull;
        info.autoIncrement = autoIncrement == 1;
        columns.push_back(std::move(info));
    }
    sqlite3_finalize(statement);
    return columns;
}

} // namespace sqlengine
