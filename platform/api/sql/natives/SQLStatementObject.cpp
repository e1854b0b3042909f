// platform/api/sql/natives/SQLStatementObject.cpp
#include "platform/api/sql/natives/SQLStatementObject.h"

#include "gen/builtin/BuiltinBlock.h"
#include "gen/platform/SQLEvent.h"
#include "gen/platform/SQLResult.h"
#include "platform/api/sql/natives/SQLConnectionObject.h"
#include "platform/api/sql/natives/SQLOperation.h"
#include "platform/api/sql/natives/SqlResponder.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/core/vm/ScriptErrorReport.h"
#include "player/events/natives/EventObject.h"
#include "runtime/builtins/bytes/ByteArrayObject.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/DateClass.h"
#include "runtime/builtins/classes/DateObject.h"
#include "runtime/builtins/classes/DateValue.h"
#include "runtime/builtins/classes/ObjectClass.h"
#include "runtime/gc/GC.h"
#include "runtime/vm/core/AtomHashtable.h"
#include "runtime/vm/core/AtomSlotView.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/IntegerConversion.h"
#include "runtime/vm/core/ListImpl.h"
#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/StringCopies.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tvmplus {

using sqlengine::Affinity;
using sqlengine::SQLCell;
using sqlengine::SQLParameter;
using sqlengine::SQLRow;

namespace {

// The calendar fields of a Julian day number, as the engine's date
// functions compute them.
struct CalendarFields {
    int year, month, day, hours, minutes, seconds, milliseconds;
};

CalendarFields fieldsOfJulianDay(double jd)
{
    const auto ms = int64_t(jd * 86400000.0 + 0.5);
    const int z = int((ms + 43200000) / 86400000);
    int a = int((z - 1867216.25) / 36524.25);
    a = z + 1 + a - (a / 4);
    const int b = a + 1524;
    const int c = int((b - 122.1) / 365.25);
    const int d = (36525 * (c & 32767)) / 100;
    const int e = int((b - d) / 30.6001);
    const int x1 = int(30.6001 * e);
    CalendarFields fields {};
    fields.day = b - d - x1;
    fields.month = e < 14 ? e - 1 : e - 13;
    fields.year = fields.month > 2 ? c - 4716 : c - 4715;
    int s = int((ms + 43200000) % 86400000);
    fields.milliseconds = s % 1000;
    s /= 1000;
    fields.hours = s / 3600;
    fields.minutes = (s / 60) % 60;
    fields.seconds = s % 60;
    return fields;
}

bool isInstanceOf(Toplevel* toplevel, Atom value, uint32_t builtinClass)
{
    return toplevel->instanceOf(value, toplevel->builtinClass(builtinClass)->toAtom()) == kTrueAtom;
}

std::u16string utf16Of(String* text)
{
    std::u16string units;
    sqlnatives::assignUtf16(units, text);
    return units;
}

// A number or plain text stored as a dynamic property cannot fail.
bool cannotFail(SQLRow::StorageClass storage, Affinity affinity)
{
    return storage == SQLRow::kNull
        || ((storage == SQLRow::kInteger || storage == SQLRow::kFloat) && affinity != Affinity::kDate)
        || (storage == SQLRow::kText && affinity != Affinity::kXml && affinity != Affinity::kXmlList
            && affinity != Affinity::kDate);
}

} // namespace

SQLStatementObject::SQLStatementObject(VTable* vtable, ScriptObject* delegate)
    : EventDispatcherObject(vtable, delegate)
    , m_execution(std::make_shared<sqlengine::StatementExecution>())
{
}

SQLStatementObject::~SQLStatementObject()
{
    releaseFieldOfDying(this, &m_connection);
    releaseFieldOfDying(this, &m_itemClass);
    releaseFieldOfDying(this, &m_results);
    releaseFieldOfDying(this, &m_rows);
    releaseFieldOfDying(this, &sql);
    releaseFieldOfDying(this, &parameters);
    for (CapturedPlace& place : m_captured) {
        releaseAtomOfDying(this, &place.key);
        releaseFieldOfDying(this, &place.text);
    }
}

