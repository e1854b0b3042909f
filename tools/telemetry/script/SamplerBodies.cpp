// tools/telemetry/script/SamplerBodies.cpp: the script halves of the
// sampler's classes: their constructors (the numbers NaN until set), the
// stack frame's text and the class factory's classes.
#include "gen/platform/ClassFactory.h"
#include "gen/platform/DeleteObjectSample.h"
#include "gen/platform/NewObjectSample.h"
#include "gen/platform/Sample.h"
#include "gen/platform/StackFrame.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"
#include "tools/telemetry/script/SamplerObjects.h"

#include <limits>
#include <string>

namespace tvmplus {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

} // namespace

void StackFrame_construct(ScriptObject* self, MethodEnv* env)
{
    platformlib::StackFrameSlotsAccess<>(self).setScriptID(kNaN);
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
}

// name + "()", then "[file:line]" when the frame has a file.
String* StackFrame_toString(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    const platformlib::StackFrameSlotsAccess<> fields(self);
    TvmCore* core = s.core();
    String* text = core->concatStrings(
        fields.name() ? fields.name() : core->internStringLatin1("null"), core->internStringLatin1("()"));
    String* file = fields.file();
    if (!file || file->length() == 0)
        return text;
    text = core->concatStrings(text, core->internStringLatin1("["));
    text = core->concatStrings(text, file);
    const std::string line = ":" + std::to_string(fields.line()) + "]";
    return core->concatStrings(text, core->newStringLatin1(line.c_str()));
}

void Sample_construct(SampleObject* self, MethodEnv* env)
{
    platformlib::SampleSlotsAccess<>(self).setTime(kNaN);
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
}

void NewObjectSample_construct(NewObjectSampleObject* self, MethodEnv* env)
{
    platformlib::NewObjectSampleSlotsAccess<>(self).setId(kNaN);
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
}

void DeleteObjectSample_construct(SampleObject* self, MethodEnv* env)
{
    platformlib::DeleteObjectSampleSlotsAccess<> fields(self);
    fields.setId(kNaN);
    fields.setSize(kNaN);
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
}

void ClassFactory_cinit(ClassClosure* self, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* toplevel = s.toplevel();
    platformlib::ClassFactoryClassSlotsAccess<> statics(self);
    statics.setStackFrameClass(platformlib::StackFrame_class(toplevel));
    statics.setSampleClass(platformlib::Sample_class(toplevel));
    statics.setDeleteObjectSampleClass(platformlib::DeleteObjectSample_class(toplevel));
    statics.setNewObjectSampleClass(platformlib::NewObjectSample_class(toplevel));
}

} // namespace tvmplus
