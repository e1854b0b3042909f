// player/sharedobjects/natives/SharedObjectObject.cpp: the
// instance members of SharedObject.
#include <cstring>

#include "gen/platform/PlatformBlock.h"
#include "net/mediaserver/natives/NetConnectionObject.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/sharedobjects/MediaServerConnection.h"
#include "player/sharedobjects/natives/BoundSharedObject.h"
#include "player/sharedobjects/natives/SharedObjectClass.h"
#include "player/sharedobjects/natives/Utf8Text.h"
#include "runtime/gc/GC.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/ObjectCreators.h"

namespace tvmplus {

namespace {

// Keeps the script-visible half of one shared object: its data, its client and its encoding, while
// the attached record does the saving, connecting and sending. Most operations check their
// arguments or the record first and then pass the work to the record. Those that mark, send,
// connect or touch the encoding raise an error without one, while clear, close and getSize quietly
// do without. The three object fields are counted references that the collector also traces, so a
// new one needs a store, a release and a trace of its own.
constexpr int32_t kInvalidParameter = 2004;
constexpr int32_t kNotAcceptedValue = 2008;
constexpr int32_t kUnableToFlush = 2130;
constexpr int32_t kInvalidObject = 2159;
constexpr int32_t kCouldNotConnect = 2139;
constexpr int32_t kReadOnlyProperty = 1074;
// The legacy shared-object entry's flush.
constexpr uint32_t kFlush = 2;

} // namespace

SharedObjectObject::SharedObjectObject(VTable* vtable, ScriptObject* delegate)
    : NetScriptObject(vtable, delegate)
{
    auto* toplevel = static_cast<PlayerToplevel*>(this->toplevel());
    // Copied once, here: a later change of the class's default leaves objects already made as they
    // are.
    m_objectEncoding
        = static_cast<SharedObjectClass*>(toplevel->platformClass(platformlib::classes::SharedObject))
              ->getDefaultObjectEncoding();
    // getData and setProperty use m_data without a null check, so it has to exist from the
    // constructor on.
    replaceData();
}

SharedObjectObject::~SharedObjectObject()
{
    // The record leaves the player's list; nothing is written while the
    // collector takes the object, since its data may already be gone.
    m_record.reset();
    releaseFieldOfDying(this, &m_data);
    releaseFieldOfDying(this, &m_client);
    releaseFieldOfDying(this, &m_pendingChanges);
}

void SharedObjectObject::setPendingChanges(ScriptObject* list)
{
    storeCountedField(gc(), this, &m_pendingChanges, list);
}

bool SharedObjectObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    NetScriptObject::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_data);
    gc->traceObjectPointer(m_client);
    gc->traceObjectPointer(m_pendingChanges);
    return false;
}

void SharedObjectObject::replaceData()
{
    // Script code that still holds the former data object keeps that object, but what it changes
    // there no longer belongs to this shared object.
    storeCountedField(gc(), this, &m_data, ObjectCreators::current()->newObject(toplevel()));
}

void SharedObjectObject::attachRecord(std::unique_ptr<BoundSharedObject> record)
{
    m_record = std::move(record);
}

BoundSharedObject& SharedObjectObject::requireRecord()
{
    // throwError leaves by an exception, which is why the dereference below needs no branch of its
    // own.
    if (!m_record)
        toplevel()->throwError(kInvalidObject);
    return *m_record;
}

uint32_t SharedObjectObject::encoding()
{
    // Only a local object, or one without a record, answers its own field. A remote object whose
    // field is 0 on a connection of encoding 3 answers 3.
    if (!m_record || !m_record->isRemote())
        return m_objectEncoding;
    if (MediaServerConnection* connection = m_record->connection())
        return uint32_t(connection->objectEncoding());
    auto* toplevel = static_cast<PlayerToplevel*>(this->toplevel());
    return static_cast<NetConnectionClass*>(toplevel->platformClass(platformlib::classes::NetConnection))
        ->getDefaultObjectEncoding();
}

uint32_t SharedObjectObject::getObjectEncoding()
{
    requireRecord();
    return encoding();
}

void SharedObjectObject::setObjectEncoding(uint32_t value)
{
    // Checked before the record: the value 1 raises 2008 even on an object that has none.
    if (value != 0 && value != 3)
        toplevel()->throwArgumentErrorName(kNotAcceptedValue, "objectEncoding");
    BoundSharedObject& record = requireRecord();
    if (record.isRemote() && record.connection())
        toplevel()->throwReferenceError(
            kReadOnlyProperty, core()->internStringLatin1("objectEncoding"), traits());
    m_objectEncoding = value;
}

Atom SharedObjectObject::getClient()
{
    return m_client ? m_client->toAtom() : toAtom();
}

