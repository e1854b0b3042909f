// platform/linux/tests/videoscript/HostVideoBodies.cpp: the bodies of the
// Video movie's script (HostVideo.decl), written as its compiled code would
// run: every call to the platform goes through the VM's dispatch.
#include "gen/hostvideo/HostVideo.h"
#include "gen/hostvideo/HostvideoEntries.h"
#include "gen/platform/DisplayObject.h"
#include "gen/platform/DisplayObjectContainer.h"
#include "gen/platform/Video.h"
#include "media/video/natives/VideoObject.h"
#include "player/core/vm/PackageFunctions.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

#include <vector>

namespace tvmplus {

namespace {

// Hands the VM a pointer into values together with its count. The vector is held by value, so the
// atoms stay in place for the whole call; self serves only to find the toplevel.
void trace(ScriptObject* self, std::vector<Atom> values)
{
    PackageFunctions::trace(self->toplevel(), values.data(), int32_t(values.size()));
}

} // namespace

// public function HostVideo()
void HostVideo_construct(MovieClipObject* self, MethodEnv* env)
{
    using platformlib::DisplayObjectDispatch;
    using platformlib::VideoDispatch;
    // The superclass constructor runs before self is used as a container below. It gets no
    // arguments, hence the zero count and the null array.
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    BodyScope s(env);
    Toplevel* toplevel = s.toplevel();
    // new Video(0, 0)
    Atom args[3] = { kUndefinedAtom, intToAtom(0), intToAtom(0) };
    // The count passed is 2 although the array has three slots: slot 0 comes before the counted
    // arguments and is left undefined.
    auto* video = atomPointer<ScriptObject>(platformlib::Video_new(toplevel, 2, args));
    callByDispatchId(toplevel, self, platformlib::DisplayObjectContainerDispatch::addChild, video->toAtom());
    trace(self,
        { s.atom("video"), callByDispatchId(toplevel, video, DisplayObjectDispatch::width_get),
            callByDispatchId(toplevel, video, DisplayObjectDispatch::height_get) });
    // Both values are written and then read back through the getter, so a trace line shows what
    // was asked for beside what the property holds afterwards.
    for (const int32_t asked : { 9, -2 }) {
        callByDispatchId(toplevel, video, VideoDispatch::deblocking_set, intToAtom(asked));
        trace(self,
            { s.atom("deblocking"), intToAtom(asked),
                callByDispatchId(toplevel, video, VideoDispatch::deblocking_get) });
    }
    callByDispatchId(toplevel, video, VideoDispatch::smoothing_set, kTrueAtom);
    trace(self, { s.atom("smoothing"), callByDispatchId(toplevel, video, VideoDispatch::smoothing_get) });
}

} // namespace tvmplus