bool SQLStatementObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    EventDispatcherObject::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_connection);
    gc->traceObjectPointer(m_itemClass);
    gc->traceObjectPointer(m_results);
    gc->traceObjectPointer(m_rows);
    gc->traceObjectPointer(sql);
    gc->traceObjectPointer(parameters);
    for (const CapturedPlace& place : m_captured) {
        gc->traceAtom(place.key);
        gc->traceObjectPointer(place.text);
    }
    return false;
}

void SQLStatementObject::setText(String* text)
{
    storeCountedField(gc(), this, &sql, text);
}

void SQLStatementObject::setParameters(ScriptObject* object)
{
    storeCountedField(gc(), this, &parameters, object);
}

// --- Natives ----------------------------------------------------------------------

void SQLStatementObject::setSqlConnection(SQLConnectionObject* connection)
{
    if (connection == m_connection)
        return;
    // What was prepared belongs to the other database. A synchronous
    // connection's is finalized here even with rows pending: its handle
    // has no lock of its own, and the next connection may be one whose
    // worker would step it.
    if (!getExecuting() || (m_connection && m_connection->synchronous()))
        m_execution->finalize();
    // The old connection's close or cancel no longer reaches this
    // statement's engine state.
    if (m_connection)
        m_connection->unlistStatement(m_execution);
    storeCountedField(gc(), this, &m_connection, connection);
    if (connection)
        connection->listStatement(m_execution);
}

ClassClosure* SQLStatementObject::getItemClass() const
{
    return m_itemClass ? m_itemClass : toplevel()->builtinClass(builtinlib::classes::Object);
}

void SQLStatementObject::setItemClass(ClassClosure* type)
{
    storeCountedField(gc(), this, &m_itemClass, type);
}

ScriptObject* SQLStatementObject::getResult()
{
    if (m_keptResults.empty())
        return nullptr;
    const KeptResult kept = m_keptResults.back();
    m_keptResults.pop_back();
    const Atom rows = kept.hasRows ? m_results->pop() : kNullObjectAtom;
    const Atom result = newResult(rows, kept.rowsAffected, kept.complete, kept.rowID);
    return atomIsObject(result) ? atomPointer<ScriptObject>(result) : nullptr;
}

Atom SQLStatementObject::newResult(Atom rows, double rowsAffected, bool complete, double rowID)
{
    auto* player = static_cast<PlayerTvmCore*>(core());
    Atom argv[5] = { kNullObjectAtom, rows, player->doubleToAtom(rowsAffected),
        complete ? kTrueAtom : kFalseAtom, player->doubleToAtom(rowID) };
    return platformlib::SQLResult_new(toplevel(), 4, argv);
}

// --- What the script half calls -----------------------------------------------------

bool SQLStatementObject::isSQLComplete(String* text)
{
    const std::u16string units = utf16Of(text);
    return sqlite3_complete16(units.c_str()) != 0;
}

