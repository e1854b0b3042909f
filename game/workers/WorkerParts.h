// game/workers/WorkerParts.h: what the avatar's two files share: typed
// access to its fields and the lookup of a part clip's named sub-part.
#pragma once

#include "game/core/ScriptCalls.h"
#include "gen/game/verodIred_models_Worker.h"
#include "runtime/vm/core/ScriptObject.h"

#include <string_view>

namespace tvmplus::workerparts {

using Slots = gamelib::verodIred_models_WorkerSlotsAccess<>;

inline Atom atomOf(ScriptObject* object)
{
    return object ? object->toAtom() : kNullAtom;
}

// model.name, then each dotted step of path ("inside.skin"); "" is the
// part itself. A missing step raises the null-reference error as script's
// model.head.inside.skin does.
inline Atom part(Toplevel* t, Atom model, std::string_view name, std::string_view path)
{
    Atom clip = name.empty() ? model : game::get(t, model, name);
    while (!path.empty()) {
        const size_t dot = path.find('.');
        clip = game::get(t, clip, path.substr(0, dot));
        path = dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
    }
    return clip;
}

} // namespace tvmplus::workerparts
