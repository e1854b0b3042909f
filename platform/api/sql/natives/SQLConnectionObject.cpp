// platform/api/sql/natives/SQLConnectionObject.cpp
#include "platform/api/sql/natives/SQLConnectionObject.h"

#include "gen/builtin/BuiltinBlock.h"
#include "gen/platform/File.h"
#include "gen/platform/SQLColumnNameStyle.h"
#include "gen/platform/SQLEvent.h"
#include "gen/platform/SQLUpdateEvent.h"
#include "net/access/ASyncManager.h"
#include "net/access/SecurityContext.h"
#include "platform/api/files/FileObject.h"
#include "platform/api/sql/ConnectionTexts.h"
#include "platform/api/sql/DatabaseOpening.h"
#include "platform/api/sql/natives/SQLOperation.h"
#include "platform/api/sql/natives/SQLStatementObject.h"
#include "platform/api/sql/natives/SQLTaskRunner.h"
#include "platform/api/sql/natives/SqlResponder.h"
#include "player/core/CorePlayer.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/core/vm/ScriptErrorReport.h"
#include "player/events/natives/EventObject.h"
#include "runtime/builtins/bytes/ByteArrayObject.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/gc/GC.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/TextView.h"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>

namespace tvmplus {

namespace {

constexpr int32_t kSecurityErrorClass = 22;
constexpr int32_t kApplicationSandboxOnly = 3205;
constexpr int32_t kBadOpenMode = 3114;
constexpr int32_t kBadPageSize = 3139;
constexpr int32_t kNotAFile = 3113;
constexpr int32_t kPragmaFailed = 2004;
constexpr int32_t kNullArgument = 2007;

} // namespace

namespace sqlnatives {

// A missing security context counts as being outside the application sandbox. There is no result
// to test: a refusal reaches the caller as a raised security error.
void requireApplicationSandbox(ScriptObject* object)
{
    auto* toplevel = static_cast<PlayerToplevel*>(object->toplevel());
    SecurityContext* context = toplevel->currentSecurityContext();
    if (!context || !context->isApplicationSandbox())
        toplevel->raiseBuiltinError(kSecurityErrorClass, kApplicationSandboxOnly);
}

// Reads through the array's own cursor, so the position is saved, set to 0 for the loop and put
// back; script code finds it where it was. bytes must not be null: keyBytes tests for that first,
// internalRekey leaves it to its caller.
std::vector<uint8_t> bytesOf(ByteArrayObject* bytes)
{
    std::vector<uint8_t> out;
    const uint32_t position = bytes->getPosition();
    out.reserve(bytes->getLength());
    bytes->setPosition(0);
    while (bytes->getPosition() < bytes->getLength())
        out.push_back(uint8_t(bytes->readUnsignedByte()));
    bytes->setPosition(position);
    return out;
}

String* utf8String(TvmCore* core, const std::string& text)
{
    return core->newStringUTF8(reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()));
}

std::string utf8Of(String* text)
{
    std::string out;
    assignUtf8(out, text);
    return out;
}

// Writes into the caller's string so that its buffer can be used again. Null gives the empty
// string, and so it does for utf8Of. Wide text goes through a converted copy; narrow text is
// encoded here, by the shortest way its content allows.
void assignUtf8(std::string& out, String* text)
{
    if (!text) {
        out.clear();
        return;
    }
    const TextView v = text->view();
    if (v.wide) {
        StringUtf8Copy copy(text);
        out.assign(copy.c_str(), size_t(copy.length()));
        return;
    }
    // 8-bit units: from 0x80 each takes two bytes.
    const uint8_t* units = v.narrowUnits();
    // The same ASCII text again (a statement's parameter names at every
    // execute) is left as it is.
    if (out.size() == size_t(v.length)) {
        int32_t same = 0;
        while (same < v.length && units[same] < 0x80 && char(units[same]) == out[size_t(same)])
            ++same;
        if (same == v.length)
            return;
    }
    out.clear();
    int32_t ascii = 0;
    // Pure ASCII is its own UTF-8 form, so it is copied in one go and the loop below is kept for
    // text that needs it.
    while (ascii < v.length && units[ascii] < 0x80)
        ++ascii;
    if (ascii == v.length) {
        out.assign(reinterpret_cast<const char*>(units), size_t(v.length));
        return;
    }
    // Two bytes a unit is the upper bound, so the buffer does not grow while the loop runs.
    out.reserve(size_t(v.length) * 2);
    for (int32_t i = 0; i < v.length; ++i) {
        const uint8_t unit = units[i];
        if (unit < 0x80) {
            out.push_back(char(unit));
        } else {
            // The upper two bits go to the lead byte and the lower six to the second: 0xE9 becomes
            // 0xC0 | 0x03 = 0xC3 and 0x80 | 0x29 = 0xA9.
            out.push_back(char(0xC0 | (unit >> 6)));
            out.push_back(char(0x80 | (unit & 0x3F)));
        }
    }
}

void assignUtf16(std::u16string& out, String* text)
{
    out.clear();
    if (!text)
        return;
    const TextView v = text->view();
    if (v.wide) {
        out.assign(v.wideUnits(), size_t(v.length));
        return;
    }
    // A narrow unit is a code point from 0 to 255, so widening is the whole conversion: 0xE9
    // becomes 0x00E9.
    out.resize(size_t(v.length));
    const uint8_t* units = v.narrowUnits();
    for (int32_t i = 0; i < v.length; ++i)
        out[size_t(i)] = char16_t(units[i]);
}

} // namespace sqlnatives