void SQLStatementObject::captureParameters(
    Atom object, std::vector<SQLParameter>& records, uint64_t* filledBy)
{
    // Records already there are written over (their text keeps its room).
    size_t used = 0;
    struct Trim {
        std::vector<SQLParameter>& records;
        size_t& used;
        ~Trim() { records.resize(used); }
    } trim { records, used };
    // The records were filled by the last capture, whose places are those
    // remembered (a failed match empties them).
    const bool filledLast = filledBy && *filledBy == m_captures && records.size() == m_captured.size();
    ++m_captures;
    if (filledBy)
        *filledBy = m_captures;
    // Only a walk that finds the places remembered keeps them valid.
    const uint32_t rememberedCapacity = m_capturedCapacity;
    m_capturedCapacity = 0;
    if (!atomIsObject(object))
        return;
    Toplevel* toplevel = this->toplevel();
    TvmCore* core = this->core();
    auto* parameters = atomPointer<ScriptObject>(object);
    // knownName: the key's name as the last capture made it, when the key
    // is the one it met at this place. carried: the record was filled by
    // the last capture from the same key (its name is right already).
    auto capture = [&](const Atom key, const Atom value, const std::string* knownName, bool carried) {
        if (used == records.size())
            records.emplace_back();
        SQLParameter& record = records[used];
        // The String value the record's text was made from last time again.
        const bool sameText = carried && record.kind == SQLParameter::Kind::kString && atomIsString(value)
            && m_captured[used].text == String::fromAtom(value);
        record.index = -1;
        record.integer = 0;
        record.number = 0;
        if (!sameText)
            record.text.clear();
        record.blob.clear();
        // 1. A String key names a parameter; any other is a position.
        if (atomIsString(key)) {
            if (!record.name)
                record.name.emplace();
            if (carried) {
                // The name this key made last time is there.
            } else if (knownName) {
                *record.name = *knownName;
            } else {
                sqlnatives::assignUtf8(*record.name, core->atomToString(key));
            }
        } else {
            record.name.reset();
            record.index = doubleToInt32(core->atomToNumber(key));
        }
        // 2. The value, by kind, in this order.
        if (atomIsObject(value) && isInstanceOf(toplevel, value, builtinlib::classes::Date)) {
            record.kind = SQLParameter::Kind::kDate;
            record.number = atomPointer<DateObject>(value)->value().time();
        } else if (atomIsBoolean(value)) {
            record.kind = SQLParameter::Kind::kBoolean;
            record.integer = value == kTrueAtom ? 1 : 0;
        } else if (atomIsInt(value) && atomIntValue(value) >= INT32_MIN && atomIntValue(value) <= INT32_MAX) {
            // An int atom in range is its own integer: no double round trip.
            record.kind = SQLParameter::Kind::kInteger;
            record.integer = int32_t(atomIntValue(value));
        } else if (atomIsNumber(value)) {
            const double number = core->atomToNumber(value);
            if (number == double(doubleToInt32(number)) && !(number == 0 && std::signbit(number))) {
                record.kind = SQLParameter::Kind::kInteger;
                record.integer = doubleToInt32(number);
            } else {
                record.kind = SQLParameter::Kind::kDouble;
                record.number = number;
            }
        } else if (atomIsNullOrUndefined(value)) {
            record.kind = SQLParameter::Kind::kNull;
        } else if (atomIsObject(value)
            && (isInstanceOf(toplevel, value, builtinlib::classes::XML)
                || isInstanceOf(toplevel, value, builtinlib::classes::XMLList))) {
            record.kind = isInstanceOf(toplevel, value, builtinlib::classes::XML)
                ? SQLParameter::Kind::kXml
                : SQLParameter::Kind::kXmlList;
            record.text = utf16Of(core->atomToString(toplevel->callPublicMethod(
                atomPointer<ScriptObject>(value), core->internStringLatin1("toXMLString"))));
        } else if (atomIsObject(value)) {
            // Any other object, a ByteArray included, is stored serialised.
            ClassClosure* byteArrayClass = toplevel->builtinClass(builtinlib::classes::ByteArray);
            Atom argv[1] = { byteArrayClass->toAtom() };
            auto* bytes = atomPointer<ByteArrayObject>(byteArrayClass->construct(0, argv));
            bytes->setObjectEncoding(3);
            bytes->writeObject(value);
            record.kind = SQLParameter::Kind::kBlob;
            record.blob = sqlnatives::bytesOf(bytes);
        } else if (atomIsString(value)) {
            record.kind = SQLParameter::Kind::kString;
            // The String this place held last time is the same text (a
            // String does not change, and the one remembered is held).
            String* text = String::fromAtom(value);
            if (sameText) {
                // Its text is there.
            } else if (used < m_captured.size() && m_captured[used].text == text) {
                record.text = m_captured[used].units;
            } else {
                sqlnatives::assignUtf16(record.text, text);
                if (used < m_captured.size()) {
                    storeCountedField(gc(), this, &m_captured[used].text, text);
                    m_captured[used].units = record.text;
                }
            }
        } else {
            return;
        }
        ++used;
    };
    // A plain Object's own table is walked directly: the same order and
    // the same index-by-index steps as the general enumeration below (so a
    // value's conversion that adds members is seen alike), without its
    // per-member look-ups.
    const Traits* plain = toplevel->builtinClass(builtinlib::classes::Object)->ivtable()->traits();
    const uint32_t tableOffset = parameters->traits() == plain ? ScriptObject::inlineTableOffset(plain) : 0;
    if (tableOffset) {
        if (!parameters->mayHaveDynamicPairs())
            return;
        // Made already: the object has pairs.
        AtomHashtable* table = parameters->inlineTableAt(tableOffset, 0);
        // The keys of the last capture at the same positions of a table of
        // the same size that holds nothing else (no deleted pair, the same
        // count) are walked in the same order. Only while no value is an
        // object: converting one may run script code that changes the
        // table under the walk.
        if (rememberedCapacity && rememberedCapacity == table->capacity() && !table->hasDeleted()
            && table->count() == m_captured.size()) {
            bool same = true;
            for (const CapturedPlace& place : m_captured) {
                const Atom value = table->atomsAt(place.position + 1);
                same = table->atomsAt(place.position) == place.key
                    && (atomIsString(value) || atomIsNumber(value) || atomIsBoolean(value)
                        || atomIsNullOrUndefined(value));
                if (!same)
                    break;
            }
            if (same) {
                for (size_t i = 0; i < m_captured.size(); ++i) {
                    const CapturedPlace& place = m_captured[i];
                    capture(place.key, table->atomsAt(place.position + 1),
                        atomIsString(place.key) ? &place.name : nullptr, filledLast);
                }
                m_capturedCapacity = rememberedCapacity;
                return;
            }
        }
        // Each place met is remembered for the next capture, as long as
        // every key made a record of its own.
        bool remembered = true;
        uint32_t position = 0;
        for (uint32_t i = table->nextIndex(0, position); i > 0; i = table->nextIndex(i, position)) {
            const uint32_t at = position & ~AtomSlotView::kIntegerPass;
            const Atom key = table->isMarkable() ? table->atomsAt(at) & ~Atom(1) : table->atomsAt(at);
            const size_t place = used;
            if (atomIsNull(key) || key == kUndefinedAtom) {
                capture(kNullStringAtom, kNullStringAtom, nullptr, false);
                remembered = false;
                continue;
            }
            const Atom value = table->atomsAt(at + 1);
            capture(key, value, nullptr, false);
            remembered = remembered && used == place + 1 && place < kRememberedPlaces;
            if (!remembered)
                continue;
            if (m_captured.size() == place) {
                m_captured.emplace_back();
                // A String value's text, as capture keeps it for the places
                // it knows already.
                if (records[place].kind == SQLParameter::Kind::kString && atomIsString(value)) {
                    storeCountedField(gc(), this, &m_captured[place].text, String::fromAtom(value));
                    m_captured[place].units = records[place].text;
                }
            }
            CapturedPlace& memo = m_captured[place];
            rememberAtom(&memo.key, key);
            memo.position = at;
            if (atomIsString(key))
                memo.name = *records[place].name;
        }
        if (remembered) {
            forgetCapturedFrom(used);
            m_capturedCapacity = table->capacity();
        }
        return;
    }
    for (int32_t i = parameters->nextNameIndex(0); i > 0; i = parameters->nextNameIndex(i))
        capture(parameters->nextName(i), parameters->nextValue(i), nullptr, false);
}

