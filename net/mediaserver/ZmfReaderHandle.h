// net/mediaserver/ZmfReaderHandle.h
//
// ZmfReaderHandle: the reader of a legacy-engine exchange over borrowed
// bytes. Without an owner it is the legacy Zmf0Writer's reading form; with
// a script object as owner it is a ScriptBridgedZmf0Reader.
#pragma once

#include <cstdint>

#include "net/mediaserver/ZmfStreamHandle.h"

class CorePlayer;

namespace tvmplus {

class ScriptBridgedZmf0Reader;
class ScriptObject;

class ZmfReaderHandle : public ZmfStreamHandle {
public:
    ZmfReaderHandle(
        ScriptObject* owner, const uint8_t* bytes, int32_t length, CorePlayer* player, bool strictArrays);
    // The bridged reader; null without an owner.
    ScriptBridgedZmf0Reader* bridged() const;
};

} // namespace tvmplus
