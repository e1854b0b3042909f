// net/mediaserver/ZmfWriterHandle.cpp
#include "net/mediaserver/ZmfWriterHandle.h"

#include "net/mediaserver/ScriptBridgedZmf0Writer.h"
#include "player/core/CorePlayer.h"

namespace tvmplus {

// Picks one of two writer types by whether an owner is given and builds it in the handle's memory;
// bridged recovers that choice with a runtime cast.
ZmfWriterHandle::ZmfWriterHandle(ScriptObject* owner, CorePlayer* player, bool strictArrays)
{
    if (owner)
        make<ScriptBridgedZmf0Writer>(player->gc(), owner, player, strictArrays);
    else
        make<Zmf0Writer>(player->gc(), player, strictArrays);
}

ScriptBridgedZmf0Writer* ZmfWriterHandle::bridged() const
{
    return dynamic_cast<ScriptBridgedZmf0Writer*>(codec());
}

} // namespace tvmplus