void SQLStatementObject::rememberAtom(Atom* slot, Atom value)
{
    retainAtom(value);
    releaseAtom(*slot);
    storeField(gc(), this, slot, value);
}

void SQLStatementObject::forgetCapturedFrom(size_t place)
{
    for (size_t i = place; i < m_captured.size(); ++i) {
        rememberAtom(&m_captured[i].key, 0);
        storeCountedField<String>(gc(), this, &m_captured[i].text, nullptr);
    }
    if (place < m_captured.size())
        m_captured.resize(place);
}

void SQLStatementObject::internalExecute(
    String* text, Atom parameters, bool finalize, int32_t prefetch, ScriptObject* responder)
{
    m_executing = true;
    if (!m_connection)
        return;
    if (m_connection->synchronous()) {
        // Performed before this returns: nothing touches the engine state
        // in between, so the text is copied only when it is to be prepared.
        if (m_execution.use_count() > 1) {
            // Held also by work of a connection this statement was on
            // before (an operation or a close or cancel not yet done on its
            // worker): what this connection prepares goes into engine state
            // of its own, which no worker reaches. The other is left to
            // that work.
            m_connection->unlistStatement(m_execution);
            m_execution = std::make_shared<sqlengine::StatementExecution>();
            m_connection->listStatement(m_execution);
        }
        sqloperations::InPlaceExecutionPtr execution = std::move(m_spareExecution);
        if (!execution)
            execution = sqloperations::inPlaceExecution(this);
        sqlengine::StatementExecution::Request& request = sqloperations::requestOf(*execution);
        captureParameters(parameters, request.parameters, &sqloperations::captureMarkOf(*execution));
        if (!request.text)
            request.text.emplace();
        if (finalize || !m_execution->prepared())
            sqlnatives::assignUtf16(*request.text, text);
        else
            request.text->clear();
        request.finalize = finalize;
        request.prefetch = prefetch;
        // Given back also when a failure is thrown.
        struct GiveBack {
            SQLStatementObject* statement;
            sqloperations::InPlaceExecutionPtr& execution;
            ~GiveBack() { statement->m_spareExecution = std::move(execution); }
        } giveBack { this, execution };
        sqloperations::executeInPlace(*execution, m_connection, responder);
        return;
    }
    sqlengine::StatementExecution::Request request;
    request.text = utf16Of(text);
    captureParameters(parameters, request.parameters);
    request.finalize = finalize;
    request.prefetch = prefetch;
    m_connection->submit(sqloperations::execute(m_connection, this, std::move(request), responder));
}

