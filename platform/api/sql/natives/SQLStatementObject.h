// platform/api/sql/natives/SQLStatementObject.h
//
// SQLStatementObject: the native half of vexa.data.SQLStatement. It keeps
// the statement's engine state (the prepared statement, shared with the
// execution under way so that a collected statement never pulls it from
// under a worker), starts executions for execute and next, turns rows
// into objects of the item class by each column's affinity, and delivers
// SQLResults: to the call's Responder, else to "result" listeners and
// kept for getResult.
#pragma once

#include "gen/platform/SQLStatement.h"
#include "platform/api/sql/ColumnSet.h"
#include "platform/api/sql/StatementExecution.h"
#include "platform/api/sql/natives/SQLOperation.h"
#include "player/events/natives/EventDispatcherObject.h"
#include "runtime/builtins/classes/ClassClosure.h"

#include <memory>
#include <vector>

namespace tvmplus {

class ArrayObject;
class ObjectClass;
class PlayerToplevel;
class SQLConnectionObject;

class SQLStatementObject : public EventDispatcherObject {
public:
    SQLStatementObject(VTable* vtable, ScriptObject* delegate);
    ~SQLStatementObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    // --- Natives (declaration order) ----------------------------------------------
    SQLConnectionObject* getSqlConnection() const { return m_connection; }
    void setSqlConnection(SQLConnectionObject* connection);
    // The Object class while none (or null) was set.
    ClassClosure* getItemClass() const;
    void setItemClass(ClassClosure* type);
    // From execute until the last step of its result set was delivered.
    bool getExecuting() const { return m_executing || !m_execution->complete(); }
    // The last result delivered and not yet fetched, or null.
    ScriptObject* getResult();

    // --- What the script half calls ---------------------------------------------------
    bool prepared() const { return m_execution->prepared(); }
    bool isSQLComplete(String* text);
    // responder: the call's script Responder, or null.
    void internalExecute(
        String* text, Atom parameters, bool finalize, int32_t prefetch, ScriptObject* responder = nullptr);
    void internalNext(int32_t prefetch, ScriptObject* responder = nullptr);
    void internalCancel();

    // --- The script half's own state --------------------------------------------------
    String* sql = nullptr; // counted
    ScriptObject* parameters = nullptr; // counted
    bool finalizeNext = false;
    void setText(String* text);
    void setParameters(ScriptObject* object);

    // --- What operations use -----------------------------------------------------------
    const std::shared_ptr<sqlengine::StatementExecution>& execution() const { return m_execution; }
    void appendRows(const sqlengine::ColumnSet& columns, std::vector<sqlengine::SQLRow>& rows);
    // The layout of plain Object items made one at a time from the rows
    // where they are read (an execute on a synchronous connection): each
    // column's property key, found on the first row. It lives on the stack
    // of that execute, where the collector sees the interned names while
    // the items are made.
    struct LiveRows {
        static constexpr size_t kMostColumns = 16;
        bool ready = false;
        uint32_t tableOffset = 0; // 0: rows cannot be taken in place
        PlayerToplevel* toplevel = nullptr;
        ObjectClass* plain = nullptr; // the item class
        uint32_t count = 0;
        // The first count of keys and texts are set with the layout, on the
        // first row: an execute that steps no row (every insert) does not
        // clear them, and the collector's scan of the stack takes stale
        // words for what they are.
        Atom keys[kMostColumns];
        // Each column's text made last, taken again by a row whose cell
        // holds the same text (textCellOrValue). On the stack like the keys,
        // and held by the item made from the row before.
        String* texts[kMostColumns];
        // Where the first row's keys went in its item's table, of
        // positionsCapacity atoms (0: not yet known): the next rows' items,
        // whose tables are made alike, take their keys there.
        uint32_t positions[kMostColumns];
        uint32_t positionsCapacity = 0;
    };
    // The statement's current row as a new item of the rows, when the item
    // class is the plain Object class and every value converts without a
    // chance of failing; false makes nothing (the row is left to
    // appendRows).
    bool appendLiveRow(LiveRows& layout, const sqlengine::ColumnSet& columns, sqlite3_stmt* statement);
    void deliverResult(int code, ScriptObject* responder, double rowsAffected, double rowID);
    // The rows gathered for a result that will not come (the step failed).
    void dropRows();
    void executionEnded() { m_executing = false; }

private:
    // The parameters object's values as records (what records held is
    // replaced). filledBy: where the records' owner keeps the mark of the
    // capture that filled them last (kept records that this statement's
    // last capture filled from the same keys and Strings are left as they
    // are), or null.
    void captureParameters(
        Atom parameters, std::vector<sqlengine::SQLParameter>& records, uint64_t* filledBy = nullptr);
    Atom columnValue(const sqlengine::SQLCell& value, sqlengine::Affinity affinity);
    // columnValue of a cell that cannot fail, where a text cell whose
    // column's last text (kept in last) is the same is that String again.
    Atom textCellOrValue(const sqlengine::SQLCell& value, sqlengine::Affinity affinity, String*& last);
    Atom newResult(Atom rows, double rowsAffected, bool complete, double rowID);

    // A kept result's numbers; the rows of one that has rows are the last
    // of m_results not taken by a later kept result. The SQLResult is made
    // when getResult asks for it: most executes' results are never read,
    // and most (every insert's) have no rows to hold.
    struct KeptResult {
        double rowsAffected;
        double rowID;
        bool complete;
        bool hasRows;
    };

    SQLConnectionObject* m_connection = nullptr; // counted
    ClassClosure* m_itemClass = nullptr; // counted
    ArrayObject* m_results = nullptr; // counted: the kept results' rows
    std::vector<KeptResult> m_keptResults;
    ArrayObject* m_rows = nullptr; // counted
    std::shared_ptr<sqlengine::StatementExecution> m_execution;
    // What the executes on a synchronous connection run in, kept from one
    // to the next and taken while in use: an execute that script code makes
    // meanwhile has its own.
    sqloperations::InPlaceExecutionPtr m_spareExecution;
    // What the last capture of a plain parameters object met at each of
    // its places, in order: the key (held, so that the same word is the same
    // key) at its table position with its name as UTF-8, and the place's
    // last String value with its text (held likewise). A capture that finds
    // the same keys at the same positions of a table of the same size, and
    // no other key, takes them from here instead of walking the table and
    // converting each name again; a String value met again takes its text.
    struct CapturedPlace {
        Atom key = 0; // counted
        uint32_t position = 0;
        std::string name; // a named key's; a positional key has none
        String* text = nullptr; // counted
        std::u16string units;
    };
    std::vector<CapturedPlace> m_captured;
    uint32_t m_capturedCapacity = 0; // of the table they were found in; 0: none
    uint64_t m_captures = 0; // captures made: the mark of the last
    static constexpr size_t kRememberedPlaces = 16;
    void rememberAtom(Atom* slot, Atom value);
    // The places from place on forgotten (their held words let go).
    void forgetCapturedFrom(size_t place);
    bool m_executing = false;
};

class SQLStatementClass final : public ClassClosure {
public:
    explicit SQLStatementClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }
    using InstanceType = SQLStatementObject;
};

} // namespace tvmplus
