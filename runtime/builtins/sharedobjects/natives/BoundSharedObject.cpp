// runtime/builtins/sharedobjects/natives/BoundSharedObject.cpp
#include "runtime/builtins/sharedobjects/natives/BoundSharedObject.h"

#include "net/mediaserver/ScriptBridgedZmf0Reader.h"
#include "net/mediaserver/ScriptBridgedZmf0Writer.h"
#include "net/mediaserver/ZmfPlayerHooks.h"
#include "net/mediaserver/ZmfReaderHandle.h"
#include "net/mediaserver/ZmfWriterHandle.h"
#include "runtime/builtins/classes/FunctionObject.h"
#include "runtime/builtins/sharedobjects/BigEndianWriter.h"
#include "runtime/builtins/sharedobjects/natives/SharedObjectClass.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/ExceptionFrame.h"

namespace tvmplus {

namespace {

// Encodings above 2, read as signed, carry encoding-3 members.
bool isZmf3(uint32_t encoding) { return int32_t(encoding) > 2; }

bool isFunction(Atom value)
{
    // The tag test comes first, so atomPointer is applied to object atoms only. The cast gives
    // null, read as false, for an object that is not a function.
    return atomIsObject(value) && dynamic_cast<FunctionObject*>(atomPointer<ScriptObject>(value));
}

} // namespace

BoundSharedObject::BoundSharedObject(
    SharedObjectList& list, SharedObjectPaths paths, std::string name, uint16_t flags, SharedObjectObject* object)
    : SharedObject(list, std::move(paths), std::move(name), flags)
    , m_object(object)
{
}

// Returns whether at least one member was written. Failure is reported apart from that, through
// out's error flag, so false alone means an object with nothing to save.
bool BoundSharedObject::writeBody(BigEndianWriter& out)
{
    // The list is asked for its player only while the record is registered in it.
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
    // Index 0 starts the enumeration and a result of 0 or less ends it. An error in the buffer
    // also stops it, as nothing written after that could be used.
    for (int32_t i = data->nextNameIndex(0); i > 0 && !body.error(); i = data->nextNameIndex(i)) {
        const Atom value = data->nextValue(i);
        if (isFunction(value))
            continue;
        String* name = core->atomToString(data->nextName(i));
        if (isZmf3(encoding)) {
            writer->zmf3Writer().writeString(name);
            writer->zmf3Writer().writeAtom(value);
        } else {
            writer->scriptWriter().writeName(name);
            writer->scriptWriter().writeValue(value);
        }
        body.writeU8(0);
        wrote = true;
    }
    // A body the buffer could not hold whole must not reach the file.
    if (body.error())
        out.setError();
    else
        out.writeBytes(body.data(), body.size());
    return wrote;
}

void BoundSharedObject::readBody(BigEndianWriter& in, int64_t end)
{
    const int64_t start = in.position();
    // An empty or negative range leaves the data and in's position untouched.
    if (end <= start)
        return;
    CorePlayer* player = isRegistered() ? list().player() : nullptr;
    if (!player)
        return;
    Toplevel* toplevel = m_object->toplevel();
    ScriptObject* data = m_object->data();
    ZmfReaderHandle handle(m_object, in.data() + start, int32_t(end - start), player, false);
    ScriptBridgedZmf0Reader* reader = handle.bridged();
    BigEndianWriter& body = reader->buffer();
    // The reader is given only the slice from start, so its positions count from 0 and are
    // compared with the length, not with end: a body from 40 to 100 ends at position 60.
    const int64_t length = end - start;
    const bool zmf3 = isZmf3(body.readU32());
    ExceptionFrame frame;
    frame.beginTry(toplevel->core(), ExceptionFrame::kScriptTry);
    try {
        while (body.position() < length && !body.error()) {
            String* name;
            Atom value;
            if (zmf3) {
                name = reader->zmf3Reader().readString();
                value = reader->zmf3Reader().readAtom();
            } else {
                uint8_t marker = 0;
                name = reader->scriptReader().readName();
                value = reader->scriptReader().readValue(marker);
                // Marker 9 ends the members: the loop is left before the flag byte is read, and
                // the name and value just read are not stored.
                if (marker == 9)
                    break;
            }
            body.readU8();
            // Checked before the store, so a member cut off anywhere, even at its flag byte, never
            // reaches the data object.
            if (body.error())
                break;
            toplevel->setPublicProperty(data->toAtom(), name, value);
        }
        frame.endTry();
    } catch (const ScriptException& e) {
        frame.beginCatch();
        // An uncatchable exception passes on to the caller, and in's position then stays where it
        // was.
        if (e.isUncatchable())
            throw;
        zmfReportUncaught(toplevel, m_object, e);
    }
    // Bytes left over after an early stop are skipped, so the caller goes on from the end of the
    // body however much of it was read.
    in.setPosition(end);
}

void BoundSharedObject::resetData() { m_object->replaceData(); }

} // namespace tvmplus