void SQLStatementObject::internalNext(int32_t prefetch, ScriptObject* responder)
{
    if (!m_connection)
        return;
    sqlengine::StatementExecution::Request request;
    request.prefetch = prefetch;
    m_connection->submit(sqloperations::execute(m_connection, this, std::move(request), responder));
}

void SQLStatementObject::internalCancel()
{
    if (!m_connection || m_connection->synchronous())
        m_execution->finalize();
    else if (getExecuting())
        m_execution->requestCancel();
}

// --- Rows and results ------------------------------------------------------------------

Atom SQLStatementObject::columnValue(const SQLCell& value, Affinity affinity)
{
    Toplevel* toplevel = this->toplevel();
    TvmCore* core = this->core();
    switch (value.storage) {
    case SQLRow::kInteger:
    case SQLRow::kFloat:
        if (affinity == Affinity::kText) {
            char text[64];
            sqlite3_snprintf(int(sizeof text), text, "%!.15g", value.number);
            return core->newStringLatin1(text)->toAtom();
        }
        if (affinity == Affinity::kDate) {
            // The Julian day's calendar fields, read as local time.
            const CalendarFields f = fieldsOfJulianDay(value.number);
            const double time = DateValue::fromComponents(
                f.year, f.month - 1, f.day, f.hours, f.minutes, f.seconds, f.milliseconds, false)
                                    .time();
            return static_cast<DateClass*>(toplevel->builtinClass(builtinlib::classes::Date))
                ->newDate(time)
                ->toAtom();
        }
        if (affinity == Affinity::kBoolean)
            return value.number != 0 ? kTrueAtom : kFalseAtom;
        return core->doubleToAtom(value.number);
    case SQLRow::kText: {
        String* text = core->newStringUTF16(value.text ? value.text : u"", int32_t(value.textLength));
        auto constructed = [&](uint32_t builtinClass) {
            ClassClosure* type = toplevel->builtinClass(builtinClass);
            Atom argv[2] = { type->toAtom(), text->toAtom() };
            Atom made = text->toAtom();
            runCatchingErrors(core, [&] { made = type->construct(1, argv); });
            return made;
        };
        switch (affinity) {
        case Affinity::kXml:
            return constructed(builtinlib::classes::XML);
        case Affinity::kXmlList:
            return constructed(builtinlib::classes::XMLList);
        case Affinity::kNumeric: {
            const double number = core->atomToNumber(text->toAtom());
            return std::isnan(number) ? text->toAtom() : core->doubleToAtom(number);
        }
        case Affinity::kDate: {
            ClassClosure* type = toplevel->builtinClass(builtinlib::classes::Date);
            Atom argv[2] = { type->toAtom(), text->toAtom() };
            return type->construct(1, argv);
        }
        case Affinity::kBoolean:
            return value.textLength == 0 ? kFalseAtom : kTrueAtom;
        default:
            return text->toAtom();
        }
    }
    case SQLRow::kBlob: {
        // Stored serialised: read back as the value it was.
        ClassClosure* byteArrayClass = toplevel->builtinClass(builtinlib::classes::ByteArray);
        Atom argv[1] = { byteArrayClass->toAtom() };
        auto* bytes = atomPointer<ByteArrayObject>(byteArrayClass->construct(0, argv));
        for (size_t i = 0; i < value.byteCount; ++i)
            bytes->writeByte(value.bytes[i]);
        bytes->setPosition(0);
        return bytes->readObject();
    }
    default:
        return kNullObjectAtom;
    }
}

