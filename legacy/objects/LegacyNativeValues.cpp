// legacy/objects/LegacyNativeValues.cpp: the display node or clip that a
// legacy native's argument names, by target path or clip reference.
#include "legacy/objects/LegacyNativeCall.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/LegacyValueServices.h"
#include "player/core/CorePlayer.h"
#include "player/core/base/VexaString.h"
#include "player/display/SObject.h"
#include "player/movie/ScriptThread.h"

#include <cstdlib>

namespace {

// The clip a target path names from the call's clip (the running code's
// root without one), or null.
ScriptThread* targetClip(const LegacyNativeCall& call, const char* path)
{
    SObject* base = call.clip ? call.clip->rootObject() : nullptr;
    LegacyScriptObject* found = call.player->findTarget(base, path);
    return found ? found->getScriptThread() : nullptr;
}

} // namespace

SObject* nativeDisplayNodeOfValue(const LegacyNativeCall& call, ScriptAtom value)
{
    value = value.resolved();
    ScriptThread* clip = nullptr;
    if (value.isText()) {
        char* path = call.player->valueToNewCString(value);
        clip = path ? targetClip(call, path) : nullptr;
        std::free(path);
    } else if (value.typeCode() == kAtomTypeClip) {
        clip = value.toScriptThread();
    }
    return clip ? clip->rootObject() : nullptr;
}

void nativeTargetToClipReference(const LegacyNativeCall& call, ScriptAtom& value)
{
    if (!value.resolved().isText())
        return;
    VexaString path;
    call.player->valueToVexaString(value, path);
    ScriptThread* clip = targetClip(call, path.c_str() ? path.c_str() : "");
    if (clip)
        value.makeClipReference(call.player, clip);
    else
        value = ScriptAtom::null();
}
