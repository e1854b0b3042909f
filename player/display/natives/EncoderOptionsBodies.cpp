// player/display/natives/EncoderOptionsBodies.cpp: the constructors of the
// image-encoder option records; each stores its arguments.
#include "gen/platform/JPEGEncoderOptions.h"
#include "gen/platform/JPEGXREncoderOptions.h"
#include "gen/platform/PNGEncoderOptions.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

namespace tvmplus {

// Each body opens a BodyScope on its method environment, runs the super constructor with no
// arguments, and then writes its parameters to the new object's slots through the generated
// accessors. Nothing is range-checked here: a p_quality of 500 is handed to the setter as 500.
void JPEGEncoderOptions_construct(ScriptObject* self, uint32_t p_quality, MethodEnv* env)
{
    BodyScope s(env);
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    platformlib::JPEGEncoderOptionsSlotsAccess<>(self).setQuality(p_quality);
}

void JPEGXREncoderOptions_construct(ScriptObject* self, uint32_t p_quantization, String* p_colorSpace,
    uint32_t p_trimFlexBits, MethodEnv* env)
{
    BodyScope s(env);
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    // One accessor over self serves all three slots. p_colorSpace is passed on without a null or
    // name check.
    platformlib::JPEGXREncoderOptionsSlotsAccess<> fields(self);
    fields.setQuantization(p_quantization);
    fields.setColorSpace(p_colorSpace);
    fields.setTrimFlexBits(p_trimFlexBits);
}

void PNGEncoderOptions_construct(ScriptObject* self, bool p_fastCompression, MethodEnv* env)
{
    BodyScope s(env);
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    platformlib::PNGEncoderOptionsSlotsAccess<>(self).setFastCompression(p_fastCompression);
}

} // namespace tvmplus
