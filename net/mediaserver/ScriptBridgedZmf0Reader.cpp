// net/mediaserver/ScriptBridgedZmf0Reader.cpp
#include "net/mediaserver/ScriptBridgedZmf0Reader.h"

#include "legacy/objects/LegacyScriptObject.h"
#include "net/mediaserver/OwnerEncoding.h"
#include "net/mediaserver/ZmfPlayerHooks.h"
#include "player/core/CorePlayer.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/ExceptionFrame.h"

namespace tvmplus {

ScriptBridgedZmf0Reader::ScriptBridgedZmf0Reader(
    ScriptObject* owner, const uint8_t* bytes, int32_t length, CorePlayer* player, bool strictArrays)
    : Zmf0Writer(bytes, length, player, strictArrays)
    , m_owner(owner)
    , m_toplevel(owner->toplevel())
    , m_encoding(ownerObjectEncoding(owner))
    , m_input(m_toplevel, buffer())
    , m_zmf3(m_toplevel, m_input, player->currentQMVVersion())
    , m_script(m_toplevel, buffer(), player->currentQMVVersion())
{
}

void ScriptBridgedZmf0Reader::readWrapped(ScriptAtom& out, bool zmf3)
{
    Atom value;
    ExceptionFrame frame;
    frame.beginTry(m_toplevel->core(), ExceptionFrame::kNativeReport);
    try {
        value = zmf3 ? m_zmf3.readAtom() : m_script.readValue();
        frame.endTry();
    } catch (const ScriptException& e) {
        frame.beginCatch();
        if (e.isUncatchable())
            throw;
        zmfReportUncaught(m_toplevel, m_owner, e);
        buffer().setError();
        return;
    }
    LegacyScriptObject* representative = player()->newLegacyObject(0);
    representative->setBridgedValue(uint64_t(value));
    out = ScriptAtom::object(representative);
}

// Marker 17 means "an encoding-3 value follows", whatever the owner's
// encoding: reading it in encoding 0 would lose step with the stream.
void ScriptBridgedZmf0Reader::readSwitchedValue(ScriptAtom& out)
{
    readWrapped(out, true);
}

void ScriptBridgedZmf0Reader::readTypedObject(ScriptAtom& out)
{
    // The script reader reads the marker itself.
    buffer().setPosition(buffer().position() - 1);
    readWrapped(out, false);
}

void ScriptBridgedZmf0Reader::readXMLDocument(ScriptAtom& out)
{
    buffer().setPosition(buffer().position() - 1);
    readWrapped(out, false);
}

} // namespace tvmplus
