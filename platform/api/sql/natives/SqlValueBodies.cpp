// platform/api/sql/natives/SqlValueBodies.cpp: the script halves of the SQL
// API's value classes: the result of a statement, the schema descriptions,
// the error with its detail, and the three events.
#include "gen/platform/SQLColumnSchema.h"
#include "gen/platform/SQLError.h"
#include "gen/platform/SQLErrorEvent.h"
#include "gen/platform/SQLEvent.h"
#include "gen/platform/SQLIndexSchema.h"
#include "gen/platform/SQLResult.h"
#include "gen/platform/SQLSchema.h"
#include "gen/platform/SQLSchemaResult.h"
#include "gen/platform/SQLTableSchema.h"
#include "gen/platform/SQLTriggerSchema.h"
#include "gen/platform/SQLUpdateEvent.h"
#include "gen/platform/SQLViewSchema.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/events/natives/EventBodySupport.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ErrorClass.h"
#include "runtime/vm/core/IntegerConversion.h"

namespace tvmplus {

using eventbodies::cloneAs;
using eventbodies::constructEventBase;
using eventbodies::formatEvent;

namespace {

// An Array given, or a new empty one for null.
ArrayObject* orEmpty(Toplevel* toplevel, ArrayObject* array)
{
    // The given Array itself is handed on, not a copy, so script that keeps it and changes it
    // later changes the described object too.
    return array ? array : arrayClassOf(toplevel)->newArray();
}

// Shared by the schema classes that add one field of their own: the superclass constructor takes
// the three common strings, and the caller stores its field afterwards.
void constructSchema(MethodEnv* env, ScriptObject* self, String* database, String* name, String* sql)
{
    BodyScope s(env);
    // The receiver fills argv[0] and is left out of the count: four entries, count 3.
    Atom argv[4] = { self->toAtom(), s.atom(database), s.atom(name), s.atom(sql) };
    callSuperConstructor(env, self->toAtom(), 3, argv);
}

} // namespace

void SQLResult_construct(ScriptObject* self, ArrayObject* p_data, double p_rowsAffected, bool p_complete,
    double p_rowID, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    platformlib::SQLResultSlotsAccess<> slots(self);
    // Null data is stored as null, not replaced by an empty Array as the schema classes do, so
    // script can tell a result without rows by its null data.
    slots.setData_(p_data);
    // Goes through a signed 32-bit integer and is then reinterpreted as unsigned, so -1 is stored
    // as 4294967295 and the getter reports that number.
    slots.setRowsAffected_(uint32_t(doubleToInt32(p_rowsAffected)));
    slots.setComplete_(p_complete);
    // Kept as a double, so row ids beyond 2^53 may lose their exact value.
    slots.setRowID_(p_rowID);
}

double SQLResult_get_rowsAffected(ScriptObject* self, MethodEnv*)
{
    // Every uint32_t fits a double exactly, so nothing is rounded here.
    return double(platformlib::SQLResultSlotsAccess<>(self).rowsAffected_());
}

void SQLSchema_construct(
    ScriptObject* self, String* p_database, String* p_name, String* p_sql, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    // The three strings are stored as given, null included.
    platformlib::SQLSchemaSlotsAccess<> slots(self);
    slots.setDb_(p_database);
    slots.setName_(p_name);
    slots.setSql_(p_sql);
}

void SQLTableSchema_construct(ScriptObject* self, String* p_database, String* p_name, String* p_sql,
    ArrayObject* p_columns, MethodEnv* env)
{
    constructSchema(env, self, p_database, p_name, p_sql);
    platformlib::SQLTableSchemaSlotsAccess<>(self).setColumns_(orEmpty(env->toplevel(), p_columns));
}

// Stores nothing itself: the columns go up as the fourth argument, in the order
// SQLTableSchema_construct takes them.
void SQLViewSchema_construct(ScriptObject* self, String* p_database, String* p_name, String* p_sql,
    ArrayObject* p_columns, MethodEnv* env)
{
    BodyScope s(env);
    // A null columns pointer has to become the null atom here, because toAtom() needs an object to
    // be called on.
    Atom argv[5] = { self->toAtom(), s.atom(p_database), s.atom(p_name), s.atom(p_sql),
        p_columns ? p_columns->toAtom() : kNullObjectAtom };
    callSuperConstructor(env, self->toAtom(), 4, argv);
}

void SQLIndexSchema_construct(
    ScriptObject* self, String* p_database, String* p_name, String* p_sql, String* p_table, MethodEnv* env)
{
    constructSchema(env, self, p_database, p_name, p_sql);
    // The table name is the one field added to the common three; a null name is stored as null.
    platformlib::SQLIndexSchemaSlotsAccess<>(self).setTable_(p_table);
}

void SQLTriggerSchema_construct(
    ScriptObject* self, String* p_database, String* p_name, String* p_sql, String* p_table, MethodEnv* env)
{
    constructSchema(env, self, p_database, p_name, p_sql);
    platformlib::SQLTriggerSchemaSlotsAccess<>(self).setTable_(p_table);
}

void SQLSchemaResult_construct(ScriptObject* self, ArrayObject* p_tables, ArrayObject* p_views,
    ArrayObject* p_indices, ArrayObject* p_triggers, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* toplevel = env->toplevel();
    platformlib::SQLSchemaResultSlotsAccess<> slots(self);
    // Each null list gets its own new Array, so adding to one list never shows up in another.
    slots.setTables_(orEmpty(toplevel, p_tables));
    slots.setViews_(orEmpty(toplevel, p_views));
    slots.setIndices_(orEmpty(toplevel, p_indices));
    slots.setTriggers_(orEmpty(toplevel, p_triggers));
}

void SQLColumnSchema_construct(ScriptObject* self, String* p_name, bool p_primaryKey, bool p_allowNull,
    bool p_autoIncrement, String* p_dataType, String* p_defaultCollationType, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    // Plain storage: no default is filled in for a null name, data type or collation, and the
    // flags are not checked against each other.
    platformlib::SQLColumnSchemaSlotsAccess<> slots(self);
    slots.setName_(p_name);
    slots.setPrimaryKey_(p_primaryKey);
    slots.setAllowNull_(p_allowNull);
    slots.setAutoInc_(p_autoIncrement);
    slots.setDataType_(p_dataType);
    slots.setCollSeq_(p_defaultCollationType);
}

void SQLError_construct(ErrorObject* self, String* p_operation, String* p_details, String* p_message,
    int32_t p_id, int32_t p_detailID, ArrayObject* p_detailArgs, MethodEnv* env)
{
    BodyScope s(env);
    // 1. Error's constructor makes message and errorID.
    Atom argv[3] = { self->toAtom(), p_message ? p_message->toAtom() : s.atom(""), s.atom(p_id) };
    // Count 2 covers message and id, the receiver again not counted. A null message has already
    // become an empty string.
    callSuperConstructor(env, self->toAtom(), 2, argv);
    platformlib::SQLErrorSlotsAccess<> slots(self);
    // 2. to 5. Store the details, detail id and arguments, and the operation.
    slots.setDetails_(p_details && p_details->length() > 0 ? p_details : s.core()->newStringLatin1(""));
    // An id of -1 stands for no detail: SQLError_toString leaves the detailID part out for it.
    slots.setDetailID_(p_detailID);
    slots.setDetailArgs_(orEmpty(env->toplevel(), p_detailArgs));
    slots.setOperation_(p_operation);
}

// "SQLError: '<message>', details:'<details>', operation:'<operation>'"
// and, with a detail id, ", detailID:'<id>'".
String* SQLError_toString(ErrorObject* self, MethodEnv* env)
{
    BodyScope s(env);
    TvmCore* core = s.core();
    platformlib::SQLErrorSlotsAccess<> slots(self);
    // Turns strings and numbers alike into a String, so the detail id can be appended the same way
    // as the texts.
    auto text = [&](Atom value) { return core->atomToString(value); };
    String* out = core->newStringLatin1("SQLError: '");
    // concatStrings returns the joined String, so out has to be reassigned; the order of the
    // append calls is the order of the text.
    auto append = [&](String* piece) { out = core->concatStrings(out, piece); };
    append(text(self->message()));
    append(core->newStringLatin1("', details:'"));
    append(text(s.atom(slots.details_())));
    append(core->newStringLatin1("', operation:'"));
    append(text(s.atom(slots.operation_())));
    append(core->newStringLatin1("'"));
    // Only -1 suppresses this part; an id of 0 is printed. With message m, empty details,
    // operation open and id 7 the text is SQLError: 'm', details:'', operation:'open',
    // detailID:'7'.
    if (slots.detailID_() != -1) {
        append(core->newStringLatin1(", detailID:'"));
        append(text(s.atom(slots.detailID_())));
        append(core->newStringLatin1("'"));
    }
    return out;
}

void SQLEvent_construct(EventObject* self, String* p_type, bool p_bubbles, bool p_cancelable, MethodEnv* env)
{
    BodyScope s(env);
    constructEventBase(env, self, { s.atom(p_type), s.atom(p_bubbles), s.atom(p_cancelable) });
}

EventObject* SQLEvent_clone(EventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    // The list is empty because this class adds no property to those its constructor hands to the
    // base event.
    return cloneAs(s, platformlib::SQLEvent_class(s.toplevel()), self, {});
}

void SQLUpdateEvent_construct(EventObject* self, String* p_type, bool p_bubbles, bool p_cancelable,
    String* p_table, double p_rowID, MethodEnv* env)
{
    BodyScope s(env);
    // The base gets only its own three arguments; table and rowID are stored here once it has run.
    constructEventBase(env, self, { s.atom(p_type), s.atom(p_bubbles), s.atom(p_cancelable) });
    platformlib::SQLUpdateEventSlotsAccess<> slots(self);
    slots.setTable_(p_table);
    slots.setRowID_(p_rowID);
}

EventObject* SQLUpdateEvent_clone(EventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    // The names match, in order, what SQLUpdateEvent_construct takes after cancelable; keep the
    // two in step when adding a property.
    return cloneAs(s, platformlib::SQLUpdateEvent_class(s.toplevel()), self, { "table", "rowID" });
}

void SQLErrorEvent_construct(TextEventObject* self, String* p_type, bool p_bubbles, bool p_cancelable,
    ErrorObject* p_error, MethodEnv* env)
{
    BodyScope s(env);
    // The ErrorEvent part carries the error's message and id.
    const Atom text = p_error ? s.atom(s.core()->atomToString(p_error->message())) : s.atom("");
    // Without an error the text is empty and the id 0. Both are taken once, at construction, so a
    // message changed on the error later does not reach the event's text.
    const Atom id = p_error ? s.get(p_error->toAtom(), "errorID") : s.atom(int32_t(0));
    constructEventBase(env, self, { s.atom(p_type), s.atom(p_bubbles), s.atom(p_cancelable), text, id });
    // The error object itself is kept, null included, so listeners see the same instance that the
    // event was made with.
    platformlib::SQLErrorEventSlotsAccess<>(self).setError_(p_error);
}

EventObject* SQLErrorEvent_clone(TextEventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    // Text and id need no mention: the constructor derives them again from the error.
    return cloneAs(s, platformlib::SQLErrorEvent_class(s.toplevel()), self, { "error" });
}

String* SQLErrorEvent_toString(TextEventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    // The listed properties appear under the class name given; the error stands in for the
    // separate text and id.
    return formatEvent(s, self, "SQLErrorEvent", { "type", "bubbles", "cancelable", "error" });
}

} // namespace tvmplus
