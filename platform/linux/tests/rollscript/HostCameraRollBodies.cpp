// platform/linux/tests/rollscript/HostCameraRollBodies.cpp: the bodies of
// the camera-roll movie's script (HostCameraRoll.decl), written as its
// compiled code would run: every call to the platform goes through the
// VM's dispatch.
#include "gen/builtin/BuiltinBlock.h"
#include "gen/builtin/ByteArray.h"
#include "gen/hostcameraroll/HostCameraRoll.h"
#include "gen/hostcameraroll/HostcamerarollEntries.h"
#include "gen/platform/BitmapData.h"
#include "gen/platform/CameraRoll.h"
#include "gen/platform/DisplayObjectContainer.h"
#include "gen/platform/EventDispatcher.h"
#include "gen/platform/InputMediaStream.h"
#include "gen/platform/Loader.h"
#include "gen/platform/LoaderContext.h"
#include "gen/platform/MediaPromise.h"
#include "media/library/natives/CameraRollObject.h"
#include "media/library/natives/InputMediaStreamObject.h"
#include "media/library/natives/MediaPromiseObject.h"
#include "platform/linux/tests/HostScriptHelpers.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventObject.h"
#include "render/bitmap/bitmapdata/BitmapDataObject.h"
#include "runtime/builtins/bytes/ByteArrayClass.h"
#include "runtime/builtins/bytes/ByteArrayObject.h"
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

void store(ScriptObject* self, const char* name, Atom value)
{
    self->toplevel()->setPublicProperty(self->toAtom(), self->core()->internStringLatin1(name), value);
}

} // namespace

// public function HostCameraRoll()
void HostCameraRoll_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    BodyScope s(env);
    Toplevel* toplevel = s.toplevel();
    // 64 x 48, opaque: a blue field with an orange block and a green bar,
    // wide enough apart for a JPEG's rounding.
    Atom args[5]
        = { kUndefinedAtom, intToAtom(64), intToAtom(48), kFalseAtom, self->core()->uintToAtom(0xFF2050C0) };
    const Atom drawn = platformlib::BitmapData_new(toplevel, 4, args);
    auto* bitmap = atomPointer<ScriptObject>(drawn);
    const Atom block = static_cast<PlayerToplevel*>(toplevel)->newRectangle(8, 8, 24, 16);
    callByDispatchId(toplevel, bitmap, platformlib::BitmapDataDispatch::fillRect, block,
        self->core()->uintToAtom(0xFFF08020));
    const Atom bar = static_cast<PlayerToplevel*>(toplevel)->newRectangle(0, 32, 64, 8);
    callByDispatchId(toplevel, bitmap, platformlib::BitmapDataDispatch::fillRect, bar,
        self->core()->uintToAtom(0xFF30C040));
    store(self, "drawn", drawn);
    Atom none[1] = { kUndefinedAtom };
    const Atom roll = platformlib::CameraRoll_new(toplevel, 0, none);
    store(self, "roll", roll);
    trace(self,
        { text(self, "camera roll"),
            callByDispatchId(toplevel, platformlib::CameraRoll_class<ClassClosure>(toplevel),
                platformlib::CameraRollDispatch::class_supportsAddBitmapData_get),
            callByDispatchId(toplevel, platformlib::CameraRoll_class<ClassClosure>(toplevel),
                platformlib::CameraRollDispatch::class_supportsBrowseForImage_get) });
    listen(self, roll, "permissionStatus", "onPermission");
    listen(self, roll, "complete", "onSaved");
    listen(self, roll, "select", "onSelect");
    listen(self, roll, "error", "onError");
    callByDispatchId(
        toplevel, atomPointer<ScriptObject>(roll), platformlib::CameraRollDispatch::requestPermission);
}

// public function onPermission(e:Event):void
void HostCameraRoll_onPermission(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    trace(self, { text(self, "permission"), property(self, e->toAtom(), "status") });
    callByDispatchId(self->toplevel(), atomPointer<ScriptObject>(property(self, self->toAtom(), "roll")),
        platformlib::CameraRollDispatch::addBitmapData, property(self, self->toAtom(), "drawn"));
}

// public function onSaved(e:Event):void
void HostCameraRoll_onSaved(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    trace(self, { text(self, "saved"), property(self, e->toAtom(), "type") });
    callByDispatchId(self->toplevel(), atomPointer<ScriptObject>(property(self, self->toAtom(), "roll")),
        platformlib::CameraRollDispatch::browseForImage, kNullObjectAtom);
}

// public function onSelect(e:Event):void
void HostCameraRoll_onSelect(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    const Atom promise = property(self, e->toAtom(), "data");
    store(self, "promise", promise);
    trace(self, { property(self, e->toAtom(), "type"), property(self, promise, "mediaType") });
    listen(self, promise, "progress", "onProgress");
    listen(self, promise, "complete", "onLoaded");
    listen(self, promise, "ioError", "onError");
    store(self, "picture",
        callByDispatchId(
            toplevel, atomPointer<ScriptObject>(promise), platformlib::MediaPromiseDispatch::open));
}

// public function onProgress(e:Event):void
void HostCameraRoll_onProgress(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    trace(self,
        { property(self, e->toAtom(), "type"), property(self, e->toAtom(), "bytesLoaded"),
            property(self, e->toAtom(), "bytesTotal") });
}

// public function onLoaded(e:Event):void
void HostCameraRoll_onLoaded(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    auto* picture = atomPointer<ScriptObject>(property(self, self->toAtom(), "picture"));
    Atom noBytes[1] = { kNullObjectAtom };
    const Atom bytes = builtinlib::ByteArray_new(toplevel, 0, noBytes);
    callByDispatchId(toplevel, picture, platformlib::InputMediaStreamDispatch::readBytes, bytes);
    trace(
        self, { property(self, e->toAtom(), "type"), text(self, "bytes"), property(self, bytes, "length") });
    Atom noArgs[1] = { kUndefinedAtom };
    // Decoded as it loads, so that it shows in the frame its load ends.
    const Atom context = platformlib::LoaderContext_new(toplevel, 0, noArgs);
    platformlib::LoaderContextSlotsAccess<>(atomPointer<ScriptObject>(context))
        .setImageDecodingPolicy(self->core()->internStringLatin1("onLoad"));
    auto* loader = atomPointer<ScriptObject>(platformlib::Loader_new<ClassClosure>(toplevel, 0, noArgs));
    auto* info = atomPointer<ScriptObject>(
        callByDispatchId(toplevel, loader, platformlib::LoaderDispatch::contentLoaderInfo_get));
    listen(self, info->toAtom(), "complete", "onShown");
    listen(self, info->toAtom(), "ioError", "onError");
    callByDispatchId(toplevel, self, platformlib::DisplayObjectContainerDispatch::addChild, loader->toAtom());
    callByDispatchId(toplevel, loader, platformlib::LoaderDispatch::loadBytes, bytes, context);
    store(self, "loader", loader->toAtom());
}

// public function onShown(e:Event):void
void HostCameraRoll_onShown(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    const Atom info = property(self, e->toAtom(), "target");
    trace(self, { text(self, "shown"), property(self, info, "width"), property(self, info, "height") });
}

// public function onError(e:Event):void
void HostCameraRoll_onError(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    trace(self, { property(self, e->toAtom(), "type"), property(self, e->toAtom(), "errorID") });
}

} // namespace tvmplus
