// platform/api/sql/ConnectionTexts.h
//
// The texts a connection builds from script arguments, and the checks of
// its open arguments. Every name and path reaches the SQL as a quoted
// literal or identifier (inner quotes doubled), so no argument can change
// what a statement does.
#pragma once

#include "platform/api/sql/SqlDatabase.h"

#include <optional>
#include <string>
#include <vector>

namespace sqlengine {

// The engine's open flags of an SQLMode text: "read" 1, "update" 2,
// "create" 6; none for anything else.
std::optional<int> openModeFlags(const std::string& mode);
// A page size a connection may ask for: a multiple of 8 in 512..32768,
// and in read-only mode exactly 1024.
bool pageSizeAllowed(int32_t pageSize, int openFlags);

// text as an SQL string literal: in single quotes, inner ones doubled.
std::string quoteLiteral(const std::string& text);

// The ATTACH of the database file at path (":memory:" or empty: in
// memory) as name. A key reaches the codec's file layer as a token in the
// file name (codecToken, 0 for none), never as text in the statement.
std::string attachStatement(const std::string& path, const std::string& name, uint64_t codecToken);
std::string detachStatement(const std::string& name);
// "analyze;" for none; a "database.object" name as two identifiers.
std::string analyzeStatement(const std::optional<std::string>& name);

// A column name style's number (1 "short", 2 "long", 0 any other text)
// and the two pragmas that set it, in order.
struct ColumnNameStyle {
    int style = 0;
    std::string shortNames;
    std::string fullNames;
};
ColumnNameStyle columnNameStyle(const std::string& text);

// The catalogue query of a schema load and the failure it reports when it
// finds nothing (type: "index", "table", "trigger", "view" or none).
struct SchemaQuery {
    std::string sql;
    SqlDatabase::Failure notFound;
};
SchemaQuery schemaQuery(const std::optional<std::string>& type, const std::optional<std::string>& name,
    const std::string& schema);

} // namespace sqlengine
