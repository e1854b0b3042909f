// render/3d/natives/Context3DBodies.cpp
//
// The Context3D methods written in script terms: setTextureAt picks the
// native for the texture's class.
#include "runtime/vm/core/ScriptObject.h"

#include "gen/builtin/BuiltinBlock.h"
#include "gen/platform/PlatformBlock.h"
#include "render/3d/natives/Context3DObject.h"
#include "render/3d/natives/Textures3DObjects.h"
#include "runtime/vm/exec/BodyScope.h"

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

} // namespace tvmplus
