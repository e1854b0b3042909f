// render/3d/natives/Context3DBodies.cpp
//
// The 3D API's methods written in script terms: setTextureAt and
// setRenderToTexture pick the native for the texture's class;
// VideoTextureEvent's constructor keeps its status and colour space.
#include "runtime/vm/core/ScriptObject.h"

#include "gen/builtin/BuiltinBlock.h"
#include "gen/platform/PlatformBlock.h"
#include "gen/platform/VideoTextureEvent.h"
#include "player/events/natives/EventObject.h"
#include "render/3d/natives/Context3DObject.h"
#include "render/3d/natives/TextureVideo3DObject.h"
#include "render/3d/natives/Textures3DObjects.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

namespace tvmplus {

// A texture class the natives do not know (a script's own TextureBase
// subclass) binds nothing.
void Context3D_setTextureAt(
    Context3DObject* self, int32_t p_sampler, TextureBase3DObject* p_texture, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    if (!p_texture)
        self->setTextureInternal(p_sampler, nullptr);
    else if (auto* t = dynamic_cast<Texture3DObject*>(p_texture))
        self->setTextureInternal(p_sampler, t);
    else if (auto* cube = dynamic_cast<TextureCube3DObject*>(p_texture))
        self->setCubeTextureInternal(p_sampler, cube);
    else if (auto* rectangle = dynamic_cast<TextureRectangle3DObject*>(p_texture))
        self->setRectangleTextureInternal(p_sampler, rectangle);
    else if (auto* video = dynamic_cast<TextureVideo3DObject*>(p_texture))
        self->setVideoTextureInternal(p_sampler, video);
}

void Context3D_setRenderToTexture(Context3DObject* self, TextureBase3DObject* p_texture,
    bool p_enableDepthAndStencil, int32_t p_antiAlias, int32_t p_surfaceSelector, int32_t p_colorOutputIndex,
    MethodEnv* env)
{
    BodyScope s(env);
    int32_t kind = 0;
    if (dynamic_cast<Texture3DObject*>(p_texture))
        kind = 1;
    else if (dynamic_cast<TextureCube3DObject*>(p_texture))
        kind = 2;
    else if (dynamic_cast<TextureRectangle3DObject*>(p_texture))
        kind = 3;
    else if (p_texture) {
        static constexpr char kMessage[]
            = "texture argument not derived from TextureBase (can be Texture, CubeTexture, or if supported, "
              "RectangleTexture)";
        Atom argv[2] = { kUndefinedAtom, s.core()->newStringLatin1(kMessage)->toAtom() };
        s.core()->throwAtom(
            s.toplevel()->builtinClass(builtinlib::classes::ArgumentError)->construct(1, argv));
    }
    self->setRenderToTextureInternal(
        p_texture, kind, p_enableDepthAndStencil, p_antiAlias, p_surfaceSelector, p_colorOutputIndex);
}

// codecInfo is never assigned here: it stays null.
void VideoTextureEvent_construct(EventObject* self, String* p_type, bool p_bubbles, bool p_cancelable,
    String* p_status, String* p_colorSpace, MethodEnv* env)
{
    BodyScope s(env);
    Atom argv[4] = { self->toAtom(), s.atom(p_type), s.atom(p_bubbles), s.atom(p_cancelable) };
    callSuperConstructor(env, self->toAtom(), 3, argv);
    platformlib::VideoTextureEventSlotsAccess<> fields(self);
    fields.setM_status(p_status);
    fields.setM_colorSpace(p_colorSpace);
}

} // namespace tvmplus
