// platform/api/sql/natives/SchemaResults.cpp
#include "platform/api/sql/natives/SchemaResults.h"

#include "gen/platform/SQLColumnSchema.h"
#include "gen/platform/SQLIndexSchema.h"
#include "gen/platform/SQLSchemaResult.h"
#include "gen/platform/SQLTableSchema.h"
#include "gen/platform/SQLTriggerSchema.h"
#include "gen/platform/SQLViewSchema.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus::sqlnatives {

namespace {

Atom text(Toplevel* toplevel, const std::optional<std::string>& value)
{
    if (!value)
        return kNullStringAtom;
    return toplevel->core()
        ->newStringUTF8(reinterpret_cast<const uint8_t*>(value->data()), int32_t(value->size()))
        ->toAtom();
}

Atom columnArray(Toplevel* toplevel, const SchemaRow& row)
{
    if (!row.columns)
        return kNullObjectAtom;
    ArrayObject* array = arrayClassOf(toplevel)->newArray(uint32_t(row.columns->size()));
    for (const sqlengine::ColumnInfo& column : *row.columns) {
        Atom argv[7] = { kNullObjectAtom, text(toplevel, column.name), booleanToAtom(column.primaryKey),
            booleanToAtom(column.allowNull), booleanToAtom(column.autoIncrement),
            text(toplevel, column.dataType), text(toplevel, column.collationType) };
        array->push(platformlib::SQLColumnSchema_new(toplevel, 6, argv));
    }
    return array->toAtom();
}

ArrayObject* arrayProperty(Toplevel* toplevel, ScriptObject* result, const char* name)
{
    const Atom value
        = toplevel->getPublicProperty(result->toAtom(), toplevel->core()->internStringLatin1(name));
    return atomIsObject(value) && !atomIsNull(value)
        ? static_cast<ArrayObject*>(atomPointer<ScriptObject>(value))
        : nullptr;
}

} // namespace

void loadColumnInfo(sqlengine::SqlDatabase& db, SchemaRow& row)
{
    if (row.type != "table" && row.type != "view")
        return;
    row.columns = db.loadColumnInfo(row.database, row.table.value_or(""), row.type == "view");
}

ScriptObject* newSchemaResult(Toplevel* toplevel)
{
    Atom argv[5] = { kNullObjectAtom, kNullObjectAtom, kNullObjectAtom, kNullObjectAtom, kNullObjectAtom };
    return atomPointer<ScriptObject>(platformlib::SQLSchemaResult_new(toplevel, 4, argv));
}

void addSchemaRow(Toplevel* toplevel, ScriptObject* result, SchemaRow& row, sqlengine::SqlDatabase* db)
{
    const bool described = row.type == "table" || row.type == "view";
    if (described && row.withColumns && !row.columns && db)
        loadColumnInfo(*db, row);
    const Atom database = text(toplevel, row.database);
    Atom argv[5]
        = { kNullObjectAtom, database, text(toplevel, row.name), text(toplevel, row.sql), kNullObjectAtom };
    const char* arrayName = nullptr;
    Atom made = kNullObjectAtom;
    if (row.type == "table" || row.type == "view") {
        argv[4] = columnArray(toplevel, row);
        arrayName = row.type == "table" ? "tables" : "views";
        made = row.type == "table" ? platformlib::SQLTableSchema_new(toplevel, 4, argv)
                                   : platformlib::SQLViewSchema_new(toplevel, 4, argv);
    } else if (row.type == "index" || row.type == "trigger") {
        argv[4] = text(toplevel, row.table);
        arrayName = row.type == "index" ? "indices" : "triggers";
        made = row.type == "index" ? platformlib::SQLIndexSchema_new(toplevel, 4, argv)
                                   : platformlib::SQLTriggerSchema_new(toplevel, 4, argv);
    }
    if (!arrayName)
        return;
    if (ArrayObject* array = arrayProperty(toplevel, result, arrayName))
        array->push(made);
}

} // namespace tvmplus::sqlnatives
