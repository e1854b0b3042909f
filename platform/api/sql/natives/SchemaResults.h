// platform/api/sql/natives/SchemaResults.h
//
// The rows of a database's schema query turned into the script's
// descriptions: tables and views (with their column lists when asked for),
// indices and triggers, pushed onto the four Arrays of an SQLSchemaResult.
// The connection's schema operation (delivering batches, finishing the
// load) hands its rows here.
#pragma once

#include "platform/api/sql/SqlDatabase.h"

#include <optional>
#include <string>
#include <vector>

namespace tvmplus {

class ScriptObject;
class Toplevel;

namespace sqlnatives {

// One row of the schema query (name, sql, tbl_name, type) with the
// database it came from.
struct SchemaRow {
    std::optional<std::string> name;
    std::optional<std::string> sql;
    std::optional<std::string> table;
    std::string type;
    std::string database;
    bool withColumns = false;
    std::optional<std::vector<sqlengine::ColumnInfo>> columns;
};

// Fills row's column list from the database (tables and views only).
void loadColumnInfo(sqlengine::SqlDatabase& db, SchemaRow& row);

// A new SQLSchemaResult with four empty Arrays.
ScriptObject* newSchemaResult(Toplevel* toplevel);
// The description of row pushed onto result's Array of its kind (other
// kinds: nothing); its column list loaded from db first when it was asked
// for and is missing.
void addSchemaRow(Toplevel* toplevel, ScriptObject* result, SchemaRow& row, sqlengine::SqlDatabase* db);

} // namespace sqlnatives
} // namespace tvmplus
