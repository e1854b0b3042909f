// platform/linux/tests/capturescript/HostCaptureBodies.cpp: the bodies of
// the capture movie's script (HostCapture.decl), written as its compiled
// code would run: every call to the platform goes through the VM's
// dispatch. HostMicrophone is the microphone movie's document class.
#include "gen/hostcapture/HostCapture.h"
#include "gen/hostcapture/HostcaptureEntries.h"
#include "gen/platform/Camera.h"
#include "gen/platform/DisplayObject.h"
#include "gen/platform/DisplayObjectContainer.h"
#include "gen/platform/EventDispatcher.h"
#include "gen/platform/Microphone.h"
#include "gen/platform/Video.h"
#include "media/capture/natives/CameraObject.h"
#include "media/capture/natives/MicrophoneObject.h"
#include "media/video/natives/VideoObject.h"
#include "platform/linux/tests/HostScriptHelpers.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/builtins/classes/ErrorClass.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/ExceptionFrame.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

#include <chrono>
#include <thread>

namespace tvmplus {

namespace {

using hostscripthelpers::listen;
using hostscripthelpers::property;
using hostscripthelpers::text;
using hostscripthelpers::trace;

} // namespace

// public function HostCapture()
void HostCapture_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    BodyScope s(env);
    Toplevel* toplevel = s.toplevel();
    ScriptObject* cameraClass = platformlib::Camera_class<ClassClosure>(toplevel);
    // A static method is dispatched on the class object itself. No name is passed, which asks for
    // the default camera, and null comes back when there is none.
    const Atom camera = callByDispatchId(toplevel, cameraClass, platformlib::CameraDispatch::class_getCamera);
    trace(
        self, { text(self, "camera"), camera == kNullObjectAtom ? text(self, "none") : text(self, "found") });
    // Without a camera the script ends after its "none" line: the microphone part is reached only
    // from onPermission, which is not listened for in that case.
    if (camera == kNullObjectAtom)
        return;
    // Camera and video are stored as properties of the movie because onPermission is a separate
    // call and reads both back by name.
    toplevel->setPublicProperty(self->toAtom(), self->core()->internStringLatin1("camera"), camera);
    // new Video(160, 120)
    Atom args[3] = { kUndefinedAtom, intToAtom(160), intToAtom(120) };
    // Slot 0 is the receiver's place and is left undefined for the constructor call; the count of
    // 2 covers only the width and the height.
    const Atom video = platformlib::Video_new(toplevel, 2, args);
    toplevel->setPublicProperty(self->toAtom(), self->core()->internStringLatin1("video"), video);
    callByDispatchId(toplevel, self, platformlib::DisplayObjectContainerDispatch::addChild, video);
    // The listener goes on before the request, so an answer given during the request itself is
    // still heard.
    listen(self, camera, "permissionStatus", "onPermission");
    callByDispatchId(
        toplevel, atomPointer<ScriptObject>(camera), platformlib::CameraDispatch::requestPermission);
}