Atom SQLStatementObject::textCellOrValue(const SQLCell& value, Affinity affinity, String*& last)
{
    // A String is a value: no script can tell two Strings of the same text
    // apart, and a column often holds the same text row after row (a kind,
    // a state, a name). Such a cell costs a comparison instead of a String
    // made, and later reaped. Only text that becomes a String as it is
    // (no numeric or boolean reading) is taken again.
    const bool plainText = value.storage == SQLRow::kText && affinity != Affinity::kNumeric
        && affinity != Affinity::kBoolean && cannotFail(value.storage, affinity);
    // A number read as one (columnValue's last case, the most common).
    if ((value.storage == SQLRow::kInteger || value.storage == SQLRow::kFloat) && affinity != Affinity::kText
        && affinity != Affinity::kDate && affinity != Affinity::kBoolean) {
        last = nullptr;
        return core()->doubleToAtom(value.number);
    }
    if (!plainText) {
        last = nullptr;
        return columnValue(value, affinity);
    }
    const char16_t* units = value.text ? value.text : u"";
    if (last && last->equalsUTF16(units, int32_t(value.textLength)))
        return last->toAtom();
    const Atom made = columnValue(value, affinity);
    last = atomIsString(made) && !atomIsNull(made) ? String::fromAtom(made) : nullptr;
    return made;
}

