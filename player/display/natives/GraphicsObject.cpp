// player/display/natives/GraphicsObject.cpp: the owner link's half of
// GraphicsObject (the natives are in render/software/drawing).
#include "player/display/natives/GraphicsObject.h"

#include "gen/platform/PlatformBlock.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/display/natives/DisplayObjectObject.h"
#include "runtime/vm/core/CountedRefs.h"

namespace tvmplus {

GraphicsObject* GraphicsObject::graphicsOf(DisplayObjectObject* owner, GraphicsObject*& slot)
{
    if (slot)
        return slot;
    Atom argv[1] = { kNullObjectAtom };
    ClassClosure* graphicsClass
        = static_cast<PlayerToplevel*>(owner->toplevel())->platformClass(platformlib::classes::Graphics);
    auto* made = atomPointer<GraphicsObject>(graphicsClass->construct(0, argv));
    owner->gc()->writeBarrier(made, &made->m_owner, owner);
    // The owner keeps its graphics in a counted field, so a reap between two
    // reads of the getter does not free what the owner still points to (an
    // owner that dies leaves it to the next collection).
    storeCountedField(owner->gc(), owner, &slot, made);
    return made;
}

} // namespace tvmplus
