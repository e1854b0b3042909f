// game/screens/ScreenFields.h: the small steps every screen takes on its own
// fields and through the game module: a field, the module, a child of the
// overlay, a clip shown or hidden, a place by the screen's width, the sound
// manager's effects and music, and a method listening for an event. Each
// screen's own namespace takes the ones it uses with using-declarations.
#pragma once

#include "game/core/ScriptCalls.h"
#include "game/screens/ScreenGuards.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"

#include <string_view>

namespace tvmplus::game::screenfields {

inline bool isSet(Atom value)
{
    return !atomIsNullOrUndefined(value);
}

inline Atom field(ScriptObject* self, std::string_view name)
{
    return get(self->toplevel(), self->toAtom(), name);
}

inline Atom module(ScriptObject* self)
{
    return field(self, "gameObj");
}

inline Atom overlayChild(ScriptObject* self, std::string_view name)
{
    return get(self->toplevel(), field(self, "overlayClip"), name);
}

inline void show(Toplevel* t, Atom clip, bool visible)
{
    set(t, clip, "visible", visible ? kTrueAtom : kFalseAtom);
}

// CoordUtility.getX: the value for a narrow, a middle or a wide screen.
inline double layoutX(Toplevel* t, double narrow, double middle, double wide)
{
    return numberOf(t,
        call(t, definition(t, "quillane.api.utils.CoordUtility"), "getX",
            { number(t, narrow), number(t, middle), number(t, wide) }));
}

inline void playSound(ScriptObject* self, std::string_view name)
{
    Toplevel* t = self->toplevel();
    call(t, get(t, module(self), "soundManager"), "playSound", { textAtom(t, name) });
}

inline void switchMusic(ScriptObject* self, std::string_view track)
{
    Toplevel* t = self->toplevel();
    call(t, get(t, module(self), "soundManager"), "switchMusic", { textAtom(t, track) });
}

inline void listen(ScriptObject* self, Atom target, std::string_view type, std::string_view handler, bool on)
{
    Toplevel* t = self->toplevel();
    call(t, target, on ? "addEventListener" : "removeEventListener",
        { textAtom(t, type), method(t, self->toAtom(), handler) });
}

} // namespace tvmplus::game::screenfields