void SQLStatementObject::appendRows(const sqlengine::ColumnSet& columns, std::vector<SQLRow>& rows)
{
    auto* toplevel = static_cast<PlayerToplevel*>(this->toplevel());
    auto* player = static_cast<PlayerTvmCore*>(core());
    if (!m_rows) {
        storeCountedField(gc(), this, &m_rows, arrayClassOf(toplevel)->newArray(uint32_t(rows.size())));
    } else if (const uint64_t wanted = uint64_t(m_rows->getLength()) + rows.size();
               wanted <= kListLengthLimit) {
        // A later batch: room for all of its rows at once, so that many
        // batches still copy the rows only a few times.
        m_rows->reserveDenseByDoubling(uint32_t(wanted));
    }
    ClassClosure* type = getItemClass();
    // Every row has the same columns: each name's binding on the item class
    // is found once for the batch.
    struct Column {
        Multiname name;
        Binding binding;
        Atom key; // in a plain object's table
    };
    std::vector<Column> layout;
    layout.reserve(columns.columns.size());
    const Traits* traits = type->ivtable()->traits();
    for (const auto& column : columns.columns) {
        String* name = player->internString(sqlnatives::utf8String(player, column.name));
        Column prepared { Multiname(toplevel->publicNamespace(), name), kBindingNone,
            ScriptObject::keyOfInternedString(name) };
        prepared.binding = toplevel->getBinding(traits, &prepared.name);
        layout.push_back(prepared);
    }
    // A plain Object row of a few columns is made whole: its values first
    // (held on this stack), then the object with a table of their size,
    // filled at once.
    constexpr size_t kMostPairs = 16;
    const uint32_t tableOffset
        = type == toplevel->builtinClass(builtinlib::classes::Object) && layout.size() <= kMostPairs
        ? ScriptObject::inlineTableOffset(traits)
        : 0;
    auto* plain = tableOffset ? static_cast<ObjectClass*>(type) : nullptr;
    // On this stack while the items are made, each held by the item before.
    String* texts[kMostPairs] = {};
    // Where the first whole row's keys went in its item's table (of
    // positionsCapacity atoms; 0 until then): the next rows' tables, made
    // alike, take them there (the first keys of a row as short or shorter
    // went where they go alone).
    uint32_t positions[kMostPairs];
    uint32_t positionsCapacity = 0;
    size_t positionsCount = 0;
    for (SQLRow& row : rows) {
        const size_t count = std::min(row.values.size(), layout.size());
        if (plain) {
            Atom pairs[2 * kMostPairs] = {};
            bool whole = true;
            for (size_t i = 0; i < count && whole; ++i) {
                const Affinity affinity = columns.columns[i].affinity;
                whole = cannotFail(row.values[i].storage, affinity);
                if (whole) {
                    pairs[2 * i] = layout[i].key;
                    pairs[2 * i + 1] = textCellOrValue(SQLCell::of(row.values[i]), affinity, texts[i]);
                }
            }
            if (whole) {
                ScriptObject* item = plain->newObject(uint32_t(count));
                AtomHashtable* table = item->inlineTableAt(tableOffset, uint32_t(count));
                if (positionsCapacity && count <= positionsCount) {
                    table->addPairsAt(pairs, positions, uint32_t(count), positionsCapacity, toplevel);
                } else {
                    table->addPairs(pairs, uint32_t(count), toplevel);
                    table->positionsOf(pairs, uint32_t(count), positions);
                    positionsCapacity = table->capacity();
                    positionsCount = count;
                }
                m_rows->push(item->toAtom());
                continue;
            }
        }
        Atom item;
        if (plain) {
            item = plain->newObject(uint32_t(count))->toAtom();
        } else {
            Atom argv[1] = { type->toAtom() };
            item = type->construct(0, argv);
        }
        VTable* vtable = atomPointer<ScriptObject>(item)->vtable();
        const bool dynamic = atomPointer<ScriptObject>(item)->isDynamic();
        for (size_t i = 0; i < count; ++i) {
            const SQLCell value = SQLCell::of(row.values[i]);
            const Affinity affinity = columns.columns[i].affinity;
            auto set = [&] {
                toplevel->setPropertyWithBinding(
                    item, &layout[i].name, columnValue(value, affinity), vtable, layout[i].binding);
            };
            // Anything that may fail runs in its own frame, so that a column
            // that cannot be set (a sealed class, a blob that is no
            // serialised value) leaves the others.
            if (dynamic && layout[i].binding == kBindingNone && cannotFail(value.storage, affinity))
                set();
            else
                runReportingErrors(player, toplevel, this, set);
        }
        m_rows->push(item);
    }
    rows.clear();
}