SQLConnectionObject::SQLConnectionObject(VTable* vtable, ScriptObject* delegate)
    : EventDispatcherObject(vtable, delegate)
{
}

SQLConnectionObject::~SQLConnectionObject()
{
    // A synchronous connection's open transaction is kept, as the handle
    // closes with the object.
    if (m_db && m_synchronous && m_db->hasOpenTransaction())
        m_db->exec("commit;");
    // The engine's statements belong to the handle, so they are finalized before it is released.
    // Executions that are already gone finalized themselves in their destructors and are not in
    // this list.
    for (const auto& execution : statements())
        execution->finalize();
    m_db.reset();
    releaseFieldOfDying(this, &m_schemaResults);
}

bool SQLConnectionObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    EventDispatcherObject::gcTrace(gc, cursor);
    // The collector learns of the array through this call; any further field that refers to a
    // script object has to be traced here as well.
    gc->traceObjectPointer(m_schemaResults);
    return false;
}

// --- Natives ----------------------------------------------------------------------

ScriptObject* SQLConnectionObject::getSchemaResult()
{
    // Taking a result removes it, so each one is handed out once, the latest first. Null means
    // that none is left.
    if (!m_schemaResults || m_schemaResults->getLength() == 0)
        return nullptr;
    const Atom last = m_schemaResults->pop();
    return atomIsObject(last) ? atomPointer<ScriptObject>(last) : nullptr;
}

bool SQLConnectionObject::getInTransaction() const
{
    // sqlite3_get_autocommit gives 0 from BEGIN until the transaction ends, hence the negation;
    // either sign is enough. Without a handle the answer is false.
    return m_db && (m_db->hasOpenTransaction() || !sqlite3_get_autocommit(m_db->handle()));
}

bool SQLConnectionObject::getAutoCompact()
{
    return m_db && sqlengine::readPragma(*m_db, "auto_vacuum") == 1;
}

uint32_t SQLConnectionObject::getCacheSize()
{
    return m_db ? uint32_t(sqlengine::readPragma(*m_db, "cache_size")) : 0;
}

uint32_t SQLConnectionObject::getPageSize()
{
    return m_db ? uint32_t(sqlengine::readPragma(*m_db, "page_size")) : 0;
}

double SQLConnectionObject::getTotalChanges()
{
    // The engine counts from the opening of the handle, so a new handle starts again at 0.
    return m_db ? double(sqlite3_total_changes64(m_db->handle())) : 0;
}

// --- What the script half calls -----------------------------------------------------

std::string SQLConnectionObject::resolveDatabaseReference(Atom reference, bool& existed)
{
    // Tells whether the file was there before the operation runs, which has to be found out now
    // because opening may create it. A database in memory counts as new.
    existed = false;
    if (atomIsNullOrUndefined(reference))
        return ":memory:";
    Toplevel* toplevel = this->toplevel();
    ClassClosure* fileClass = platformlib::File_class(toplevel);
    // The type test has to come before the cast below, which checks nothing itself. A File without
    // a path ends in the same error as a value that is no File.
    if (!atomIsObject(reference) || toplevel->instanceOf(reference, fileClass->toAtom()) != kTrueAtom)
        toplevel->throwArgumentError(kNotAFile);
    auto* file = atomPointer<FileObject>(reference);
    if (!file->path())
        toplevel->throwArgumentError(kNotAFile);
    // With an error code the lookup does not throw; a path that cannot be examined counts as not
    // existing.
    std::error_code error;
    existed = std::filesystem::exists(*file->path(), error);
    return *file->path();
}

