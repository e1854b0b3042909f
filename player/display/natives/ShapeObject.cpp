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
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

namespace {

constexpr int32_t kInvalidMovieData = 2136;

// An empty shape definition: empty bounds, no styles, the end record.
const uint8_t kEmptyShape[16] = {};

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
        placeholder = movie->defineCharacter(kPlaceholderShapeId, CharacterDefinition::kShape);
        if (placeholder) {
            placeholder->data = kEmptyShape;
            placeholder->length = int32_t(sizeof kEmptyShape);
        }
    }
    // The movie's own character of that id is left as the movie defined it.
    if (placeholder && placeholder->kind != CharacterDefinition::kShape) {
        m_placeholderRefused = true;
        return;
    }
    if (placeholder)
        attachSObject(core->createDisplayObjectFor(this, placeholder, nullptr, playerToplevel()));
    if (node())
        return;
    // No movie to take the placeholder from: a node without a character.
    SObject* made = SObject::create(core->gc(), nullptr);
    made->addFlags(SObject::kScriptCreated | SObject::kVisible);
    made->depth = SObject::kScriptDepth;
    made->matrix.setIdentity(core->player());
    attachSObject(made);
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
