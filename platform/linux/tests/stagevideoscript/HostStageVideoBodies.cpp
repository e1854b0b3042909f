// platform/linux/tests/stagevideoscript/HostStageVideoBodies.cpp: the
// bodies of the stage-video movie's script (HostStageVideo.decl), written
// as its compiled code would run: every call to the platform goes through
// the VM's dispatch. HostStageVideoCamera is the stage-video camera
// movie's document class.
#include "gen/hoststagevideo/HostStageVideo.h"
#include "gen/hoststagevideo/HoststagevideoEntries.h"
#include "gen/platform/Camera.h"
#include "gen/platform/DisplayObject.h"
#include "gen/platform/EventDispatcher.h"
#include "gen/platform/NetConnection.h"
#include "gen/platform/NetStream.h"
#include "gen/platform/Rectangle.h"
#include "gen/platform/Stage.h"
#include "gen/platform/StageVideo.h"
#include "media/stream/netstream/natives/NetStreamObject.h"
#include "net/mediaserver/natives/NetConnectionObject.h"
#include "platform/linux/tests/HostScriptHelpers.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

namespace tvmplus {

namespace {

using hostscripthelpers::listen;
using hostscripthelpers::property;
using hostscripthelpers::text;
using hostscripthelpers::trace;

// Stores a value on the movie under its public name, the way script would. The handlers read these
// values back with property() and the same literal, so a name changed here at one call has to
// change in the handler too: onStatus needs "stream", "video" and "started", onPermission needs
// "camera" and "video".
void setProperty(ScriptObject* self, const char* name, Atom value)
{
    self->toplevel()->setPublicProperty(self->toAtom(), self->core()->internStringLatin1(name), value);
}

} // namespace

// public function HostStageVideo()
void HostStageVideo_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    BodyScope s(env);
    Toplevel* toplevel = s.toplevel();
    // new NetConnection(); connect(null); new NetStream(connection)
    Atom none[1] = { kUndefinedAtom };
    // Slot 0 of an argument array is the receiver and is not counted, so a call with no arguments
    // still passes an array of one.
    const Atom connection = platformlib::NetConnection_new(toplevel, 0, none);
    setProperty(self, "connection", connection);
    // Connecting to null is what lets a stream play files without a media server. It has to come
    // before the NetStream is made, since that constructor needs a connected connection.
    callByDispatchId(toplevel, atomPointer<ScriptObject>(connection),
        platformlib::NetConnectionDispatch::connect, kNullObjectAtom);
    Atom streamArgs[2] = { kUndefinedAtom, connection };
    const Atom stream = platformlib::NetStream_new(toplevel, 1, streamArgs);
    setProperty(self, "stream", stream);
    // Listening starts before any play call, so that no status raised by one is missed.
    listen(self, stream, "netStatus", "onStatus");
    // stage.stageVideos[0]
    const Atom stage = callByDispatchId(toplevel, self, platformlib::DisplayObjectDispatch::stage_get);
    // Without a stage the constructor ends here: connection and stream exist, but nothing is
    // played.
    if (!atomIsObject(stage))
        return;
    // Listening for the availability makes the platform's stage videos.
    listen(self, stage, "stageVideoAvailability", "onAvailability");
    const Atom videos = callByDispatchId(
        toplevel, atomPointer<ScriptObject>(stage), platformlib::StageDispatch::stageVideos_get);
    trace(self, { text(self, "stageVideos"), property(self, videos, "length") });
    // The first element is read as a property named "0". If that gives no object, the constructor
    // stops before play.
    const Atom video = toplevel->getPublicProperty(videos, self->core()->internStringLatin1("0"));
    if (!atomIsObject(video))
        return;
    // Stored before play is called, because onStatus reads it back and uses it without a check.
    setProperty(self, "video", video);
    auto* shown = atomPointer<ScriptObject>(video);
    listen(self, video, "renderState", "onRenderState");
    // Receiver slot, then x, y, width and height: the view port runs from (40, 20) to (200, 140)
    // on the stage.
    Atom rect[5] = { kUndefinedAtom, intToAtom(40), intToAtom(20), intToAtom(160), intToAtom(120) };
    callByDispatchId(toplevel, shown, platformlib::StageVideoDispatch::viewPort_set,
        platformlib::Rectangle_new(toplevel, 4, rect));
    // The same stream is attached twice in a row, so the run covers a repeated attach as well as a
    // first one.
    callByDispatchId(toplevel, shown, platformlib::StageVideoDispatch::attachNetStream, stream);
    callByDispatchId(toplevel, shown, platformlib::StageVideoDispatch::attachNetStream, stream);
    // The getter is called twice and the two atoms are compared, so the trace says true only if
    // both calls return the same object, not merely equal contents.
    const Atom spaces = callByDispatchId(toplevel, shown, platformlib::StageVideoDispatch::colorSpaces_get);
    trace(self,
        { text(self, "colorSpaces"), property(self, spaces, "length"),
            spaces == callByDispatchId(toplevel, shown, platformlib::StageVideoDispatch::colorSpaces_get)
                ? kTrueAtom
                : kFalseAtom });
    auto* played = atomPointer<ScriptObject>(stream);
    // Two plays on one stream: first a name meant to be missing, then one with leading spaces and
    // an upper-case scheme. Statuses of both reach the same onStatus listener.
    callByDispatchId(toplevel, played, platformlib::NetStreamDispatch::play, text(self, "app:/missing.mp4"));
    callByDispatchId(toplevel, played, platformlib::NetStreamDispatch::play, text(self, "  APP:/clip.mp4"));
}