std::optional<std::vector<uint8_t>> SQLConnectionObject::keyBytes(ByteArrayObject* key)
{
    // No array and an empty array stay distinct: the first gives no value, the second a key of
    // zero bytes.
    if (!key)
        return std::nullopt;
    return sqlnatives::bytesOf(key);
}

void SQLConnectionObject::internalOpen(Atom reference, String* mode, bool autoCompact, int32_t pageSize,
    ByteArrayObject* key, bool synchronous, ScriptObject* responder)
{
    // Set before anything is submitted, because submit and obtainRunner choose between a worker
    // and running in place by it.
    m_synchronous = synchronous;
    // 1. The mode, compared as written.
    const std::optional<int> flags = mode ? sqlengine::openModeFlags(sqlnatives::utf8Of(mode)) : std::nullopt;
    // A missing mode and an unknown one end in the same error. The lines below read flags without
    // testing it, so they depend on this throw. When several arguments are wrong, the order of the
    // checks decides which error the script sees: mode, page size, then file.
    if (!flags)
        toplevel()->throwArgumentError(kBadOpenMode);
    // 2. The page size.
    if (!sqlengine::pageSizeAllowed(pageSize, *flags))
        toplevel()->throwArgumentError(kBadPageSize);
    // 3. The file.
    sqlengine::OpenRequest request;
    request.path = resolveDatabaseReference(reference, request.existed);
    request.flags = *flags;
    // The key is copied while still on the script's thread, so the operation works on its own
    // bytes and not on the script's array, which may change after this call.
    request.key = keyBytes(key);
    request.autoCompact = autoCompact;
    request.pageSize = pageSize;
    // A synchronous connection's operations all run in place (submit), on
    // the thread whose script call waits for them; its statements' engine
    // state never reaches a worker while it holds this handle's statements
    // (SQLStatementObject::setSqlConnection, internalExecute).
    request.serialisedByOwner = synchronous;
    submit(sqloperations::open(this, std::move(request), responder));
}

void SQLConnectionObject::internalClose(ScriptObject* responder)
{
    // A fresh array drops the schema results that were not fetched, so that they do not turn up
    // after the connection is opened again.
    if (m_schemaResults)
        storeCountedField(gc(), this, &m_schemaResults, arrayClassOf(toplevel())->newArray());
    // The handle goes to the operation; until it completes the connection
    // still counts as connected.
    std::shared_ptr<SQLOperation> operation = sqloperations::close(this, std::move(m_db), responder);
    // Has to precede submit: an operation that runs in place is performed and completed before
    // submit returns, so setting it afterwards would mark a connection whose closing is already
    // over.
    m_closing = true;
    submit(operation);
}

void SQLConnectionObject::internalText(
    const char* verb, const std::string& sql, ScriptObject* responder, bool collectDetails)
{
    submit(sqloperations::text(this, verb, sql, collectDetails, responder));
}

void SQLConnectionObject::internalAttach(
    String* name, Atom reference, ByteArrayObject* key, ScriptObject* responder)
{
    // The reference is resolved before there is an operation, so a wrong one throws straight to
    // the calling script instead of arriving later as an outcome.
    bool existed = false;
    std::string path = resolveDatabaseReference(reference, existed);
    submit(sqloperations::attach(
        this, std::move(path), sqlnatives::utf8Of(name), existed, keyBytes(key), responder));
}

void SQLConnectionObject::internalCancel(ScriptObject* responder)
{
    // A step under way stops with the interrupt code.
    if (m_db)
        sqlite3_interrupt(m_db->handle());
    // Asks for an existing runner only: a worker made just for the cancel would have nothing to
    // stop.
    if (SQLTaskRunner* runner = obtainRunner(false)) {
        // These shared pointers go on to the runner, which keeps the executions alive even if
        // their statement objects disappear meanwhile.
        std::vector<std::shared_ptr<sqlengine::StatementExecution>> executions = statements();
        for (const auto& execution : executions) {
            // A finished execution is left alone: perform looks at the flag first, so one set now
            // would turn the statement's next execute into an abort. finalize clears the flag
            // again.
            if (!execution->complete())
                execution->requestCancel();
        }
        // The CANCEL outcome follows everything queued before it.
        runner->requestCancel(this, responder, std::move(executions), m_db.get());
        return;
    }
    // In place (or before any asynchronous work): no CANCEL outcome; an
    // open transaction's ROLLBACK is the only one.
    for (const auto& execution : statements())
        execution->finalize();
    // Comes after the finalizing above, so that none of the listed statements is still in the
    // middle of its rows when the transaction is rolled back.
    if (m_db && m_db->hasOpenTransaction())
        internalText("ROLLBACK", "rollback;", responder);
}