bool SQLStatementObject::appendLiveRow(
    LiveRows& layout, const sqlengine::ColumnSet& columns, sqlite3_stmt* statement)
{
    if (!layout.ready) {
        layout.ready = true;
        auto* toplevel = static_cast<PlayerToplevel*>(this->toplevel());
        auto* player = static_cast<PlayerTvmCore*>(core());
        ClassClosure* type = getItemClass();
        if (type != toplevel->builtinClass(builtinlib::classes::Object)
            || columns.columns.size() > LiveRows::kMostColumns)
            return false;
        layout.toplevel = toplevel;
        layout.plain = static_cast<ObjectClass*>(type);
        layout.tableOffset = ScriptObject::inlineTableOffset(type->ivtable()->traits());
        layout.count = uint32_t(columns.columns.size());
        for (uint32_t i = 0; i < layout.count; ++i) {
            String* name = player->internString(sqlnatives::utf8String(player, columns.columns[i].name));
            layout.keys[i] = ScriptObject::keyOfInternedString(name);
            layout.texts[i] = nullptr;
        }
    }
    if (!layout.tableOffset)
        return false;
    // A row that holds a value that may fail is left whole to appendRows,
    // before anything is made of it.
    Atom pairs[2 * LiveRows::kMostColumns]; // the first 2 * count are filled
    {
        const sqlengine::RowLock lock(statement);
        SQLCell cells[LiveRows::kMostColumns];
        for (uint32_t i = 0; i < layout.count; ++i) {
            cells[i] = SQLCell::of(statement, int(i));
            if (!cannotFail(cells[i].storage, columns.columns[i].affinity))
                return false;
        }
        for (uint32_t i = 0; i < layout.count; ++i) {
            pairs[2 * i] = layout.keys[i];
            pairs[2 * i + 1] = textCellOrValue(cells[i], columns.columns[i].affinity, layout.texts[i]);
        }
    }
    if (!m_rows)
        storeCountedField(gc(), this, &m_rows, arrayClassOf(layout.toplevel)->newArray());
    ScriptObject* item = layout.plain->newObject(layout.count);
    AtomHashtable* table = item->inlineTableAt(layout.tableOffset, layout.count);
    if (layout.positionsCapacity) {
        table->addPairsAt(pairs, layout.positions, layout.count, layout.positionsCapacity, layout.toplevel);
    } else {
        table->addPairs(pairs, layout.count, layout.toplevel);
        table->positionsOf(pairs, layout.count, layout.positions);
        layout.positionsCapacity = table->capacity();
    }
    // No script sees the rows before their result is delivered: they grow
    // by doubling (a long result's entries were copied some thirty times).
    m_rows->reserveDenseByDoubling(m_rows->getLength() + 1);
    m_rows->push(item->toAtom());
    return true;
}

void SQLStatementObject::dropRows()
{
    storeCountedField<ArrayObject>(gc(), this, &m_rows, nullptr);
}

void SQLStatementObject::deliverResult(int code, ScriptObject* responder, double rowsAffected, double rowID)
{
    auto* toplevel = static_cast<PlayerToplevel*>(this->toplevel());
    auto* player = static_cast<PlayerTvmCore*>(core());
    ArrayObject* rows = m_rows;
    if (rows)
        retainCounted(rows);
    storeCountedField<ArrayObject>(gc(), this, &m_rows, nullptr);
    const bool complete = code == SQLITE_DONE || code == SQLITE_OK;
    const Atom rowsAtom = rows ? rows->toAtom() : kNullObjectAtom;
    if (responder) {
        runReportingErrors(player, toplevel, this, [&] {
            sqlnatives::callResponder(responder, true, newResult(rowsAtom, rowsAffected, complete, rowID));
        });
    } else {
        // Kept for getResult. Nothing here runs script code or can fail
        // as a script error: the frame is the event's alone.
        if (rows) {
            if (!m_results)
                storeCountedField(gc(), this, &m_results, arrayClassOf(toplevel)->newArray());
            m_results->push(rowsAtom);
        }
        m_keptResults.push_back({ rowsAffected, rowID, complete, rows != nullptr });
        // The event reaches only this statement's own listeners (it does
        // not bubble, and a statement has no parent): none, no event. The
        // type is SQLEvent.RESULT's text.
        if (hasListenerTable() && hasListeners(player->internStringLatin1("result"), true)) {
            runReportingErrors(player, toplevel, this, [&] {
                ClassClosure* eventClass = platformlib::SQLEvent_class(toplevel);
                const Atom type
                    = toplevel->getPublicProperty(eventClass->toAtom(), player->internStringLatin1("RESULT"));
                Atom eventArgv[4] = { kNullObjectAtom, type, kFalseAtom, kFalseAtom };
                dispatchEventFunction(static_cast<EventObject*>(
                    atomPointer<ScriptObject>(platformlib::SQLEvent_new(toplevel, 3, eventArgv))));
            });
        }
    }
    if (rows)
        releaseCounted(rows);
}

} // namespace tvmplus
