// platform/api/sql/natives/SqlConnectionBodies.cpp: the script halves of
// SQLConnection and SQLStatement. They check arguments and state and
// throw the misuse errors before anything is queued, keep the
// transaction bookkeeping script code sees before a worker has run
// anything, name savepoints and build the transaction verbs' texts; then
// each call is one request of the native half.
//
// A call given a Responder has its outcome go there instead of to an
// event (or, on a synchronous connection, a thrown error).
#include "gen/builtin/BuiltinBlock.h"
#include "gen/platform/SQLConnection.h"
#include "gen/platform/SQLIndexSchema.h"
#include "gen/platform/SQLStatement.h"
#include "gen/platform/SQLTableSchema.h"
#include "gen/platform/SQLTriggerSchema.h"
#include "gen/platform/SQLViewSchema.h"
#include "platform/api/sql/ConnectionTexts.h"
#include "platform/api/sql/natives/SQLConnectionObject.h"
#include "platform/api/sql/natives/SQLStatementObject.h"
#include "platform/api/sql/natives/SqlResponder.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "runtime/builtins/bytes/ByteArrayObject.h"
#include "runtime/vm/exec/BodyScope.h"

namespace tvmplus {

namespace {

using sqlnatives::utf8Of;
using sqlnatives::utf8String;

ScriptObject* held(ResponderObject* responder)
{
    return sqlnatives::responderObject(responder);
}

enum : int32_t {
    kNullParameter = 2007,
    kAlreadyOpen = 3101,
    kBadName = 3102,
    kInTransaction = 3103,
    kNotConnected = 3104,
    kNoTransaction = 3105,
    kTextWhileExecuting = 3106,
    kNextNotAllowed = 3107,
    kNoText = 3108,
    kNoConnection = 3109,
    kWhileExecuting = 3110,
    kBadSchemaType = 3111,
    kBadLockType = 3112,
    kBadKeySize = 3140,
    kUnsupportedConfiguration = 3141,
};

// --- SQLConnection's checks -------------------------------------------------------------

void checkConnected(SQLConnectionObject* self)
{
    if (!self->getConnected())
        self->toplevel()->throwIllegalOperationError(kNotConnected);
}

void checkNotInTransaction(SQLConnectionObject* self)
{
    if (self->getInTransaction())
        self->toplevel()->throwIllegalOperationError(kInTransaction);
}

void checkTransactionActive(SQLConnectionObject* self)
{
    if (!self->allowCommitRollback && !self->getInTransaction())
        self->toplevel()->throwIllegalOperationError(kNoTransaction);
}

void checkKey(SQLConnectionObject* self, ByteArrayObject* key, Atom reference)
{
    if (!key)
        return;
    if (key->getLength() != 16)
        self->toplevel()->throwArgumentError(kBadKeySize);
    if (atomIsNullOrUndefined(reference))
        self->toplevel()->throwArgumentError(kUnsupportedConfiguration);
}

void checkName(SQLConnectionObject* self, String* name)
{
    if (!name || name->length() == 0)
        self->toplevel()->throwArgumentError(kBadName);
}

// The savepoint's name as an identifier; unnamed ones are numbered from
// the prefix, and an unnamed release or rollback takes the latest.
std::string savepointName(SQLConnectionObject* self, String* name, bool add)
{
    std::string text;
    if (!name) {
        if (add) {
            text = "$zarn_sp$" + std::to_string(self->savepoints.size());
            self->savepoints.push_back(text);
        } else if (!self->savepoints.empty()) {
            text = self->savepoints.back();
            self->savepoints.pop_back();
        }
    } else if (name->length() == 0) {
        self->toplevel()->throwArgumentError(kUnsupportedConfiguration);
    } else {
        text = utf8Of(name);
    }
    return sqlengine::quoteIdentifier(text);
}

std::optional<std::string> optionalText(String* text)
{
    if (!text)
        return std::nullopt;
    return utf8Of(text);
}

// --- SQLStatement's checks --------------------------------------------------------------

void checkAllowed(SQLStatementObject* self)
{
    if (!self->sql || self->sql->length() == 0)
        self->toplevel()->throwIllegalOperationError(kNoText);
    if (!self->getSqlConnection())
        self->toplevel()->throwIllegalOperationError(kNoConnection);
    if (!self->getSqlConnection()->getConnected())
        self->toplevel()->throwIllegalOperationError(kNotConnected);
}

void checkReady(SQLStatementObject* self)
{
    if (self->getExecuting())
        self->toplevel()->throwIllegalOperationError(kWhileExecuting);
    checkAllowed(self);
}

} // namespace

// --- SQLConnection ------------------------------------------------------------------------

// public function SQLConnection()
void SQLConnection_construct(SQLConnectionObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    sqlnatives::requireApplicationSandbox(self);
}

// public static function get isSupported():Boolean
bool SQLConnection_get_isSupported(SQLConnectionClass*, MethodEnv*)
{
    return true;
}

// public function open(reference = null, openMode = "create", autoCompact = false, pageSize = 1024,
// encryptionKey = null)
void SQLConnection_open(SQLConnectionObject* self, Atom p_reference, String* p_openMode, bool p_autoCompact,
    int32_t p_pageSize, ByteArrayObject* p_encryptionKey, MethodEnv*)
{
    if (self->getConnected())
        self->toplevel()->throwIllegalOperationError(kAlreadyOpen);
    checkKey(self, p_encryptionKey, p_reference);
    self->internalOpen(p_reference, p_openMode, p_autoCompact, p_pageSize, p_encryptionKey, true);
}

// public function openAsync(reference = null, openMode = "create", responder = null, ...)
void SQLConnection_openAsync(SQLConnectionObject* self, Atom p_reference, String* p_openMode,
    ResponderObject* p_responder, bool p_autoCompact, int32_t p_pageSize, ByteArrayObject* p_encryptionKey,
    MethodEnv*)
{
    if (self->getConnected())
        self->toplevel()->throwIllegalOperationError(kAlreadyOpen);
    checkKey(self, p_encryptionKey, p_reference);
    self->internalOpen(
        p_reference, p_openMode, p_autoCompact, p_pageSize, p_encryptionKey, false, held(p_responder));
}

// public function close(responder = null)
void SQLConnection_close(SQLConnectionObject* self, ResponderObject* p_responder, MethodEnv*)
{
    self->allowCommitRollback = false;
    self->internalClose(held(p_responder));
}

// public function begin(option = null, responder = null)
void SQLConnection_begin(
    SQLConnectionObject* self, String* p_option, ResponderObject* p_responder, MethodEnv*)
{
    checkConnected(self);
    if (!self->getInTransaction()) {
        const std::string option = p_option ? utf8Of(p_option) : std::string();
        if (p_option && option != "deferred" && option != "exclusive" && option != "immediate")
            self->toplevel()->throwArgumentError(kBadLockType);
        self->internalText("BEGIN", "begin " + option + ";", held(p_responder));
    }
    self->allowCommitRollback = true;
}

// public function commit(responder = null)
void SQLConnection_commit(SQLConnectionObject* self, ResponderObject* p_responder, MethodEnv*)
{
    checkConnected(self);
    checkTransactionActive(self);
    self->allowCommitRollback = false;
    self->internalText("COMMIT", "commit;", held(p_responder));
}

// public function rollback(responder = null)
void SQLConnection_rollback(SQLConnectionObject* self, ResponderObject* p_responder, MethodEnv*)
{
    checkConnected(self);
    checkTransactionActive(self);
    self->allowCommitRollback = false;
    self->internalText("ROLLBACK", "rollback;", held(p_responder));
}

// public function setSavepoint(name = null, responder = null)
void SQLConnection_setSavepoint(
    SQLConnectionObject* self, String* p_name, ResponderObject* p_responder, MethodEnv*)
{
    checkConnected(self);
    self->internalText(
        "SET_SAVEPOINT", "savepoint " + savepointName(self, p_name, true) + ";", held(p_responder));
    self->allowCommitRollback = true;
}

// public function releaseSavepoint(name = null, responder = null)
void SQLConnection_releaseSavepoint(
    SQLConnectionObject* self, String* p_name, ResponderObject* p_responder, MethodEnv*)
{
    checkConnected(self);
    checkTransactionActive(self);
    self->internalText("RELEASE_SAVEPOINT", "release savepoint " + savepointName(self, p_name, false) + ";",
        held(p_responder));
}

// public function rollbackToSavepoint(name = null, responder = null)
void SQLConnection_rollbackToSavepoint(
    SQLConnectionObject* self, String* p_name, ResponderObject* p_responder, MethodEnv*)
{
    checkConnected(self);
    checkTransactionActive(self);
    self->internalText("ROLLBACK_TO_SAVEPOINT", "rollback to " + savepointName(self, p_name, false) + ";",
        held(p_responder));
}

// public function attach(name, reference = null, responder = null, encryptionKey = null)
void SQLConnection_attach(SQLConnectionObject* self, String* p_name, Atom p_reference,
    ResponderObject* p_responder, ByteArrayObject* p_encryptionKey, MethodEnv*)
{
    checkName(self, p_name);
    checkConnected(self);
    checkNotInTransaction(self);
    checkKey(self, p_encryptionKey, p_reference);
    self->internalAttach(p_name, p_reference, p_encryptionKey, held(p_responder));
}

// public function detach(name, responder = null)
void SQLConnection_detach(SQLConnectionObject* self, String* p_name, ResponderObject* p_responder, MethodEnv*)
{
    checkName(self, p_name);
    checkConnected(self);
    checkNotInTransaction(self);
    self->internalText("DETACH", sqlengine::detachStatement(utf8Of(p_name)), held(p_responder));
}

// public function analyze(resourceName = null, responder = null)
void SQLConnection_analyze(
    SQLConnectionObject* self, String* p_resourceName, ResponderObject* p_responder, MethodEnv*)
{
    checkConnected(self);
    self->internalText(
        "ANALYZE", sqlengine::analyzeStatement(optionalText(p_resourceName)), held(p_responder));
}

// public function deanalyze(responder = null)
void SQLConnection_deanalyze(SQLConnectionObject* self, ResponderObject* p_responder, MethodEnv*)
{
    checkConnected(self);
    checkNotInTransaction(self);
    self->internalText("DEANALYZE", "delete from sqlite_stat1;", held(p_responder));
}

// public function compact(responder = null)
void SQLConnection_compact(SQLConnectionObject* self, ResponderObject* p_responder, MethodEnv*)
{
    checkConnected(self);
    checkNotInTransaction(self);
    self->internalText("COMPACT", "vacuum;", held(p_responder), false);
}

// public function cancel(responder = null)
void SQLConnection_cancel(SQLConnectionObject* self, ResponderObject* p_responder, MethodEnv*)
{
    checkConnected(self);
    self->internalCancel(held(p_responder));
}

// public function reencrypt(newEncryptionKey, responder = null)
void SQLConnection_reencrypt(
    SQLConnectionObject* self, ByteArrayObject* p_newEncryptionKey, ResponderObject* p_responder, MethodEnv*)
{
    checkConnected(self);
    checkNotInTransaction(self);
    checkKey(self, p_newEncryptionKey, self->toAtom());
    if (!p_newEncryptionKey)
        self->toplevel()->throwArgumentErrorName(kNullParameter, "newEncryptionKey");
    self->internalRekey(p_newEncryptionKey, held(p_responder));
}

// public function loadSchema(type = null, name = null, database = "main", includeColumnSchema = true,
// responder = null)
void SQLConnection_loadSchema(SQLConnectionObject* self, ClassClosure* p_type, String* p_name,
    String* p_database, bool p_includeColumnSchema, ResponderObject* p_responder, MethodEnv*)
{
    checkConnected(self);
    Toplevel* toplevel = self->toplevel();
    // By identity: a view's class is not taken for its base's.
    std::optional<std::string> type;
    if (p_type == platformlib::SQLIndexSchema_class(toplevel))
        type = "index";
    else if (p_type == platformlib::SQLTableSchema_class(toplevel))
        type = "table";
    else if (p_type == platformlib::SQLTriggerSchema_class(toplevel))
        type = "trigger";
    else if (p_type == platformlib::SQLViewSchema_class(toplevel))
        type = "view";
    else if (p_type)
        toplevel->throwArgumentError(kBadSchemaType);
    self->internalLoadSchema(type, optionalText(p_name), p_database ? utf8Of(p_database) : "main",
        p_includeColumnSchema, held(p_responder));
}

namespace {

// The update kind type names, or null for any other type.
const char* updateKind(String* type)
{
    for (const char* kind : { "update", "insert", "delete" }) {
        if (type && type->equalsLatin1(kind))
            return kind;
    }
    return nullptr;
}

} // namespace

// public override function addEventListener(type, listener, useCapture = false, priority = 0,
// useWeakReference = false)
void SQLConnection_addEventListener(SQLConnectionObject* self, String* p_type, FunctionObject* p_listener,
    bool p_useCapture, int32_t p_priority, bool p_useWeakReference, MethodEnv*)
{
    self->EventDispatcherObject::addEventListener(
        p_type, p_listener, p_useCapture, p_priority, p_useWeakReference);
    // Every add counts, the same listener's again too.
    if (updateKind(p_type) && self->hasEventListener(p_type))
        self->registerUpdateNotification();
}

// public override function removeEventListener(type, listener, useCapture = false)
void SQLConnection_removeEventListener(
    SQLConnectionObject* self, String* p_type, FunctionObject* p_listener, bool p_useCapture, MethodEnv*)
{
    if (updateKind(p_type) && self->hasEventListener(p_type))
        self->unregisterUpdateNotification();
    self->EventDispatcherObject::removeEventListener(p_type, p_listener, p_useCapture);
}

// public function set cacheSize(value:uint)
void SQLConnection_set_cacheSize(SQLConnectionObject* self, uint32_t p_value, MethodEnv*)
{
    checkConnected(self);
    checkNotInTransaction(self);
    self->internalSetCacheSize(p_value);
}

// public function get lastInsertRowID():Number
double SQLConnection_get_lastInsertRowID(SQLConnectionObject* self, MethodEnv*)
{
    return self->getConnected() ? self->internalGetLastInsertRowID() : 0;
}

// public function get columnNameStyle():String
String* SQLConnection_get_columnNameStyle(SQLConnectionObject* self, MethodEnv*)
{
    if (self->getConnected())
        return self->internalGetColumnNameStyle();
    return self->core()->newStringLatin1("default");
}

// public function set columnNameStyle(value:String)
void SQLConnection_set_columnNameStyle(SQLConnectionObject* self, String* p_value, MethodEnv*)
{
    checkConnected(self);
    self->internalSetColumnNameStyle(p_value);
}

// --- SQLStatement -------------------------------------------------------------------------

// public function SQLStatement()
void SQLStatement_construct(SQLStatementObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    sqlnatives::requireApplicationSandbox(self);
    self->setText(self->core()->newStringLatin1(""));
    self->setParameters(self->toplevel()->builtinClass(builtinlib::classes::Object)->newPlainInstance());
}

// public function get text():String
String* SQLStatement_get_text(SQLStatementObject* self, MethodEnv*)
{
    return self->sql;
}

// public function set text(value:String)
void SQLStatement_set_text(SQLStatementObject* self, String* p_value, MethodEnv*)
{
    if (String::equalsNullable(p_value, self->sql))
        return;
    if (self->getExecuting())
        self->toplevel()->throwIllegalOperationError(kTextWhileExecuting);
    self->finalizeNext = self->prepared();
    if (!p_value) {
        self->setText(nullptr);
        return;
    }
    // Carriage returns become line feeds.
    std::string text = utf8Of(p_value);
    for (char& c : text) {
        if (c == '\r')
            c = '\n';
    }
    self->setText(utf8String(self->core(), text));
}

// public function get parameters():Object
Atom SQLStatement_get_parameters(SQLStatementObject* self, MethodEnv*)
{
    return self->parameters ? self->parameters->toAtom() : kNullObjectAtom;
}

// public function clearParameters():void
void SQLStatement_clearParameters(SQLStatementObject* self, MethodEnv*)
{
    self->setParameters(self->toplevel()->builtinClass(builtinlib::classes::Object)->newPlainInstance());
}

// public function execute(prefetch = -1, responder = null)
void SQLStatement_execute(
    SQLStatementObject* self, int32_t p_prefetch, ResponderObject* p_responder, MethodEnv*)
{
    checkReady(self);
    // A changed text that the engine finds unfinished gets its semicolon.
    if (self->finalizeNext && !self->isSQLComplete(self->sql))
        self->setText(self->core()->concatStrings(self->sql, self->core()->newStringLatin1(";")));
    const bool finalize = self->finalizeNext;
    self->finalizeNext = false;
    self->internalExecute(self->sql, self->parameters ? self->parameters->toAtom() : kNullObjectAtom,
        finalize, p_prefetch, held(p_responder));
}

// public function next(prefetch = -1, responder = null)
void SQLStatement_next(SQLStatementObject* self, int32_t p_prefetch, ResponderObject* p_responder, MethodEnv*)
{
    if (!self->getExecuting())
        self->toplevel()->raiseBuiltinError(builtinlib::classes::IllegalOperationError, kNextNotAllowed,
            self->core()->newStringLatin1("SQLStatement.next"));
    self->internalNext(p_prefetch, held(p_responder));
}

// public function cancel():void
void SQLStatement_cancel(SQLStatementObject* self, MethodEnv*)
{
    if (self->getExecuting())
        self->internalCancel();
}

} // namespace tvmplus
