// player/display/natives/ShapeObject.cpp
#include "player/display/natives/ShapeObject.h"

#include <cstring>

#include "gen/platform/Shape.h"
#include "net/access/SecurityContext.h"
#include "player/core/CorePlayer.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/display/SObject.h"
#include "player/display/natives/GraphicsObject.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

namespace {

constexpr int32_t kInvalidMovieData = 2136;

} // namespace

ShapeObject::ShapeObject(VTable* vtable, ScriptObject* delegate)
    : DisplayObjectObject(vtable, delegate)
{
    PlayerTvmCore* core = playerCore();
    if (node() || !core)
        return;
    ScriptPlayer* movie = core->movieOf(playerToplevel());
    CharacterDefinition* placeholder = movie ? movie->character(kPlaceholderShapeId) : nullptr;
    if (movie && !placeholder) {
        // An empty shape: no definition bytes (a character's bytes lie in
        // its movie's data), so there is nothing to draw but what script
        // draws.
        placeholder = movie->defineCharacter(kPlaceholderShapeId, CharacterDefinition::kShape);
        if (placeholder)
            placeholder->length = 0;
    }
    // The movie's own character of that id is left as the movie defined it.
    if (placeholder && placeholder->kind != CharacterDefinition::kShape) {
        m_placeholderRefused = true;
        return;
    }
    if (placeholder)
        attachSObject(core->createDisplayObjectFor(this, placeholder, nullptr, playerToplevel()));
    // No movie to take the placeholder from: a node without a character.
    if (!node())
        attachDetachedNode();
}

bool ShapeObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    DisplayObjectObject::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_graphics);
    return false;
}

GraphicsObject* ShapeObject::getGraphics()
{
    return GraphicsObject::graphicsOf(this, m_graphics);
}

void ShapeObject::raiseIfPlaceholderRefused()
{
    if (!m_placeholderRefused)
        return;
    PlayerTvmCore* vm = playerCore();
    ScriptPlayer* movie = vm ? vm->movieOf(playerToplevel()) : nullptr;
    if (CorePlayer* player = corePlayer())
        player->setAbortFlag(true);
    const SecurityContext* caller = callerSecurityContext();
    const char* url = caller && caller->getUrl() ? caller->getUrl() : movie ? movie->url().c_str() : "";
    playerToplevel()->raiseBuiltinError(kClassError, kInvalidMovieData,
        core()->newStringUTF8(reinterpret_cast<const uint8_t*>(url), int32_t(std::strlen(url))));
}

void Shape_construct(ShapeObject* self, MethodEnv* env)
{
    self->raiseIfPlaceholderRefused();
    callSuperConstructor(env, objectToAtom(self), 0, nullptr);
}

} // namespace tvmplus
