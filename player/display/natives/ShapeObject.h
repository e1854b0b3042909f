// player/display/natives/ShapeObject.h
//
// ShapeObject: the native half of vexa.display.Shape. A Shape made by
// script shows its movie's placeholder shape (a shape without definition
// bytes the movie gets on first need); its drawing goes to the node's own
// drawing buffer.
#pragma once

#include "player/display/natives/DisplayObjectObject.h"
#include "runtime/builtins/classes/ClassClosure.h"

namespace tvmplus {

class GraphicsObject;
class ShapeObject;

class ShapeClass final : public ClassClosure {
public:
    using InstanceType = ShapeObject;
    explicit ShapeClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }
};

class ShapeObject : public DisplayObjectObject {
public:
    ShapeObject(VTable* vtable, ScriptObject* delegate);
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    // --- Natives (declaration order) ----------------------------------------------
    // The shape's Graphics, made on first use; it draws into the node's
    // drawing buffer.
    GraphicsObject* getGraphics();

    // The calling movie defined the placeholder's id as a character of
    // another kind: the object has no node, and its script constructor
    // raises the invalid-movie error.
    bool placeholderRefused() const { return m_placeholderRefused; }
    // Aborts the player and raises Error 2136 naming the caller's URL when
    // the placeholder was refused.
    void raiseIfPlaceholderRefused();

    // The id of the placeholder shape in every movie.
    static constexpr uint16_t kPlaceholderShapeId = 0xFFF8;

private:
    bool m_placeholderRefused = false;
    GraphicsObject* m_graphics = nullptr;
};

} // namespace tvmplus
