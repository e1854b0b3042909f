// legacy/objects/LegacyVideoSources.h
//
// LegacyVideoSources: what a legacy Video asks of the sources whose
// pictures it shows, a legacy NetStream (kind 16) or a Camera. Both live
// above the legacy objects; the layer that has them registers these calls
// at start-up. Without them attachVideo attaches nothing and the decoded
// size stays undefined.
//
// A source is named by its legacy object: the stream's peer, or the
// Camera object of the camera instance.
#pragma once

#include "legacy/objects/ScriptAtom.h"

#include <cstdint>

class CorePlayer;
class LegacyScriptObject;

struct LegacyVideoSources {
    // The legacy Camera object of the camera instance value stands for,
    // or null when it names none.
    LegacyScriptObject* (*cameraOf)(CorePlayer* player, ScriptAtom value) = nullptr;
    // source starts (or stops) drawing its pictures on the node of video's
    // clip.
    void (*attach)(CorePlayer* player, LegacyScriptObject* source, LegacyScriptObject* video) = nullptr;
    void (*detach)(CorePlayer* player, LegacyScriptObject* source, LegacyScriptObject* video) = nullptr;
    // A stream source's decoded picture width (or height), the stream
    // brought up to date first while it is 0; 0 when the object holds no
    // stream any more.
    int32_t (*decodedSize)(CorePlayer* player, LegacyScriptObject* stream, bool height) = nullptr;
};

void setLegacyVideoSources(const LegacyVideoSources& sources);
const LegacyVideoSources& legacyVideoSources();
