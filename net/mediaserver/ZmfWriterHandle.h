// net/mediaserver/ZmfWriterHandle.h
//
// ZmfWriterHandle: the writer of a legacy-engine exchange. Without an owner
// it is the legacy Zmf0Writer alone; with a script object as owner it is a
// ScriptBridgedZmf0Writer, whose script-value parts append to the same
// buffer in the owner's object encoding.
#pragma once

#include "net/mediaserver/ZmfStreamHandle.h"

class CorePlayer;

namespace tvmplus {

class ScriptBridgedZmf0Writer;
class ScriptObject;

class ZmfWriterHandle : public ZmfStreamHandle {
public:
    ZmfWriterHandle(ScriptObject* owner, CorePlayer* player, bool strictArrays);
    // The bridged writer; null without an owner.
    ScriptBridgedZmf0Writer* bridged() const;
};

} // namespace tvmplus
