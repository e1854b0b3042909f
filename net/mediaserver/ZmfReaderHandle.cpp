// net/mediaserver/ZmfReaderHandle.cpp
#include "net/mediaserver/ZmfReaderHandle.h"

#include "net/mediaserver/ScriptBridgedZmf0Reader.h"
#include "player/core/CorePlayer.h"

namespace tvmplus {

ZmfReaderHandle::ZmfReaderHandle(
    ScriptObject* owner, const uint8_t* bytes, int32_t length, CorePlayer* player, bool strictArrays)
{
    if (owner)
        make<ScriptBridgedZmf0Reader>(player->gc(), owner, bytes, length, player, strictArrays);
    else
        make<Zmf0Writer>(player->gc(), bytes, length, player, strictArrays);
}

ScriptBridgedZmf0Reader* ZmfReaderHandle::bridged() const
{
    return dynamic_cast<ScriptBridgedZmf0Reader*>(codec());
}

} // namespace tvmplus
