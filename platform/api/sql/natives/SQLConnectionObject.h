// platform/api/sql/natives/SQLConnectionObject.h
//
// SQLConnectionObject: the native half of vexa.data.SQLConnection. It
// owns the engine handle once an open succeeds; a close hands the handle
// to its operation, and the connection counts as connected until that
// operation completes. Opened with open, every operation runs in place
// and failures are thrown; opened with openAsync, operations go to the
// connection's own SQLTaskRunner, which runs them one at a time in
// submission order, and outcomes come back on the player's thread. A call
// given a Responder hears its outcome there; else it is an event (or, in
// place, a thrown failure).
//
// Invariants:
//  1. connected is true exactly when the handle is set or a close pends.
//  2. The engine state of every statement whose sqlConnection is this
//     connection is listed in m_statements, weakly: a close finalizes what
//     is still there, and a collected statement simply drops out.
#pragma once

#include "gen/platform/SQLConnection.h"
#include "platform/api/sql/StatementExecution.h"
#include "player/events/natives/EventDispatcherObject.h"
#include "runtime/builtins/classes/ClassClosure.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tvmplus {

class ArrayObject;
class ByteArrayObject;
class SQLOperation;
class SQLStatementObject;
class SQLTaskRunner;

class SQLConnectionObject : public EventDispatcherObject {
public:
    SQLConnectionObject(VTable* vtable, ScriptObject* delegate);
    ~SQLConnectionObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    // --- Natives (declaration order) ----------------------------------------------
    // The last schema result completed and not yet fetched, or null.
    ScriptObject* getSchemaResult();
    bool getConnected() const { return m_db || m_closing; }
    // A transaction begun (a savepoint included) before it has read
    // anything counts too.
    bool getInTransaction() const;
    bool getAutoCompact();
    uint32_t getCacheSize();
    uint32_t getPageSize();
    double getTotalChanges();

    // --- What the script half calls ---------------------------------------------------
    // ArgumentError 3114 for a bad mode, 3139 for a bad page size, 3735 for
    // a shared key, 3113 for a reference that is not a File.
    // responder: the script Responder of the call, or null (each below).
    void internalOpen(Atom reference, String* mode, bool autoCompact, int32_t pageSize, ByteArrayObject* key,
        bool synchronous, ScriptObject* responder = nullptr);
    void internalClose(ScriptObject* responder = nullptr);
    // An operation that runs sql (UTF-8) under verb.
    void internalText(const char* verb, const std::string& sql, ScriptObject* responder = nullptr,
        bool collectDetails = true);
    void internalAttach(
        String* name, Atom reference, ByteArrayObject* key, ScriptObject* responder = nullptr);
    void internalCancel(ScriptObject* responder = nullptr);
    void internalRekey(ByteArrayObject* key, ScriptObject* responder = nullptr);
    void internalLoadSchema(const std::optional<std::string>& type, const std::optional<std::string>& name,
        const std::string& database, bool includeColumns, ScriptObject* responder = nullptr);
    void internalSetCacheSize(uint32_t size);
    // ArgumentError 2004 when a pragma fails.
    void internalSetColumnNameStyle(String* style);
    String* internalGetColumnNameStyle();
    double internalGetLastInsertRowID() const;

    // --- The script half's own state --------------------------------------------------
    bool allowCommitRollback = false;
    std::vector<std::string> savepoints;

    // --- What statements and operations use -------------------------------------------
    bool synchronous() const { return m_synchronous; }
    sqlengine::SqlDatabase* database() const { return m_db.get(); }
    void submit(const std::shared_ptr<SQLOperation>& operation);
    // The runner of an asynchronous connection (made when create and none
    // is open); null for a synchronous one.
    SQLTaskRunner* obtainRunner(bool create);
    // With a responder and a value: the responder's result function hears
    // the value. Else an SQLEvent of the SQLEvent constant named name goes
    // to the responder's result function, or is dispatched here.
    void dispatchSQLEvent(const char* name, ScriptObject* responder = nullptr, Atom value = kUndefinedAtom);
    void listStatement(const std::shared_ptr<sqlengine::StatementExecution>& execution);
    void unlistStatement(const std::shared_ptr<sqlengine::StatementExecution>& execution);
    // The engine state of the statements still listed.
    std::vector<std::shared_ptr<sqlengine::StatementExecution>> statements();
    // The handle an open made (player's thread), and a close's end.
    void adoptDatabase(std::unique_ptr<sqlengine::SqlDatabase> db) { m_db = std::move(db); }
    void closeCompleted() { m_closing = false; }
    void pushSchemaResult(ScriptObject* result);
    // Row changes are reported while the count is above 0; it never goes
    // below 0.
    void registerUpdateNotification() { ++m_updateRegistrations; }
    void unregisterUpdateNotification()
    {
        if (m_updateRegistrations > 0)
            --m_updateRegistrations;
    }
    bool wantsUpdates() const { return m_updateRegistrations > 0; }
    // An SQLUpdateEvent for the engine's change code (9 delete, 18
    // insert, 23 update; any other is "unknown"), on this connection.
    void dispatchUpdateEvent(int code, const std::string& table, double rowID);

private:
    // The File's native path and whether the file is there; ":memory:"
    // for null.
    std::string resolveDatabaseReference(Atom reference, bool& existed);
    std::optional<std::vector<uint8_t>> keyBytes(ByteArrayObject* key);

    std::unique_ptr<sqlengine::SqlDatabase> m_db;
    std::vector<std::weak_ptr<sqlengine::StatementExecution>> m_statements;
    ArrayObject* m_schemaResults = nullptr; // counted
    // The runner is the player's to delete: found by its id while open.
    uint32_t m_runnerId = 0;
    int32_t m_columnNameStyle = 0;
    int32_t m_updateRegistrations = 0;
    bool m_synchronous = false;
    bool m_closing = false;
};

class SQLConnectionClass final : public ClassClosure {
public:
    explicit SQLConnectionClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }
    using InstanceType = SQLConnectionObject;
    platformlib::SQLConnectionClassSlots m_slots {};
};

namespace sqlnatives {
// SecurityError 3205 outside the application sandbox.
void requireApplicationSandbox(ScriptObject* object);
// A key's bytes, read from position 0 with the position kept.
std::vector<uint8_t> bytesOf(ByteArrayObject* bytes);
String* utf8String(TvmCore* core, const std::string& text);
std::string utf8Of(String* text);
// text's characters into out (replacing what it held; null: empty),
// without an intermediate copy.
void assignUtf8(std::string& out, String* text);
void assignUtf16(std::u16string& out, String* text);
} // namespace sqlnatives

} // namespace tvmplus