// public function onStatus(e:Event):void
void HostStageVideo_onStatus(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    const Atom info = property(self, e->toAtom(), "info");
    const Atom code = property(self, info, "code");
    // Traced before the checks below, so every status shows in the output, including those after
    // the start.
    trace(self, { text(self, "status"), code, property(self, info, "level") });
    if (property(self, self->toAtom(), "started") == kTrueAtom)
        return;
    // The comparison is between atoms, not characters, so it matches only when both are the same
    // string object.
    const Atom start = text(self, "NetStream.Play.Start");
    if (code != start)
        return;
    // Set before the calls below, so a further start status that they bring about ends at the
    // check above and does not seek again.
    setProperty(self, "started", kTrueAtom);
    auto* stream = atomPointer<ScriptObject>(property(self, self->toAtom(), "stream"));
    auto* video = atomPointer<ScriptObject>(property(self, self->toAtom(), "video"));
    trace(self,
        { text(self, "video"),
            callByDispatchId(toplevel, video, platformlib::StageVideoDispatch::videoWidth_get),
            callByDispatchId(toplevel, video, platformlib::StageVideoDispatch::videoHeight_get) });
    // The order matters: the seek to 100 seconds is made before the pause, the one to 1.2 seconds
    // after it.
    callByDispatchId(toplevel, stream, platformlib::NetStreamDispatch::seek, self->core()->doubleToAtom(100));
    callByDispatchId(toplevel, stream, platformlib::NetStreamDispatch::pause);
    callByDispatchId(toplevel, stream, platformlib::NetStreamDispatch::seek, self->core()->doubleToAtom(1.2));
}

// public function onAvailability(e:Event):void
void HostStageVideo_onAvailability(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    trace(self, { text(self, "availability"), property(self, e->toAtom(), "availability") });
}

// public function onRenderState(e:Event):void
void HostStageVideo_onRenderState(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    // Also serves the camera movie, whose handler forwards here.
    trace(self,
        { text(self, "renderState"), property(self, e->toAtom(), "status"),
            property(self, e->toAtom(), "colorSpace"), property(self, e->toAtom(), "codecInfo") });
}

// public function HostStageVideoCamera()
void HostStageVideoCamera_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    BodyScope s(env);
    Toplevel* toplevel = s.toplevel();
    // getCamera is static, so the class object itself is the receiver.
    ScriptObject* cameraClass = platformlib::Camera_class<ClassClosure>(toplevel);
    const Atom camera = callByDispatchId(toplevel, cameraClass, platformlib::CameraDispatch::class_getCamera);
    trace(
        self, { text(self, "camera"), camera == kNullObjectAtom ? text(self, "none") : text(self, "found") });
    const Atom stage = callByDispatchId(toplevel, self, platformlib::DisplayObjectDispatch::stage_get);
    // With no camera the movie has traced "none" and ends here, without touching the stage videos.
    if (camera == kNullObjectAtom || !atomIsObject(stage))
        return;
    // Kept for onPermission, which configures and attaches it.
    setProperty(self, "camera", camera);
    listen(self, stage, "stageVideoAvailability", "onAvailability");
    const Atom videos = callByDispatchId(
        toplevel, atomPointer<ScriptObject>(stage), platformlib::StageDispatch::stageVideos_get);
    const Atom video = toplevel->getPublicProperty(videos, self->core()->internStringLatin1("0"));
    trace(self, { text(self, "stageVideos"), property(self, videos, "length") });
    if (!atomIsObject(video))
        return;
    setProperty(self, "video", video);
    listen(self, video, "renderState", "onRenderState");
    Atom rect[5] = { kUndefinedAtom, intToAtom(40), intToAtom(20), intToAtom(160), intToAtom(120) };
    callByDispatchId(toplevel, atomPointer<ScriptObject>(video),
        platformlib::StageVideoDispatch::viewPort_set, platformlib::Rectangle_new(toplevel, 4, rect));
    // The request comes last and after its listener: onPermission relies on "camera" and "video"
    // being stored, and the answer cannot arrive unheard.
    listen(self, camera, "permissionStatus", "onPermission");
    callByDispatchId(
        toplevel, atomPointer<ScriptObject>(camera), platformlib::CameraDispatch::requestPermission);
}

// public function onPermission(e:Event):void
void HostStageVideoCamera_onPermission(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    trace(self, { text(self, "permission"), property(self, e->toAtom(), "status") });
    const Atom camera = property(self, self->toAtom(), "camera");
    auto* device = atomPointer<ScriptObject>(camera);
    // Asks for 160 by 120 at 15 frames a second, the same size as the view port, so a camera that
    // grants it is shown unscaled.
    callByDispatchId(toplevel, device, platformlib::CameraDispatch::setMode, intToAtom(160), intToAtom(120),
        self->core()->doubleToAtom(15));
    // Bandwidth 0 sets no limit, so the picture quality of 90 takes priority.
    callByDispatchId(toplevel, device, platformlib::CameraDispatch::setQuality, intToAtom(0), intToAtom(90));
    // With loopback on, the local picture is the compressed one, so the quality set above affects
    // what is shown.
    callByDispatchId(toplevel, device, platformlib::CameraDispatch::setLoopback, kTrueAtom);
    auto* video = atomPointer<ScriptObject>(property(self, self->toAtom(), "video"));
    // Attached only once mode, quality and loopback are set.
    callByDispatchId(toplevel, video, platformlib::StageVideoDispatch::attachCamera, camera);
}

// public function onAvailability(e:Event):void
void HostStageVideoCamera_onAvailability(MovieClipObject* self, EventObject* e, MethodEnv* env)
{
    HostStageVideo_onAvailability(self, e, env);
}

// public function onRenderState(e:Event):void
void HostStageVideoCamera_onRenderState(MovieClipObject* self, EventObject* e, MethodEnv* env)
{
    HostStageVideo_onRenderState(self, e, env);
}

} // namespace tvmplus