void SQLConnectionObject::internalRekey(ByteArrayObject* key, ScriptObject* responder)
{
    submit(sqloperations::reencrypt(this, sqlnatives::bytesOf(key), responder));
}

void SQLConnectionObject::internalLoadSchema(const std::optional<std::string>& type,
    const std::optional<std::string>& name, const std::string& database, bool includeColumns,
    ScriptObject* responder)
{
    submit(sqloperations::schema(
        this, sqlengine::schemaQuery(type, name, database), database, includeColumns, responder));
}

void SQLConnectionObject::internalSetCacheSize(uint32_t size)
{
    // Without an open database the size is not remembered; a later open does not pick it up.
    if (m_db)
        sqlengine::writePragma(*m_db, "cache_size", size);
}

void SQLConnectionObject::internalSetColumnNameStyle(String* style)
{
    if (!style)
        toplevel()->throwArgumentErrorName(kNullArgument, "columnNameStyle");
    const sqlengine::ColumnNameStyle chosen = sqlengine::columnNameStyle(sqlnatives::utf8Of(style));
    m_columnNameStyle = chosen.style;
    if (!m_db || m_db->exec(chosen.shortNames) != SQLITE_OK || m_db->exec(chosen.fullNames) != SQLITE_OK)
        toplevel()->throwArgumentError(kPragmaFailed);
}

String* SQLConnectionObject::internalGetColumnNameStyle()
{
    // The order has to follow the numbers in m_columnNameStyle: 1 picks "SHORT". The names are
    // those of the class's constants, and the script gets the constant's value, not the name. The
    // clamp keeps the index inside the table.
    static const char* const kNames[] = { "DEFAULT", "SHORT", "LONG" };
    Toplevel* toplevel = this->toplevel();
    ClassClosure* type = platformlib::SQLColumnNameStyle_class(toplevel);
    const Atom value = toplevel->getPublicProperty(
        type->toAtom(), core()->internStringLatin1(kNames[std::clamp(m_columnNameStyle, 0, 2)]));
    return core()->atomToString(value);
}

double SQLConnectionObject::internalGetLastInsertRowID() const
{
    // The engine's row id is a 64-bit integer; a double holds it exactly up to 2^53.
    return m_db ? double(sqlite3_last_insert_rowid(m_db->handle())) : 0;
}

// --- What statements and operations use ----------------------------------------------

SQLTaskRunner* SQLConnectionObject::obtainRunner(bool create)
{
    // Null makes submit run the operation in place, and makes internalCancel finalize the
    // statements itself.
    if (m_synchronous)
        return nullptr;
    // Without a player nothing would deliver what a worker posts: the
    // operations run in place then.
    PlayerTvmCore* core = PlayerTvmCore::of(this->core());
    CorePlayer* player = core ? core->player() : nullptr;
    if (!player)
        return nullptr;
    // A runner that closed after its time without work is found by no id:
    // the next submission makes a new one.
    if (m_runnerId != 0) {
        // The connection keeps the runner's id and no pointer, so a runner that has gone leaves
        // nothing dangling. The cast holds because m_runnerId is set below from an SQLTaskRunner;
        // 0 means that none was made yet.
        if (ASyncObject* found = player->networkObjects()->findById(m_runnerId))
            return static_cast<SQLTaskRunner*>(found);
    }
    if (!create)
        return nullptr;
    auto* runner = new SQLTaskRunner(player);
    m_runnerId = runner->id();
    return runner;
}

void SQLConnectionObject::submit(const std::shared_ptr<SQLOperation>& operation)
{
    if (SQLTaskRunner* runner = obtainRunner(true)) {
        // The operation has to know its runner before it is queued, since a worker may start on it
        // at once. If the runner does not take it, the link is undone and the operation runs in
        // place like any other.
        operation->setRunner(runner);
        if (runner->submit(operation))
            return;
        operation->setRunner(nullptr);
    }
    // In place: a synchronous connection throws its failures from here.
    if (m_synchronous)
        operation->setSynchronous();
    // Both halves run one after the other on the calling thread, so the outcome has been dealt
    // with when submit returns.
    operation->perform();
    operation->complete();
}

