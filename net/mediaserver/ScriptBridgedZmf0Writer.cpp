// net/mediaserver/ScriptBridgedZmf0Writer.cpp
#include "net/mediaserver/ScriptBridgedZmf0Writer.h"

#include "legacy/objects/LegacyScriptObject.h"
#include "net/mediaserver/OwnerEncoding.h"
#include "net/mediaserver/ZmfPlayerHooks.h"
#include "player/core/CorePlayer.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/ExceptionFrame.h"

namespace tvmplus {

ScriptBridgedZmf0Writer::ScriptBridgedZmf0Writer(ScriptObject* owner, CorePlayer* player, bool strictArrays)
    : Zmf0Writer(player, strictArrays)
    , m_owner(owner)
    , m_toplevel(owner->toplevel())
    , m_encoding(ownerObjectEncoding(owner))
    , m_output(m_toplevel, buffer())
    , m_zmf3(m_toplevel, m_output, player->currentQMVVersion())
    , m_script(m_toplevel, buffer(), strictArrays)
{
}

void ScriptBridgedZmf0Writer::writeScriptValue(Atom value)
{
    if (m_encoding < 3) {
        m_script.writeValue(value);
        return;
    }
    buffer().writeU8(kSwitchToZmf3);
    m_zmf3.writeAtom(value);
}

void ScriptBridgedZmf0Writer::writeBridgedValue(LegacyScriptObject* object)
{
    ExceptionFrame frame;
    frame.beginTry(m_toplevel->core(), ExceptionFrame::kNativeReport);
    try {
        writeScriptValue(Atom(object->bridgedValue()));
        frame.endTry();
    } catch (const ScriptException& e) {
        frame.beginCatch();
        if (e.isUncatchable())
            throw;
        zmfReportUncaught(m_toplevel, m_owner, e);
        buffer().setError();
    }
}

} // namespace tvmplus