// public function onPermission(e:Event):void
void HostCapture_onPermission(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    // The status is traced and not branched on, so the camera and microphone set-up below follows
    // for whatever value arrives.
    Toplevel* toplevel = self->toplevel();
    trace(self, { text(self, "permission"), property(self, e->toAtom(), "status") });
    const Atom camera = property(self, self->toAtom(), "camera");
    auto* video = atomPointer<ScriptObject>(property(self, self->toAtom(), "video"));
    auto* device = atomPointer<ScriptObject>(camera);
    // Asks for the size the Video was made with, 160 by 120, so the picture maps onto it without
    // scaling when the camera grants that mode. The rate is passed as a Number, the sizes as
    // integers.
    callByDispatchId(toplevel, device, platformlib::CameraDispatch::setMode, intToAtom(160), intToAtom(120),
        self->core()->doubleToAtom(15));
    // A bandwidth of 0 sets no limit, so the quality of 90 is what governs the compression.
    callByDispatchId(toplevel, device, platformlib::CameraDispatch::setQuality, intToAtom(0), intToAtom(90));
    // With loopback on, the local view shows the picture after compression, so the quality set
    // above has an effect on what the Video displays.
    callByDispatchId(toplevel, device, platformlib::CameraDispatch::setLoopback, kTrueAtom);
    callByDispatchId(toplevel, device, platformlib::CameraDispatch::setMotionLevel, intToAtom(10));
    // In place before the camera is attached to the video, so activity raised by attaching it is
    // not missed.
    listen(self, camera, "activity", "onActivity");
    callByDispatchId(toplevel, video, platformlib::VideoDispatch::attachCamera, camera);
    // Width and height are read back from the camera rather than repeated from the request, since
    // a camera may settle on a different mode. The braces guarantee that the getters run from left
    // to right.
    trace(self,
        { text(self, "capture"), callByDispatchId(toplevel, device, platformlib::CameraDispatch::width_get),
            callByDispatchId(toplevel, device, platformlib::CameraDispatch::height_get),
            callByDispatchId(toplevel, device, platformlib::CameraDispatch::name_get) });
    // The microphone, allowed as well: a rate of 9 kHz is 11 for
    // Nellymoser, and Speex runs at 16.
    ScriptObject* microphoneClass = platformlib::Microphone_class<ClassClosure>(toplevel);
    auto* microphone = atomPointer<ScriptObject>(
        callByDispatchId(toplevel, microphoneClass, platformlib::MicrophoneDispatch::class_getMicrophone));
    callByDispatchId(toplevel, microphone, platformlib::MicrophoneDispatch::rate_set, intToAtom(9));
    // Has to be read before the codec changes. The trace then shows 11 from this value and 16 from
    // the second read; reading both afterwards would show Speex's rate twice.
    const Atom nellymoser = callByDispatchId(toplevel, microphone, platformlib::MicrophoneDispatch::rate_get);
    callByDispatchId(toplevel, microphone, platformlib::MicrophoneDispatch::codec_set, text(self, "SPEEX"));
    trace(self,
        { text(self, "microphone"),
            callByDispatchId(toplevel, microphone, platformlib::MicrophoneDispatch::name_get), nellymoser,
            callByDispatchId(toplevel, microphone, platformlib::MicrophoneDispatch::codec_get),
            callByDispatchId(toplevel, microphone, platformlib::MicrophoneDispatch::rate_get) });
    // Kept, so that its events keep coming; the loop-back plays it and
    // "sampleData" hands the samples over.
    toplevel->setPublicProperty(
        self->toAtom(), self->core()->internStringLatin1("microphone"), microphone->toAtom());
    callByDispatchId(toplevel, microphone, platformlib::MicrophoneDispatch::setLoopBack, kTrueAtom);
    listen(self, microphone->toAtom(), "sampleData", "onSampleData");
}

// public function onActivity(e:Event):void
void HostCapture_onActivity(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    // The event's activating is true when activity begins and false when it stops, so one handler
    // traces both edges.
    trace(self, { text(self, "activity"), property(self, e->toAtom(), "activating") });
}

// public function onSampleData(e:Event):void
void HostCapture_onSampleData(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    const Atom data = property(self, e->toAtom(), "data");
    // The data is a byte array, so its length counts bytes and not samples: at four bytes for each
    // float sample, 8192 bytes are 2048 samples.
    trace(self, { text(self, "sampleData"), property(self, data, "length") });
}

} // namespace tvmplus

