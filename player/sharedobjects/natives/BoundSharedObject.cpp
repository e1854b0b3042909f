// player/sharedobjects/natives/BoundSharedObject.cpp
#include "player/sharedobjects/natives/BoundSharedObject.h"

#include "gen/platform/PlatformBlock.h"
#include "gen/platform/SyncEvent.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "net/mediaserver/ScriptBridgedZmf0Reader.h"
#include "net/mediaserver/ScriptBridgedZmf0Writer.h"
#include "net/mediaserver/ZmfPlayerHooks.h"
#include "net/mediaserver/ZmfReaderHandle.h"
#include "net/mediaserver/ZmfWriterHandle.h"
#include "player/core/CorePlayer.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/sharedobjects/BigEndianWriter.h"
#include "player/sharedobjects/SharedObjectMessage.h"
#include "player/sharedobjects/natives/SharedObjectClass.h"
#include "player/sharedobjects/natives/Utf8Text.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/FunctionObject.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/ExceptionFrame.h"
#include "runtime/vm/exec/ObjectCreators.h"

#include <functional>
#include <vector>

namespace tvmplus {

namespace {

// Encodings above 2, read as signed, carry encoding-3 members.
bool isZmf3(uint32_t encoding)
{
    // The cast matters at the top of the range: 3 answers true, while 0xFFFFFFFF becomes -1 and is
    // treated as the legacy form, like 0.
    return int32_t(encoding) > 2;
}

// The tag is tested first because the atom's pointer may be taken as a ScriptObject only for
// object atoms. Callers use this to keep functions out of files and messages, and to check a
// handler before calling it.
bool isFunction(Atom value)
{
    return atomIsObject(value) && dynamic_cast<FunctionObject*>(atomPointer<ScriptObject>(value));
}

// The interned script name of a member named in UTF-8.
String* memberName(TvmCore* core, const std::string& name)
{
    // The length is passed along, so a name holding a zero byte is not cut short there.
    return core->internString(
        core->newStringUTF8(reinterpret_cast<const uint8_t*>(name.data()), int32_t(name.size())));
}

} // namespace

// The other methods use object without a null test, so it must not be null.
BoundSharedObject::BoundSharedObject(SharedObjectList& list, SharedObjectPaths paths, std::string name,
    uint16_t flags, SharedObjectObject* object)
    : SharedObject(list, std::move(paths), std::move(name), flags)
    , m_object(object)
{
}

// Builds the body in a buffer of its own and copies it to out at the end, so out gets either all
// of it or just its error flag. The layout is the u32 encoding, then for each member a name, a
// value and one flag byte. The result tells only whether a member was written; failure has to be
// read from out's flag.
bool BoundSharedObject::writeBody(BigEndianWriter& out)
{
    // The list is asked for its player only while the object is registered; the other methods that
    // need a player keep to the same order.
    CorePlayer* player = isRegistered() ? list().player() : nullptr;
    if (!player) {
        out.setError();
        return false;
    }
    ScriptObject* data = m_object->data();
    TvmCore* core = m_object->toplevel()->core();
    ZmfWriterHandle handle(m_object, player, false);
    ScriptBridgedZmf0Writer* writer = handle.bridged();
    BigEndianWriter& body = writer->buffer();
    const uint32_t encoding = m_object->encoding();
    body.writeU32(encoding);
    bool wrote = false;
    // Index 0 starts the enumeration and a result of 0 ends it. A failed write ends it too,
    // through the buffer's flag.
    for (int32_t i = data->nextNameIndex(0); i > 0 && !body.error(); i = data->nextNameIndex(i)) {
        const Atom value = data->nextValue(i);
        if (isFunction(value))
            continue;
        String* name = core->atomToString(data->nextName(i));
        // The member form follows the encoding just put in the header, because readBody chooses
        // its reader from that number alone.
        if (isZmf3(encoding)) {
            writer->zmf3Writer().writeString(name);
            writer->zmf3Writer().writeAtom(value);
        } else {
            writer->scriptWriter().writeName(name);
            writer->scriptWriter().writeValue(value);
        }
        // Local files keep no sync state; a remote object's file keeps each
        // member's flag.
        uint8_t flag = 0;
        // A member without an entry in m_sync is written as 0, and readBody makes no entry for a
        // 0, so a settled member stays settled after loading.
        if (isRemote())
            if (auto it = m_sync.find(utf8Text(name)); it != m_sync.end())
                flag = it->second;
        body.writeU8(flag);
        wrote = true;
    }
    // A body the buffer could not hold whole must not reach the file.
    if (body.error())
        out.setError();
    else
        out.writeBytes(body.data(), body.size());
    return wrote;
}

// Reads what writeBody wrote, from the current position up to end. Members are set as they are
// read, so those before a failure stay in data when the answer is false. An empty range counts as
// whole.
bool BoundSharedObject::readBody(BigEndianWriter& in, int64_t end)
{
    const int64_t start = in.position();
    if (end <= start)
        return true;
    CorePlayer* player = isRegistered() ? list().player() : nullptr;
    if (!player)
        return true;
    Toplevel* toplevel = m_object->toplevel();
    ScriptObject* data = m_object->data();
    // This reader sees only the body's bytes and counts from 0, which is why the loop compares its
    // position with length and not with end.
    ZmfReaderHandle handle(m_object, in.data() + start, int32_t(end - start), player, false);
    ScriptBridgedZmf0Reader* reader = handle.bridged();
    BigEndianWriter& body = reader->buffer();
    const int64_t length = end - start;
    // The form comes from the stored encoding, not from the object's present one, so a file
    // written under another encoding is still read in its own form.
    const bool zmf3 = isZmf3(body.readU32());
    bool whole = !body.error();
    ExceptionFrame frame;
    // Reading values and setting properties can throw script exceptions. They end here as a false
    // result, except uncatchable ones, which are passed on.
    frame.beginTry(toplevel->core(), ExceptionFrame::kNativeHandler);
    try {
        while (whole && body.position() < length) {
            String* name;
            Atom value;
            if (zmf3) {
                name = reader->zmf3Reader().readString();
                value = reader->zmf3Reader().readAtom();
            } else {
                uint8_t marker = 0;
                name = reader->scriptReader().readName();
                value = reader->scriptReader().readValue(marker);
                // Marker 9 closes a member list and has neither value nor flag byte, so the loop
                // must leave before it reads the flag.
                if (marker == 9)
                    break;
            }
            const uint8_t flag = uint8_t(body.readU8());
            // Checked before the property is set, so a member cut off by the end of the bytes
            // never reaches data.
            if (body.error()) {
                whole = false;
                break;
            }
            toplevel->setPublicProperty(data->toAtom(), name, value);
            if (isRemote() && flag != 0)
                m_sync[utf8Text(name)] = flag;
        }
        frame.endTry();
    } catch (const ScriptException& e) {
        frame.beginCatch();
        if (e.isUncatchable())
            throw;
        // The record's one line about the file setting it aside says it.
        whole = false;
    }
    // Moves past the body however much of it was read, so the caller goes on at the right place
    // even after a broken one.
    in.setPosition(end);
    return whole;
}

// Replaces data only: unlike clearMembers it keeps the sync flags and records no change.
void BoundSharedObject::resetData()
{
    m_object->replaceData();
}

// --- Remote members ---------------------------------------------------------------------

namespace {

constexpr uint8_t kZmf3Switch = 17;

} // namespace

int32_t BoundSharedObject::messageType() const
{
    return isZmf3(m_object->encoding()) ? SharedObjectMessage::kZmf3MessageType
                                        : SharedObjectMessage::kZmf0MessageType;
}

// Marks a member as changed here. In m_sync, 1 means changed and not yet sent, 2 means sent and
// waiting for the answer, and 3 means changed again while waiting (2 | 1); no entry means settled.
// writeChanges moves 1 and 3 to 2, and successMember settles a 2.
void BoundSharedObject::setSyncFlag(const std::string& name)
{
    auto [it, added] = m_sync.try_emplace(name, uint8_t(1));
    if (!added)
        it->second |= 1;
    setDirty();
    if (isRemote())
        noteChangeToSend();
}

// Reads and forgets the flag in one step, since a change or removal that arrives for the member
// overrides the local state. 0 means nothing was pending.
uint8_t BoundSharedObject::takeFlag(const std::string& name)
{
    auto it = m_sync.find(name);
    if (it == m_sync.end())
        return 0;
    const uint8_t flag = it->second;
    m_sync.erase(it);
    return flag;
}

// Writes one event for each member whose flag is 1 or 3 and leaves those already at 2 alone. The
// events are gathered in a separate buffer, so out receives all of them or the error flag.
bool BoundSharedObject::writeChanges(BigEndianWriter& out)
{
    CorePlayer* player = isRegistered() ? list().player() : nullptr;
    if (!player)
        return false;
    Toplevel* toplevel = m_object->toplevel();
    TvmCore* core = toplevel->core();
    ZmfWriterHandle handle(m_object, player, false);
    ScriptBridgedZmf0Writer* writer = handle.bridged();
    BigEndianWriter& events = writer->buffer();
    const bool zmf3 = isZmf3(m_object->encoding());
    bool any = false;
    for (auto& [name, flag] : m_sync) {
        if (flag != 1 && flag != 3)
            continue;
        String* key = memberName(core, name);
        const Atom value = toplevel->getPublicProperty(m_object->data()->toAtom(), key);
        if (isFunction(value))
            continue;
        flag = 2;
        // A member set to null or undefined is sent as a removal, with its name and no value. The
        // property itself stays in data until successMember sees the answer.
        const bool removing = atomIsNullOrUndefined(value);
        const int64_t start = SharedObjectMessage::beginEvent(
            events, removing ? SharedObjectMessage::kRequestRemove : SharedObjectMessage::kRequestChange);
        events.writeString(name, BigEndianWriter::kShortString);
        if (!removing) {
            if (zmf3) {
                // Unlike a file's body, an event has no encoding header, so the marker byte in
                // front tells the reader which form the value has. changeMember looks for the same
                // byte.
                events.writeU8(kZmf3Switch);
                writer->zmf3Writer().writeAtom(value);
            } else {
                writer->scriptWriter().writeValue(value);
            }
        }
        SharedObjectMessage::endEvent(events, start);
        any = true;
    }
    if (events.error())
        out.setError();
    else
        out.writeBytes(events.data(), events.size());
    return any;
}

// Starts the list that addChange fills and endSync hands to the event. Changes noted outside such
// a pair are dropped.
void BoundSharedObject::beginSync()
{
    m_object->setPendingChanges(ObjectCreators::current()->newArray(m_object->toplevel(), nullptr, 0));
}

void BoundSharedObject::addChange(const std::string& name, const char* code, const Atom* oldValue)
{
    Toplevel* toplevel = m_object->toplevel();
    TvmCore* core = toplevel->core();
    ScriptObject* entry = ObjectCreators::current()->newObject(toplevel);
    // Only a "clear" entry with an empty name goes without the "name" property; a member whose
    // name really is empty still gets one under the other codes.
    if (!name.empty() || std::string_view(code) != "clear")
        toplevel->setPublicProperty(
            entry->toAtom(), core->internStringLatin1("name"), memberName(core, name)->toAtom());
    toplevel->setPublicProperty(
        entry->toAtom(), core->internStringLatin1("code"), core->internStringLatin1(code)->toAtom());
    if (oldValue)
        toplevel->setPublicProperty(entry->toAtom(), core->internStringLatin1("oldValue"), *oldValue);
    if (auto* changes = dynamic_cast<ArrayObject*>(m_object->pendingChanges()))
        changes->push(entry->toAtom());
}

// Applies a change that arrived for one member. Nothing is touched until the value has been read
// whole, so on failure data, flags and the change list stay as they were. The result is true when
// the member had a sent change still waiting, as with flags 2 and 3 but not 1.
bool BoundSharedObject::changeMember(BigEndianWriter& body, int32_t type)
{
    const std::string name = body.readString(BigEndianWriter::kShortString);
    if (body.error())
        return false;
    Atom value = kUndefinedAtom;
    bool readable = false;
    const bool read = readReporting(body, [&](ScriptBridgedZmf0Reader& reader) {
        BigEndianWriter& in = reader.buffer();
        // The marker is only looked at here. If one of the conditions fails, it stays in the
        // buffer for the legacy reader to take as the value's marker.
        const bool zmf3 = in.remaining() > 0 && in.data()[0] == kZmf3Switch
            && SharedObjectMessage::hasZmf3Prefix(type) && m_object->encoding() == 3;
        if (zmf3) {
            in.readU8();
            value = reader.zmf3Reader().readAtom();
        } else {
            value = reader.scriptReader().readValue();
        }
        readable = !in.error();
    });
    if (!read || !readable)
        return false;
    Toplevel* toplevel = m_object->toplevel();
    TvmCore* core = toplevel->core();
    String* key = memberName(core, name);
    ScriptObject* data = m_object->data();
    const uint8_t flag = takeFlag(name);
    if (data->hasAtomProperty(key->toAtom())) {
        // Fetched before the new value is set below, which would replace it. A pending local
        // change makes the entry a "reject", and the old value is then the local one that lost.
        const Atom old = toplevel->getPublicProperty(data->toAtom(), key);
        addChange(name, flag != 0 ? "reject" : "change", &old);
    } else {
        addChange(name, "change", nullptr);
    }
    toplevel->setPublicProperty(data->toAtom(), key, value);
    return flag & 2;
}

// Handles the answer to a sent change. Flags other than 2 and 3 are left alone, so an answer for a
// member with nothing under way has no effect.
void BoundSharedObject::successMember(const std::string& name)
{
    auto it = m_sync.find(name);
    if (it == m_sync.end())
        return;
    if (it->second == 3) {
        // Changed again while the first change travelled: send it again.
        it->second = 1;
        noteChangeToSend();
        return;
    }
    if (it->second != 2)
        return;
    m_sync.erase(it);
    addChange(name, "success", nullptr);
    Toplevel* toplevel = m_object->toplevel();
    TvmCore* core = toplevel->core();
    String* key = memberName(core, name);
    ScriptObject* data = m_object->data();
    // This completes a removal: writeChanges sent the null or undefined member as one, and only
    // now does the property leave data.
    if (atomIsNullOrUndefined(toplevel->getPublicProperty(data->toAtom(), key)))
        data->deleteAtomProperty(key->toAtom());
}

void BoundSharedObject::clearMembers()
{
    m_object->replaceData();
    m_sync.clear();
    addChange(std::string(), "clear", nullptr);
}

// Drops the pending flag even when data has no such member, but records a "delete" only for one
// that was there. The result follows the same rule as changeMember's.
bool BoundSharedObject::removeMember(const std::string& name)
{
    Toplevel* toplevel = m_object->toplevel();
    TvmCore* core = toplevel->core();
    String* key = memberName(core, name);
    ScriptObject* data = m_object->data();
    const uint8_t flag = takeFlag(name);
    if (data->hasAtomProperty(key->toAtom())) {
        data->deleteAtomProperty(key->toAtom());
        addChange(name, "delete", nullptr);
    }
    return flag & 2;
}

void BoundSharedObject::endSync(bool notify)
{
    auto* changes = dynamic_cast<ArrayObject*>(m_object->pendingChanges());
    // Detached before the dispatch, so a listener that leads to another sync cannot add to the
    // list it is being shown.
    m_object->setPendingChanges(nullptr);
    // An empty list is reported only when notify asks for it.
    if (!changes || (changes->getLength() == 0 && !notify))
        return;
    Toplevel* toplevel = m_object->toplevel();
    ClassClosure* type
        = static_cast<PlayerToplevel*>(toplevel)->platformClass(platformlib::classes::SyncEvent);
    // The first slot is the receiver, so five entries make the four arguments counted in the
    // construct call.
    Atom argv[5] = { type->toAtom(), toplevel->core()->internStringLatin1("sync")->toAtom(), kFalseAtom,
        kFalseAtom, changes->toAtom() };
    auto* event = static_cast<EventObject*>(atomPointer<ScriptObject>(type->construct(4, argv)));
    m_object->dispatchEventFunction(event);
}

// Turns 2 and 3 back into 1, so the next writeChanges sends again what was still waiting for an
// answer.
void BoundSharedObject::resendAll()
{
    for (auto& entry : m_sync)
        if (entry.second & 2)
            entry.second = 1;
}

void BoundSharedObject::sendCall(const Atom* argv, uint32_t argc)
{
    CorePlayer* player = isRegistered() ? list().player() : nullptr;
    if (!player || !connection())
        return;
    ZmfWriterHandle handle(m_object, player, false);
    ScriptBridgedZmf0Writer* writer = handle.bridged();
    for (uint32_t i = 0; i < argc; ++i)
        writer->scriptWriter().writeValue(argv[i]);
    // A call whose arguments did not all fit is dropped whole, not sent with some of them missing.
    const BigEndianWriter& out = writer->buffer();
    if (!out.error())
        sendHandlerCall(out.data(), size_t(out.size()));
}

// Runs work on a reader over the bytes from body's position to its limit. body itself does not
// advance, so a caller that wants to read on has to move it. False means there was no player or a
// script exception was reported; a read error shows only in the reader's own flag, which work must
// check.
bool BoundSharedObject::readReporting(
    BigEndianWriter& body, const std::function<void(ScriptBridgedZmf0Reader&)>& work)
{
    CorePlayer* player = isRegistered() ? list().player() : nullptr;
    if (!player)
        return false;
    Toplevel* toplevel = m_object->toplevel();
    const int64_t start = body.position();
    ZmfReaderHandle handle(m_object, body.data() + start, int32_t(body.limit() - start), player, false);
    ExceptionFrame frame;
    frame.beginTry(toplevel->core(), ExceptionFrame::kNativeReport);
    try {
        work(*handle.bridged());
        frame.endTry();
    } catch (const ScriptException& e) {
        frame.beginCatch();
        if (e.isUncatchable())
            throw;
        zmfReportUncaught(toplevel, m_object, e);
        return false;
    }
    return true;
}

void BoundSharedObject::callHandler(BigEndianWriter& body)
{
    Toplevel* toplevel = m_object->toplevel();
    readReporting(body, [&](ScriptBridgedZmf0Reader& reader) {
        // The values stay reachable through the array on this stack.
        ArrayObject* values = arrayClassOf(toplevel)->newArray();
        BigEndianWriter& in = reader.buffer();
        while (in.remaining() > 0 && !in.error())
            values->push(reader.scriptReader().readValue());
        // The first value names the handler, so without a string there is nothing to call.
        if (values->getLength() == 0 || !atomIsString(values->getUintProperty(0)))
            return;
        const Atom target = m_object->getClient();
        const Atom handler
            = toplevel->getPublicProperty(target, atomPointer<String>(values->getUintProperty(0)));
        if (!isFunction(handler))
            return;
        // Slot 0 is the receiver and is left out of the count: the values "f", 1, 2 give { target,
        // 1, 2 } and a call with 2 arguments.
        std::vector<Atom> argv { target };
        for (uint32_t i = 1; i < values->getLength(); ++i)
            argv.push_back(values->getUintProperty(i));
        // Runs inside readReporting, so an exception thrown by the handler is reported like one
        // from reading the values.
        atomPointer<ScriptObject>(handler)->call(int32_t(argv.size() - 1), argv.data());
    });
}

void BoundSharedObject::onStatus(const std::string& code, const std::string& level)
{
    if (!isRegistered())
        return;
    CorePlayer* player = list().player();
    LegacyScriptObject* info = player->newLegacyObject(0);
    info->setStringByName("code", code.c_str());
    info->setStringByName("level", level.c_str());
    const ScriptAtom argument = ScriptAtom::object(info);
    // Asked before the callback, because script run by it could add or remove listeners. The base
    // class gets the status only when nobody was listening.
    const bool heard = m_object->hasEventListener(m_object->core()->internStringLatin1("netStatus"));
    m_object->invokeBridgeCallback("onStatus", &argument, 1, nullptr, nullptr);
    if (!heard)
        SharedObject::onStatus(code, level);
}

} // namespace tvmplus