void SQLConnectionObject::dispatchSQLEvent(const char* name, ScriptObject* responder, Atom value)
{
    // There are three ways out: a responder with a value gets the value itself, a responder
    // without one gets the event object, and with no responder the event is dispatched on the
    // connection. In that last case a value is not passed on.
    if (responder && value != kUndefinedAtom) {
        sqlnatives::callResponder(responder, true, value);
        return;
    }
    auto* toplevel = static_cast<PlayerToplevel*>(this->toplevel());
    auto* player = static_cast<PlayerTvmCore*>(core());
    runReportingErrors(player, toplevel, this, [&] {
        ClassClosure* type = platformlib::SQLEvent_class(toplevel);
        // name is the name of a constant of the event class, whose value becomes the event's type.
        // Slot 0 is the receiver's place and is not counted, so four entries go with an argument
        // count of 3.
        Atom argv[4] = { kNullObjectAtom,
            toplevel->getPublicProperty(type->toAtom(), player->internStringLatin1(name)), kFalseAtom,
            kFalseAtom };
        auto* event = static_cast<EventObject*>(
            atomPointer<ScriptObject>(platformlib::SQLEvent_new(toplevel, 3, argv)));
        if (responder)
            sqlnatives::callResponder(responder, true, event->toAtom());
        else
            dispatchEventFunction(event);
    });
}

void SQLConnectionObject::dispatchUpdateEvent(int code, const std::string& table, double rowID)
{
    auto* toplevel = static_cast<PlayerToplevel*>(this->toplevel());
    auto* player = static_cast<PlayerTvmCore*>(core());
    runReportingErrors(player, toplevel, this, [&] {
        // The codes are the engine's action codes, as its update hook reports them. Any other code
        // leaves constant null, and the event then gets the literal type "unknown" instead of a
        // constant's value.
        const char* constant = code == SQLITE_DELETE ? "DELETE"
            : code == SQLITE_INSERT                  ? "INSERT"
            : code == SQLITE_UPDATE                  ? "UPDATE"
                                                     : nullptr;
        ClassClosure* type = platformlib::SQLUpdateEvent_class(toplevel);
        const Atom kind = constant
            ? toplevel->getPublicProperty(type->toAtom(), player->internStringLatin1(constant))
            : player->newStringLatin1("unknown")->toAtom();
        // Five arguments follow the uncounted slot 0, the last two being the table's name and the
        // row id.
        Atom argv[6] = { kNullObjectAtom, kind, kFalseAtom, kFalseAtom,
            sqlnatives::utf8String(player, table)->toAtom(), player->doubleToAtom(rowID) };
        dispatchEventFunction(static_cast<EventObject*>(
            atomPointer<ScriptObject>(platformlib::SQLUpdateEvent_new(toplevel, 5, argv))));
    });
}

void SQLConnectionObject::listStatement(const std::shared_ptr<sqlengine::StatementExecution>& execution)
{
    // Taking the execution out first keeps it from being listed twice, so listing it again is
    // harmless.
    unlistStatement(execution);
    m_statements.push_back(execution);
}

void SQLConnectionObject::unlistStatement(const std::shared_ptr<sqlengine::StatementExecution>& execution)
{
    // The list holds weak references and does not keep an execution alive. Entries whose execution
    // has gone are swept out here in passing, so the list does not grow with dead statements.
    m_statements.erase(
        std::remove_if(m_statements.begin(), m_statements.end(),
            [&](const auto& listed) { return listed.expired() || listed.lock() == execution; }),
        m_statements.end());
}

std::vector<std::shared_ptr<sqlengine::StatementExecution>> SQLConnectionObject::statements()
{
    // The caller gets owning references, so nothing in the result can vanish while it loops, even
    // if the list changes meanwhile.
    std::vector<std::shared_ptr<sqlengine::StatementExecution>> live;
    for (const auto& listed : m_statements) {
        if (auto execution = listed.lock())
            live.push_back(std::move(execution));
    }
    return live;
}

void SQLConnectionObject::pushSchemaResult(ScriptObject* result)
{
    // The array is made with the first result. New results go to its end, which is where
    // getSchemaResult takes them from.
    if (!m_schemaResults)
        storeCountedField(gc(), this, &m_schemaResults, arrayClassOf(toplevel())->newArray());
    m_schemaResults->push(result->toAtom());
}

} // namespace tvmplus
