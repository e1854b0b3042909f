// platform/api/sql/ConnectionTexts.cpp
#include "platform/api/sql/ConnectionTexts.h"

#include "platform/api/sql/CodecVfs.h"

#include <sqlite3.h>

namespace sqlengine {

// Turns script arguments into open flags, SQL texts and ready-made failures; it runs no SQL
// itself. Paths, names and types are spliced in through quoteLiteral or quoteIdentifier, which the
// statement builders share. attachDatabase executes the ATTACH text made here while the codec
// token in it is still deposited, and schemaQuery pairs its query with the failure to report if no
// row comes back.
std::optional<int> openModeFlags(const std::string& mode)
{
    if (mode == "read")
        return SQLITE_OPEN_READONLY;
    if (mode == "update")
        return SQLITE_OPEN_READWRITE;
    if (mode == "create")
        return SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    return std::nullopt;
}

bool pageSizeAllowed(int32_t pageSize, int openFlags)
{
    if (pageSize % 8 != 0 || pageSize < 512 || pageSize > 32768)
        return false;
    // The flags are compared as a whole, so this expects the value openModeFlags returned, before
    // any other flag is added. 4096 passes for "update" and is refused for "read".
    return openFlags != SQLITE_OPEN_READONLY || pageSize == 1024;
}

std::string quoteLiteral(const std::string& text)
{
    std::string out = "'";
    // Scanning bytes is enough for UTF-8, where no byte of a longer sequence equals a quote. it's
    // becomes 'it''s'.
    for (char c : text) {
        out += c;
        if (c == '\'')
            out += '\'';
    }
    return out + "'";
}

std::string attachStatement(const std::string& path, const std::string& name, uint64_t codecToken)
{
    // An in-memory database has no file to encrypt, so the token is ignored here, just as
    // attachDatabase deposits no key for one.
    const bool memory = path.empty() || path == ":memory:";
    const std::string file = memory ? std::string(":memory:") : codecUri(path, codecToken);
    return "ATTACH " + quoteLiteral(file) + " AS " + quoteLiteral(name) + ";";
}

std::string detachStatement(const std::string& name)
{
    return "DETACH " + quoteLiteral(name) + ";";
}

std::string analyzeStatement(const std::optional<std::string>& name)
{
    if (!name)
        return "analyze;";
    // The split is at the first dot only: "a.b.c" names object "b.c" in database "a".
    if (const size_t dot = name->find('.'); dot != std::string::npos)
        return "ANALYZE " + quoteIdentifier(name->substr(0, dot)) + "."
            + quoteIdentifier(name->substr(dot + 1)) + ";";
    return "ANALYZE " + quoteIdentifier(*name) + ";";
}

ColumnNameStyle columnNameStyle(const std::string& text)
{
    // Compared as written: "SHORT" is not "short".
    const int style = text == "short" ? 1 : text == "long" ? 2 : 0;
    return ColumnNameStyle { style, "PRAGMA short_column_names = " + std::to_string(style == 1 ? 1 : 0),
        "PRAGMA full_column_names = " + std::to_string(style == 2 ? 1 : 0) };
}

SchemaQuery schemaQuery(
    const std::optional<std::string>& type, const std::optional<std::string>& name, const std::string& schema)
{
    SchemaQuery query;
    query.sql = "SELECT name, sql, tbl_name, type FROM "
        + (schema == "temp" ? std::string("sqlite_temp_master") : quoteIdentifier(schema) + ".sqlite_master");
    // The engine's own objects (and, for a name alone, anything with
    // "qlite_" in it) are never part of a result.
    const std::string engineObjects = "tbl_name NOT LIKE '%sqlite_%' AND name NOT LIKE '%sqlite_%'";
    // A reference into query: what the branches below fill in is returned with the SQL, whether or
    // not the query later finds rows.
    SqlDatabase::Failure& failure = query.notFound;
    failure.code = SQLITE_ERROR;
    if (type && name) {
        const std::string n = quoteLiteral(*name);
        // The parentheses make the type apply to both alternatives. Type "index" with name "t1"
        // finds an index called t1 and also the indexes on table t1.
        query.sql += " WHERE (name = " + n + " OR (tbl_name = " + n
            + " AND tbl_name NOT LIKE '%sqlite_%')) AND type = " + quoteLiteral(*type);
        failure.message = "The schema object with name '" + *name + "' of type '" + *type + "' in database '"
            + schema + "' was not found.";
        failure.detail = ErrorDetail { 1007, { *name, *type, schema } };
    } else if (name) {
        const std::string n = quoteLiteral(*name);
        query.sql += " WHERE (name = " + n + " OR tbl_name = " + n
            + ") AND tbl_name NOT LIKE '%qlite_%' AND name NOT LIKE '%qlite_%'";
        failure.message
            = "The schema object with name '" + *name + "' in database '" + schema + "' was not found.";
        failure.detail = ErrorDetail { 1008, { *name, schema } };
    } else if (type) {
        query.sql += " WHERE type = " + quoteLiteral(*type) + " AND " + engineObjects;
        failure.message
            = "No schema objects with type '" + *type + "' in database '" + schema + "' were found.";
        failure.detail = ErrorDetail { 1009, { *type, schema } };
    } else {
        // Every branch leaves a WHERE clause behind, which is why the condition for "temp" can
        // simply be appended with AND.
        query.sql += " WHERE " + engineObjects;
        failure.message = "No schema objects in database '" + schema + "' were found.";
        failure.detail = ErrorDetail { 1010, { schema } };
    }
    // The conversions' own triggers live in the temporary database.
    if (schema == "temp")
        query.sql += " AND name NOT LIKE 'vh\\_affinity\\_%' ESCAPE '\\'";
    query.sql += ";";
    return query;
}

} // namespace sqlengine