void SharedObjectObject::setClient(Atom value)
{
    // Null is tested besides the object test, so neither null nor a primitive value gets as far as
    // the pointer cast.
    if (!atomIsObject(value) || atomIsNull(value))
        toplevel()->throwTypeError(kInvalidParameter);
    ScriptObject* client = atomPointer<ScriptObject>(value);
    // The object itself is stored as null, since a counted reference to itself would keep its own
    // count from reaching zero. getClient turns null back into this object.
    storeCountedField(gc(), this, &m_client, client == this ? nullptr : client);
}

uint32_t SharedObjectObject::getSize()
{
    return m_record ? m_record->size() : 0;
}

String* SharedObjectObject::flush(int32_t minDiskSpace)
{
    // A write makes the store's folders again when they went meanwhile.
    auto* type = static_cast<SharedObjectClass*>(
        static_cast<PlayerToplevel*>(toplevel())->platformClass(platformlib::classes::SharedObject));
    // Read before the write, because a folder made by the write could change what the getter
    // answers afterwards.
    const bool preventBackup = type->getPreventBackup();
    Atom answer = kUndefinedAtom;
    // Without a record neither branch runs, the answer stays undefined and the call ends in 2130,
    // not 2159. In the branch without a peer a minDiskSpace of -5 is passed as 0, and only the
    // result 1 counts as written.
    if (m_record && peer()) {
        Atom argv[1] = { core()->intToAtom(minDiskSpace) };
        answer = invoke(kFlush, argv, 1);
    } else if (m_record) {
        // A remote object has no peer of its own: its record flushes.
        answer = m_record->flush(false, minDiskSpace < 0 ? 0 : minDiskSpace) == 1 ? kTrueAtom : kFalseAtom;
    }
    if (answer == kTrueAtom) {
        type->keepPreventBackup(preventBackup);
        return core()->internStringLatin1("flushed");
    }
    if (atomIsString(answer) && atomPointer<String>(answer)->equalsLatin1("pending"))
        return core()->internStringLatin1("pending");
    toplevel()->throwError(kUnableToFlush);
}

bool SharedObjectObject::invokeBridgeCallback(
    const char* name, const ScriptAtom* args, int32_t count, ScriptObject* target, ScriptAtom* result)
{
    if (std::strcmp(name, "onStatus") != 0)
        return NetScriptObject::invokeBridgeCallback(name, args, count, target, result);
    // A callback without arguments still sends the event, with undefined as its info.
    const ScriptAtom info = count > 0 ? args[0] : ScriptAtom::undefined();
    dispatchNetStatus(nullptr, nullptr, nullptr, nullptr, &info, nullptr, nullptr, false);
    return true;
}

void SharedObjectObject::clear()
{
    // A file that could not be deleted leaves the object dirty: the next
    // flush deletes it.
    if (m_record)
        m_record->clear();
}

void SharedObjectObject::close()
{
    if (m_record)
        m_record->close();
}

void SharedObjectObject::setDirty(String* propertyName)
{
    // utf8Text would turn null into an empty name and flag that, so null is refused first.
    static_cast<PlayerToplevel*>(toplevel())->checkNull(propertyName, "propertyName");
    requireRecord().setSyncFlag(utf8Text(propertyName));
}

void SharedObjectObject::setProperty(String* propertyName, Atom value)
{
    Toplevel* toplevel = this->toplevel();
    // An unchanged value is not marked for sending. The comparison is strict: 1 replaced by "1" is
    // a change, while an object altered in place equals itself and needs setDirty from the caller.
    if (core()->strictEquals(toplevel->getPublicProperty(m_data->toAtom(), propertyName), value) == kTrueAtom)
        return;
    toplevel->setPublicProperty(m_data->toAtom(), propertyName, value);
    setDirty(propertyName);
}

void SharedObjectObject::connect(NetConnectionObject* myConnection, String* params)
{
    BoundSharedObject& record = requireRecord();
    // A null connection gives a null link and so ends in the same 2139 as a closed connection or a
    // local object.
    NetConnectionRecord* link = myConnection ? myConnection->mediaServerRecord() : nullptr;
    if (!record.isRemote() || !link || !link->isConnected())
        toplevel()->throwError(kCouldNotConnect);
    // Another application's object is reported by the connection
    // ("SharedObject.UriMismatch") and stays unconnected.
    record.connect(*link, utf8Text(params));
}

void SharedObjectObject::send(const Atom* argv, uint32_t argc)
{
    requireRecord().sendCall(argv, argc);
}

void SharedObjectObject::setFps(double updatesPerSecond)
{
    requireRecord().setFps(updatesPerSecond);
}

} // namespace tvmplus