namespace tvmplus {

namespace {

// Both microphone movies: get the device (plain or enhanced), trace its
// name and ask for the permission.
void startMicrophone(MovieClipObject* self, MethodEnv* env, uint32_t getter)
{
    // Runs the super constructor on behalf of both movie constructors, so it has to be called
    // first and once. The getter is the dispatch id of a static method on the Microphone class,
    // and it is the only thing in which the two movies differ.
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    BodyScope s(env);
    Toplevel* toplevel = s.toplevel();
    ScriptObject* microphoneClass = platformlib::Microphone_class<ClassClosure>(toplevel);
    const Atom microphone = callByDispatchId(toplevel, microphoneClass, getter);
    // With no device the movie traces one line and adds no listener, so none of the other handlers
    // runs.
    if (microphone == kNullObjectAtom) {
        trace(self, { text(self, "no microphone") });
        return;
    }
    // The permission, frame and activity handlers all fetch the device from this property, so it
    // must be set before any listener can fire.
    toplevel->setPublicProperty(self->toAtom(), self->core()->internStringLatin1("microphone"), microphone);
    auto* device = atomPointer<ScriptObject>(microphone);
    trace(self,
        { text(self, "microphone"),
            callByDispatchId(toplevel, device, platformlib::MicrophoneDispatch::name_get) });
    listen(self, microphone, "permissionStatus", "onPermission");
    // Asked for last, with the listener already on the device, so that even an immediate answer
    // reaches onPermission.
    callByDispatchId(toplevel, device, platformlib::MicrophoneDispatch::requestPermission);
}

// Finds out whether the permission holds by using the device: setLoopBack either succeeds, and the
// listeners follow, or throws, and the error's number is traced.
void microphonePermission(MovieClipObject* self, EventObject* e)
{
    Toplevel* toplevel = self->toplevel();
    trace(self, { text(self, "permission"), property(self, e->toAtom(), "status") });
    const Atom microphone = property(self, self->toAtom(), "microphone");
    auto* device = atomPointer<ScriptObject>(microphone);
    ExceptionFrame frame;
    // The frame has to be open before the call that may throw. From there exactly one of two paths
    // closes the attempt: endTry when the call returns, or beginCatch when a script exception
    // arrives.
    frame.beginTry(self->core(), ExceptionFrame::kCatchEverything);
    try {
        callByDispatchId(toplevel, device, platformlib::MicrophoneDispatch::setLoopBack, kTrueAtom);
        frame.endTry();
    } catch (const ScriptException& thrown) {
        frame.beginCatch();
        // Only an ErrorObject carries a number; another kind of thrown object fails the cast and
        // is traced as "#0".
        auto* error = dynamic_cast<ErrorObject*>(atomPointer<ScriptObject>(thrown.atom()));
        const std::string id = "#" + std::to_string(error ? error->errorID() : 0);
        trace(self, { text(self, "refused"), text(self, id.c_str()) });
        // Leaving here keeps the activity and enterFrame listeners off, so a refused run neither
        // reports levels nor rests in its frames.
        return;
    }
    trace(self,
        { text(self, "looped back, level"),
            callByDispatchId(toplevel, device, platformlib::MicrophoneDispatch::activityLevel_get) });
    // Both listeners are added only once the loop-back is accepted. The enterFrame one is what
    // lets microphoneFrame slow the run down while the device starts.
    listen(self, microphone, "activity", "onActivity");
    listen(self, self->toAtom(), "enterFrame", "onFrame");
}

// The capture thread opens the device and starts its recording on the wall
// clock, while a headless run's frames follow each other as fast as they are
// made: until the first block is heard (the level is -1 before it), a frame
// rests, so that the recording starts before the run's frames are spent.
void microphoneFrame(MovieClipObject* self)
{
    auto* device = atomPointer<ScriptObject>(property(self, self->toAtom(), "microphone"));
    const Atom level
        = callByDispatchId(self->toplevel(), device, platformlib::MicrophoneDispatch::activityLevel_get);
    // Only a negative level rests the frame. A level of 0 is silence that was already heard, so it
    // passes at full speed. Fifty frames spent at -1 add at least 100 ms for the capture thread to
    // get going.
    if (self->core()->atomToNumber(level) < 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

// The event tells only whether activity began or ended, so the level is read from the device at
// this moment and traced beside it.
void microphoneActivity(MovieClipObject* self, EventObject* e)
{
    Toplevel* toplevel = self->toplevel();
    auto* device = atomPointer<ScriptObject>(property(self, self->toAtom(), "microphone"));
    trace(self,
        { text(self, "activity"), property(self, e->toAtom(), "activating"), text(self, "level"),
            callByDispatchId(toplevel, device, platformlib::MicrophoneDispatch::activityLevel_get) });
}

} // namespace

// public function HostMicrophone()
void HostMicrophone_construct(MovieClipObject* self, MethodEnv* env)
{
    // The super constructor is called inside startMicrophone, so it must not be called here as
    // well.
    startMicrophone(self, env, platformlib::MicrophoneDispatch::class_getMicrophone);
}

// public function onPermission(e:Event):void
void HostMicrophone_onPermission(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    microphonePermission(self, e);
}

// public function onActivity(e:Event):void
void HostMicrophone_onActivity(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    microphoneActivity(self, e);
}

// public function onFrame(e:Event):void
void HostMicrophone_onFrame(MovieClipObject* self, EventObject*, MethodEnv*)
{
    microphoneFrame(self);
}

// public function HostEnhancedMicrophone()
void HostEnhancedMicrophone_construct(MovieClipObject* self, MethodEnv* env)
{
    // Takes the same path as HostMicrophone with the enhanced getter. If that getter gives null,
    // the trace says "no microphone" and the movie stays idle.
    startMicrophone(self, env, platformlib::MicrophoneDispatch::class_getEnhancedMicrophone);
}

// public function onPermission(e:Event):void
void HostEnhancedMicrophone_onPermission(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    // The device read back from the "microphone" property is the enhanced one here, so the
    // loop-back and its possible refusal concern that device.
    microphonePermission(self, e);
}

// public function onActivity(e:Event):void
void HostEnhancedMicrophone_onActivity(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    microphoneActivity(self, e);
}

// public function onFrame(e:Event):void
void HostEnhancedMicrophone_onFrame(MovieClipObject* self, EventObject*, MethodEnv*)
{
    // Needed for this movie too, since its recording also starts on the wall clock and a headless
    // run could otherwise finish first.
    microphoneFrame(self);
}

} // namespace tvmplus
