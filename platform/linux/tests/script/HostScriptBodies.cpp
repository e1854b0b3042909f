// platform/linux/tests/script/HostScriptBodies.cpp: the bodies of the host's
// test script (HostScript.decl), written as its compiled code would run:
// every call to the platform goes through the VM's dispatch, so listeners
// and frame scripts are the script's own method closures.
#include "gen/builtin/ByteArray.h"
#include "gen/builtin/Dictionary.h"
#include "gen/builtin/XML.h"
#include "gen/hostscript/HostApplication.h"
#include "gen/hostscript/HostBitmaps.h"
#include "gen/hostscript/HostClipboard.h"
#include "gen/hostscript/HostComposer.h"
#include "gen/hostscript/HostConnect.h"
#include "gen/hostscript/HostDatabase.h"
#include "gen/hostscript/HostDeviceFields.h"
#include "gen/hostscript/HostDevices.h"
#include "gen/hostscript/HostDropTargets.h"
#include "gen/hostscript/HostDroppedClips.h"
#include "gen/hostscript/HostField.h"
#include "gen/hostscript/HostFieldEntry.h"
#include "gen/hostscript/HostFileLoader.h"
#include "gen/hostscript/HostFilePromise.h"
#include "gen/hostscript/HostFileReferences.h"
#include "gen/hostscript/HostFileStreamVideo.h"
#include "gen/hostscript/HostFileStreams.h"
#include "gen/hostscript/HostFiles.h"
#include "gen/hostscript/HostFullScreenPage.h"
#include "gen/hostscript/HostFullScreenTaps.h"
#include "gen/hostscript/HostGestures.h"
#include "gen/hostscript/HostHeldField.h"
#include "gen/hostscript/HostHitAreas.h"
#include "gen/hostscript/HostHoldLoader.h"
#include "gen/hostscript/HostJxrLoader.h"
#include "gen/hostscript/HostKtfLoader.h"
#include "gen/hostscript/HostLegacyLoader.h"
#include "gen/hostscript/HostLinkedBitmaps.h"
#include "gen/hostscript/HostLoader.h"
#include "gen/hostscript/HostMovieLoader.h"
#include "gen/hostscript/HostNameEntry.h"
#include "gen/hostscript/HostNetConnection.h"
#include "gen/hostscript/HostNetGroup.h"
#include "gen/hostscript/HostNetStream.h"
#include "gen/hostscript/HostNetwork.h"
#include "gen/hostscript/HostP2PGroup.h"
#include "gen/hostscript/HostP2PGroupStream.h"
#include "gen/hostscript/HostP2PPlay.h"
#include "gen/hostscript/HostP2PPublish.h"
#include "gen/hostscript/HostP2PStream.h"
#include "gen/hostscript/HostPolicyLoader.h"
#include "gen/hostscript/HostProgressiveVideo.h"
#include "gen/hostscript/HostPush.h"
#include "gen/hostscript/HostRate.h"
#include "gen/hostscript/HostRemoting.h"
#include "gen/hostscript/HostRewind.h"
#include "gen/hostscript/HostSandboxChild.h"
#include "gen/hostscript/HostSave.h"
#include "gen/hostscript/HostScrollField.h"
#include "gen/hostscript/HostServerSockets.h"
#include "gen/hostscript/HostShell.h"
#include "gen/hostscript/HostSockets.h"
#include "gen/hostscript/HostSound.h"
#include "gen/hostscript/HostStage3DFile.h"
#include "gen/hostscript/HostStage3DMovie.h"
#include "gen/hostscript/HostStage3DTextures.h"
#include "gen/hostscript/HostStage3DVideo.h"
#include "gen/hostscript/HostStreamMicrophone.h"
#include "gen/hostscript/HostStreamPause.h"
#include "gen/hostscript/HostStreamPlay2.h"
#include "gen/hostscript/HostStreamServer.h"
#include "gen/hostscript/HostStreamVideo.h"
#include "gen/hostscript/HostTelemetryClips.h"
#include "gen/hostscript/HostThrowingButton.h"
#include "gen/hostscript/HostTicker.h"
#include "gen/hostscript/HostUnloader.h"
#include "gen/hostscript/HostUnwritten.h"
#include "gen/hostscript/HostUpload.h"
#include "gen/hostscript/HostVSync.h"
#include "gen/hostscript/HostWorker.h"
#include "gen/hostscript/HostscriptEntries.h"
#include "gen/platform/Accelerometer.h"
#include "gen/platform/AccelerometerEvent.h"
#include "gen/platform/ApplicationDomain.h"
#include "gen/platform/Bitmap.h"
#include "gen/platform/BitmapData.h"
#include "gen/platform/BrowserInvokeEvent.h"
#include "gen/platform/Camera.h"
#include "gen/platform/Capabilities.h"
#include "gen/platform/Clipboard.h"
#include "gen/platform/ColorTransform.h"
#include "gen/platform/CompositionAttributeRange.h"
#include "gen/platform/DataEvent.h"
#include "gen/platform/DatagramSocket.h"
#include "gen/platform/DeviceRotation.h"
#include "gen/platform/DeviceRotationEvent.h"
#include "gen/platform/DisplayObject.h"
#include "gen/platform/DisplayObjectContainer.h"
#include "gen/platform/Event.h"
#include "gen/platform/EventDispatcher.h"
#include "gen/platform/File.h"
#include "gen/platform/FilePromiseWrapper.h"
#include "gen/platform/FileReference.h"
#include "gen/platform/FileStream.h"
#include "gen/platform/GameInput.h"
#include "gen/platform/GameInputControl.h"
#include "gen/platform/GameInputDevice.h"
#include "gen/platform/GameInputEvent.h"
#include "gen/platform/Geolocation.h"
#include "gen/platform/Graphics.h"
#include "gen/platform/GroupSpecifier.h"
#include "gen/platform/IMEEvent.h"
#include "gen/platform/InteractiveObject.h"
#include "gen/platform/KeyboardEvent.h"
#include "gen/platform/Loader.h"
#include "gen/platform/LoaderContext.h"
#include "gen/platform/LoaderInfo.h"
#include "gen/platform/Matrix.h"
#include "gen/platform/Microphone.h"
#include "gen/platform/MouseEvent.h"
#include "gen/platform/MovieClip.h"
#include "gen/platform/Multitouch.h"
#include "gen/platform/NativeApplication.h"
#include "gen/platform/NativeMenu.h"
#include "gen/platform/NativeMenuItem.h"
#include "gen/platform/NativeWindow.h"
#include "gen/platform/NativeWindowBoundsEvent.h"
#include "gen/platform/NativeWindowDisplayStateEvent.h"
#include "gen/platform/NativeWindowInitOptions.h"
#include "gen/platform/NetConnection.h"
#include "gen/platform/NetGroup.h"
#include "gen/platform/NetStream.h"
#include "gen/platform/NetStreamPlayOptions.h"
#include "gen/platform/PermissionEvent.h"
#include "gen/platform/Point.h"
#include "gen/platform/Rectangle.h"
#include "gen/platform/Responder.h"
#include "gen/platform/SQLConnection.h"
#include "gen/platform/SQLStatement.h"
#include "gen/platform/SampleDataEvent.h"
#include "gen/platform/Screen.h"
#include "gen/platform/SecureSocket.h"
#include "gen/platform/Security.h"
#include "gen/platform/ServerSocket.h"
#include "gen/platform/SharedObject.h"
#include "gen/platform/Socket.h"
#include "gen/platform/SoftKeyboardEvent.h"
#include "gen/platform/Sound.h"
#include "gen/platform/SoundMixer.h"
#include "gen/platform/SoundTransform.h"
#include "gen/platform/Sprite.h"
#include "gen/platform/Stage.h"
#include "gen/platform/StageOrientationEvent.h"
#include "gen/platform/StageText.h"
#include "gen/platform/StageWebView.h"
#include "gen/platform/System.h"
#include "gen/platform/Telemetry.h"
#include "gen/platform/TextField.h"
#include "gen/platform/TextFormat.h"
#include "gen/platform/TextSnapshot.h"
#include "gen/platform/TouchEvent.h"
#include "gen/platform/Transform.h"
#include "gen/platform/URLLoader.h"
#include "gen/platform/URLRequest.h"
#include "gen/platform/UncaughtErrorEvent.h"
#include "gen/platform/VSCommand.h"
#include "gen/platform/Video.h"
#include "gen/platform/VideoTextureEvent.h"
#include "gen/platform/VsyncStateChangeAvailabilityEvent.h"
#include "gen/platform/Worker.h"
#include "gen/platform/WorkerDomain.h"
#include "gen/platform/XMLSocket.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "media/capture/natives/CameraObject.h"
#include "media/capture/natives/MicrophoneObject.h"
#include "media/sound/natives/SoundObject.h"
#include "media/sound/natives/SoundTransformObject.h"
#include "media/stream/netstream/natives/NetStreamObject.h"
#include "net/access/sockets/natives/DatagramSocketObject.h"
#include "net/access/sockets/natives/SecureSocketObject.h"
#include "net/access/sockets/natives/ServerSocketObject.h"
#include "net/access/sockets/natives/SocketObject.h"
#include "net/mediaserver/natives/NetConnectionObject.h"
#include "net/mediaserver/p2p/natives/NetGroupObject.h"
#include "platform/api/ApplicationObject.h"
#include "platform/api/MenuObject.h"
#include "platform/api/ScreenObject.h"
#include "platform/api/WindowObject.h"
#include "platform/api/files/FileObject.h"
#include "platform/api/webview/stage/StageWebViewObjects.h"
#include "platform/ios/ApplicationIdleTimer.h"
#include "platform/ios/player/natives/RemoteNotifierObject.h"
#include "platform/ios/player/natives/RemoteNotifierSubscribeOptionsObject.h"
#include "platform/linux/tests/script/VideoCube.h"
#include "player/core/CorePlayer.h"
#include "player/core/vm/PackageFunctions.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/core/vm/VSCommandClass.h"
#include "player/display/Matrix3D.h"
#include "player/display/natives/Matrix3DObject.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/display/natives/SpriteObject.h"
#include "player/display/natives/StageObject.h"
#include "player/events/natives/InputEventObjects.h"
#include "player/events/natives/TextEventObject.h"
#include "player/movie/natives/URLStreamObject.h"
#include "player/sensors/natives/GameInputObjects.h"
#include "player/sensors/natives/SensorObjects.h"
#include "render/3d/natives/Buffers3DObjects.h"
#include "render/3d/natives/Context3DObject.h"
#include "render/3d/natives/TextureVideo3DObject.h"
#include "render/3d/natives/Textures3DObjects.h"
#include "render/3d/stage3d/Stage3DObject.h"
#include "render/bitmap/bitmapdata/BitmapDataCore.h"
#include "render/bitmap/bitmapdata/BitmapDataObject.h"
#include "runtime/builtins/bytes/ByteArrayClass.h"
#include "runtime/builtins/bytes/ByteArrayObject.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/builtins/classes/DictionaryObject.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/builtins/classes/ErrorClass.h"
#include "runtime/builtins/classes/TypedVectorObjects.h"
#include "runtime/builtins/classes/VectorClass.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/ExceptionFrame.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"
#include "runtime/workers/player/MessageChannelObject.h"
#include "runtime/workers/player/WorkerClass.h"
#include "runtime/workers/player/WorkerDomainObject.h"
#include "runtime/workers/player/WorkerObject.h"
#include "text/classic/natives/TextFieldObject.h"
#include "text/classic/natives/TextFormatObject.h"
#include "text/engine/input/natives/StageTextObjects.h"
#include "tools/kgal/KGALAssembler.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace tvmplus {

namespace {

using platformlib::CapabilitiesDispatch;
using platformlib::DisplayObjectContainerDispatch;
using platformlib::DisplayObjectDispatch;
using platformlib::EventDispatch;
using platformlib::EventDispatcherDispatch;
using platformlib::KeyboardEventDispatch;
using platformlib::MouseEventDispatch;
using platformlib::MovieClipDispatch;
using platformlib::MultitouchDispatch;
using platformlib::SpriteDispatch;
using platformlib::TextSnapshotDispatch;
using platformlib::TouchEventDispatch;

Atom text(ScriptObject* self, const char* value)
{
    return self->core()->internStringLatin1(value)->toAtom();
}

// self.name as a bound method closure, as script reads a method to pass it.
Atom method(ScriptObject* self, const char* name)
{
    return self->toplevel()->getPublicProperty(self->toAtom(), self->core()->internStringLatin1(name));
}

// The values stay on the stack, where the collector sees them.
void trace(ScriptObject* self, std::initializer_list<Atom> values)
{
    PackageFunctions::trace(self->toplevel(), values.begin(), uint32_t(values.size()));
}

void listen(ScriptObject* target, const char* type, Atom listener)
{
    callByDispatchId(
        target->toplevel(), target, EventDispatcherDispatch::addEventListener, text(target, type), listener);
}

Atom typeOf(ScriptObject* event)
{
    return callByDispatchId(event->toplevel(), event, EventDispatch::type_get);
}

// The application object's events of these types to self's onApplication.
void listenToApplication(ScriptObject* self, std::initializer_list<const char*> types)
{
    Toplevel* toplevel = self->toplevel();
    ScriptObject* applicationClass = platformlib::NativeApplication_class<ClassClosure>(toplevel);
    auto* application = atomPointer<ScriptObject>(callByDispatchId(
        toplevel, applicationClass, platformlib::NativeApplicationDispatch::class_nativeApplication_get));
    for (const char* type : types)
        listen(application, type, method(self, "onApplication"));
}

// An event of the application object in one line: "status" with its code
// and level; "invoke" with its reason and its arguments (strings quoted);
// any other by its type.
void traceApplicationEvent(ScriptObject* self, ScriptObject* event)
{
    Toplevel* toplevel = self->toplevel();
    const Atom type = typeOf(event);
    const auto textOf = [](Atom value) {
        return atomIsString(value) ? std::string(StringUtf8Copy(atomPointer<String>(value)).c_str())
                                   : std::string("null");
    };
    std::string line = textOf(type);
    if (line == "status") {
        for (const char* name : { "code", "level" })
            line += " "
                + textOf(
                    toplevel->getPublicProperty(event->toAtom(), self->core()->internStringLatin1(name)));
    } else if (line == "invoke") {
        line += " "
            + textOf(toplevel->getPublicProperty(event->toAtom(), self->core()->internStringLatin1("reason")))
            + " [";
        const Atom arguments
            = toplevel->getPublicProperty(event->toAtom(), self->core()->internStringLatin1("arguments"));
        auto* array = atomIsObject(arguments) ? atomPointer<ScriptObject>(arguments)->asArray() : nullptr;
        for (uint32_t i = 0, n = array ? array->getLength() : 0; i < n; ++i) {
            const Atom argument = array->getUintProperty(i);
            line += i ? ", " : "";
            if (atomIsString(argument)) {
                line += "\"" + textOf(argument) + "\"";
                continue;
            }
            if (!atomIsObject(argument)) {
                line += textOf(argument);
                continue;
            }
            // A notification's payload: its properties, by name (a dynamic
            // object's own order is its hash table's, which any string
            // interned earlier may change).
            ScriptObject* object = atomPointer<ScriptObject>(argument);
            std::vector<std::string> properties;
            for (int32_t at = object->nextNameIndex(0); at > 0; at = object->nextNameIndex(at))
                properties.push_back(
                    textOf(object->nextName(at)) + ": \"" + textOf(object->nextValue(at)) + "\"");
            std::sort(properties.begin(), properties.end());
            line += "{";
            for (size_t k = 0; k < properties.size(); ++k)
                line += (k ? ", " : "") + properties[k];
            line += "}";
        }
        line += "]";
    }
    trace(self, { self->core()->newStringUTF8OrEmpty(line.c_str())->toAtom() });
}

// The error id a call raises (0 when it returns).
int32_t raisedBy(ScriptObject* self, const std::function<void()>& call)
{
    ExceptionFrame frame;
    frame.beginTry(self->core(), ExceptionFrame::kCatchEverything);
    try {
        call();
        frame.endTry();
        return 0;
    } catch (const ScriptException& e) {
        frame.beginCatch();
        auto* error = dynamic_cast<ErrorObject*>(atomPointer<ScriptObject>(e.atom()));
        return error ? error->errorID() : 0;
    }
}

// What a script's window and the application answer of the desktop: the
// window neither sizes, orders nor moves; a window's events carry their
// fields through clone; the bundle's descriptor declares one file type, and
// the runtime's package extension is never the application's.
void traceDesktopAnswers(ScriptObject* self, ScriptObject* window, ScriptObject* application)
{
    using platformlib::NativeApplicationDispatch;
    using platformlib::NativeWindowDispatch;
    Toplevel* toplevel = self->toplevel();
    trace(self,
        { text(self, "script window minSize"),
            callByDispatchId(toplevel, window, NativeWindowDispatch::minSize_get), text(self, "maxSize"),
            callByDispatchId(toplevel, window, NativeWindowDispatch::maxSize_get), text(self, "menu"),
            callByDispatchId(toplevel, window, NativeWindowDispatch::menu_get) });
    callByDispatchId(toplevel, window, NativeWindowDispatch::alwaysInFront_set, kTrueAtom);
    callByDispatchId(toplevel, window, NativeWindowDispatch::maximize);
    trace(self,
        { text(self, "script window alwaysInFront"),
            callByDispatchId(toplevel, window, NativeWindowDispatch::alwaysInFront_get),
            text(self, "resizable"), callByDispatchId(toplevel, window, NativeWindowDispatch::resizable_get),
            text(self, "orderToFront"),
            callByDispatchId(toplevel, window, NativeWindowDispatch::orderToFront), text(self, "startMove"),
            callByDispatchId(toplevel, window, NativeWindowDispatch::startMove), text(self, "displayState"),
            callByDispatchId(toplevel, window, NativeWindowDispatch::displayState_get) });

    ClassClosure* rectangle = platformlib::Rectangle_class<ClassClosure>(toplevel);
    Atom before[5] = { rectangle->toAtom(), intToAtom(0), intToAtom(0), intToAtom(320), intToAtom(480) };
    Atom after[5] = { rectangle->toAtom(), intToAtom(10), intToAtom(20), intToAtom(300), intToAtom(400) };
    ClassClosure* boundsEvent = platformlib::NativeWindowBoundsEvent_class<ClassClosure>(toplevel);
    Atom boundsArgv[6] = { boundsEvent->toAtom(), text(self, "resize"), kFalseAtom, kFalseAtom,
        rectangle->construct(4, before), rectangle->construct(4, after) };
    auto* bounds = atomPointer<ScriptObject>(boundsEvent->construct(5, boundsArgv));
    auto* boundsCopy = atomPointer<ScriptObject>(
        callByDispatchId(toplevel, bounds, platformlib::NativeWindowBoundsEventDispatch::clone));
    trace(self,
        { text(self, "bounds clone afterBounds"),
            callByDispatchId(
                toplevel, boundsCopy, platformlib::NativeWindowBoundsEventDispatch::afterBounds_get) });
    trace(self,
        { callByDispatchId(toplevel, boundsCopy, platformlib::NativeWindowBoundsEventDispatch::toString) });
    ClassClosure* stateEvent = platformlib::NativeWindowDisplayStateEvent_class<ClassClosure>(toplevel);
    Atom stateArgv[2] = { stateEvent->toAtom(), text(self, "displayStateChange") };
    trace(self, { stateEvent->construct(1, stateArgv) });
    ClassClosure* browserEvent = platformlib::BrowserInvokeEvent_class<ClassClosure>(toplevel);
    Atom page[2] = { text(self, "flavour=mint"), text(self, "cone") };
    Atom browserArgv[9] = { browserEvent->toAtom(), text(self, "browserInvoke"), kFalseAtom, kFalseAtom,
        arrayClassOf(toplevel)->newArrayFromValues(page, 2)->toAtom(), text(self, "remote"),
        text(self, "example.test"), kTrueAtom, kTrueAtom };
    auto* browser = atomPointer<ScriptObject>(browserEvent->construct(8, browserArgv));
    auto* browserCopy = atomPointer<ScriptObject>(
        callByDispatchId(toplevel, browser, platformlib::BrowserInvokeEventDispatch::clone));
    using platformlib::BrowserInvokeEventDispatch;
    trace(self,
        { text(self, "browserInvoke clone"),
            callByDispatchId(toplevel, browserCopy, BrowserInvokeEventDispatch::arguments_get),
            callByDispatchId(toplevel, browserCopy, BrowserInvokeEventDispatch::sandboxType_get),
            callByDispatchId(toplevel, browserCopy, BrowserInvokeEventDispatch::securityDomain_get),
            callByDispatchId(toplevel, browserCopy, BrowserInvokeEventDispatch::isHTTPS_get),
            callByDispatchId(toplevel, browserCopy, BrowserInvokeEventDispatch::isUserEvent_get) });

    ScriptObject* applicationClass = platformlib::NativeApplication_class<ClassClosure>(toplevel);
    trace(self,
        { text(self, "NativeApplication.supportsMenu"),
            callByDispatchId(toplevel, applicationClass, NativeApplicationDispatch::class_supportsMenu_get),
            text(self, "menu"),
            callByDispatchId(toplevel, application, NativeApplicationDispatch::menu_get) });
    // Played without the bundle, no file type is declared: the lookup's
    // error instead.
    const Atom order = text(self, "ORDER");
    const int32_t orderError = raisedBy(self, [&] {
        trace(self,
            { text(self, "file type order"),
                callByDispatchId(
                    toplevel, application, NativeApplicationDispatch::getKnownExtensionName, order),
                callByDispatchId(
                    toplevel, application, NativeApplicationDispatch::getKnownExtensionContentType, order),
                callByDispatchId(
                    toplevel, application, NativeApplicationDispatch::getKnownExtensionIcons, order) });
    });
    if (orderError)
        trace(self, { text(self, "file type order"), intToAtom(orderError) });
    for (const char* extension : { "zarn", "scoop" }) {
        const int32_t error = raisedBy(self, [&] {
            callByDispatchId(toplevel, application, NativeApplicationDispatch::verifyKnownExtension,
                text(self, extension));
        });
        trace(self, { text(self, "verifyKnownExtension"), text(self, extension), intToAtom(error) });
    }
    // Where the class initialiser found the application: the bundle.
    String* path
        = platformlib::NativeApplicationClassSlotsAccess<>(static_cast<ApplicationClass*>(applicationClass))
              .thisApplicationPath_();
    trace(self, { text(self, "thisApplicationPath"), path ? path->toAtom() : kNullStringAtom });
}

} // namespace

// public function HostApplication()
void HostApplication_construct(MovieClipObject* self, MethodEnv* env)
{
    using platformlib::NativeApplicationDispatch;
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* toplevel = self->toplevel();
    ScriptObject* screenClass = platformlib::Screen_class<ClassClosure>(toplevel);
    auto* screen = atomPointer<ScriptObject>(
        callByDispatchId(toplevel, screenClass, platformlib::ScreenDispatch::class_mainScreen_get));
    const Atom bounds = callByDispatchId(toplevel, screen, platformlib::ScreenDispatch::bounds_get);
    trace(self,
        { text(self, "screen"),
            toplevel->getPublicProperty(bounds, self->core()->internStringLatin1("width")),
            toplevel->getPublicProperty(bounds, self->core()->internStringLatin1("height")),
            callByDispatchId(toplevel, screen, platformlib::ScreenDispatch::colorDepth_get) });

    ScriptObject* applicationClass = platformlib::NativeApplication_class<ClassClosure>(toplevel);
    auto* application = atomPointer<ScriptObject>(
        callByDispatchId(toplevel, applicationClass, NativeApplicationDispatch::class_nativeApplication_get));
    trace(self,
        { text(self, "applicationID"),
            callByDispatchId(toplevel, application, NativeApplicationDispatch::applicationID_get) });
    // The bundle's descriptor as XML: its root's qualified name.
    const Atom descriptor
        = callByDispatchId(toplevel, application, NativeApplicationDispatch::applicationDescriptor_get);
    if (atomIsObject(descriptor)) {
        ScriptObject* root = atomPointer<ScriptObject>(descriptor);
        trace(self,
            { text(self, "applicationDescriptor"),
                callByDispatchId(toplevel, root, builtinlib::XMLDispatch::name) });
    } else {
        trace(self, { text(self, "applicationDescriptor"), descriptor });
    }
    trace(self,
        { text(self, "runtimeVersion"),
            toplevel->getPublicProperty(
                application->toAtom(), self->core()->internStringLatin1("runtimeVersion")),
            toplevel->getPublicProperty(
                application->toAtom(), self->core()->internStringLatin1("runtimePatchLevel")) });
    auto* info
        = atomPointer<ScriptObject>(callByDispatchId(toplevel, self, DisplayObjectDispatch::loaderInfo_get));
    trace(self,
        { text(self, "loaderInfo.url"),
            callByDispatchId(toplevel, info, platformlib::LoaderInfoDispatch::url_get) });
    // The application's folders as Files: each directory's path and URL,
    // and a File of the movie by its "app:" URL.
    auto property = [&](Atom object, const char* name) {
        return toplevel->getPublicProperty(object, self->core()->internStringLatin1(name));
    };
    const Atom fileClass = platformlib::File_class<ClassClosure>(toplevel)->toAtom();
    for (const char* name : { "applicationDirectory", "applicationStorageDirectory" }) {
        const Atom directory = property(fileClass, name);
        trace(self, { text(self, name), property(directory, "nativePath"), property(directory, "url") });
    }
    Atom movieUrl[2] = { kNullObjectAtom, text(self, "app:/sub/../application.qmv") };
    trace(self,
        { text(self, "app:/application.qmv"),
            property(platformlib::File_new(toplevel, 1, movieUrl), "nativePath") });
    callByDispatchId(
        toplevel, application, NativeApplicationDispatch::systemIdleMode_set, text(self, "keepAwake"));
    trace(self,
        { text(self, "systemIdleMode"),
            callByDispatchId(toplevel, application, NativeApplicationDispatch::systemIdleMode_get) });
    // The device keeps its screen on: the application's idle timer is off.
    trace(self, { text(self, "idle timer disabled"), booleanToAtom(ApplicationIdleTimer::disabled()) });
    callByDispatchId(toplevel, application, NativeApplicationDispatch::idleThreshold_set, intToAtom(5));
    callByDispatchId(toplevel, application, EventDispatcherDispatch::addEventListener, text(self, "userIdle"),
        method(self, "onIdle"));
    const Atom windows
        = callByDispatchId(toplevel, application, NativeApplicationDispatch::openedWindows_get);
    trace(self,
        { text(self, "openedWindows"),
            toplevel->getPublicProperty(windows, self->core()->internStringLatin1("length")) });
    ScriptObject* windowClass = platformlib::NativeWindow_class<ClassClosure>(toplevel);
    trace(self,
        { text(self, "NativeWindow.isSupported"),
            callByDispatchId(
                toplevel, windowClass, platformlib::NativeWindowDispatch::class_isSupported_get) });
    ScriptObject* menuClass = platformlib::NativeMenu_class<ClassClosure>(toplevel);
    trace(self,
        { text(self, "NativeMenu.isSupported"),
            callByDispatchId(toplevel, menuClass, platformlib::NativeMenuDispatch::class_isSupported_get) });
    Atom none[1] = { kNullObjectAtom };
    // A menu keeps no item it is given.
    auto* menu = atomPointer<ScriptObject>(platformlib::NativeMenu_new(toplevel, 0, none));
    Atom label[2] = { kNullObjectAtom, text(self, "Cut") };
    const Atom item = platformlib::NativeMenuItem_new<ClassClosure>(toplevel, 1, label);
    trace(self,
        { text(self, "menu addItem"),
            callByDispatchId(toplevel, menu, platformlib::NativeMenuDispatch::addItem, item),
            callByDispatchId(toplevel, menu, platformlib::NativeMenuDispatch::numItems_get),
            callByDispatchId(toplevel, menu, platformlib::NativeMenuDispatch::getItemIndex, item) });
    const Atom options = platformlib::NativeWindowInitOptions_new(toplevel, 0, none);
    Atom withOptions[2] = { kNullObjectAtom, options };
    auto* window = atomPointer<ScriptObject>(platformlib::NativeWindow_new(toplevel, 1, withOptions));
    trace(self,
        { text(self, "script window stage"),
            callByDispatchId(toplevel, window, platformlib::NativeWindowDispatch::stage_get) });
    auto* stage
        = atomPointer<ScriptObject>(callByDispatchId(toplevel, self, DisplayObjectDispatch::stage_get));
    const Atom initial = callByDispatchId(toplevel, stage, platformlib::StageDispatch::nativeWindow_get);
    trace(self,
        { text(self, "stage.nativeWindow"), booleanToAtom(atomIsObject(initial)),
            booleanToAtom(initial != window->toAtom()) });
    traceDesktopAnswers(self, window, application);
}

// public function onIdle(e:Event):void
void HostApplication_onIdle(MovieClipObject* self, EventObject*, MethodEnv*)
{
    trace(self, { text(self, "userIdle") });
}

namespace {

// The storage directory's parlour.db, as a new File.
Atom databaseFile(ScriptObject* self)
{
    Toplevel* toplevel = self->toplevel();
    ScriptObject* fileClass = platformlib::File_class<ClassClosure>(toplevel);
    auto* storage = atomPointer<ScriptObject>(callByDispatchId(
        toplevel, fileClass, platformlib::FileDispatch::class_applicationStorageDirectory_get));
    const StringUtf8Copy directory(self->core()->atomToString(
        callByDispatchId(toplevel, storage, platformlib::FileDispatch::nativePath_get)));
    const std::string path = std::string(directory.c_str()) + "/parlour.db";
    Atom argv[2] = { fileClass->toAtom(), self->core()->newStringUTF8OrEmpty(path.c_str())->toAtom() };
    return static_cast<ClassClosure*>(fileClass)->construct(1, argv);
}

// A statement of connection with text sql and the parameters given, run;
// listener (when given) hears its result, or the responder (when given).
ScriptObject* runStatement(ScriptObject* self, Atom connection, const char* sql,
    std::initializer_list<std::pair<const char*, Atom>> parameters = {}, const char* listener = nullptr,
    Atom responder = kNullObjectAtom)
{
    using platformlib::SQLStatementDispatch;
    Toplevel* toplevel = self->toplevel();
    ScriptObject* statementClass = platformlib::SQLStatement_class<ClassClosure>(toplevel);
    Atom argv[1] = { statementClass->toAtom() };
    auto* statement
        = atomPointer<ScriptObject>(static_cast<ClassClosure*>(statementClass)->construct(0, argv));
    callByDispatchId(toplevel, statement, SQLStatementDispatch::sqlConnection_set, connection);
    callByDispatchId(toplevel, statement, SQLStatementDispatch::text_set, text(self, sql));
    const Atom object = callByDispatchId(toplevel, statement, SQLStatementDispatch::parameters_get);
    for (const auto& [name, value] : parameters)
        toplevel->setPublicProperty(object, self->core()->internStringLatin1(name), value);
    if (listener)
        callByDispatchId(toplevel, statement, EventDispatcherDispatch::addEventListener, text(self, "result"),
            method(self, listener));
    callByDispatchId(toplevel, statement, SQLStatementDispatch::execute, intToAtom(-1), responder);
    return statement;
}

// "<how> <flavour> <count>" for every row of an SQLResult.
void traceScoops(ScriptObject* self, Atom result, const char* how)
{
    Toplevel* toplevel = self->toplevel();
    const Atom data = toplevel->getPublicProperty(result, self->core()->internStringLatin1("data"));
    auto* rows = static_cast<ArrayObject*>(atomPointer<ScriptObject>(data));
    for (uint32_t i = 0; i < rows->getLength(); ++i) {
        const Atom row = rows->getUintProperty(i);
        trace(self,
            { text(self, how), toplevel->getPublicProperty(row, self->core()->internStringLatin1("flavour")),
                toplevel->getPublicProperty(row, self->core()->internStringLatin1("count")) });
    }
}

const char* const kScoopsSelect = "SELECT flavour, count FROM scoops ORDER BY count";

} // namespace

// public function HostDatabase()
void HostDatabase_construct(MovieClipObject* self, MethodEnv* env)
{
    using platformlib::SQLConnectionDispatch;
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* toplevel = self->toplevel();
    ScriptObject* connectionClass = platformlib::SQLConnection_class<ClassClosure>(toplevel);
    Atom argv[1] = { connectionClass->toAtom() };
    auto* connection
        = atomPointer<ScriptObject>(static_cast<ClassClosure*>(connectionClass)->construct(0, argv));
    callByDispatchId(toplevel, connection, EventDispatcherDispatch::addEventListener, text(self, "open"),
        method(self, "onOpen"));
    callByDispatchId(toplevel, connection, EventDispatcherDispatch::addEventListener, text(self, "close"),
        method(self, "onClose"));
    callByDispatchId(toplevel, connection, SQLConnectionDispatch::openAsync, databaseFile(self));
}

// public function onOpen(e:Event):void
void HostDatabase_onOpen(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    const Atom connection = callByDispatchId(self->toplevel(), e, EventDispatch::target_get);
    trace(self, { text(self, "opened asynchronously") });
    runStatement(self, connection, "CREATE TABLE scoops (flavour TEXT, count INTEGER)");
    const char* const flavours[] = { "mint", "mango", "pistachio" };
    for (int i = 0; i < 3; ++i)
        runStatement(self, connection, "INSERT INTO scoops VALUES (:flavour, :count)",
            { { ":flavour", text(self, flavours[i]) }, { ":count", intToAtom(i + 1) } });
    runStatement(self, connection, kScoopsSelect, {}, "onRows");
}

// public function onRows(e:Event):void
void HostDatabase_onRows(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    auto* statement = atomPointer<ScriptObject>(callByDispatchId(toplevel, e, EventDispatch::target_get));
    traceScoops(
        self, callByDispatchId(toplevel, statement, platformlib::SQLStatementDispatch::getResult), "async");
    const Atom connection
        = callByDispatchId(toplevel, statement, platformlib::SQLStatementDispatch::sqlConnection_get);
    callByDispatchId(
        toplevel, atomPointer<ScriptObject>(connection), platformlib::SQLConnectionDispatch::close);
}

// public function onClose(e:Event):void
void HostDatabase_onClose(MovieClipObject* self, EventObject*, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    trace(self, { text(self, "closed") });
    // A second connection, opened in place: every call below has run when
    // it returns.
    ScriptObject* connectionClass = platformlib::SQLConnection_class<ClassClosure>(toplevel);
    Atom argv[1] = { connectionClass->toAtom() };
    auto* connection
        = atomPointer<ScriptObject>(static_cast<ClassClosure*>(connectionClass)->construct(0, argv));
    callByDispatchId(toplevel, connection, platformlib::SQLConnectionDispatch::open, databaseFile(self));
    ScriptObject* responderClass = platformlib::Responder_class<ClassClosure>(toplevel);
    Atom responderArgv[3] = { responderClass->toAtom(), method(self, "onSelected"), kNullObjectAtom };
    const Atom responder = static_cast<ClassClosure*>(responderClass)->construct(2, responderArgv);
    runStatement(self, connection->toAtom(), kScoopsSelect, {}, nullptr, responder);
    callByDispatchId(toplevel, connection, platformlib::SQLConnectionDispatch::close);
}

// public function onSelected(result:Object):void
void HostDatabase_onSelected(MovieClipObject* self, Atom result, MethodEnv*)
{
    traceScoops(self, result, "sync");
}

namespace {

ScriptObject* storageDirectory(ScriptObject* self)
{
    return atomPointer<ScriptObject>(
        callByDispatchId(self->toplevel(), platformlib::File_class<ClassClosure>(self->toplevel()),
            platformlib::FileDispatch::class_applicationStorageDirectory_get));
}

ScriptObject* resolved(ScriptObject* file, const char* path)
{
    return atomPointer<ScriptObject>(
        callByDispatchId(file->toplevel(), file, platformlib::FileDispatch::resolvePath, text(file, path)));
}

std::string nativePathOf(ScriptObject* file)
{
    return StringUtf8Copy(file->core()->atomToString(callByDispatchId(
                              file->toplevel(), file, platformlib::FileDispatch::nativePath_get)))
        .c_str();
}

} // namespace

// public function HostFiles()
void HostFiles_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    listen(self, "enterFrame", method(self, "onFrame"));
    auto* bundle = atomPointer<ScriptObject>(
        callByDispatchId(self->toplevel(), platformlib::File_class<ClassClosure>(self->toplevel()),
            platformlib::FileDispatch::class_applicationDirectory_get));
    listen(bundle, "directoryListing", method(self, "onBundleListing"));
    callByDispatchId(self->toplevel(), bundle, platformlib::FileDispatch::getDirectoryListingAsync);
}

// public function onFrame(e:Event):void
void HostFiles_onFrame(MovieClipObject* self, EventObject*, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    String* copying = self->core()->internStringLatin1("copying");
    if (toplevel->getPublicProperty(self->toAtom(), copying) == kTrueAtom)
        return;
    ScriptObject* source = resolved(storageDirectory(self), "menu.txt");
    if (callByDispatchId(toplevel, source, platformlib::FileDispatch::exists_get) != kTrueAtom)
        return;
    toplevel->setPublicProperty(self->toAtom(), copying, kTrueAtom);
    listen(source, "complete", method(self, "onCopied"));
    callByDispatchId(toplevel, source, platformlib::FileDispatch::copyToAsync,
        resolved(storageDirectory(self), "copies/menu.txt")->toAtom());
}

// public function onCopied(e:Event):void
void HostFiles_onCopied(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    trace(self, { text(self, "copy"), typeOf(e) });
    ScriptObject* storage = storageDirectory(self);
    listen(storage, "directoryListing", method(self, "onListing"));
    callByDispatchId(self->toplevel(), storage, platformlib::FileDispatch::getDirectoryListingAsync);
}

// public function onListing(e:Event):void
void HostFiles_onListing(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    const std::string storage = nativePathOf(storageDirectory(self));
    auto* files = atomPointer<ArrayObject>(
        toplevel->getPublicProperty(e->toAtom(), self->core()->internStringLatin1("files")));
    std::vector<std::string> lines;
    for (uint32_t i = 0; i < files->getLength(); ++i) {
        auto* child = atomPointer<ScriptObject>(files->getUintProperty(i));
        const std::string name = StringUtf8Copy(self->core()->atomToString(callByDispatchId(
                                                    toplevel, child, platformlib::FileDispatch::name_get)))
                                     .c_str();
        const bool inside = nativePathOf(resolved(child, "..")) == storage
            && nativePathOf(resolved(child, "../..")) == storage;
        lines.push_back("listed " + name + (inside ? " inside" : " outside"));
    }
    std::sort(lines.begin(), lines.end());
    for (const std::string& line : lines)
        trace(self, { self->core()->newStringUTF8OrEmpty(line.c_str())->toAtom() });
}

// public function onBundleListing(e:Event):void
void HostFiles_onBundleListing(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    auto* files = atomPointer<ArrayObject>(
        toplevel->getPublicProperty(e->toAtom(), self->core()->internStringLatin1("files")));
    std::vector<std::string> lines;
    for (uint32_t i = 0; i < files->getLength(); ++i) {
        auto* child = atomPointer<ScriptObject>(files->getUintProperty(i));
        lines.push_back("bundle "
            + std::string(StringUtf8Copy(self->core()->atomToString(callByDispatchId(
                                             toplevel, child, platformlib::FileDispatch::name_get)))
                              .c_str()));
    }
    std::sort(lines.begin(), lines.end());
    for (const std::string& line : lines)
        trace(self, { self->core()->newStringUTF8OrEmpty(line.c_str())->toAtom() });
}

// public function HostFileStreams()
void HostFileStreams_construct(MovieClipObject* self, MethodEnv* env)
{
    using builtinlib::ByteArrayDispatch;
    using platformlib::FileStreamDispatch;
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* toplevel = self->toplevel();
    const Atom file = resolved(storageDirectory(self), "record.bin")->toAtom();
    ClassClosure* streamClass = platformlib::FileStream_class<ClassClosure>(toplevel);
    ClassClosure* bytesClass = toplevel->builtinClass(builtinlib::classes::ByteArray);
    ScriptObject* record = toplevel->builtinClass(builtinlib::classes::Object)->newPlainInstance();
    toplevel->setPublicProperty(
        record->toAtom(), self->core()->internStringLatin1("flavour"), text(self, "mango"));
    toplevel->setPublicProperty(record->toAtom(), self->core()->internStringLatin1("scoops"), intToAtom(2));
    Atom none[1] = { streamClass->toAtom() };
    auto* writer = atomPointer<ScriptObject>(streamClass->construct(0, none));
    none[0] = bytesClass->toAtom();
    auto* bytes = atomPointer<ScriptObject>(bytesClass->construct(0, none));
    callByDispatchId(toplevel, writer, FileStreamDispatch::open, file, text(self, "write"));
    callByDispatchId(toplevel, writer, FileStreamDispatch::writeInt, intToAtom(7));
    callByDispatchId(toplevel, writer, FileStreamDispatch::writeUTF, text(self, "pistachio"));
    callByDispatchId(toplevel, writer, FileStreamDispatch::writeObject, record->toAtom());
    callByDispatchId(toplevel, writer, FileStreamDispatch::close);
    callByDispatchId(toplevel, bytes, ByteArrayDispatch::writeInt, intToAtom(7));
    callByDispatchId(toplevel, bytes, ByteArrayDispatch::writeUTF, text(self, "pistachio"));
    callByDispatchId(toplevel, bytes, ByteArrayDispatch::writeObject, record->toAtom());
    const ByteArray& store = static_cast<ByteArrayObject*>(bytes)->store();
    std::string hex = "bytes ";
    for (uint32_t i = 0; i < store.getLength(); ++i) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", store.readableBuffer()[i]);
        hex += pair;
    }
    trace(self, { self->core()->newStringUTF8OrEmpty(hex.c_str())->toAtom() });
    none[0] = streamClass->toAtom();
    auto* reader = atomPointer<ScriptObject>(streamClass->construct(0, none));
    listen(reader, "complete", method(self, "onComplete"));
    callByDispatchId(toplevel, reader, FileStreamDispatch::openAsync, file, text(self, "read"));
}

// public function onComplete(e:Event):void
void HostFileStreams_onComplete(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    using platformlib::FileStreamDispatch;
    Toplevel* toplevel = self->toplevel();
    auto* reader = atomPointer<ScriptObject>(callByDispatchId(toplevel, e, EventDispatch::target_get));
    const Atom number = callByDispatchId(toplevel, reader, FileStreamDispatch::readInt);
    const Atom name = callByDispatchId(toplevel, reader, FileStreamDispatch::readUTF);
    const Atom record = callByDispatchId(toplevel, reader, FileStreamDispatch::readObject);
    callByDispatchId(toplevel, reader, FileStreamDispatch::close);
    trace(self,
        { text(self, "read"), number, name,
            toplevel->getPublicProperty(record, self->core()->internStringLatin1("flavour")),
            toplevel->getPublicProperty(record, self->core()->internStringLatin1("scoops")) });
}

// public function HostRewind()
void HostRewind_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    callByDispatchId(self->toplevel(), self, MovieClipDispatch::addFrameScript, intToAtom(2),
        method(self, "thirdFrame"), intToAtom(3), method(self, "fourthFrame"));
}

// public function thirdFrame():void
void HostRewind_thirdFrame(MovieClipObject* self, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    const Atom first
        = callByDispatchId(toplevel, self, DisplayObjectContainerDispatch::getChildAt, intToAtom(0));
    callByDispatchId(toplevel, self, DisplayObjectContainerDispatch::removeChild, first);
    trace(self,
        { text(self, "removed"),
            callByDispatchId(toplevel, self, DisplayObjectContainerDispatch::numChildren_get) });
}

// public function fourthFrame():void
void HostRewind_fourthFrame(MovieClipObject* self, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    callByDispatchId(toplevel, self, MovieClipDispatch::gotoAndStop, intToAtom(1));
    trace(self,
        { text(self, "back at"), callByDispatchId(toplevel, self, MovieClipDispatch::currentFrame_get),
            callByDispatchId(toplevel, self, DisplayObjectContainerDispatch::numChildren_get) });
}

// public function HostMain()
void HostMain_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* toplevel = self->toplevel();
    trace(self, { text(self, "HostMain constructed") });
    // As the game: touch points when the device has touch events.
    ScriptObject* multitouch = platformlib::Multitouch_class<ClassClosure>(toplevel);
    if (callByDispatchId(toplevel, multitouch, MultitouchDispatch::class_supportsTouchEvents_get)
        == kTrueAtom)
        callByDispatchId(
            toplevel, multitouch, MultitouchDispatch::class_inputMode_set, text(self, "touchPoint"));
    trace(self,
        { text(self, "inputMode"),
            callByDispatchId(toplevel, multitouch, MultitouchDispatch::class_inputMode_get) });
    // The device's language, from the user's preferred languages.
    ScriptObject* capabilities = platformlib::Capabilities_class<ClassClosure>(toplevel);
    trace(self,
        { text(self, "language"),
            callByDispatchId(toplevel, capabilities, CapabilitiesDispatch::class_language_get) });
    // The static texts of the clip, as the game's search of its static
    // texts reads them.
    auto* snapshot = atomPointer<ScriptObject>(
        callByDispatchId(toplevel, self, DisplayObjectContainerDispatch::textSnapshot_get));
    const Atom count = callByDispatchId(toplevel, snapshot, TextSnapshotDispatch::charCount_get);
    trace(self,
        { text(self, "snapshot"), count,
            callByDispatchId(
                toplevel, snapshot, TextSnapshotDispatch::getText, uintToAtom(0), count, kFalseAtom) });
    auto* stage
        = atomPointer<ScriptObject>(callByDispatchId(toplevel, self, DisplayObjectDispatch::stage_get));
    for (const char* type : { "touchBegin", "touchEnd", "touchTap" })
        listen(stage, type, method(self, "onTouch"));
    for (const char* type : { "mouseDown", "mouseUp", "click" })
        listen(stage, type, method(self, "onMouse"));
    for (const char* type : { "keyDown", "keyUp" })
        listen(stage, type, method(self, "onKey"));
    listen(stage, "textInput", method(self, "onText"));
    // Typed text goes to the focused object and bubbles up to the stage.
    callByDispatchId(toplevel, stage, platformlib::StageDispatch::focus_set, self->toAtom());
    // Frames count from 0 here, as addFrameScript takes them.
    callByDispatchId(toplevel, self, MovieClipDispatch::addFrameScript, intToAtom(0),
        method(self, "firstFrame"), intToAtom(1), method(self, "secondFrame"));
}

// public function firstFrame():void
void HostMain_firstFrame(MovieClipObject* self, MethodEnv*)
{
    trace(self, { text(self, "frame 1") });
}

// public function secondFrame():void
void HostMain_secondFrame(MovieClipObject* self, MethodEnv*)
{
    trace(self, { text(self, "frame 2") });
    callByDispatchId(self->toplevel(), self, MovieClipDispatch::stop);
}

// public function onTouch(e:TouchEvent):void
void HostMain_onTouch(MovieClipObject* self, TouchEventObject* p_e, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    trace(self,
        { typeOf(p_e), callByDispatchId(toplevel, p_e, TouchEventDispatch::touchPointID_get),
            callByDispatchId(toplevel, p_e, TouchEventDispatch::isPrimaryTouchPoint_get),
            callByDispatchId(toplevel, p_e, TouchEventDispatch::stageX_get),
            callByDispatchId(toplevel, p_e, TouchEventDispatch::stageY_get) });
    // A touch happened since the movie's code started and by now, on the
    // clock getTimer reads; only a stamp off that clock is traced.
    const double stamp
        = self->core()->atomToNumber(callByDispatchId(toplevel, p_e, TouchEventDispatch::timestamp_get));
    const int32_t now = PackageFunctions::getTimer(toplevel);
    if (!(stamp >= 0 && stamp <= now))
        trace(self,
            { text(self, "touch timestamp off the clock"), self->core()->doubleToAtom(stamp),
                intToAtom(now) });
}

// public function onMouse(e:MouseEvent):void
void HostMain_onMouse(MovieClipObject* self, MouseEventObject* p_e, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    trace(self,
        { typeOf(p_e), callByDispatchId(toplevel, p_e, MouseEventDispatch::stageX_get),
            callByDispatchId(toplevel, p_e, MouseEventDispatch::stageY_get) });
}

// public function onKey(e:KeyboardEvent):void
void HostMain_onKey(MovieClipObject* self, KeyboardEventObject* p_e, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    // On the stack, where the collector sees them: the type, the codes and
    // the names of the modifier flags that are set.
    Atom line[8] = { typeOf(p_e), callByDispatchId(toplevel, p_e, KeyboardEventDispatch::keyCode_get),
        callByDispatchId(toplevel, p_e, KeyboardEventDispatch::charCode_get) };
    uint32_t count = 3;
    const struct {
        uint32_t getter;
        const char* name;
    } flags[] = { { KeyboardEventDispatch::ctrlKey_get, "ctrl" },
        { KeyboardEventDispatch::controlKey_get, "control" },
        { KeyboardEventDispatch::commandKey_get, "command" }, { KeyboardEventDispatch::altKey_get, "alt" },
        { KeyboardEventDispatch::shiftKey_get, "shift" } };
    for (const auto& flag : flags)
        if (callByDispatchId(toplevel, p_e, flag.getter) == kTrueAtom)
            line[count++] = text(self, flag.name);
    PackageFunctions::trace(toplevel, line, count);
}

// public function onText(e:TextEvent):void
void HostMain_onText(MovieClipObject* self, TextEventObject* p_e, MethodEnv*)
{
    Atom text = self->toplevel()->getPublicProperty(p_e->toAtom(), self->core()->internStringLatin1("text"));
    trace(self, { typeOf(p_e), text });
}

// public function HostButton()
void HostButton_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    callByDispatchId(self->toplevel(), self, SpriteDispatch::buttonMode_set, kTrueAtom);
    listen(self, "click", method(self, "onClick"));
}

// public function onClick(e:MouseEvent):void
void HostButton_onClick(MovieClipObject* self, MouseEventObject* p_e, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    trace(self,
        { text(self, "button"), typeOf(p_e),
            callByDispatchId(toplevel, self, DisplayObjectDispatch::name_get) });
}

// --- The connect movie -----------------------------------------------------------------------

namespace hostconnect {

ScriptObject* stageOf(ScriptObject* self)
{
    return atomPointer<ScriptObject>(
        callByDispatchId(self->toplevel(), self, DisplayObjectDispatch::stage_get));
}

ScriptObject* fieldOf(ScriptObject* self)
{
    const Atom field = callByDispatchId(
        self->toplevel(), self, DisplayObjectContainerDispatch::getChildByName, text(self, "field"));
    return atomIsObject(field) ? atomPointer<ScriptObject>(field) : nullptr;
}

} // namespace hostconnect

// public function HostConnect()
void HostConnect_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* toplevel = self->toplevel();
    listen(self, "enterFrame", method(self, "onFrame"));
    listen(self, "render", method(self, "onRender"));
    auto* info
        = atomPointer<ScriptObject>(callByDispatchId(toplevel, self, DisplayObjectDispatch::loaderInfo_get));
    auto* uncaught = atomPointer<ScriptObject>(
        callByDispatchId(toplevel, info, platformlib::LoaderInfoDispatch::uncaughtErrorEvents_get));
    listen(uncaught, "uncaughtError", method(self, "onUncaught"));
    ScriptObject* stage = hostconnect::stageOf(self);
    for (const char* type : { "mouseMove", "mouseOver" })
        listen(stage, type, method(self, "onMouse"));
    for (const char* type : { "orientationChanging", "orientationChange" })
        listen(stage, type, method(self, "onOrientation"));
    trace(self, { text(self, "HostConnect constructed") });
    trace(self,
        { text(self, "supportedOrientations"),
            callByDispatchId(toplevel, stage, platformlib::StageDispatch::supportedOrientations_get) });
}

// public function onFrame(e:Event):void
void HostConnect_onFrame(MovieClipObject* self, EventObject*, MethodEnv*)
{
    hostscriptlib::HostConnectSlotsAccess<> fields(self);
    const int32_t frame = fields.frames() + 1;
    fields.setFrames(frame);
    // The placed field is there from the first frame on: its changes are
    // heard and typed text goes to it.
    if (frame == 1)
        if (ScriptObject* field = hostconnect::fieldOf(self)) {
            listen(field, "textInput", method(self, "onTextInput"));
            callByDispatchId(self->toplevel(), hostconnect::stageOf(self),
                platformlib::StageDispatch::focus_set, field->toAtom());
        }
    if (frame % 3 == 1) {
        trace(self, { text(self, "invalidate"), intToAtom(frame) });
        callByDispatchId(
            self->toplevel(), hostconnect::stageOf(self), platformlib::StageDispatch::invalidate);
    }
}

// public function HostScrollField()
void HostScrollField_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    listen(self, "enterFrame", method(self, "onFrame"));
}

// public function onFrame(e:Event):void
void HostScrollField_onFrame(MovieClipObject* self, EventObject*, MethodEnv*)
{
    hostscriptlib::HostScrollFieldSlotsAccess<> fields(self);
    const int32_t frame = fields.frames() + 1;
    fields.setFrames(frame);
    if (frame == 1)
        if (ScriptObject* field = hostconnect::fieldOf(self)) {
            listen(field, "scroll", method(self, "onScroll"));
            callByDispatchId(self->toplevel(), hostconnect::stageOf(self),
                platformlib::StageDispatch::focus_set, field->toAtom());
        }
}

// public function onScroll(e:Event):void
void HostScrollField_onScroll(MovieClipObject* self, EventObject*, MethodEnv*)
{
    ScriptObject* field = hostconnect::fieldOf(self);
    const Atom line = field
        ? callByDispatchId(self->toplevel(), field, platformlib::TextFieldDispatch::scrollV_get)
        : intToAtom(0);
    trace(self, { text(self, "scroll"), line });
}

// public function HostHeldField()
void HostHeldField_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    listen(self, "enterFrame", method(self, "onFrame"));
}

// public function onFrame(e:Event):void
void HostHeldField_onFrame(MovieClipObject* self, EventObject*, MethodEnv*)
{
    hostscriptlib::HostHeldFieldSlotsAccess<> fields(self);
    const int32_t frame = fields.frames() + 1;
    fields.setFrames(frame);
    if (frame != 1)
        return;
    if (ScriptObject* field = hostconnect::fieldOf(self)) {
        Toplevel* toplevel = self->toplevel();
        listen(field, "scroll", method(self, "onScroll"));
        callByDispatchId(
            toplevel, hostconnect::stageOf(self), platformlib::StageDispatch::focus_set, field->toAtom());
        trace(self,
            { text(self, "requestSoftKeyboard"),
                callByDispatchId(
                    toplevel, field, platformlib::InteractiveObjectDispatch::requestSoftKeyboard) });
    }
}

// public function onScroll(e:Event):void
void HostHeldField_onScroll(MovieClipObject* self, EventObject*, MethodEnv*)
{
    ScriptObject* field = hostconnect::fieldOf(self);
    const Atom line = field
        ? callByDispatchId(self->toplevel(), field, platformlib::TextFieldDispatch::scrollV_get)
        : intToAtom(0);
    trace(self,
        { text(self, "scroll"), line, intToAtom(hostscriptlib::HostHeldFieldSlotsAccess<>(self).frames()) });
}

// public function onRender(e:Event):void
void HostConnect_onRender(MovieClipObject* self, EventObject*, MethodEnv*)
{
    trace(self, { text(self, "render"), intToAtom(hostscriptlib::HostConnectSlotsAccess<>(self).frames()) });
}

// public function onUncaught(e:Event):void
void HostConnect_onUncaught(MovieClipObject* self, EventObject* p_e, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    trace(self,
        { text(self, "uncaught"),
            callByDispatchId(toplevel, p_e, platformlib::UncaughtErrorEventDispatch::error_get) });
    callByDispatchId(toplevel, p_e, EventDispatch::preventDefault);
}

// public function onMouse(e:MouseEvent):void
void HostConnect_onMouse(MovieClipObject* self, MouseEventObject* p_e, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    trace(self,
        { typeOf(p_e), text(self, "buttonDown"),
            callByDispatchId(toplevel, p_e, MouseEventDispatch::buttonDown_get),
            callByDispatchId(toplevel, p_e, MouseEventDispatch::stageX_get),
            callByDispatchId(toplevel, p_e, MouseEventDispatch::stageY_get) });
}

// public function onTextInput(e:TextEvent):void
void HostConnect_onTextInput(MovieClipObject* self, TextEventObject* p_e, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    ScriptObject* field = hostconnect::fieldOf(self);
    trace(self,
        { typeOf(p_e), toplevel->getPublicProperty(p_e->toAtom(), self->core()->internStringLatin1("text")),
            text(self, "after"),
            field ? callByDispatchId(toplevel, field, platformlib::TextFieldDispatch::text_get)
                  : kNullObjectAtom });
}

// public function onOrientation(e:Event):void
void HostConnect_onOrientation(MovieClipObject* self, EventObject* p_e, MethodEnv*)
{
    using platformlib::StageOrientationEventDispatch;
    Toplevel* toplevel = self->toplevel();
    trace(self,
        { typeOf(p_e), callByDispatchId(toplevel, p_e, StageOrientationEventDispatch::beforeOrientation_get),
            callByDispatchId(toplevel, p_e, StageOrientationEventDispatch::afterOrientation_get) });
    hostscriptlib::HostConnectSlotsAccess<> fields(self);
    if (typeOf(p_e) != text(self, "orientationChanging"))
        return;
    fields.setTurns(fields.turns() + 1);
    if (fields.turns() == 2)
        callByDispatchId(toplevel, p_e, EventDispatch::preventDefault);
}

// public function HostUnwritten()
void HostUnwritten_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    trace(self, { text(self, "HostUnwritten constructed") });
    callByDispatchId(self->toplevel(), self, hostscriptlib::HostUnwrittenDispatch::notWritten);
    trace(self, { text(self, "notWritten returned") });
}

// public function HostThrowingButton()
void HostThrowingButton_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    callByDispatchId(self->toplevel(), self, SpriteDispatch::buttonMode_set, kTrueAtom);
    listen(self, "click", method(self, "onClick"));
}

// public function onClick(e:MouseEvent):void
void HostThrowingButton_onClick(MovieClipObject* self, MouseEventObject*, MethodEnv*)
{
    trace(self, { text(self, "button throws") });
    ClassClosure* error = self->toplevel()->builtinClass(kClassError);
    Atom argv[2] = { error->toAtom(), text(self, "button failed") };
    self->core()->throwAtom(error->construct(1, argv));
}

// --- The device movie ------------------------------------------------------------------------

namespace {

using platformlib::AccelerometerEventDispatch;
using platformlib::GameInputControlDispatch;
using platformlib::GameInputDeviceDispatch;
using platformlib::GameInputEventDispatch;

// Button A of the control table.
constexpr int32_t kButtonA = 5;

template <class Object> Object* made(Atom atom)
{
    return static_cast<Object*>(atomPointer<ScriptObject>(atom));
}

} // namespace

// public function HostDevices()
void HostDevices_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* toplevel = self->toplevel();
    hostscriptlib::HostDevicesSlotsAccess<> fields(self);
    Atom argv[1] = { kUndefinedAtom };
    fields.setAccelerometer(made<AccelerometerObject>(platformlib::Accelerometer_new(toplevel, 0, argv)));
    listen(fields.accelerometer(), "update", method(self, "onAcceleration"));
    fields.setRotation(made<DeviceRotationObject>(platformlib::DeviceRotation_new(toplevel, 0, argv)));
    listen(fields.rotation(), "update", method(self, "onRotation"));
    ScriptObject* rotationClass = platformlib::DeviceRotation_class<ClassClosure>(toplevel);
    trace(self,
        { text(self, "DeviceRotation.isSupported"),
            callByDispatchId(
                toplevel, rotationClass, platformlib::DeviceRotationDispatch::class_isSupported_get),
            text(self, "muted"),
            callByDispatchId(toplevel, fields.rotation(), platformlib::DeviceRotationDispatch::muted_get) });
    fields.setGeolocation(made<GeolocationObject>(platformlib::Geolocation_new(toplevel, 0, argv)));
    listen(fields.geolocation(), "permissionStatus", method(self, "onPermission"));
    callByDispatchId(toplevel, fields.geolocation(), platformlib::GeolocationDispatch::requestPermission);
    fields.setGameInput(made<GameInputObject>(platformlib::GameInput_new(toplevel, 0, argv)));
    for (const char* type : { "deviceAdded", "deviceRemoved" })
        listen(fields.gameInput(), type, method(self, "onDevice"));
    trace(self, { text(self, "HostDevices constructed") });
}

// public function onAcceleration(e:AccelerometerEvent):void
void HostDevices_onAcceleration(MovieClipObject* self, EventObject* p_e, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    trace(self,
        { typeOf(p_e), callByDispatchId(toplevel, p_e, AccelerometerEventDispatch::accelerationX_get),
            callByDispatchId(toplevel, p_e, AccelerometerEventDispatch::accelerationY_get),
            callByDispatchId(toplevel, p_e, AccelerometerEventDispatch::accelerationZ_get) });
}

// public function onRotation(e:DeviceRotationEvent):void
void HostDevices_onRotation(MovieClipObject* self, EventObject* p_e, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    using platformlib::DeviceRotationEventDispatch;
    trace(self,
        { text(self, "rotation"), callByDispatchId(toplevel, p_e, DeviceRotationEventDispatch::roll_get),
            callByDispatchId(toplevel, p_e, DeviceRotationEventDispatch::pitch_get),
            callByDispatchId(toplevel, p_e, DeviceRotationEventDispatch::yaw_get),
            callByDispatchId(toplevel, p_e, DeviceRotationEventDispatch::quaternion_get) });
}

// public function onPermission(e:PermissionEvent):void
void HostDevices_onPermission(MovieClipObject* self, EventObject* p_e, MethodEnv*)
{
    trace(self,
        { typeOf(p_e),
            callByDispatchId(self->toplevel(), p_e, platformlib::PermissionEventDispatch::status_get) });
}

// public function onDevice(e:GameInputEvent):void
void HostDevices_onDevice(MovieClipObject* self, EventObject* p_e, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    const Atom device = callByDispatchId(toplevel, p_e, GameInputEventDispatch::device_get);
    auto* object = atomPointer<ScriptObject>(device);
    trace(self, { typeOf(p_e), callByDispatchId(toplevel, object, GameInputDeviceDispatch::name_get) });
    if (typeOf(p_e) != text(self, "deviceAdded"))
        return;
    callByDispatchId(toplevel, object, GameInputDeviceDispatch::enabled_set, kTrueAtom);
    const Atom control
        = callByDispatchId(toplevel, object, GameInputDeviceDispatch::getControlAt, intToAtom(kButtonA));
    listen(atomPointer<ScriptObject>(control), "change", method(self, "onChange"));
}

// public function onChange(e:Event):void
void HostDevices_onChange(MovieClipObject* self, EventObject* p_e, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    auto* control = atomPointer<ScriptObject>(callByDispatchId(toplevel, p_e, EventDispatch::target_get));
    trace(self,
        { typeOf(p_e), callByDispatchId(toplevel, control, GameInputControlDispatch::id_get),
            callByDispatchId(toplevel, control, GameInputControlDispatch::value_get) });
}

// --- The text-field movie ------------------------------------------------------------------

// public function HostDeviceFields()
void HostDeviceFields_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* toplevel = self->toplevel();
    using platformlib::TextFieldDispatch;
    using platformlib::TextFormatDispatch;
    Atom noArgs[1] = { kUndefinedAtom };
    hostscriptlib::HostDeviceFieldsSlotsAccess<> fields(self);
    fields.setField(made<TextFieldObject>(platformlib::TextField_new(toplevel, 0, noArgs)));
    TextFieldObject* field = fields.field();
    trace(self,
        { text(self, "HostDeviceFields made"), callByDispatchId(toplevel, field, TextFieldDispatch::type_get),
            callByDispatchId(toplevel, field, DisplayObjectDispatch::width_get),
            callByDispatchId(toplevel, field, DisplayObjectDispatch::height_get),
            callByDispatchId(toplevel, field, DisplayObjectDispatch::x_get),
            callByDispatchId(toplevel, field, DisplayObjectDispatch::y_get) });
    // Black "_sans" 20 pixels high, right-aligned; argv[0] is the
    // receiver slot of a construction.
    Atom formatArgs[4] = { kUndefinedAtom, text(self, "_sans"), intToAtom(20), intToAtom(0) };
    const Atom format = platformlib::TextFormat_new(toplevel, 3, formatArgs);
    callByDispatchId(
        toplevel, atomPointer<ScriptObject>(format), TextFormatDispatch::align_set, text(self, "right"));
    callByDispatchId(toplevel, field, TextFieldDispatch::type_set, text(self, "input"));
    callByDispatchId(toplevel, field, TextFieldDispatch::defaultTextFormat_set, format);
    callByDispatchId(toplevel, field, DisplayObjectDispatch::x_set, intToAtom(10));
    callByDispatchId(toplevel, field, DisplayObjectDispatch::y_set, intToAtom(100));
    callByDispatchId(toplevel, field, DisplayObjectDispatch::width_set, intToAtom(180));
    callByDispatchId(toplevel, field, DisplayObjectDispatch::height_set, intToAtom(34));
    callByDispatchId(toplevel, self, DisplayObjectContainerDispatch::addChild, field->toAtom());
    auto* stage
        = atomPointer<ScriptObject>(callByDispatchId(toplevel, self, DisplayObjectDispatch::stage_get));
    if (stage)
        callByDispatchId(toplevel, stage, platformlib::StageDispatch::focus_set, field->toAtom());
}

// public function HostField()
void HostField_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* toplevel = self->toplevel();
    using platformlib::CapabilitiesDispatch;
    using platformlib::DisplayObjectDispatch;
    using platformlib::TextFieldDispatch;
    // Black text 40 pixels high in the movie's embedded font; argv[0] is
    // the receiver slot of a construction.
    Atom formatArgs[4] = { kUndefinedAtom, text(self, "Field Sans"), intToAtom(40), intToAtom(0) };
    const Atom format = platformlib::TextFormat_new(toplevel, 3, formatArgs);
    Atom noArgs[1] = { kUndefinedAtom };
    hostscriptlib::HostFieldSlotsAccess<> fields(self);
    fields.setField(made<TextFieldObject>(platformlib::TextField_new(toplevel, 0, noArgs)));
    TextFieldObject* field = fields.field();
    callByDispatchId(toplevel, field, TextFieldDispatch::embedFonts_set, kTrueAtom);
    callByDispatchId(toplevel, field, TextFieldDispatch::defaultTextFormat_set, format);
    callByDispatchId(toplevel, field, TextFieldDispatch::selectable_set, kFalseAtom);
    callByDispatchId(toplevel, field, DisplayObjectDispatch::x_set, intToAtom(20));
    callByDispatchId(toplevel, field, DisplayObjectDispatch::y_set, intToAtom(20));
    callByDispatchId(toplevel, field, TextFieldDispatch::text_set, text(self, "HI"));
    callByDispatchId(toplevel, self, platformlib::DisplayObjectContainerDispatch::addChild, field->toAtom());
    // What shows: the text, whether it is drawn from the embedded font and
    // on how many lines, and that the field is the document's one child.
    trace(self,
        { text(self, "HostField constructed"), callByDispatchId(toplevel, field, TextFieldDispatch::text_get),
            callByDispatchId(toplevel, field, TextFieldDispatch::embedFonts_get),
            callByDispatchId(toplevel, field, TextFieldDispatch::numLines_get),
            callByDispatchId(toplevel, self, platformlib::DisplayObjectContainerDispatch::numChildren_get) });
}

namespace {

// One Bitmap HostBitmaps shows: its BitmapData (filled, with its top-left
// and bottom-right quarters in a second colour when one is given), where
// it stands, how it is scaled and what colour transform it is under.
struct ShownBitmap {
    int32_t x, y; // pixels
    int32_t width, height;
    bool transparent;
    uint32_t fill; // 0xAARRGGBB
    uint32_t quarters; // 0: none
    double scale;
    bool smoothing;
    double alpha;
    bool tinted; // red x 0.5 + 64, green as it is, blue x 0.25
};

const ShownBitmap kShownBitmaps[] = {
    { 10, 10, 20, 20, false, 0xFF2060C0, 0xFFE0C020, 1, false, 1, false },
    { 40, 10, 20, 20, true, 0x80C02020, 0x40208040, 1, false, 1, false },
    { 70, 10, 2, 2, false, 0xFF000000, 0xFFFFFFFF, 10, false, 1, false },
    { 100, 10, 2, 2, false, 0xFF000000, 0xFFFFFFFF, 10, true, 1, false },
    { 130, 10, 20, 20, false, 0xFF808080, 0, 1, false, 1, true },
    { 160, 10, 20, 20, false, 0xFFFF0000, 0, 1, false, 0.5, false },
};

ScriptObject* newBitmapData(ScriptObject* self, const ShownBitmap& shown)
{
    Toplevel* toplevel = self->toplevel();
    Atom argv[5] = { kUndefinedAtom, intToAtom(shown.width), intToAtom(shown.height),
        shown.transparent ? kTrueAtom : kFalseAtom, uintToAtom(shown.fill) };
    auto* data = atomPointer<ScriptObject>(platformlib::BitmapData_new<ClassClosure>(toplevel, 4, argv));
    if (shown.quarters == 0)
        return data;
    const int32_t halfWidth = shown.width / 2, halfHeight = shown.height / 2;
    for (int32_t y = 0; y < shown.height; ++y)
        for (int32_t x = 0; x < shown.width; ++x)
            if ((x < halfWidth) == (y < halfHeight))
                callByDispatchId(toplevel, data, platformlib::BitmapDataDispatch::setPixel32, intToAtom(x),
                    intToAtom(y), uintToAtom(shown.quarters));
    return data;
}

} // namespace

// public function HostBitmaps()
void HostBitmaps_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    HostBitmaps_showBitmaps(self, env);
    listen(self, "enterFrame", method(self, "onFrame"));
}

// public function onFrame(e:Event):void
void HostBitmaps_onFrame(MovieClipObject* self, EventObject*, MethodEnv*)
{
    // One pixel of a bitmap already shown changes.
    Toplevel* toplevel = self->toplevel();
    const Atom first = callByDispatchId(
        toplevel, self, platformlib::DisplayObjectContainerDispatch::getChildByName, text(self, "changing"));
    if (!atomIsObject(first))
        return;
    const Atom data = callByDispatchId(
        toplevel, atomPointer<ScriptObject>(first), platformlib::BitmapDispatch::bitmapData_get);
    if (!atomIsObject(data))
        return;
    auto* pixels = atomPointer<ScriptObject>(data);
    const uint32_t red = 0xFFFF0000;
    if (uint32_t(self->core()->atomToNumber(callByDispatchId(
            toplevel, pixels, platformlib::BitmapDataDispatch::getPixel32, intToAtom(18), intToAtom(8))))
        != red)
        callByDispatchId(toplevel, pixels, platformlib::BitmapDataDispatch::setPixel32, intToAtom(18),
            intToAtom(8), uintToAtom(red));
}

// public function showBitmaps():void
void HostBitmaps_showBitmaps(MovieClipObject* self, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    callByDispatchId(toplevel, self, MovieClipDispatch::stop);
    TvmCore* core = self->core();
    for (const ShownBitmap& shown : kShownBitmaps) {
        ScriptObject* data = newBitmapData(self, shown);
        Atom argv[4] = { kUndefinedAtom, data->toAtom(), text(self, "auto"),
            shown.smoothing ? kTrueAtom : kFalseAtom };
        auto* bitmap = atomPointer<ScriptObject>(platformlib::Bitmap_new<ClassClosure>(toplevel, 3, argv));
        if (&shown == &kShownBitmaps[0])
            callByDispatchId(toplevel, bitmap, DisplayObjectDispatch::name_set, text(self, "changing"));
        callByDispatchId(toplevel, bitmap, DisplayObjectDispatch::x_set, intToAtom(shown.x));
        callByDispatchId(toplevel, bitmap, DisplayObjectDispatch::y_set, intToAtom(shown.y));
        callByDispatchId(
            toplevel, bitmap, DisplayObjectDispatch::scaleX_set, core->doubleToAtom(shown.scale));
        callByDispatchId(
            toplevel, bitmap, DisplayObjectDispatch::scaleY_set, core->doubleToAtom(shown.scale));
        callByDispatchId(toplevel, bitmap, DisplayObjectDispatch::alpha_set, core->doubleToAtom(shown.alpha));
        if (shown.tinted) {
            Atom tint[9] = { kUndefinedAtom, core->doubleToAtom(0.5), core->doubleToAtom(1),
                core->doubleToAtom(0.25), core->doubleToAtom(1), core->doubleToAtom(64),
                core->doubleToAtom(0), core->doubleToAtom(0), core->doubleToAtom(0) };
            const Atom colorTransform = platformlib::ColorTransform_new<ClassClosure>(toplevel, 8, tint);
            auto* transform = atomPointer<ScriptObject>(
                callByDispatchId(toplevel, bitmap, DisplayObjectDispatch::transform_get));
            callByDispatchId(
                toplevel, transform, platformlib::TransformDispatch::colorTransform_set, colorTransform);
        }
        callByDispatchId(
            toplevel, self, platformlib::DisplayObjectContainerDispatch::addChild, bitmap->toAtom());
    }
}

// --- The linked-bitmaps movie ----------------------------------------------------------------

// public function HostTile(width:int = 1, height:int = 1)
void HostTile_construct(BitmapDataObject* self, int32_t p_width, int32_t p_height, MethodEnv* env)
{
    Atom argv[3] = { kUndefinedAtom, intToAtom(p_width), intToAtom(p_height) };
    callSuperConstructor(env, self->toAtom(), 2, argv);
}

namespace linkedbitmaps {

ScriptObject* showAt(ScriptObject* self, ScriptObject* data, int32_t x, int32_t y)
{
    Toplevel* toplevel = self->toplevel();
    Atom argv[2] = { kUndefinedAtom, data->toAtom() };
    auto* bitmap = atomPointer<ScriptObject>(platformlib::Bitmap_new<ClassClosure>(toplevel, 1, argv));
    callByDispatchId(toplevel, bitmap, DisplayObjectDispatch::x_set, intToAtom(x));
    callByDispatchId(toplevel, bitmap, DisplayObjectDispatch::y_set, intToAtom(y));
    callByDispatchId(toplevel, self, platformlib::DisplayObjectContainerDispatch::addChild, bitmap->toAtom());
    return bitmap;
}

} // namespace linkedbitmaps

// public function HostLinkedBitmaps()
void HostLinkedBitmaps_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* toplevel = self->toplevel();
    callByDispatchId(toplevel, self, MovieClipDispatch::stop);
    hostscriptlib::HostLinkedBitmapsSlotsAccess<> fields(self);
    Atom none[1] = { kUndefinedAtom };
    // By name, as script's new HostTile() finds the class in the movie's
    // domain.
    auto* tileClass = atomPointer<ClassClosure>(static_cast<PlayerToplevel*>(toplevel)->getDefinitionByName(
        nullptr, self->core()->internStringLatin1("HostTile")));
    auto* tile = static_cast<BitmapDataObject*>(atomPointer<ScriptObject>(tileClass->construct(0, none)));
    Atom canvasArgs[5] = { kUndefinedAtom, intToAtom(80), intToAtom(20), kFalseAtom, uintToAtom(0xFF404040) };
    auto* canvas = static_cast<BitmapDataObject*>(
        atomPointer<ScriptObject>(platformlib::BitmapData_new<ClassClosure>(toplevel, 4, canvasArgs)));
    fields.setTile(tile);
    fields.setCanvas(canvas);
    linkedbitmaps::showAt(self, tile, 10, 10);
    linkedbitmaps::showAt(self, canvas, 10, 40);
    trace(self,
        { text(self, "HostLinkedBitmaps tile"),
            callByDispatchId(toplevel, tile, platformlib::BitmapDataDispatch::width_get),
            callByDispatchId(toplevel, tile, platformlib::BitmapDataDispatch::height_get) });
    listen(self, "enterFrame", method(self, "onFrame"));
}

// public function onFrame(e:Event):void
void HostLinkedBitmaps_onFrame(MovieClipObject* self, EventObject*, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    TvmCore* core = self->core();
    hostscriptlib::HostLinkedBitmapsSlotsAccess<> fields(self);
    const int32_t step = fields.frames();
    fields.setFrames(step + 1);
    // The tile drawn one step (12 pixels) further right each frame.
    Atom matrixArgs[7]
        = { kUndefinedAtom, core->doubleToAtom(1), core->doubleToAtom(0), core->doubleToAtom(0),
              core->doubleToAtom(1), core->doubleToAtom(12.0 * (step % 6)), core->doubleToAtom(2) };
    const Atom matrix = platformlib::Matrix_new<ClassClosure>(toplevel, 6, matrixArgs);
    callByDispatchId(
        toplevel, fields.canvas(), platformlib::BitmapDataDispatch::draw, fields.tile()->toAtom(), matrix);
}

// public function HostRate()
void HostRate_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* toplevel = self->toplevel();
    auto* stage
        = atomPointer<ScriptObject>(callByDispatchId(toplevel, self, DisplayObjectDispatch::stage_get));
    callByDispatchId(toplevel, stage, platformlib::StageDispatch::frameRate_set, intToAtom(24));
}

// --- The loader and worker movies ----------------------------------------------------------

// public function HostLoader()
void HostLoader_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* toplevel = self->toplevel();
    // 16 x 8 pixels of #20C040: the signature, IHDR (8-bit RGB), one IDAT
    // (zlib, every row filter 0) and IEND, each chunk with its CRC.
    static const uint8_t kPicture[] = { 0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00,
        0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x08, 0x08, 0x02, 0x00, 0x00,
        0x00, 0x7F, 0x14, 0xE8, 0xC0, 0x00, 0x00, 0x00, 0x13, 0x49, 0x44, 0x41, 0x54, 0x78, 0xDA, 0x63, 0x50,
        0x38, 0xE0, 0x40, 0x12, 0x62, 0x18, 0xD5, 0x40, 0x0B, 0x0D, 0x00, 0x37, 0xFA, 0x90, 0x01, 0x4C, 0xBC,
        0x71, 0xF2, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82 };
    Atom noArgs[1] = { kUndefinedAtom };
    Atom noBytes[1] = { kNullObjectAtom };
    auto* bytes = atomPointer<ByteArrayObject>(builtinlib::ByteArray_new(toplevel, 0, noBytes));
    bytes->stream().write(kPicture, uint32_t(sizeof kPicture));
    const Atom context = platformlib::LoaderContext_new(toplevel, 0, noArgs);
    platformlib::LoaderContextSlotsAccess<>(atomPointer<ScriptObject>(context))
        .setImageDecodingPolicy(self->core()->internStringLatin1("onLoad"));
    auto* loader = atomPointer<ScriptObject>(platformlib::Loader_new<ClassClosure>(toplevel, 0, noArgs));
    auto* info = atomPointer<ScriptObject>(
        callByDispatchId(toplevel, loader, platformlib::LoaderDispatch::contentLoaderInfo_get));
    listen(info, "complete", method(self, "onComplete"));
    // The display list keeps the loader.
    callByDispatchId(toplevel, self, platformlib::DisplayObjectContainerDispatch::addChild, loader->toAtom());
    callByDispatchId(toplevel, loader, platformlib::LoaderDispatch::loadBytes, bytes->toAtom(), context);
    trace(self, { text(self, "HostLoader loading") });
}

// public function onComplete(e:Event):void
void HostLoader_onComplete(MovieClipObject* self, EventObject* p_e, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    auto* info = atomPointer<ScriptObject>(callByDispatchId(toplevel, p_e, EventDispatch::target_get));
    auto* content = atomPointer<ScriptObject>(
        callByDispatchId(toplevel, info, platformlib::LoaderInfoDispatch::content_get));
    const bool bitmap = platformlib::Bitmap_class<ClassClosure>(toplevel)->isInstance(content->toAtom());
    // A pixel of the image, read through the Bitmap's BitmapData.
    char pixel[16] = "none";
    if (bitmap) {
        const Atom data = callByDispatchId(toplevel, content, platformlib::BitmapDispatch::bitmapData_get);
        if (atomIsObject(data)) {
            const Atom read = callByDispatchId(toplevel, atomPointer<ScriptObject>(data),
                platformlib::BitmapDataDispatch::getPixel32, intToAtom(5), intToAtom(3));
            snprintf(pixel, sizeof pixel, "%08x", uint32_t(self->core()->atomToNumber(read)));
        }
    }
    // A loaded image's Bitmap roots its own content.
    const bool ownRoot
        = callByDispatchId(toplevel, content, DisplayObjectDispatch::root_get) == content->toAtom();
    trace(self,
        { typeOf(p_e), text(self, bitmap ? "Bitmap" : "not-a-Bitmap"),
            callByDispatchId(toplevel, content, DisplayObjectDispatch::width_get),
            callByDispatchId(toplevel, content, DisplayObjectDispatch::height_get), text(self, pixel),
            text(self, ownRoot ? "rooted" : "not-rooted") });
}

namespace {

// Traces who and the caller's Security.sandboxType.
void traceSandboxType(ScriptObject* self, const char* who)
{
    Toplevel* toplevel = self->toplevel();
    ScriptObject* security = platformlib::Security_class<ClassClosure>(toplevel);
    trace(self,
        { text(self, who), text(self, "sandboxType"),
            callByDispatchId(toplevel, security, platformlib::SecurityDispatch::class_sandboxType_get) });
}

// A URLRequest of url.
ScriptObject* requestFor(ScriptObject* self, const char* url)
{
    Atom noArgs[1] = { kUndefinedAtom };
    auto* request = atomPointer<ScriptObject>(platformlib::URLRequest_new(self->toplevel(), 0, noArgs));
    platformlib::URLRequestSlotsAccess<>(request).setM_url(self->core()->internStringLatin1(url));
    return request;
}

// A Loader added to self, whose completion and errors self's onComplete
// and onError hear.
ScriptObject* addHeardLoader(ScriptObject* self)
{
    Toplevel* toplevel = self->toplevel();
    Atom noArgs[1] = { kUndefinedAtom };
    auto* loader = atomPointer<ScriptObject>(platformlib::Loader_new<ClassClosure>(toplevel, 0, noArgs));
    auto* info = atomPointer<ScriptObject>(
        callByDispatchId(toplevel, loader, platformlib::LoaderDispatch::contentLoaderInfo_get));
    listen(info, "complete", method(self, "onComplete"));
    listen(info, "ioError", method(self, "onError"));
    listen(info, "securityError", method(self, "onError"));
    callByDispatchId(toplevel, self, platformlib::DisplayObjectContainerDispatch::addChild, loader->toAtom());
    return loader;
}

} // namespace

// public function HostJxrLoader()
void HostJxrLoader_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* toplevel = self->toplevel();
    ScriptObject* loader = addHeardLoader(self);
    callByDispatchId(toplevel, loader, DisplayObjectDispatch::x_set, intToAtom(10));
    callByDispatchId(toplevel, loader, DisplayObjectDispatch::y_set, intToAtom(10));
    callByDispatchId(toplevel, loader, platformlib::LoaderDispatch::load,
        requestFor(self, "jxr-loader.jxr")->toAtom(), kNullObjectAtom);
}

// public function onComplete(e:Event):void
void HostJxrLoader_onComplete(MovieClipObject* self, EventObject* p_e, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    auto* info = atomPointer<ScriptObject>(callByDispatchId(toplevel, p_e, EventDispatch::target_get));
    auto* content = atomPointer<ScriptObject>(
        callByDispatchId(toplevel, info, platformlib::LoaderInfoDispatch::content_get));
    const Atom width = callByDispatchId(toplevel, content, DisplayObjectDispatch::width_get);
    const Atom height = callByDispatchId(toplevel, content, DisplayObjectDispatch::height_get);
    trace(self, { text(self, "HostJxrLoader complete"), width, height });
    if (!platformlib::Bitmap_class<ClassClosure>(toplevel)->isInstance(content->toAtom()))
        return;
    // A copy drawn from the loaded image's pixels, beside it.
    const Atom source = callByDispatchId(toplevel, content, platformlib::BitmapDispatch::bitmapData_get);
    Atom canvasArgs[5] = { kUndefinedAtom, width, height, kFalseAtom, uintToAtom(0xFF000000) };
    auto* canvas
        = atomPointer<ScriptObject>(platformlib::BitmapData_new<ClassClosure>(toplevel, 4, canvasArgs));
    callByDispatchId(toplevel, canvas, platformlib::BitmapDataDispatch::draw, source);
    linkedbitmaps::showAt(self, canvas, 60, 10);
}

// public function onError(e:Event):void
void HostJxrLoader_onError(MovieClipObject* self, EventObject* p_e, MethodEnv*)
{
    trace(self, { text(self, "HostJxrLoader"), typeOf(p_e) });
}

// public function HostKtfLoader()
void HostKtfLoader_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* toplevel = self->toplevel();
    const Atom random = static_cast<PlayerToplevel*>(toplevel)->generateRandomBytes(16);
    trace(self,
        { text(self, "HostKtfLoader random"),
            uintToAtom(atomPointer<ByteArrayObject>(random)->getLength()) });
    ScriptObject* loader = addHeardLoader(self);
    callByDispatchId(toplevel, loader, DisplayObjectDispatch::x_set, intToAtom(10));
    callByDispatchId(toplevel, loader, DisplayObjectDispatch::y_set, intToAtom(10));
    callByDispatchId(toplevel, loader, platformlib::LoaderDispatch::load,
        requestFor(self, "ktf-loader.ktf")->toAtom(), kNullObjectAtom);
}

// public function onComplete(e:Event):void
void HostKtfLoader_onComplete(MovieClipObject* self, EventObject* p_e, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    auto* info = atomPointer<ScriptObject>(callByDispatchId(toplevel, p_e, EventDispatch::target_get));
    auto* content = atomPointer<ScriptObject>(
        callByDispatchId(toplevel, info, platformlib::LoaderInfoDispatch::content_get));
    trace(self,
        { text(self, "HostKtfLoader complete"),
            callByDispatchId(toplevel, content, DisplayObjectDispatch::width_get),
            callByDispatchId(toplevel, content, DisplayObjectDispatch::height_get) });
}

// public function onError(e:Event):void
void HostKtfLoader_onError(MovieClipObject* self, EventObject* p_e, MethodEnv*)
{
    trace(self, { text(self, "HostKtfLoader"), typeOf(p_e) });
}

namespace stage3dtextures {

// Each vertex: its place (x, y, depth) and what it samples by (u, v, w).
constexpr int32_t kPerVertex = 6;
// The quadrants' quads, then the box's 24 corners; the indices likewise.
constexpr int32_t kQuads = 4;
constexpr int32_t kVertices = kQuads * 4 + 24;
constexpr int32_t kIndices = kQuads * 6 + 36;

ByteArrayObject* bytesOf(ScriptObject* self, const void* data, size_t length)
{
    Atom none[1] = { kNullObjectAtom };
    auto* bytes = atomPointer<ByteArrayObject>(builtinlib::ByteArray_new(self->toplevel(), 0, none));
    bytes->setEndian(self->core()->internStringLatin1("littleEndian"));
    bytes->stream().write(static_cast<const uint8_t*>(data), uint32_t(length));
    return bytes;
}

ByteArrayObject* program(ScriptObject* self, const char* source)
{
    std::vector<uint8_t> code;
    std::string error;
    if (!kgal::assembleKGAL(source, code, error))
        trace(self,
            { text(self, "HostStage3DTextures program"),
                self->core()->newStringLatin1(error.c_str())->toAtom() });
    return bytesOf(self, code.data(), code.size());
}

BitmapDataObject* bitmapOf(ScriptObject* self, int32_t width, int32_t height, uint32_t fill)
{
    Atom argv[5] = { kUndefinedAtom, intToAtom(width), intToAtom(height), kFalseAtom, uintToAtom(fill) };
    return static_cast<BitmapDataObject*>(
        atomPointer<ScriptObject>(platformlib::BitmapData_new<ClassClosure>(self->toplevel(), 4, argv)));
}

// The vertices: quadrant q's quad spans its quarter of the buffer, its
// top left corner sampling (0, 0); the box's faces, corners at +-0.5,
// turned 45 degrees about the vertical and drawn small in the bottom left
// quadrant, sample by their own direction.
void geometry(std::vector<float>& vertices, std::vector<uint16_t>& indices)
{
    const float quadrants[kQuads][2] = { { -1, 1 }, { 0, 1 }, { -1, 0 }, { 0, 0 } };
    for (int32_t q = 0; q < kQuads; ++q) {
        const float x = quadrants[q][0], y = quadrants[q][1];
        const float corners[4][4]
            = { { x, y, 0, 0 }, { x + 1, y, 1, 0 }, { x + 1, y - 1, 1, 1 }, { x, y - 1, 0, 1 } };
        for (const auto& c : corners)
            vertices.insert(vertices.end(), { c[0], c[1], 0.5f, c[2], c[3], 0 });
        const auto b = uint16_t(q * 4);
        indices.insert(
            indices.end(), { b, uint16_t(b + 1), uint16_t(b + 2), b, uint16_t(b + 2), uint16_t(b + 3) });
    }
    const float r = 0.70710678f;
    for (int32_t axis = 0; axis < 3; ++axis)
        for (float sign : { 0.5f, -0.5f }) {
            const auto b = uint16_t(vertices.size() / kPerVertex);
            for (const auto& [s, t] :
                { std::pair { -0.5f, -0.5f }, { 0.5f, -0.5f }, { 0.5f, 0.5f }, { -0.5f, 0.5f } }) {
                float p[3];
                p[axis] = sign;
                p[(axis + 1) % 3] = s;
                p[(axis + 2) % 3] = t;
                const float across = (p[0] + p[2]) * r, depth = (p[2] - p[0]) * r;
                vertices.insert(vertices.end(),
                    { -0.5f + 0.6f * across, -0.5f + 0.6f * p[1], 0.5f + 0.4f * depth, p[0], p[1], p[2] });
            }
            indices.insert(
                indices.end(), { b, uint16_t(b + 1), uint16_t(b + 2), b, uint16_t(b + 2), uint16_t(b + 3) });
        }
}

} // namespace stage3dtextures

// public function HostStage3DFile()
void HostStage3DFile_construct(ByteArrayObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
}

// public function HostStage3DTextures()
void HostStage3DTextures_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* toplevel = self->toplevel();
    auto* stage = dynamic_cast<StageObject*>(
        atomPointer<ScriptObject>(callByDispatchId(toplevel, self, DisplayObjectDispatch::stage_get)));
    if (!stage)
        return;
    stage->getStage3Ds();
    auto* stage3D = dynamic_cast<Stage3DObject*>(stage->stage3D(0));
    if (!stage3D)
        return;
    hostscriptlib::HostStage3DTexturesSlotsAccess<> fields(self);
    fields.setStage3D(stage3D);
    BitmapDataObject* canvas = stage3dtextures::bitmapOf(self, 64, 64, 0xFF000000);
    fields.setCanvas(canvas);
    linkedbitmaps::showAt(self, canvas, 0, 0);
    listen(stage3D, "context3DCreate", method(self, "onContext"));
    listen(self, "enterFrame", method(self, "onFrame"));
    stage3D->requestContext3D(
        self->core()->internStringLatin1("auto"), self->core()->internStringLatin1("baseline"));
}

// public function onContext(e:Event):void
void HostStage3DTextures_onContext(MovieClipObject* self, EventObject*, MethodEnv*)
{
    using namespace stage3dtextures;
    hostscriptlib::HostStage3DTexturesSlotsAccess<> fields(self);
    Context3DObject* context = fields.stage3D()->context();
    if (!context || fields.context())
        return;
    TvmCore* core = self->core();
    auto str = [&](const char* value) { return core->internStringLatin1(value); };
    fields.setContext(context);
    context->configureBackBuffer(64, 64, 0, true, false, false);
    std::vector<float> vertices;
    std::vector<uint16_t> indices;
    geometry(vertices, indices);
    VertexBuffer3DObject* vb = context->createVertexBuffer(kVertices, kPerVertex, str("staticDraw"));
    vb->uploadFromByteArray(bytesOf(self, vertices.data(), vertices.size() * 4), 0, 0, kVertices);
    IndexBuffer3DObject* ib = context->createIndexBuffer(kIndices, str("staticDraw"));
    ib->uploadFromByteArray(bytesOf(self, indices.data(), indices.size() * 2), 0, 0, kIndices);
    fields.setVertices(vb);
    fields.setIndices(ib);
    Program3DObject* flat = context->createProgram();
    flat->upload(program(self, "vertex 1\nmov o0, a0\nmov v0, a1\n"),
        program(self, "fragment 1\ntex t0, v0, s0<dim=2d,wrap=clamp,mip=none,filter=nearest>\nmov o0, t0\n"));
    Program3DObject* boxed = context->createProgram();
    boxed->upload(program(self, "vertex 1\nmov o0, a0\nmov v0, a1\n"),
        program(
            self, "fragment 1\ntex t0, v0, s0<dim=cube,wrap=clamp,mip=none,filter=nearest>\nmov o0, t0\n"));
    // The file's blocks are read as DXT1 whatever family the device took.
    Program3DObject* blocks = context->createProgram();
    blocks->upload(program(self, "vertex 1\nmov o0, a0\nmov v0, a1\n"),
        program(self,
            "fragment 1\ntex t0, v0, s0<dim=2d,wrap=clamp,mip=none,filter=nearest,format=1>\nmov o0, t0\n"));
    fields.setFlat(flat);
    fields.setBoxed(boxed);
    fields.setBlocks(blocks);

    // A 4 x 4 picture, each pixel its own colour.
    BitmapDataObject* source = bitmapOf(self, 4, 4, 0xFF000000);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            callByDispatchId(self->toplevel(), source, platformlib::BitmapDataDispatch::setPixel32,
                intToAtom(x), intToAtom(y),
                uintToAtom(0xFF000080u | uint32_t(20 + 60 * x) << 16 | uint32_t(20 + 60 * y) << 8));
    Texture3DObject* picture = context->createTexture(4, 4, str("bgra"), false, 0);
    picture->uploadFromBitmapData(source, 0);
    fields.setPicture(picture);

    // The embedded file, decoded on a worker.
    auto* fileClass = atomPointer<ClassClosure>(
        static_cast<PlayerToplevel*>(self->toplevel())->getDefinitionByName(nullptr, str("HostStage3DFile")));
    Atom none[1] = { kUndefinedAtom };
    auto* bytes = atomPointer<ByteArrayObject>(fileClass->construct(0, none));
    Texture3DObject* file = context->createTexture(4, 4, str("compressed"), false, 0);
    listen(file, "textureReady", method(self, "onFileReady"));
    file->uploadCompressedTextureFromByteArray(bytes, 0, true);
    fields.setFile(file);

    // The box's sides, each one colour.
    TextureCube3DObject* box = context->createCubeTexture(4, str("bgra"), false, 0);
    const uint32_t sides[6] = { 0xFFE04020, 0xFF20E040, 0xFF4020E0, 0xFFE0E020, 0xFF20E0E0, 0xFFE020E0 };
    // Every level: a cube is sampled as a whole.
    for (uint32_t side = 0; side < 6; ++side)
        for (uint32_t level = 0; level < 3; ++level)
            box->uploadFromBitmapData(bitmapOf(self, 4 >> level, 4 >> level, sides[side]), side, level);
    fields.setBox(box);

    // A 3 x 2 rectangle texture from BGRA bytes.
    std::vector<uint8_t> pixels;
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x)
            pixels.insert(pixels.end(), { 0x30, uint8_t(200 - 100 * y), uint8_t(40 + 80 * x), 0xFF });
    TextureRectangle3DObject* rectangle = context->createRectangleTexture(3, 2, str("bgra"), false);
    rectangle->uploadFromByteArray(bytesOf(self, pixels.data(), pixels.size()), 0);
    fields.setRectangle(rectangle);

    context->setVertexBufferAt(0, vb, 0, str("float3"));
    context->setVertexBufferAt(1, vb, 3, str("float3"));
    context->setDepthTest(true, str("less"));
    context->setEnableErrorChecking(true);
}

// public function onFileReady(e:Event):void
void HostStage3DTextures_onFileReady(MovieClipObject* self, EventObject*, MethodEnv*)
{
    hostscriptlib::HostStage3DTexturesSlotsAccess<>(self).setFileReady(true);
    trace(self, { text(self, "HostStage3DTextures textureReady") });
}

// public function onFrame(e:Event):void
void HostStage3DTextures_onFrame(MovieClipObject* self, EventObject*, MethodEnv*)
{
    hostscriptlib::HostStage3DTexturesSlotsAccess<> fields(self);
    Context3DObject* context = fields.context();
    if (!context)
        return;
    IndexBuffer3DObject* ib = fields.indices();
    context->clear(0.1, 0.1, 0.1, 1, 1, 0, 0xFFFFFFFF);
    context->setProgram(fields.flat());
    context->setTextureInternal(0, fields.picture());
    context->drawTriangles(ib, 0, 2);
    if (fields.fileReady()) {
        context->setProgram(fields.blocks());
        context->setTextureInternal(0, fields.file());
        context->drawTriangles(ib, 6, 2);
        context->setProgram(fields.flat());
        if (!fields.fileDrawn())
            trace(self, { text(self, "HostStage3DTextures draws the file") });
        fields.setFileDrawn(true);
    }
    context->setRectangleTextureInternal(0, fields.rectangle());
    context->drawTriangles(ib, 18, 2);
    context->setProgram(fields.boxed());
    context->setCubeTextureInternal(0, fields.box());
    context->drawTriangles(ib, 24, 12);
    context->drawToBitmapData(fields.canvas(), nullptr, nullptr);
    context->present();
    // Once, a few frames after the file is in: the copy's rows, top first.
    if (!fields.fileDrawn())
        return;
    fields.setCopiedFrames(fields.copiedFrames() + 1);
    if (fields.copiedFrames() != 4)
        return;
    for (int32_t y = 0; y < 64; ++y) {
        std::string row;
        for (int32_t x = 0; x < 64; ++x) {
            char pixel[8];
            std::snprintf(pixel, sizeof pixel, " %06x",
                uint32_t(fields.canvas()->bitmapCore()->getPixel32(x, y)) & 0xFFFFFF);
            row += pixel;
        }
        trace(self,
            { text(self, "HostStage3DTextures row"), intToAtom(y),
                self->core()->newStringLatin1(row.c_str() + 1)->toAtom() });
    }
}

// public function HostFileLoader()
void HostFileLoader_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    ScriptObject* loader = addHeardLoader(self);
    callByDispatchId(self->toplevel(), loader, platformlib::LoaderDispatch::load,
        requestFor(self, "file-loader.png")->toAtom(), kNullObjectAtom);
    trace(self, { text(self, "HostFileLoader loading") });
    traceSandboxType(self, "HostFileLoader");
}

// public function onComplete(e:Event):void
void HostFileLoader_onComplete(MovieClipObject* self, EventObject* p_e, MethodEnv* env)
{
    Toplevel* toplevel = self->toplevel();
    auto* info = atomPointer<ScriptObject>(callByDispatchId(toplevel, p_e, EventDispatch::target_get));
    trace(self,
        { text(self, "HostFileLoader"), typeOf(p_e),
            callByDispatchId(toplevel, info, platformlib::LoaderInfoDispatch::bytesLoaded_get),
            callByDispatchId(toplevel, info, platformlib::LoaderInfoDispatch::contentType_get) });
    // The image itself, as HostLoader traces it, once the content has a
    // security context of its own to run under.
    if (atomIsObject(callByDispatchId(toplevel, info, platformlib::LoaderInfoDispatch::content_get)))
        HostLoader_onComplete(self, p_e, env);
}

// public function onError(e:Event):void
void HostFileLoader_onError(MovieClipObject* self, EventObject* p_e, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    auto property = [&](const char* name) {
        return toplevel->getPublicProperty(p_e->toAtom(), self->core()->internStringLatin1(name));
    };
    trace(self, { text(self, "HostFileLoader"), typeOf(p_e), property("errorID"), property("text") });
}

// public function HostNetwork()
void HostNetwork_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* toplevel = self->toplevel();
    ScriptObject* applicationClass = platformlib::NativeApplication_class<ClassClosure>(toplevel);
    auto* application = atomPointer<ScriptObject>(callByDispatchId(
        toplevel, applicationClass, platformlib::NativeApplicationDispatch::class_nativeApplication_get));
    listen(application, "networkChange", method(self, "onNetworkChange"));
    for (const char* url : { "app:/../x.png", "app:/dir/a.png" })
        callByDispatchId(toplevel, addHeardLoader(self), platformlib::LoaderDispatch::load,
            requestFor(self, url)->toAtom(), kNullObjectAtom);
    trace(self, { text(self, "HostNetwork listening") });
}

// public function onNetworkChange(e:Event):void
void HostNetwork_onNetworkChange(MovieClipObject* self, EventObject* p_e, MethodEnv*)
{
    trace(self, { text(self, "HostNetwork"), typeOf(p_e) });
}

// public function onComplete(e:Event):void
void HostNetwork_onComplete(MovieClipObject* self, EventObject* p_e, MethodEnv* env)
{
    HostLoader_onComplete(self, p_e, env);
}

// public function onError(e:Event):void
void HostNetwork_onError(MovieClipObject* self, EventObject* p_e, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    const Atom id = toplevel->getPublicProperty(p_e->toAtom(), self->core()->internStringLatin1("errorID"));
    trace(self, { text(self, "HostNetwork"), typeOf(p_e), id });
}

// public function HostMovieLoader()
void HostMovieLoader_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* toplevel = self->toplevel();
    ScriptObject* loader = addHeardLoader(self);
    ScriptObject* request = requestFor(self, "sandbox-child.qmv");
    // A movie joins its loader's application domain: the only one there is.
    ScriptObject* domains = platformlib::ApplicationDomain_class<ClassClosure>(toplevel);
    Atom contextArgs[3] = { kUndefinedAtom, kFalseAtom,
        callByDispatchId(
            toplevel, domains, platformlib::ApplicationDomainDispatch::class_currentDomain_get) };
    const Atom context = platformlib::LoaderContext_new(toplevel, 2, contextArgs);
    callByDispatchId(toplevel, loader, platformlib::LoaderDispatch::load, request->toAtom(), context);
    traceSandboxType(self, "HostMovieLoader");
}

// public function onComplete(e:Event):void
void HostMovieLoader_onComplete(MovieClipObject* self, EventObject* p_e, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    auto* info = atomPointer<ScriptObject>(callByDispatchId(toplevel, p_e, EventDispatch::target_get));
    trace(self,
        { text(self, "HostMovieLoader"), typeOf(p_e),
            callByDispatchId(toplevel, info, platformlib::LoaderInfoDispatch::contentType_get) });
    ScriptObject* shared = platformlib::SharedObject_class<ClassClosure>(toplevel);
    // As the game keeps its slots: local path "/".
    const Atom slot = callByDispatchId(toplevel, shared, platformlib::SharedObjectDispatch::class_getLocal,
        text(self, "slot"), text(self, "/"));
    auto* object = atomPointer<ScriptObject>(slot);
    auto* data = atomPointer<ScriptObject>(
        callByDispatchId(toplevel, object, platformlib::SharedObjectDispatch::data_get));
    toplevel->setPublicProperty(
        data->toAtom(), self->core()->internStringLatin1("best"), self->core()->intToAtom(42));
    trace(self,
        { text(self, "HostMovieLoader flush"),
            callByDispatchId(toplevel, object, platformlib::SharedObjectDispatch::flush) });
}

// public function onError(e:Event):void
void HostMovieLoader_onError(MovieClipObject* self, EventObject* p_e, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    auto property = [&](const char* name) {
        return toplevel->getPublicProperty(p_e->toAtom(), self->core()->internStringLatin1(name));
    };
    trace(self, { text(self, "HostMovieLoader"), typeOf(p_e), property("errorID"), property("text") });
}

// public function HostUnloader()
void HostUnloader_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* toplevel = self->toplevel();
    ScriptObject* loader = addHeardLoader(self);
    // A movie joins its loader's application domain: the only one there is.
    ScriptObject* domains = platformlib::ApplicationDomain_class<ClassClosure>(toplevel);
    Atom contextArgs[3] = { kUndefinedAtom, kFalseAtom,
        callByDispatchId(
            toplevel, domains, platformlib::ApplicationDomainDispatch::class_currentDomain_get) };
    const Atom context = platformlib::LoaderContext_new(toplevel, 2, contextArgs);
    callByDispatchId(toplevel, loader, platformlib::LoaderDispatch::load,
        requestFor(self, "unload-child.qmv")->toAtom(), context);
    listen(self, "enterFrame", method(self, "onFrame"));
}

// public function onFrame(e:Event):void
void HostUnloader_onFrame(MovieClipObject* self, EventObject*, MethodEnv*)
{
    hostscriptlib::HostUnloaderSlotsAccess<> fields(self);
    const int32_t frame = fields.frames() + 1;
    fields.setFrames(frame);
    Toplevel* toplevel = self->toplevel();
    if (frame == 6) {
        const Atom loader
            = callByDispatchId(toplevel, self, DisplayObjectContainerDispatch::getChildAt, intToAtom(0));
        callByDispatchId(
            toplevel, atomPointer<ScriptObject>(loader), platformlib::LoaderDispatch::unloadAndStop);
        trace(self, { text(self, "HostUnloader unloaded") });
    } else if (frame == 10) {
        trace(self, { text(self, "HostUnloader done") });
    }
}

// public function onComplete(e:Event):void
void HostUnloader_onComplete(MovieClipObject* self, EventObject* p_e, MethodEnv*)
{
    trace(self, { text(self, "HostUnloader"), typeOf(p_e) });
}

// public function onError(e:Event):void
void HostUnloader_onError(MovieClipObject* self, EventObject* p_e, MethodEnv*)
{
    trace(self, { text(self, "HostUnloader"), typeOf(p_e) });
}

namespace {

// A request for a URL text that does not outlive the call (the request's
// string is a copy).
ScriptObject* requestForCopy(ScriptObject* self, const std::string& url)
{
    Atom noArgs[1] = { kUndefinedAtom };
    auto* request = atomPointer<ScriptObject>(platformlib::URLRequest_new(self->toplevel(), 0, noArgs));
    platformlib::URLRequestSlotsAccess<>(request).setM_url(self->core()->newStringLatin1(url.c_str()));
    return request;
}

// A URLLoader that loads url, its completion and its errors heard by the
// methods of self named.
void loadHeard(ScriptObject* self, const std::string& url, const char* onComplete, const char* onError)
{
    Toplevel* toplevel = self->toplevel();
    Atom noArgs[1] = { kUndefinedAtom };
    auto* loader = atomPointer<ScriptObject>(platformlib::URLLoader_new<ClassClosure>(toplevel, 0, noArgs));
    listen(loader, "complete", method(self, onComplete));
    for (const char* type : { "ioError", "securityError" })
        listen(loader, type, method(self, onError));
    callByDispatchId(
        toplevel, loader, platformlib::URLLoaderDispatch::load, requestForCopy(self, url)->toAtom());
}

// The text a URLLoader's completion event carries, without its line end.
std::string loadedText(ScriptObject* self, EventObject* event)
{
    Toplevel* toplevel = self->toplevel();
    const Atom target = callByDispatchId(toplevel, event, EventDispatch::target_get);
    const Atom data = toplevel->getPublicProperty(target, self->core()->internStringLatin1("data"));
    std::string text;
    if (atomIsString(data)) {
        StringUtf8Copy copy(atomPointer<String>(data));
        text.assign(copy.c_str(), size_t(copy.length()));
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

void traceLoadError(ScriptObject* self, const char* who, EventObject* event)
{
    Toplevel* toplevel = self->toplevel();
    trace(self,
        { text(self, who), typeOf(event),
            toplevel->getPublicProperty(event->toAtom(), self->core()->internStringLatin1("errorID")) });
}

} // namespace

// public function HostPolicyLoader()
void HostPolicyLoader_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    loadHeard(self, "policy-child.txt", "onChildUrl", "onError");
}

// public function HostLegacyLoader()
void HostLegacyLoader_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* toplevel = self->toplevel();
    ScriptObject* loader = addHeardLoader(self);
    ScriptObject* domains = platformlib::ApplicationDomain_class<ClassClosure>(toplevel);
    Atom contextArgs[3] = { kUndefinedAtom, kFalseAtom,
        callByDispatchId(
            toplevel, domains, platformlib::ApplicationDomainDispatch::class_currentDomain_get) };
    const Atom context = platformlib::LoaderContext_new(toplevel, 2, contextArgs);
    callByDispatchId(toplevel, loader, platformlib::LoaderDispatch::load,
        requestFor(self, "clip-events.qmv")->toAtom(), context);
}

// public function onComplete(e:Event):void
void HostLegacyLoader_onComplete(MovieClipObject* self, EventObject* p_e, MethodEnv*)
{
    trace(self, { text(self, "HostLegacyLoader"), typeOf(p_e) });
}

// public function onError(e:Event):void
void HostLegacyLoader_onError(MovieClipObject* self, EventObject* p_e, MethodEnv*)
{
    traceLoadError(self, "HostLegacyLoader", p_e);
}

namespace {

// The child movie at url loaded by a new heard Loader into the current
// application domain: the only one there is.
void loadChildIntoCurrentDomain(MovieClipObject* self, const std::string& url)
{
    Toplevel* toplevel = self->toplevel();
    ScriptObject* loader = addHeardLoader(self);
    ScriptObject* domains = platformlib::ApplicationDomain_class<ClassClosure>(toplevel);
    Atom contextArgs[3] = { kUndefinedAtom, kFalseAtom,
        callByDispatchId(
            toplevel, domains, platformlib::ApplicationDomainDispatch::class_currentDomain_get) };
    const Atom context = platformlib::LoaderContext_new(toplevel, 2, contextArgs);
    callByDispatchId(
        toplevel, loader, platformlib::LoaderDispatch::load, requestForCopy(self, url)->toAtom(), context);
}

} // namespace

// public function onChildUrl(e:Event):void
void HostPolicyLoader_onChildUrl(MovieClipObject* self, EventObject* p_e, MethodEnv*)
{
    loadChildIntoCurrentDomain(self, loadedText(self, p_e));
}

// public function onComplete(e:Event):void
void HostPolicyLoader_onComplete(MovieClipObject* self, EventObject* p_e, MethodEnv*)
{
    trace(self, { text(self, "HostPolicyLoader"), typeOf(p_e) });
}

// public function onError(e:Event):void
void HostPolicyLoader_onError(MovieClipObject* self, EventObject* p_e, MethodEnv*)
{
    traceLoadError(self, "HostPolicyLoader", p_e);
}

// public function HostHoldLoader()
void HostHoldLoader_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    hostscriptlib::HostHoldLoaderSlotsAccess<>(self).setFrames(-1);
    loadHeard(self, "hold-child.txt", "onChildUrl", "onError");
    listen(self, "enterFrame", method(self, "onFrame"));
}

// public function onChildUrl(e:Event):void
void HostHoldLoader_onChildUrl(MovieClipObject* self, EventObject* p_e, MethodEnv*)
{
    loadChildIntoCurrentDomain(self, loadedText(self, p_e));
}

// public function onFrame(e:Event):void
void HostHoldLoader_onFrame(MovieClipObject* self, EventObject*, MethodEnv*)
{
    hostscriptlib::HostHoldLoaderSlotsAccess<> fields(self);
    if (fields.frames() < 0)
        return;
    const int32_t frame = fields.frames() + 1;
    fields.setFrames(frame);
    Toplevel* toplevel = self->toplevel();
    if (frame == 20) {
        const Atom loader
            = callByDispatchId(toplevel, self, DisplayObjectContainerDispatch::getChildAt, intToAtom(0));
        callByDispatchId(
            toplevel, atomPointer<ScriptObject>(loader), platformlib::LoaderDispatch::unloadAndStop);
        trace(self, { text(self, "HostHoldLoader unloaded") });
    }
}

// public function onComplete(e:Event):void
void HostHoldLoader_onComplete(MovieClipObject* self, EventObject* p_e, MethodEnv*)
{
    hostscriptlib::HostHoldLoaderSlotsAccess<> fields(self);
    if (fields.frames() < 0)
        fields.setFrames(0);
    trace(self, { text(self, "HostHoldLoader"), typeOf(p_e) });
}

// public function onError(e:Event):void
void HostHoldLoader_onError(MovieClipObject* self, EventObject* p_e, MethodEnv*)
{
    traceLoadError(self, "HostHoldLoader", p_e);
}

// public function HostSandboxChild()
void HostSandboxChild_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    traceSandboxType(self, "HostSandboxChild");
}

// public function HostWorker()
void HostWorker_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* toplevel = self->toplevel();
    // A movie of one empty frame: the container header, an empty frame
    // rectangle, 12 frames a second, one frame; FileAttributes, ShowFrame,
    // End.
    static const uint8_t kMovie[] = { 'V', 'M', 'Q', 16, 23, 0, 0, 0, 0x00, 0x00, 0x0C, 0x01, 0x00, 0x44,
        0x11, 0, 0, 0, 0, 0x40, 0x00, 0x00, 0x00 };
    Atom noArgs[1] = { kNullObjectAtom };
    auto* bytes = atomPointer<ByteArrayObject>(builtinlib::ByteArray_new(toplevel, 0, noArgs));
    bytes->stream().write(kMovie, uint32_t(sizeof kMovie));
    ScriptObject* domainClass = platformlib::WorkerDomain_class<ClassClosure>(toplevel);
    auto* domain = atomPointer<ScriptObject>(
        callByDispatchId(toplevel, domainClass, platformlib::WorkerDomainDispatch::class_current_get));
    const Atom worker = callByDispatchId(
        toplevel, domain, platformlib::WorkerDomainDispatch::createWorker, bytes->toAtom());
    hostscriptlib::HostWorkerSlotsAccess<> fields(self);
    fields.setWorker(atomPointer<WorkerObject>(worker));
    listen(fields.worker(), "workerState", method(self, "onState"));
    callByDispatchId(toplevel, fields.worker(), platformlib::WorkerDispatch::start);
    trace(self, { text(self, "HostWorker started") });
}

// public function onState(e:Event):void
void HostWorker_onState(MovieClipObject* self, EventObject* p_e, MethodEnv*)
{
    hostscriptlib::HostWorkerSlotsAccess<> fields(self);
    trace(self,
        { typeOf(p_e),
            callByDispatchId(self->toplevel(), fields.worker(), platformlib::WorkerDispatch::state_get) });
}

namespace {

// A worker's state once it has terminated, read every 2 ms for at most
// some 20 s of a loaded machine (then whatever it is).
String* stateOnceTerminated(WorkerObject* worker)
{
    String* state = worker->getState();
    for (int i = 0; i < 10000 && !state->equalsLatin1("terminated"); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        state = worker->getState();
    }
    return state;
}

} // namespace

// public function HostTicker()
void HostTicker_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* toplevel = self->toplevel();
    TvmCore* core = self->core();
    hostscriptlib::HostTickerSlotsAccess<> fields(self);
    WorkerObject* current = platformlib::Worker_class<WorkerClass>(toplevel)->getCurrent();
    if (!current->getIsPrimordial()) {
        // The worker: only its run loop's turns play its frames.
        fields.setToMain(atomPointer<MessageChannelObject>(
            current->getSharedProperty(core->internStringLatin1("toMain"))));
        listen(self, "enterFrame", method(self, "onTick"));
        return;
    }
    auto* info
        = atomPointer<ScriptObject>(callByDispatchId(toplevel, self, DisplayObjectDispatch::loaderInfo_get));
    auto* bytes = atomPointer<ByteArrayObject>(
        callByDispatchId(toplevel, info, platformlib::LoaderInfoDispatch::bytes_get));
    WorkerObject* worker
        = platformlib::WorkerDomain_class<WorkerDomainClass>(toplevel)->getCurrent()->createWorker(
            bytes, false);
    fields.setWorker(worker);
    fields.setToMain(worker->createMessageChannel(current));
    worker->setSharedProperty(core->internStringLatin1("toMain"), fields.toMain()->toAtom());
    callByDispatchId(
        toplevel, self, MovieClipDispatch::addFrameScript, intToAtom(1), method(self, "secondFrame"));
    worker->start();
    trace(self, { text(self, "HostTicker started") });
}

// public function onTick(e:Event):void
void HostTicker_onTick(MovieClipObject* self, EventObject*, MethodEnv*)
{
    hostscriptlib::HostTickerSlotsAccess<> fields(self);
    const int32_t ticks = fields.ticks() + 1;
    fields.setTicks(ticks);
    if (ticks > 3)
        return;
    TvmCore* core = self->core();
    String* said = core->concatStrings(
        core->internStringLatin1("worker tick "), core->atomToString(core->intToAtom(ticks)));
    fields.toMain()->send(said->toAtom(), -1);
}

// public function secondFrame():void
void HostTicker_secondFrame(MovieClipObject* self, MethodEnv*)
{
    hostscriptlib::HostTickerSlotsAccess<> fields(self);
    callByDispatchId(self->toplevel(), self, MovieClipDispatch::stop);
    // Each count is awaited for at most some 20 s of a loaded machine, so a
    // worker that never plays shows as "undefined", not as a hang.
    for (int heard = 0; heard < 3; ++heard) {
        Atom said = kUndefinedAtom;
        for (int i = 0; i < 10000 && said == kUndefinedAtom; ++i) {
            said = fields.toMain()->receive(false);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        trace(self, { text(self, "HostTicker heard"), said });
    }
    fields.worker()->terminate();
    String* state = stateOnceTerminated(fields.worker());
    trace(self, { text(self, "HostTicker worker"), state->toAtom() });
}

// public function HostPush()
void HostPush_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* toplevel = self->toplevel();
    Atom noArgs[1] = { kNullObjectAtom };
    auto* notifier = atomPointer<RemoteNotifierObject>(platformlib::RemoteNotifier_new(toplevel, 0, noArgs));
    hostscriptlib::HostPushSlotsAccess<> fields(self);
    fields.setNotifier(notifier);
    for (const char* type : { "token", "notification", "status" })
        listen(notifier, type, method(self, "onPush"));
    auto* options = atomPointer<RemoteNotifierSubscribeOptionsObject>(
        platformlib::RemoteNotifierSubscribeOptions_new(toplevel, 0, noArgs));
    auto* vectorClass = static_cast<VectorClass*>(toplevel->builtinClass(builtinlib::classes::Vector));
    auto* styles = static_cast<ObjectVectorObject*>(
        vectorClass->newTypedVector(toplevel->builtinClass(builtinlib::classes::String), 0));
    for (const char* style : { "alert", "sound" }) {
        Atom value[1] = { text(self, style) };
        styles->push(value, 1);
    }
    options->setNotificationStyles(styles);
    notifier->subscribe(options);
    trace(self, { text(self, "HostPush subscribed") });
}

// public function onPush(e:Event):void
void HostPush_onPush(MovieClipObject* self, EventObject* p_e, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    const auto field = [&](Atom object, const char* name) {
        return toplevel->getPublicProperty(object, self->core()->internStringLatin1(name));
    };
    const Atom event = p_e->toAtom();
    String* type = p_e->getType();
    if (type->equalsLatin1("token"))
        trace(self, { text(self, "HostPush token"), field(event, "tokenId") });
    else if (type->equalsLatin1("notification"))
        trace(self, { text(self, "HostPush notification"), field(field(event, "data"), "aps") });
    else
        trace(self, { text(self, "HostPush status"), field(event, "code"), field(event, "level") });
}

// public function HostSave()
void HostSave_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* toplevel = self->toplevel();
    TvmCore* core = self->core();
    hostscriptlib::HostSaveSlotsAccess<> fields(self);
    WorkerObject* current = platformlib::Worker_class<WorkerClass>(toplevel)->getCurrent();
    if (!current->getIsPrimordial()) {
        // The worker: it answers what the channel to it brings, with the
        // application's two folders as its own binding's services name them.
        auto* toWorker = atomPointer<MessageChannelObject>(
            current->getSharedProperty(core->internStringLatin1("toWorker")));
        auto* toMain = atomPointer<MessageChannelObject>(
            current->getSharedProperty(core->internStringLatin1("toMain")));
        const Atom asked = toWorker->receive(true);
        const Atom fileClass = platformlib::File_class<ClassClosure>(toplevel)->toAtom();
        auto folder = [&](const char* name) {
            const Atom file = toplevel->getPublicProperty(fileClass, core->internStringLatin1(name));
            return file == kNullObjectAtom ? core->internStringLatin1("none")
                                           : core->atomToString(toplevel->getPublicProperty(
                                               file, core->internStringLatin1("nativePath")));
        };
        String* answer = core->internStringLatin1("run ");
        for (String* part :
            { core->atomToString(asked), core->internStringLatin1(" in "), folder("applicationDirectory"),
                core->internStringLatin1(" keeps "), folder("applicationStorageDirectory") })
            answer = core->concatStrings(answer, part);
        toMain->send(answer->toAtom(), -1);
        // Once the main movie has its answer, the worker ends itself through
        // its binding's application object (ending sooner would close the
        // channel under the answer). The movie is not application content,
        // so the object is the binding's, not NativeApplication's getter's.
        Atom done = kUndefinedAtom;
        while (done == kUndefinedAtom)
            done = toWorker->receive(true);
        ApplicationObject* application = ApplicationObject::of(static_cast<PlayerToplevel*>(toplevel));
        callByDispatchId(toplevel, application, platformlib::NativeApplicationDispatch::exit, intToAtom(0));
        return;
    }
    ScriptObject* shared = platformlib::SharedObject_class<ClassClosure>(toplevel);
    const Atom progress = callByDispatchId(toplevel, shared,
        platformlib::SharedObjectDispatch::class_getLocal, text(self, "progress"), text(self, "/"));
    auto* data = atomPointer<ScriptObject>(callByDispatchId(
        toplevel, atomPointer<ScriptObject>(progress), platformlib::SharedObjectDispatch::data_get));
    String* runsName = core->internStringLatin1("runs");
    const Atom found = toplevel->getPublicProperty(data->toAtom(), runsName);
    trace(self, { text(self, "HostSave found"), found });
    const int32_t runs = found == kUndefinedAtom ? 1 : core->atomToInt32(found) + 1;
    toplevel->setPublicProperty(data->toAtom(), runsName, core->intToAtom(runs));
    trace(self,
        { text(self, "HostSave flush"),
            callByDispatchId(
                toplevel, atomPointer<ScriptObject>(progress), platformlib::SharedObjectDispatch::flush) });

    // A worker on this very movie, a channel each way; it reads the
    // application's folders, which takes the application's privileges.
    auto* info
        = atomPointer<ScriptObject>(callByDispatchId(toplevel, self, DisplayObjectDispatch::loaderInfo_get));
    auto* bytes = atomPointer<ByteArrayObject>(
        callByDispatchId(toplevel, info, platformlib::LoaderInfoDispatch::bytes_get));
    WorkerObject* worker
        = platformlib::WorkerDomain_class<WorkerDomainClass>(toplevel)->getCurrent()->createWorker(
            bytes, true);
    fields.setWorker(worker);
    fields.setToWorker(current->createMessageChannel(worker));
    fields.setToMain(worker->createMessageChannel(current));
    worker->setSharedProperty(core->internStringLatin1("toWorker"), fields.toWorker()->toAtom());
    worker->setSharedProperty(core->internStringLatin1("toMain"), fields.toMain()->toAtom());
    callByDispatchId(
        toplevel, self, MovieClipDispatch::addFrameScript, intToAtom(1), method(self, "secondFrame"));
    worker->start();
    fields.toWorker()->send(core->intToAtom(runs), -1);
    trace(self, { text(self, "HostSave asked"), core->intToAtom(runs) });
}

// public function HostSaveSlot()
void HostSaveSlot_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* toplevel = self->toplevel();
    ScriptObject* shared = platformlib::SharedObject_class<ClassClosure>(toplevel);
    auto* slot = atomPointer<ScriptObject>(callByDispatchId(toplevel, shared,
        platformlib::SharedObjectDispatch::class_getLocal, text(self, "s1"), text(self, "/")));
    auto* data = atomPointer<ScriptObject>(
        callByDispatchId(toplevel, slot, platformlib::SharedObjectDispatch::data_get));
    String* name = self->core()->internStringLatin1("a");
    trace(self, { text(self, "HostSaveSlot found"), toplevel->getPublicProperty(data->toAtom(), name) });
    toplevel->setPublicProperty(data->toAtom(), name, self->core()->intToAtom(1));
    trace(self,
        { text(self, "HostSaveSlot flush"),
            callByDispatchId(toplevel, slot, platformlib::SharedObjectDispatch::flush) });
}

// public function HostSaveReport()
void HostSaveReport_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* toplevel = self->toplevel();
    ScriptObject* shared = platformlib::SharedObject_class<ClassClosure>(toplevel);
    auto* slot = atomPointer<ScriptObject>(callByDispatchId(toplevel, shared,
        platformlib::SharedObjectDispatch::class_getLocal, text(self, "r1"), text(self, "/")));
    auto* data = atomPointer<ScriptObject>(
        callByDispatchId(toplevel, slot, platformlib::SharedObjectDispatch::data_get));
    toplevel->setPublicProperty(
        data->toAtom(), self->core()->internStringLatin1("a"), self->core()->intToAtom(1));
    // The same member in a legacy object, as legacy code would keep it (no
    // legacy code runs, so the script stands in for it): made by the
    // player, a member set, a text member set and deleted. Its id goes to
    // the trace as the host logs it (little-endian hexadecimal).
    CorePlayer* player = static_cast<PlayerTvmCore*>(self->core())->player();
    LegacyScriptObject* legacy = player->newLegacyObject(0);
    std::string id;
    const uint64_t word = uint64_t(reinterpret_cast<uintptr_t>(legacy->debuggerId()));
    static const char kHex[] = "0123456789abcdef";
    for (int i = 0; i < 8; ++i) {
        id += kHex[(word >> (8 * i + 4)) & 15];
        id += kHex[(word >> (8 * i)) & 15];
    }
    trace(self, { text(self, "HostSaveReport legacy"), text(self, id.c_str()) });
    legacy->incrementRef();
    legacy->setMember(player->internString("a"), ScriptAtom::integer(1), 0);
    legacy->setStringByName("b", "cone");
    legacy->deleteMember(player->internString("b"));
    legacy->decrementRef();
    trace(self,
        { text(self, "HostSaveReport flush"),
            callByDispatchId(toplevel, slot, platformlib::SharedObjectDispatch::flush) });
}

// public function HostSaveDate()
void HostSaveDate_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* toplevel = self->toplevel();
    auto* core = self->core();
    ScriptObject* shared = platformlib::SharedObject_class<ClassClosure>(toplevel);
    auto* slot = atomPointer<ScriptObject>(callByDispatchId(toplevel, shared,
        platformlib::SharedObjectDispatch::class_getLocal, text(self, "d1"), text(self, "/")));
    auto* data = atomPointer<ScriptObject>(
        callByDispatchId(toplevel, slot, platformlib::SharedObjectDispatch::data_get));
    // A Date's number is its time value.
    const Atom when = toplevel->getPublicProperty(data->toAtom(), core->internStringLatin1("when"));
    trace(self,
        { text(self, "HostSaveDate time"),
            atomIsObject(when) ? core->doubleToAtom(core->atomToNumber(when)) : when });
    String* runsName = core->internStringLatin1("runs");
    const Atom runs = toplevel->getPublicProperty(data->toAtom(), runsName);
    trace(self, { text(self, "HostSaveDate runs"), runs });
    const double next = atomIsNullOrUndefined(runs) ? 1 : core->atomToNumber(runs) + 1;
    toplevel->setPublicProperty(data->toAtom(), runsName, core->doubleToAtom(next));
    // The older encoding, whose Date records keep the zone's offset.
    callByDispatchId(
        toplevel, slot, platformlib::SharedObjectDispatch::objectEncoding_set, core->intToAtom(0));
    trace(self,
        { text(self, "HostSaveDate flush"),
            callByDispatchId(toplevel, slot, platformlib::SharedObjectDispatch::flush) });
}

// public function secondFrame():void
void HostSave_secondFrame(MovieClipObject* self, MethodEnv*)
{
    hostscriptlib::HostSaveSlotsAccess<> fields(self);
    callByDispatchId(self->toplevel(), self, MovieClipDispatch::stop);
    // A blocking receive may wake with nothing (the wait was interrupted):
    // it is asked again.
    Atom answer = kUndefinedAtom;
    while (answer == kUndefinedAtom)
        answer = fields.toMain()->receive(true);
    trace(self, { text(self, "HostSave answer"), answer });
    // Told so, the worker ends itself.
    fields.toWorker()->send(text(self, "done"), -1);
    String* state = stateOnceTerminated(fields.worker());
    trace(self, { text(self, "HostSave worker"), state->toAtom() });
}

// public function HostShell()
void HostShell_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* toplevel = self->toplevel();
    ScriptObject* capabilities = platformlib::Capabilities_class<ClassClosure>(toplevel);
    trace(self,
        { text(self, "device"),
            callByDispatchId(toplevel, capabilities, CapabilitiesDispatch::class_screenDPI_get),
            callByDispatchId(toplevel, capabilities, CapabilitiesDispatch::class_os_get),
            callByDispatchId(toplevel, capabilities, CapabilitiesDispatch::class_screenResolutionX_get),
            callByDispatchId(toplevel, capabilities, CapabilitiesDispatch::class_screenResolutionY_get) });
    auto* stage
        = atomPointer<ScriptObject>(callByDispatchId(toplevel, self, DisplayObjectDispatch::stage_get));
    callByDispatchId(toplevel, stage, platformlib::StageDispatch::scaleMode_set, text(self, "showAll"));
    trace(self,
        { text(self, "scaleMode"),
            callByDispatchId(toplevel, stage, platformlib::StageDispatch::scaleMode_get) });
    // vscommand("allowscale", "false"): queued, it runs after a frame's
    // scripts.
    platformlib::VSCommand_class<VSCommandClass>(toplevel)->_vscommand(
        self->core()->internStringLatin1("allowscale"), self->core()->internStringLatin1("false"));
    listen(self, "enterFrame", method(self, "onFrame"));
    listenToApplication(self, { "status", "invoke" });
}

// public function onApplication(e:Event):void
void HostShell_onApplication(MovieClipObject* self, EventObject* p_e, MethodEnv*)
{
    traceApplicationEvent(self, p_e);
}

// public function onFrame(e:Event):void
void HostShell_onFrame(MovieClipObject* self, EventObject*, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    auto* stage
        = atomPointer<ScriptObject>(callByDispatchId(toplevel, self, DisplayObjectDispatch::stage_get));
    const Atom mode = callByDispatchId(toplevel, stage, platformlib::StageDispatch::scaleMode_get);
    if (atomIsString(mode) && atomPointer<String>(mode)->equalsLatin1("showAll"))
        return;
    trace(self, { text(self, "scaleMode"), mode });
    callByDispatchId(toplevel, self, EventDispatcherDispatch::removeEventListener, text(self, "enterFrame"),
        method(self, "onFrame"));
}

} // namespace tvmplus

namespace tvmplus {

// public function HostNameEntry()
void HostNameEntry_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* toplevel = self->toplevel();
    using platformlib::StageTextDispatch;
    Atom noArgs[2] = { kUndefinedAtom, kNullObjectAtom };
    const Atom made = platformlib::StageText_new(toplevel, 0, noArgs);
    auto* entry = atomPointer<ScriptObject>(made);
    hostscriptlib::HostNameEntrySlotsAccess<>(self).setEntry(static_cast<StageTextObject*>(entry));
    callByDispatchId(toplevel, entry, StageTextDispatch::maxChars_set, intToAtom(24));
    callByDispatchId(toplevel, entry, StageTextDispatch::restrict_set, text(self, "A-Za-z "));
    callByDispatchId(toplevel, entry, StageTextDispatch::fontFamily_set, text(self, "_sans"));
    callByDispatchId(toplevel, entry, StageTextDispatch::fontSize_set, intToAtom(20));
    for (const char* type : { "focusIn", "change", "keyDown", "keyUp", "softKeyboardDeactivate" })
        listen(entry, type, method(self, "onEntry"));
    const Atom stage = callByDispatchId(toplevel, self, DisplayObjectDispatch::stage_get);
    callByDispatchId(toplevel, entry, StageTextDispatch::stage_set, stage);
    Atom port[5] = { kUndefinedAtom, intToAtom(20), intToAtom(40), intToAtom(160), intToAtom(30) };
    callByDispatchId(
        toplevel, entry, StageTextDispatch::viewPort_set, platformlib::Rectangle_new(toplevel, 4, port));
    callByDispatchId(toplevel, entry, StageTextDispatch::assignFocus);
    // The entry's own display object, which holds the focus for it, is
    // never the stage's focus.
    trace(self,
        { text(self, "focus"),
            PackageFunctions::getQualifiedClassName(toplevel,
                callByDispatchId(
                    toplevel, atomPointer<ScriptObject>(stage), platformlib::StageDispatch::focus_get))
                ->toAtom() });
    trace(self, { text(self, "HostNameEntry constructed") });
}

// public function HostFullScreenPage()
void HostFullScreenPage_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* toplevel = self->toplevel();
    using platformlib::StageWebViewDispatch;
    const Atom stage = callByDispatchId(toplevel, self, DisplayObjectDispatch::stage_get);
    Atom source[5] = { kUndefinedAtom, intToAtom(0), intToAtom(0), intToAtom(80), intToAtom(40) };
    callByDispatchId(toplevel, atomPointer<ScriptObject>(stage),
        platformlib::StageDispatch::fullScreenSourceRect_set,
        platformlib::Rectangle_new(toplevel, 4, source));
    Atom noArgs[1] = { kUndefinedAtom };
    auto* page = atomPointer<ScriptObject>(platformlib::StageWebView_new(toplevel, 0, noArgs));
    hostscriptlib::HostFullScreenPageSlotsAccess<>(self).setPage(static_cast<StageWebViewObject*>(page));
    Atom port[5] = { kUndefinedAtom, intToAtom(40), intToAtom(10), intToAtom(30), intToAtom(20) };
    callByDispatchId(
        toplevel, page, StageWebViewDispatch::viewPort_set, platformlib::Rectangle_new(toplevel, 4, port));
    callByDispatchId(toplevel, page, StageWebViewDispatch::stage_set, stage);
    callByDispatchId(toplevel, page, StageWebViewDispatch::loadString,
        text(self, "<title>Full</title><h1>Full screen</h1>"));
}

// public function HostLifecycle()
void HostLifecycle_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    for (const char* type : { "activate", "deactivate" })
        listen(self, type, method(self, "onChange"));
    ScriptObject* stage = hostconnect::stageOf(self);
    for (const char* type : { "orientationChanging", "orientationChange" })
        listen(stage, type, method(self, "onOrientation"));
    listen(stage, "resize", method(self, "onChange"));
    listenToApplication(self, { "invoke", "suspend", "exiting" });
    const Atom window
        = callByDispatchId(self->toplevel(), stage, platformlib::StageDispatch::nativeWindow_get);
    if (atomIsObject(window))
        for (const char* type : { "closing", "close" })
            listen(atomPointer<ScriptObject>(window), type, method(self, "onApplication"));
}

// public function onApplication(e:Event):void
void HostLifecycle_onApplication(MovieClipObject* self, EventObject* p_e, MethodEnv*)
{
    traceApplicationEvent(self, p_e);
    const auto is = [](Atom value, const char* wanted) {
        return atomIsString(value) && atomPointer<String>(value)->equalsLatin1(wanted);
    };
    Toplevel* toplevel = self->toplevel();
    const Atom type = typeOf(p_e);
    // The initial window reports itself closed by the time it says so.
    if (is(type, "close")) {
        const Atom window = callByDispatchId(
            toplevel, hostconnect::stageOf(self), platformlib::StageDispatch::nativeWindow_get);
        if (atomIsObject(window))
            trace(self,
                { text(self, "window closed"),
                    booleanToAtom(atomPointer<WindowObject>(window)->isClosed()) });
        return;
    }
    // Launched with the argument "executeInBackground": the application
    // asks to run on in the background.
    if (!is(type, "invoke"))
        return;
    const Atom arguments
        = toplevel->getPublicProperty(p_e->toAtom(), self->core()->internStringLatin1("arguments"));
    auto* array = atomIsObject(arguments) ? atomPointer<ScriptObject>(arguments)->asArray() : nullptr;
    if (!array || array->getLength() == 0 || !is(array->getUintProperty(0), "executeInBackground"))
        return;
    using platformlib::NativeApplicationDispatch;
    ScriptObject* applicationClass = platformlib::NativeApplication_class<ClassClosure>(toplevel);
    auto* application = atomPointer<ScriptObject>(
        callByDispatchId(toplevel, applicationClass, NativeApplicationDispatch::class_nativeApplication_get));
    callByDispatchId(toplevel, application, NativeApplicationDispatch::executeInBackground_set, kTrueAtom);
    trace(self,
        { text(self, "executeInBackground"),
            callByDispatchId(toplevel, application, NativeApplicationDispatch::executeInBackground_get) });
}

// public function onChange(e:Event):void
void HostLifecycle_onChange(MovieClipObject* self, EventObject* p_e, MethodEnv*)
{
    trace(self, { typeOf(p_e) });
}

// public function onOrientation(e:StageOrientationEvent):void
void HostLifecycle_onOrientation(MovieClipObject* self, EventObject* p_e, MethodEnv*)
{
    using platformlib::StageOrientationEventDispatch;
    Toplevel* toplevel = self->toplevel();
    trace(self,
        { typeOf(p_e), callByDispatchId(toplevel, p_e, StageOrientationEventDispatch::beforeOrientation_get),
            callByDispatchId(toplevel, p_e, StageOrientationEventDispatch::afterOrientation_get) });
}

namespace hostentry {

// An event of a name entry: its type, a key's code, the keyboard's
// trigger with the entry's text (read through textGetter).
void traceEntryEvent(MovieClipObject* self, EventObject* event, ScriptObject* entry, uint32_t textGetter)
{
    Toplevel* toplevel = self->toplevel();
    const Atom type = typeOf(event);
    const StringUtf8Copy name(atomPointer<String>(type));
    const std::string kind = name.c_str();
    if (kind == "keyDown" || kind == "keyUp") {
        trace(self, { type, callByDispatchId(toplevel, event, KeyboardEventDispatch::keyCode_get) });
        return;
    }
    if (kind == "softKeyboardDeactivate") {
        trace(self,
            { type,
                callByDispatchId(toplevel, event, platformlib::SoftKeyboardEventDispatch::triggerType_get),
                callByDispatchId(toplevel, entry, textGetter) });
        return;
    }
    trace(self, { type });
}

} // namespace hostentry

// public function onEntry(e:Event):void
void HostNameEntry_onEntry(MovieClipObject* self, EventObject* p_e, MethodEnv*)
{
    hostentry::traceEntryEvent(self, p_e, hostscriptlib::HostNameEntrySlotsAccess<>(self).entry(),
        platformlib::StageTextDispatch::text_get);
}

// public function HostFieldEntry()
void HostFieldEntry_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* toplevel = self->toplevel();
    using platformlib::TextFieldDispatch;
    Atom noArgs[1] = { kUndefinedAtom };
    hostscriptlib::HostFieldEntrySlotsAccess<> fields(self);
    fields.setField(made<TextFieldObject>(platformlib::TextField_new(toplevel, 0, noArgs)));
    TextFieldObject* field = fields.field();
    Atom formatArgs[4] = { kUndefinedAtom, text(self, "_sans"), intToAtom(20), intToAtom(0) };
    const Atom format = platformlib::TextFormat_new(toplevel, 3, formatArgs);
    callByDispatchId(toplevel, field, TextFieldDispatch::type_set, text(self, "input"));
    callByDispatchId(toplevel, field, TextFieldDispatch::defaultTextFormat_set, format);
    callByDispatchId(toplevel, field, TextFieldDispatch::maxChars_set, intToAtom(24));
    callByDispatchId(toplevel, field, TextFieldDispatch::restrict_set, text(self, "A-Za-z "));
    callByDispatchId(toplevel, field, DisplayObjectDispatch::x_set, intToAtom(20));
    callByDispatchId(toplevel, field, DisplayObjectDispatch::y_set, intToAtom(40));
    callByDispatchId(toplevel, field, DisplayObjectDispatch::width_set, intToAtom(160));
    callByDispatchId(toplevel, field, DisplayObjectDispatch::height_set, intToAtom(30));
    for (const char* type : { "focusIn", "change", "keyDown", "keyUp", "softKeyboardDeactivate" })
        listen(field, type, method(self, "onEntry"));
    callByDispatchId(toplevel, self, DisplayObjectContainerDispatch::addChild, field->toAtom());
    auto* stage
        = atomPointer<ScriptObject>(callByDispatchId(toplevel, self, DisplayObjectDispatch::stage_get));
    if (stage)
        callByDispatchId(toplevel, stage, platformlib::StageDispatch::focus_set, field->toAtom());
    // The keyboard once the field is on the stage's display list.
    listen(self, "enterFrame", method(self, "onFrame"));
}

// public function onFrame(e:Event):void
void HostFieldEntry_onFrame(MovieClipObject* self, EventObject*, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    callByDispatchId(toplevel, self, EventDispatcherDispatch::removeEventListener, text(self, "enterFrame"),
        method(self, "onFrame"));
    TextFieldObject* field = hostscriptlib::HostFieldEntrySlotsAccess<>(self).field();
    trace(self,
        { text(self, "requestSoftKeyboard"),
            callByDispatchId(toplevel, field, platformlib::InteractiveObjectDispatch::requestSoftKeyboard) });
}

// public function onEntry(e:Event):void
void HostFieldEntry_onEntry(MovieClipObject* self, EventObject* p_e, MethodEnv*)
{
    hostentry::traceEntryEvent(self, p_e, hostscriptlib::HostFieldEntrySlotsAccess<>(self).field(),
        platformlib::TextFieldDispatch::text_get);
}

// --- The clipboard movie -------------------------------------------------------------------

namespace hostclipboard {

constexpr char kCopied[] = "P\xC3\xA2te";

ScriptObject* generalClipboard(ScriptObject* self)
{
    Toplevel* toplevel = self->toplevel();
    return atomPointer<ScriptObject>(
        callByDispatchId(toplevel, platformlib::Clipboard_class<ClassClosure>(toplevel),
            platformlib::ClipboardDispatch::class_generalClipboard_get));
}

Atom readText(ScriptObject* self)
{
    return callByDispatchId(self->toplevel(), generalClipboard(self), platformlib::ClipboardDispatch::getData,
        text(self, "zarn:text"), text(self, "originalPreferred"));
}

} // namespace hostclipboard

// public function HostClipboard()
void HostClipboard_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* toplevel = self->toplevel();
    using platformlib::TextFieldDispatch;
    Atom noArgs[1] = { kUndefinedAtom };
    hostscriptlib::HostClipboardSlotsAccess<> fields(self);
    fields.setField(made<TextFieldObject>(platformlib::TextField_new(toplevel, 0, noArgs)));
    TextFieldObject* field = fields.field();
    Atom formatArgs[4] = { kUndefinedAtom, text(self, "_sans"), intToAtom(20), intToAtom(0) };
    callByDispatchId(toplevel, field, TextFieldDispatch::defaultTextFormat_set,
        platformlib::TextFormat_new(toplevel, 3, formatArgs));
    callByDispatchId(toplevel, field, DisplayObjectDispatch::x_set, intToAtom(20));
    callByDispatchId(toplevel, field, DisplayObjectDispatch::y_set, intToAtom(40));
    callByDispatchId(toplevel, field, DisplayObjectDispatch::width_set, intToAtom(160));
    callByDispatchId(toplevel, field, DisplayObjectDispatch::height_set, intToAtom(30));
    callByDispatchId(toplevel, self, DisplayObjectContainerDispatch::addChild, field->toAtom());
    listen(self, "paste", method(self, "onPaste"));
    listen(self, "enterFrame", method(self, "onFrame"));
    // A tap anywhere reaches the stage; the edit commands reach the
    // focused object.
    auto* stage
        = atomPointer<ScriptObject>(callByDispatchId(toplevel, self, DisplayObjectDispatch::stage_get));
    listen(stage, "mouseDown", method(self, "onTap"));
    callByDispatchId(toplevel, stage, platformlib::StageDispatch::focus_set, self->toAtom());
    callByDispatchId(
        toplevel, self, MovieClipDispatch::addFrameScript, intToAtom(0), method(self, "checkFilePromises"));
}

// public function checkFilePromises():void
void HostClipboard_checkFilePromises(MovieClipObject* self, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* toplevel = s.toplevel();
    // By name, as script's new HostFilePromise() finds it in the movie's
    // domain.
    auto* promiseClass
        = atomPointer<ClassClosure>(static_cast<PlayerToplevel*>(toplevel)->getDefinitionByName(
            nullptr, self->core()->internStringLatin1("HostFilePromise")));
    auto promise = [&](Atom path, bool async) {
        Atom argv[3] = { promiseClass->toAtom(), path, async ? kTrueAtom : kFalseAtom };
        return promiseClass->construct(2, argv);
    };
    auto outcome = [&](const char* what, auto&& work) {
        const Atom caught = s.tryCatch(work);
        if (caught == kUndefinedAtom)
            trace(self, { text(self, what), text(self, "passes") });
        else
            trace(self, { text(self, what), s.get(caught, "message") });
    };
    // The list's check: each element a promise whose path climbs nowhere.
    Atom none[1] = { kNullObjectAtom };
    const Atom own = platformlib::Clipboard_new<ClassClosure>(toplevel, 0, none);
    const struct {
        const char* what;
        Atom path;
    } paths[] = {
        { "path null", kNullObjectAtom },
        { "path ../up", text(self, "../up") },
        { "path a..b", text(self, "a..b") },
        { "path a/b", text(self, "a/b") },
    };
    for (const auto& c : paths)
        outcome(c.what, [&] {
            ArrayObject* list = arrayClassOf(toplevel)->newArray();
            list->push(promise(c.path, false));
            callByDispatchId(toplevel, atomPointer<ScriptObject>(own),
                platformlib::ClipboardDispatch::putFilePromiseList, list->toAtom());
        });
    outcome("a text first", [&] {
        ArrayObject* list = arrayClassOf(toplevel)->newArray();
        list->push(text(self, "a/b"));
        list->push(promise(kNullObjectAtom, false));
        callByDispatchId(toplevel, atomPointer<ScriptObject>(own),
            platformlib::ClipboardDispatch::putFilePromiseList, list->toAtom());
    });
    // A synchronous promise's source is taken as it is; an asynchronous
    // one's must dispatch events, which a ByteArray does not.
    for (const bool async : { false, true })
        outcome(async ? "open async" : "open sync", [&] {
            Atom argv[2] = { kNullObjectAtom, promise(text(self, "a/b"), async) };
            auto* wrapper = atomPointer<ScriptObject>(
                platformlib::FilePromiseWrapper_new<ClassClosure>(toplevel, 1, argv));
            callByDispatchId(toplevel, wrapper, platformlib::FilePromiseWrapperDispatch::open);
        });
}

// public function onTap(e:MouseEvent):void
void HostClipboard_onTap(MovieClipObject* self, MouseEventObject*, MethodEnv*)
{
    const Atom copied = self->core()
                            ->newStringUTF8(reinterpret_cast<const uint8_t*>(hostclipboard::kCopied),
                                int32_t(sizeof hostclipboard::kCopied - 1))
                            ->toAtom();
    const Atom stored = callByDispatchId(self->toplevel(), hostclipboard::generalClipboard(self),
        platformlib::ClipboardDispatch::setData, text(self, "zarn:text"), copied, kTrueAtom);
    trace(self, { text(self, "copied"), copied, stored });
}

// public function onPaste(e:Event):void
void HostClipboard_onPaste(MovieClipObject* self, EventObject*, MethodEnv*)
{
    hostscriptlib::HostClipboardSlotsAccess<> fields(self);
    const Atom pasted = hostclipboard::readText(self);
    callByDispatchId(self->toplevel(), fields.field(), platformlib::TextFieldDispatch::text_set, pasted);
    fields.setFramesSincePaste(1);
    trace(self, { text(self, "pasted"), pasted });
}

// public function onFrame(e:Event):void
void HostClipboard_onFrame(MovieClipObject* self, EventObject*, MethodEnv* env)
{
    hostscriptlib::HostClipboardSlotsAccess<> fields(self);
    const int32_t since = fields.framesSincePaste();
    // The clip keeps the focus a tap on the stage took from it, so that
    // the paste key's command reaches it.
    if (since == 0) {
        Toplevel* toplevel = self->toplevel();
        if (auto* stage
            = atomPointer<ScriptObject>(callByDispatchId(toplevel, self, DisplayObjectDispatch::stage_get)))
            callByDispatchId(toplevel, stage, platformlib::StageDispatch::focus_set, self->toAtom());
        return;
    }
    fields.setFramesSincePaste(since + 1);
    if (since != 2)
        return;
    BodyScope s(env);
    Atom later = kUndefinedAtom;
    const Atom caught = s.tryCatch([&] { later = hostclipboard::readText(self); });
    if (caught == kUndefinedAtom)
        trace(self, { text(self, "later read"), later });
    else
        trace(self, { text(self, "later read caught"), s.get(caught, "errorID") });
}

// public function HostFilePromise(path:String = null, async:Boolean = false)
void HostFilePromise_construct(ScriptObject* self, String* p_path, bool p_async, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    hostscriptlib::HostFilePromiseSlotsAccess<> fields(self);
    fields.setPath(p_path);
    fields.setAsync(p_async);
}

// public function open():IDataInput
ScriptObject* HostFilePromise_open(ScriptObject* self, MethodEnv*)
{
    Atom noArgs[1] = { kNullObjectAtom };
    return atomPointer<ScriptObject>(builtinlib::ByteArray_new(self->toplevel(), 0, noArgs));
}

// public function close():void
void HostFilePromise_close(ScriptObject*, MethodEnv*)
{
}

// public function reportError(e:ErrorEvent):void
void HostFilePromise_reportError(ScriptObject*, TextEventObject*, MethodEnv*)
{
}

// public function HostTone()
void HostTone_construct(SoundObject* self, MethodEnv* env)
{
    Atom noArgs[1] = { self->toAtom() };
    callSuperConstructor(env, self->toAtom(), 0, noArgs);
}

namespace {

// sound.play(0, loops, new SoundTransform(1, pan)), listened to for its
// end by self.
void playListened(MovieClipObject* self, Atom sound, int32_t loops, double pan)
{
    Toplevel* toplevel = self->toplevel();
    Atom transformArgs[3]
        = { kNullObjectAtom, self->core()->doubleToAtom(1), self->core()->doubleToAtom(pan) };
    const Atom transform = platformlib::SoundTransform_new(toplevel, 2, transformArgs);
    const Atom channel = callByDispatchId(toplevel, atomPointer<ScriptObject>(sound),
        platformlib::SoundDispatch::play, self->core()->doubleToAtom(0), intToAtom(loops), transform);
    if (!atomIsObject(channel)) {
        trace(self, { text(self, "HostSound refused") });
        return;
    }
    listen(atomPointer<ScriptObject>(channel), "soundComplete", method(self, "onComplete"));
}

// A new HostTone: the class as the movie's own code finds it, by its
// linked name.
Atom newTone(MovieClipObject* self)
{
    ClassClosure* toneClass = static_cast<PlayerToplevel*>(self->toplevel())
                                  ->findSymbolClass(self->core()->internStringLatin1("HostTone"));
    Atom receiver[1] = { toneClass->toAtom() };
    return toneClass->construct(0, receiver);
}

Atom newPlainSound(MovieClipObject* self)
{
    Atom receiver[1] = { kNullObjectAtom };
    return platformlib::Sound_new(self->toplevel(), 0, receiver);
}

// The sine's deliveries: two full ones keep it going, the short third
// ends it.
constexpr int32_t kSineDeliveries[] = { 2048, 2048, 2047 };
constexpr double kSineLevel = 0.25;
int g_sineDelivery = 0;
int32_t g_sineFrame = 0;

// 4,410 frames of 0.5 on both sides, at 44.1 kHz.
void playPcm(MovieClipObject* self)
{
    Toplevel* toplevel = self->toplevel();
    Atom noArgs[1] = { kNullObjectAtom };
    auto* bytes = atomPointer<ByteArrayObject>(builtinlib::ByteArray_new(toplevel, 0, noArgs));
    for (int i = 0; i < 2 * 4410; ++i)
        bytes->writeFloat(0.5);
    bytes->setPosition(0);
    const Atom sound = newPlainSound(self);
    atomPointer<SoundObject>(sound)->loadPCMFromByteArray(
        bytes, 4410, self->core()->internStringLatin1("float"), true, 44100);
    playListened(self, sound, 0, -1);
}

} // namespace

// public function HostSound()
void HostSound_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    playListened(self, newTone(self), 2, -1);
    trace(self, { text(self, "HostSound playing") });
}

// public function onComplete(e:Event):void
void HostSound_onComplete(MovieClipObject* self, EventObject* p_e, MethodEnv*)
{
    trace(self, { typeOf(p_e) });
    static int completions = 0;
    switch (++completions) {
    case 1: {
        const Atom sine = newPlainSound(self);
        listen(atomPointer<ScriptObject>(sine), "sampleData", method(self, "onSampleData"));
        playListened(self, sine, 0, -1);
        break;
    }
    case 2:
        playPcm(self);
        break;
    case 3: {
        // Everything the player plays from now on is silenced.
        Toplevel* toplevel = self->toplevel();
        Atom transformArgs[2] = { kNullObjectAtom, self->core()->doubleToAtom(0) };
        const Atom silent = platformlib::SoundTransform_new(toplevel, 1, transformArgs);
        callByDispatchId(toplevel, platformlib::SoundMixer_class<ClassClosure>(toplevel),
            platformlib::SoundMixerDispatch::class_soundTransform_set, silent);
        playListened(self, newTone(self), 0, 0);
        break;
    }
    default:
        break;
    }
}

// public function onSampleData(e:SampleDataEvent):void
void HostSound_onSampleData(MovieClipObject*, EventObject* p_e, MethodEnv*)
{
    ByteArrayObject* data = platformlib::SampleDataEventSlotsAccess<>(p_e).m_data();
    if (!data || g_sineDelivery >= int(std::size(kSineDeliveries)))
        return;
    const int32_t frames = kSineDeliveries[g_sineDelivery++];
    for (int32_t i = 0; i < frames; ++i, ++g_sineFrame) {
        // 441 Hz, starting at its crest.
        const double value = kSineLevel * std::sin(3.14159265358979 * (g_sineFrame + 25) / 50.0);
        data->writeFloat(value);
        data->writeFloat(value);
    }
}

// public function HostGestures()
void HostGestures_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* toplevel = self->toplevel();
    ScriptObject* multitouch = platformlib::Multitouch_class<ClassClosure>(toplevel);
    callByDispatchId(toplevel, multitouch, MultitouchDispatch::class_inputMode_set, text(self, "gesture"));
    trace(self,
        { text(self, "inputMode"),
            callByDispatchId(toplevel, multitouch, MultitouchDispatch::class_inputMode_get) });
    auto* stage
        = atomPointer<ScriptObject>(callByDispatchId(toplevel, self, DisplayObjectDispatch::stage_get));
    for (const char* type : { "mouseDown", "mouseUp" })
        listen(stage, type, method(self, "onMouse"));
    for (const char* type :
        { "gestureZoom", "gestureRotate", "gesturePan", "gestureSwipe", "gestureTwoFingerTap" })
        listen(stage, type, method(self, "onGesture"));
    listenToApplication(self, { "status", "invoke" });
}

// public function onApplication(e:Event):void
void HostGestures_onApplication(MovieClipObject* self, EventObject* p_e, MethodEnv*)
{
    traceApplicationEvent(self, p_e);
}

// public function onMouse(e:MouseEvent):void
void HostGestures_onMouse(MovieClipObject* self, MouseEventObject* p_e, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    trace(self,
        { typeOf(p_e), callByDispatchId(toplevel, p_e, MouseEventDispatch::stageX_get),
            callByDispatchId(toplevel, p_e, MouseEventDispatch::stageY_get) });
}

// public function onGesture(e:Event):void
void HostGestures_onGesture(MovieClipObject* self, EventObject* p_e, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    const auto field = [&](const char* name) {
        return toplevel->getPublicProperty(p_e->toAtom(), self->core()->internStringLatin1(name));
    };
    const bool transform = !self->core()->atomToString(typeOf(p_e))->equalsLatin1("gestureTwoFingerTap");
    if (!transform) {
        trace(self, { typeOf(p_e), field("phase"), field("stageX"), field("stageY") });
        return;
    }
    trace(self,
        { typeOf(p_e), field("phase"), field("stageX"), field("stageY"), text(self, "scale"), field("scaleX"),
            text(self, "offset"), field("offsetX"), field("offsetY") });
}

// --- The hit-area movie ----------------------------------------------------------------------

// public function HostHitAreas()
void HostHitAreas_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* toplevel = self->toplevel();
    auto* stage
        = atomPointer<ScriptObject>(callByDispatchId(toplevel, self, DisplayObjectDispatch::stage_get));
    listen(stage, "mouseDown", method(self, "onDown"));
    callByDispatchId(
        toplevel, self, MovieClipDispatch::addFrameScript, intToAtom(0), method(self, "firstFrame"));
}

// public function firstFrame():void
void HostHitAreas_firstFrame(MovieClipObject* self, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    const auto child = [&](const char* name) {
        return callByDispatchId(
            toplevel, self, DisplayObjectContainerDispatch::getChildByName, text(self, name));
    };
    const Atom target = child("target");
    const Atom area = child("area");
    const Atom field = child("field");
    const Atom turned = child("turned");
    if (!atomIsObject(target) || !atomIsObject(area) || !atomIsObject(field) || !atomIsObject(turned))
        return;
    callByDispatchId(toplevel, atomPointer<ScriptObject>(area),
        platformlib::InteractiveObjectDispatch::mouseEnabled_set, kFalseAtom);
    callByDispatchId(
        toplevel, atomPointer<ScriptObject>(target), platformlib::SpriteDispatch::hitArea_set, area);
    // The field's position is its box's corner, off its origin.
    auto* box = atomPointer<ScriptObject>(field);
    trace(self,
        { text(self, "field"), callByDispatchId(toplevel, box, DisplayObjectDispatch::x_get),
            callByDispatchId(toplevel, box, DisplayObjectDispatch::y_get) });
    // A mirrored clip turned about y stays a mirror.
    auto* clip = atomPointer<ScriptObject>(turned);
    callByDispatchId(toplevel, clip, DisplayObjectDispatch::scaleX_set, self->core()->doubleToAtom(-1));
    callByDispatchId(toplevel, clip, DisplayObjectDispatch::rotationY_set, self->core()->doubleToAtom(30));
    trace(self,
        { text(self, "turned"), callByDispatchId(toplevel, clip, DisplayObjectDispatch::rotation_get),
            callByDispatchId(toplevel, clip, DisplayObjectDispatch::scaleX_get) });
    callByDispatchId(toplevel, self, MovieClipDispatch::stop);
}

namespace {

// A press heard on the stage, traced by its target's name ("stage" for the
// stage) and its stage point; the target.
ScriptObject* traceDown(MovieClipObject* self, MouseEventObject* event)
{
    Toplevel* toplevel = self->toplevel();
    auto* target = atomPointer<ScriptObject>(callByDispatchId(toplevel, event, EventDispatch::target_get));
    const Atom stage = callByDispatchId(toplevel, self, DisplayObjectDispatch::stage_get);
    const Atom name = target && target->toAtom() != stage
        ? callByDispatchId(toplevel, target, DisplayObjectDispatch::name_get)
        : text(self, "stage");
    trace(self,
        { text(self, "down"), name, callByDispatchId(toplevel, event, MouseEventDispatch::stageX_get),
            callByDispatchId(toplevel, event, MouseEventDispatch::stageY_get) });
    return target;
}

} // namespace

// public function onDown(e:MouseEvent):void
void HostHitAreas_onDown(MovieClipObject* self, MouseEventObject* p_e, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    ScriptObject* target = traceDown(self, p_e);
    const Atom stage = callByDispatchId(toplevel, self, DisplayObjectDispatch::stage_get);
    // The pressed button, which holds the keyboard focus, hides: the focus
    // leaves it.
    const Atom button = callByDispatchId(
        toplevel, self, DisplayObjectContainerDispatch::getChildByName, text(self, "button"));
    if (target && target->toAtom() == button) {
        auto* stageObject = atomPointer<ScriptObject>(stage);
        const auto focus = [&] {
            const Atom held = callByDispatchId(toplevel, stageObject, platformlib::StageDispatch::focus_get);
            return held == target->toAtom() ? text(self, "button")
                                            : (atomIsObject(held) ? text(self, "other") : text(self, "none"));
        };
        trace(self, { text(self, "focus"), focus() });
        callByDispatchId(toplevel, target, DisplayObjectDispatch::visible_set, kFalseAtom);
        trace(self, { text(self, "focus"), focus() });
    }
}

// --- Taps in full screen with a source rectangle ---------------------------------------

// public function HostFullScreenTaps()
void HostFullScreenTaps_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* toplevel = self->toplevel();
    auto* stage
        = atomPointer<ScriptObject>(callByDispatchId(toplevel, self, DisplayObjectDispatch::stage_get));
    Atom source[5] = { kUndefinedAtom, intToAtom(40), intToAtom(30), intToAtom(80), intToAtom(40) };
    callByDispatchId(toplevel, stage, platformlib::StageDispatch::fullScreenSourceRect_set,
        platformlib::Rectangle_new(toplevel, 4, source));
    listen(stage, "mouseDown", method(self, "onDown"));
}

// public function onDown(e:MouseEvent):void
void HostFullScreenTaps_onDown(MovieClipObject* self, MouseEventObject* p_e, MethodEnv*)
{
    traceDown(self, p_e);
}

// --- The drop-target movie -------------------------------------------------------------

// public function HostDropTargets()
void HostDropTargets_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    auto* stage = atomPointer<ScriptObject>(
        callByDispatchId(self->toplevel(), self, DisplayObjectDispatch::stage_get));
    listen(stage, "mouseDown", method(self, "onDown"));
    listen(stage, "mouseUp", method(self, "onUp"));
}

// public function onDown(e:MouseEvent):void
void HostDropTargets_onDown(MovieClipObject* self, MouseEventObject* p_e, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    // The press reaches the clip whose shape it lands on.
    const Atom clip = callByDispatchId(toplevel, p_e, EventDispatch::target_get);
    for (const char* name : { "a", "b" }) {
        const Atom named = callByDispatchId(
            toplevel, self, DisplayObjectContainerDispatch::getChildByName, text(self, name));
        if (atomIsObject(named) && named == clip)
            callByDispatchId(
                toplevel, atomPointer<ScriptObject>(named), SpriteDispatch::startDrag, kFalseAtom, kNullAtom);
    }
}

// public function onUp(e:MouseEvent):void
void HostDropTargets_onUp(MovieClipObject* self, MouseEventObject*, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    callByDispatchId(toplevel, self, SpriteDispatch::stopDrag);
    // The name of the clip that holds what the named clip was dropped on.
    const auto droppedOn = [&](const char* name) {
        const Atom clip = callByDispatchId(
            toplevel, self, DisplayObjectContainerDispatch::getChildByName, text(self, name));
        const Atom dropped = atomIsObject(clip)
            ? callByDispatchId(toplevel, atomPointer<ScriptObject>(clip), SpriteDispatch::dropTarget_get)
            : kNullAtom;
        const Atom holder = atomIsObject(dropped) ? callByDispatchId(toplevel,
                                atomPointer<ScriptObject>(dropped), DisplayObjectDispatch::parent_get)
                                                  : kNullAtom;
        return atomIsObject(holder)
            ? callByDispatchId(toplevel, atomPointer<ScriptObject>(holder), DisplayObjectDispatch::name_get)
            : text(self, "none");
    };
    trace(self, { text(self, "drop"), text(self, "a"), droppedOn("a"), text(self, "b"), droppedOn("b") });
}

// --- The vsync movie --------------------------------------------------------------------

// public function HostVSync()
void HostVSync_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    auto* stage = atomPointer<ScriptObject>(
        callByDispatchId(self->toplevel(), self, DisplayObjectDispatch::stage_get));
    listen(stage, "vSyncStateChangeAvailability", method(self, "onAvailability"));
}

// public function onAvailability(e:VsyncStateChangeAvailabilityEvent):void
void HostVSync_onAvailability(MovieClipObject* self, EventObject* p_e, MethodEnv*)
{
    trace(self,
        { text(self, "vsync"),
            callByDispatchId(self->toplevel(), p_e,
                platformlib::VsyncStateChangeAvailabilityEventDispatch::available_get) });
}

// --- The dropped-clips movie -----------------------------------------------------------

namespace {

constexpr int32_t kDroppedPerFrame = 20;

// A red square of side pixels drawn into object's graphics.
void drawSquare(ScriptObject* object, int32_t side)
{
    Toplevel* toplevel = object->toplevel();
    auto* graphics
        = atomPointer<ScriptObject>(callByDispatchId(toplevel, object, SpriteDispatch::graphics_get));
    callByDispatchId(toplevel, graphics, platformlib::GraphicsDispatch::beginFill, intToAtom(0xFF0000));
    callByDispatchId(toplevel, graphics, platformlib::GraphicsDispatch::drawRect, intToAtom(0), intToAtom(0),
        intToAtom(side), intToAtom(side));
}

// Each made clip stays on this call's stack only, which is gone by the
// collection of the next frame: a sprite that listens to "enterFrame" and
// holds a movie clip with a drawing, and a sprite placed under "placed"
// and removed again.
[[gnu::noinline]] void makeDroppedClips(MovieClipObject* self, ScriptObject* made)
{
    Toplevel* toplevel = self->toplevel();
    auto* placed = atomPointer<ScriptObject>(callByDispatchId(
        toplevel, self, DisplayObjectContainerDispatch::getChildByName, text(self, "placed")));
    for (int32_t i = 0; i < kDroppedPerFrame; ++i) {
        Atom none[1] = { kUndefinedAtom };
        auto* sprite = atomPointer<ScriptObject>(platformlib::Sprite_new<ClassClosure>(toplevel, 0, none));
        const Atom clip = platformlib::MovieClip_new<ClassClosure>(toplevel, 0, none);
        listen(sprite, "enterFrame", method(self, "onTick"));
        drawSquare(atomPointer<ScriptObject>(clip), 5);
        callByDispatchId(toplevel, sprite, DisplayObjectContainerDispatch::addChild, clip);
        const Atom inner = platformlib::Sprite_new<ClassClosure>(toplevel, 0, none);
        callByDispatchId(toplevel, placed, DisplayObjectContainerDispatch::addChild, inner);
        callByDispatchId(toplevel, placed, DisplayObjectContainerDispatch::removeChild, inner);
        for (const Atom key : { sprite->toAtom(), clip, inner })
            made->setAtomProperty(key, kTrueAtom);
    }
}

int32_t keyCount(ScriptObject* dictionary)
{
    int32_t count = 0;
    for (int32_t i = dictionary->nextNameIndex(0); i > 0; i = dictionary->nextNameIndex(i))
        ++count;
    return count;
}

} // namespace

// public function HostDroppedClips()
void HostDroppedClips_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* toplevel = self->toplevel();
    hostscriptlib::HostDroppedClipsSlotsAccess<> fields(self);
    Atom weakKeys[2] = { kUndefinedAtom, kTrueAtom };
    fields.setMade(static_cast<DictionaryObject*>(
        atomPointer<ScriptObject>(builtinlib::Dictionary_new<ClassClosure>(toplevel, 1, weakKeys))));
    // A sprite placed at (30, 10), and one placed at (70, 40), then removed
    // and held by the field.
    for (const int32_t x : { 30, 70 }) {
        Atom none[1] = { kUndefinedAtom };
        auto* sprite = static_cast<SpriteObject*>(
            atomPointer<ScriptObject>(platformlib::Sprite_new<ClassClosure>(toplevel, 0, none)));
        drawSquare(sprite, 20);
        callByDispatchId(
            toplevel, sprite, DisplayObjectDispatch::name_set, text(self, x == 30 ? "placed" : "held"));
        callByDispatchId(toplevel, sprite, DisplayObjectDispatch::x_set, intToAtom(x));
        callByDispatchId(toplevel, sprite, DisplayObjectDispatch::y_set, intToAtom(x == 30 ? 10 : 40));
        callByDispatchId(toplevel, self, DisplayObjectContainerDispatch::addChild, sprite->toAtom());
        fields.made()->setAtomProperty(sprite->toAtom(), kTrueAtom);
        if (x == 70) {
            callByDispatchId(toplevel, self, DisplayObjectContainerDispatch::removeChild, sprite->toAtom());
            fields.setHeld(sprite);
        }
    }
    listen(self, "enterFrame", method(self, "onFrame"));
}

// public function onFrame(e:Event):void
void HostDroppedClips_onFrame(MovieClipObject* self, EventObject*, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    hostscriptlib::HostDroppedClipsSlotsAccess<> fields(self);
    const int32_t frame = fields.frames() + 1;
    fields.setFrames(frame);
    callByDispatchId(
        toplevel, platformlib::System_class<ClassClosure>(toplevel), platformlib::SystemDispatch::class_gc);
    trace(self,
        { text(self, "frame"), intToAtom(frame), text(self, "live"), intToAtom(keyCount(fields.made())) });
    if (frame == 4) {
        SpriteObject* held = fields.held();
        callByDispatchId(toplevel, self, DisplayObjectContainerDispatch::addChild, held->toAtom());
        trace(self,
            { text(self, "held"), callByDispatchId(toplevel, held, DisplayObjectDispatch::name_get),
                callByDispatchId(toplevel, held, DisplayObjectDispatch::x_get),
                callByDispatchId(toplevel, held, DisplayObjectDispatch::y_get) });
    }
    makeDroppedClips(self, fields.made());
}

// public function onTick(e:Event):void
void HostDroppedClips_onTick(MovieClipObject*, EventObject*, MethodEnv*)
{
}

// --- The telemetry-clips movie -----------------------------------------------------------------

// public function HostTelemetryClips()
void HostTelemetryClips_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* toplevel = self->toplevel();
    // The second registration of a name is refused; the first stays.
    Atom registered[2];
    for (Atom& result : registered)
        result = callByDispatchId(toplevel, platformlib::Telemetry_class<ClassClosure>(toplevel),
            platformlib::TelemetryDispatch::class_registerCommandHandler, text(self, "parlour.double"),
            method(self, "answer"));
    trace(self, { text(self, "registered"), registered[0], registered[1] });
    listen(self, "enterFrame", method(self, "onMetricFrame"));
}

// public function onMetricFrame(e:Event):void
void HostTelemetryClips_onMetricFrame(MovieClipObject* self, EventObject*, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    hostscriptlib::HostDroppedClipsSlotsAccess<> fields(self);
    ClassClosure* telemetry = platformlib::Telemetry_class<ClassClosure>(toplevel);
    callByDispatchId(toplevel, telemetry, platformlib::TelemetryDispatch::class_sendMetric,
        text(self, "parlour.frame"), intToAtom(fields.frames()));
    // A bitmap made, the placed sprite drawn into it and its left half
    // copied over its right (their records: the bitmap's size, the draw's
    // and the copy's rectangles).
    if (fields.frames() == 2) {
        Atom size[5] = { kNullObjectAtom, intToAtom(8), intToAtom(4), kTrueAtom, uintToAtom(0) };
        auto* data = atomPointer<ScriptObject>(platformlib::BitmapData_new<ClassClosure>(toplevel, 4, size));
        callByDispatchId(toplevel, data, platformlib::BitmapDataDispatch::draw,
            callByDispatchId(
                toplevel, self, DisplayObjectContainerDispatch::getChildByName, text(self, "placed")));
        Atom half[5] = { kNullObjectAtom, intToAtom(0), intToAtom(0), intToAtom(4), intToAtom(4) };
        Atom right[3] = { kNullObjectAtom, intToAtom(4), intToAtom(0) };
        callByDispatchId(toplevel, data, platformlib::BitmapDataDispatch::copyPixels, data->toAtom(),
            platformlib::Rectangle_new(toplevel, 4, half), platformlib::Point_new(toplevel, 2, right));
    }
    // A name of the runtime's own is refused.
    if (fields.frames() == 1) {
        ExceptionFrame frame;
        frame.beginTry(self->core(), ExceptionFrame::kCatchEverything);
        try {
            callByDispatchId(toplevel, telemetry, platformlib::TelemetryDispatch::class_sendMetric,
                text(self, ".x"), intToAtom(1));
            frame.endTry();
            trace(self, { text(self, "reserved accepted") });
        } catch (const ScriptException& e) {
            frame.beginCatch();
            auto* error = dynamic_cast<ErrorObject*>(atomPointer<ScriptObject>(e.atom()));
            trace(self, { text(self, "reserved"), intToAtom(error ? error->errorID() : 0) });
        }
    }
    // The host leaves once it has heard 40 frames; a headless run's frames
    // follow each other as fast as they are made, so from then on a frame
    // rests while the stream still holds the connection, giving the host's
    // close time to arrive before the frame that looks.
    if (fields.frames() > 40 && fields.frames() < 58
        && callByDispatchId(toplevel, telemetry, platformlib::TelemetryDispatch::class_connected_get)
            == kTrueAtom)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Late in the run, after the host went: no connection, no clock.
    if (fields.frames() == 58)
        trace(self,
            { text(self, "telemetry"),
                callByDispatchId(toplevel, telemetry, platformlib::TelemetryDispatch::class_connected_get),
                callByDispatchId(
                    toplevel, telemetry, platformlib::TelemetryDispatch::class_spanMarker_get) });
}

// public function answer(params:Array):*
// Twice the number sent; "error" throws TypeError 1009, "text" a string.
Atom HostTelemetryClips_answer(MovieClipObject* self, ArrayObject* params, MethodEnv*)
{
    TvmCore* core = self->core();
    const Atom first = params && params->getLength() > 0 ? params->getUintProperty(0) : kUndefinedAtom;
    const auto is = [](Atom value, const char* wanted) {
        return atomIsString(value) && atomPointer<String>(value)->equalsLatin1(wanted);
    };
    if (is(first, "error"))
        self->toplevel()->throwTypeError(1009);
    if (is(first, "text"))
        core->throwAtom(text(self, "not an error"));
    return intToAtom(2 * core->atomToInt32(first));
}

// --- The composition movie -------------------------------------------------------------------

// public function HostComposer()
void HostComposer_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* toplevel = self->toplevel();
    listen(self, "imeStartComposition", method(self, "onStart"));
    listen(self, "textInput", method(self, "onText"));
    auto* stage
        = atomPointer<ScriptObject>(callByDispatchId(toplevel, self, DisplayObjectDispatch::stage_get));
    callByDispatchId(toplevel, stage, platformlib::StageDispatch::focus_set, self->toAtom());
}

// public function onStart(e:IMEEvent):void
void HostComposer_onStart(MovieClipObject* self, TextEventObject* p_e, MethodEnv*)
{
    trace(self, { text(self, "start") });
    callByDispatchId(self->toplevel(), p_e, platformlib::IMEEventDispatch::imeClient_set, self->toAtom());
}

// public function onText(e:TextEvent):void
void HostComposer_onText(MovieClipObject* self, TextEventObject* p_e, MethodEnv*)
{
    trace(self,
        { typeOf(p_e),
            self->toplevel()->getPublicProperty(p_e->toAtom(), self->core()->internStringLatin1("text")) });
}

// public function updateComposition(text:String, attributes:Object, compositionStartIndex:int,
//     compositionEndIndex:int):void
void HostComposer_updateComposition(MovieClipObject* self, String* p_text, Atom p_attributes,
    int32_t p_compositionStartIndex, int32_t p_compositionEndIndex, MethodEnv*)
{
    std::string clauses = "none";
    if (atomIsObject(p_attributes)) {
        auto* ranges = atomPointer<ScriptObject>(p_attributes);
        const int32_t count = self->core()->atomToInt32(
            self->toplevel()->getPublicProperty(p_attributes, self->core()->internStringLatin1("length")));
        clauses.clear();
        for (int32_t i = 0; i < count; ++i) {
            platformlib::CompositionAttributeRangeSlotsAccess<ScriptObject> range(
                atomPointer<ScriptObject>(ranges->getUintProperty(uint32_t(i))));
            clauses += (i ? "," : "") + std::to_string(range.relativeStart()) + "-"
                + std::to_string(range.relativeEnd()) + (range.selected() ? "*" : "");
        }
    }
    trace(self,
        { text(self, "update"), p_text->toAtom(), text(self, clauses.c_str()),
            intToAtom(p_compositionStartIndex), intToAtom(p_compositionEndIndex) });
}

// public function confirmComposition(text:String = null, preserveSelection:Boolean = false):void
void HostComposer_confirmComposition(MovieClipObject* self, String* p_text, bool, MethodEnv*)
{
    trace(self, { text(self, "confirm"), p_text ? p_text->toAtom() : kNullObjectAtom });
}

// Fixed answers, so that the bridge's conversions show: the composition
// runs from 1 to 3, the selection from 4 back to 2, each character's bounds
// lie at (10.4, 20.6), 5 by 5 (from index 100 on it throws), and the text
// of a range is "[begin,end)" (none for an empty range).

// public function getTextBounds(startIndex:int, endIndex:int):Rectangle
ScriptObject* HostComposer_getTextBounds(MovieClipObject* self, int32_t p_startIndex, int32_t, MethodEnv*)
{
    TvmCore* core = self->core();
    if (p_startIndex >= 100) {
        ClassClosure* error = self->toplevel()->builtinClass(kClassError);
        Atom args[2] = { error->toAtom(), text(self, "no bounds there") };
        core->throwAtom(error->construct(1, args));
    }
    Atom argv[5]
        = { kNullObjectAtom, core->doubleToAtom(10.4), core->doubleToAtom(20.6), intToAtom(5), intToAtom(5) };
    return atomPointer<ScriptObject>(platformlib::Rectangle_new(self->toplevel(), 4, argv));
}

// public function get compositionStartIndex():int
int32_t HostComposer_get_compositionStartIndex(MovieClipObject*, MethodEnv*)
{
    return 1;
}

// public function get compositionEndIndex():int
int32_t HostComposer_get_compositionEndIndex(MovieClipObject*, MethodEnv*)
{
    return 3;
}

// public function get verticalTextLayout():Boolean
bool HostComposer_get_verticalTextLayout(MovieClipObject*, MethodEnv*)
{
    return false;
}

// public function get selectionAnchorIndex():int
int32_t HostComposer_get_selectionAnchorIndex(MovieClipObject*, MethodEnv*)
{
    return 4;
}

// public function get selectionActiveIndex():int
int32_t HostComposer_get_selectionActiveIndex(MovieClipObject*, MethodEnv*)
{
    return 2;
}

// public function selectRange(anchorIndex:int, activeIndex:int):void
void HostComposer_selectRange(MovieClipObject* self, int32_t p_anchorIndex, int32_t p_activeIndex, MethodEnv*)
{
    trace(self, { text(self, "select"), intToAtom(p_anchorIndex), intToAtom(p_activeIndex) });
}

// public function getTextInRange(startIndex:int = -1, endIndex:int = -1):String
String* HostComposer_getTextInRange(
    MovieClipObject* self, int32_t p_startIndex, int32_t p_endIndex, MethodEnv*)
{
    if (p_startIndex >= p_endIndex)
        return self->core()->emptyString();
    const std::string range = "[" + std::to_string(p_startIndex) + "," + std::to_string(p_endIndex) + ")";
    return self->core()->newStringLatin1(range.c_str());
}

// --- HostSockets ----------------------------------------------------------------------

namespace {

// An event's type and errorID, as a line of the trace.
void traceErrorEvent(ScriptObject* self, const char* who, EventObject* event)
{
    Atom id
        = self->toplevel()->getPublicProperty(event->toAtom(), self->core()->internStringLatin1("errorID"));
    trace(self, { text(self, who), typeOf(event), id });
}

// The last of the five sockets' ends (three closes, one datagram back,
// the secure echo) ends the run.
void countClose(MovieClipObject* self)
{
    hostscriptlib::HostSocketsSlotsAccess<> fields(self);
    fields.setCloses(fields.closes() + 1);
    if (fields.closes() < 5)
        return;
    Toplevel* toplevel = self->toplevel();
    ScriptObject* applicationClass = platformlib::NativeApplication_class<ClassClosure>(toplevel);
    auto* application = atomPointer<ScriptObject>(callByDispatchId(
        toplevel, applicationClass, platformlib::NativeApplicationDispatch::class_nativeApplication_get));
    callByDispatchId(toplevel, application, platformlib::NativeApplicationDispatch::exit, intToAtom(0));
}

// Whether a status event's code is the one wanted.
bool codeIs(ScriptObject* self, Atom code, const char* wanted)
{
    return atomIsString(code)
        && self->core()->internString(self->core()->atomToString(code))
        == self->core()->internStringLatin1(wanted);
}

// The port a socket test's peer listens on, from the file beside the
// movie the test writes: a loader whose "complete" calls the movie's
// onPort (or the method named) and whose "ioError" its onError.
URLLoaderObject* loadPortFile(MovieClipObject* self, const char* file, const char* onLoaded = "onPort")
{
    Toplevel* toplevel = self->toplevel();
    Atom noArgs[2] = { kUndefinedAtom, kNullObjectAtom };
    auto* loader = atomPointer<ScriptObject>(platformlib::URLLoader_new<ClassClosure>(toplevel, 0, noArgs));
    listen(loader, "complete", method(self, onLoaded));
    listen(loader, "ioError", method(self, "onError"));
    callByDispatchId(
        toplevel, loader, platformlib::URLLoaderDispatch::load, requestFor(self, file)->toAtom());
    return static_cast<URLLoaderObject*>(loader);
}

// The whole numbers of the loaded file, in order.
std::vector<int32_t> loadedNumbers(MovieClipObject* self, URLLoaderObject* loader)
{
    const Atom data
        = self->toplevel()->getPublicProperty(loader->toAtom(), self->core()->internStringLatin1("data"));
    std::vector<int32_t> numbers;
    if (!atomIsString(data))
        return numbers;
    std::istringstream words(StringUtf8Copy(atomPointer<String>(data)).c_str());
    for (int32_t number; words >> number;)
        numbers.push_back(number);
    return numbers;
}

// The loaded file's port: its first number (what follows it, if anything,
// is the movie's own settings).
Atom loadedPort(MovieClipObject* self, URLLoaderObject* loader)
{
    const std::vector<int32_t> numbers = loadedNumbers(self, loader);
    return intToAtom(numbers.empty() ? 0 : numbers.front());
}

// The loaded file's number at index, or fallback when it has none there.
int32_t loadedSetting(MovieClipObject* self, URLLoaderObject* loader, size_t index, int32_t fallback)
{
    const std::vector<int32_t> numbers = loadedNumbers(self, loader);
    return index < numbers.size() ? numbers[index] : fallback;
}

} // namespace

// public function HostSockets()
void HostSockets_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    hostscriptlib::HostSocketsSlotsAccess<>(self).setPortLoader(loadPortFile(self, "sockets-port.txt"));
    hostscriptlib::HostSocketsSlotsAccess<>(self).setTlsPortLoader(
        loadPortFile(self, "sockets-tls-port.txt", "onTlsPort"));
}

// public function onPort(e:Event):void
void HostSockets_onPort(MovieClipObject* self, EventObject*, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    hostscriptlib::HostSocketsSlotsAccess<> fields(self);
    const Atom port = loadedPort(self, fields.portLoader());
    const Atom host = text(self, "127.0.0.1");
    Atom noArgs[1] = { kUndefinedAtom };
    auto* socket = atomPointer<SocketObject>(platformlib::Socket_new<ClassClosure>(toplevel, 0, noArgs));
    fields.setSocket(socket);
    listen(socket, "connect", method(self, "onConnect"));
    listen(socket, "socketData", method(self, "onSocketData"));
    listen(socket, "outputProgress", method(self, "onOutputProgress"));
    listen(socket, "close", method(self, "onClose"));
    listen(socket, "ioError", method(self, "onError"));
    listen(socket, "securityError", method(self, "onError"));
    callByDispatchId(toplevel, socket, platformlib::SocketDispatch::connect, host, port);
    auto* objects = atomPointer<SocketObject>(platformlib::Socket_new<ClassClosure>(toplevel, 0, noArgs));
    fields.setObjectSocket(objects);
    listen(objects, "connect", method(self, "onObjectConnect"));
    listen(objects, "socketData", method(self, "onObjectData"));
    listen(objects, "close", method(self, "onObjectClose"));
    listen(objects, "ioError", method(self, "onError"));
    listen(objects, "securityError", method(self, "onError"));
    callByDispatchId(toplevel, objects, platformlib::SocketDispatch::objectEncoding_set, intToAtom(0));
    callByDispatchId(toplevel, objects, platformlib::SocketDispatch::connect, host, port);
    auto* xml = atomPointer<XMLSocketObject>(platformlib::XMLSocket_new<ClassClosure>(toplevel, 0, noArgs));
    fields.setXmlSocket(xml);
    listen(xml, "connect", method(self, "onXMLConnect"));
    listen(xml, "data", method(self, "onXMLData"));
    listen(xml, "close", method(self, "onXMLClose"));
    listen(xml, "ioError", method(self, "onError"));
    listen(xml, "securityError", method(self, "onError"));
    callByDispatchId(toplevel, xml, platformlib::XMLSocketDispatch::connect, host, port);
    auto* udp = atomPointer<DatagramSocketObject>(
        platformlib::DatagramSocket_new<ClassClosure>(toplevel, 0, noArgs));
    fields.setDatagramSocket(udp);
    listen(udp, "data", method(self, "onDatagram"));
    listen(udp, "ioError", method(self, "onError"));
    callByDispatchId(toplevel, udp, platformlib::DatagramSocketDispatch::receive);
    auto* cone = atomPointer<ByteArrayObject>(builtinlib::ByteArray_new(toplevel, 0, noArgs));
    cone->stream().write("cone", 4);
    callByDispatchId(toplevel, udp, platformlib::DatagramSocketDispatch::send, cone->toAtom(), intToAtom(0),
        intToAtom(0), host, port);
    trace(self, { text(self, "HostSockets connecting to port"), port });
}

// public function onConnect(e:Event):void
void HostSockets_onConnect(MovieClipObject* self, EventObject*, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    SocketObject* socket = hostscriptlib::HostSocketsSlotsAccess<>(self).socket();
    trace(self, { text(self, "Socket connect") });
    callByDispatchId(toplevel, socket, platformlib::SocketDispatch::writeUTFBytes, text(self, "hello"));
    callByDispatchId(toplevel, socket, platformlib::SocketDispatch::writeInt, intToAtom(2027));
    callByDispatchId(toplevel, socket, platformlib::SocketDispatch::flush);
}

// public function onOutputProgress(e:Event):void
void HostSockets_onOutputProgress(MovieClipObject* self, EventObject* p_e, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    const Atom pending
        = toplevel->getPublicProperty(p_e->toAtom(), self->core()->internStringLatin1("bytesPending"));
    if (self->core()->atomToInt32(pending) != 0)
        return;
    trace(self, { text(self, "Socket"), p_e->toAtom() });
}

// public function onSocketData(e:ProgressEvent):void
void HostSockets_onSocketData(MovieClipObject* self, EventObject*, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    SocketObject* socket = hostscriptlib::HostSocketsSlotsAccess<>(self).socket();
    // The echo may come in parts: read once all nine bytes are there.
    const Atom available
        = callByDispatchId(toplevel, socket, platformlib::SocketDispatch::bytesAvailable_get);
    if (self->core()->atomToInt32(available) < 9)
        return;
    const Atom word
        = callByDispatchId(toplevel, socket, platformlib::SocketDispatch::readUTFBytes, intToAtom(5));
    const Atom number = callByDispatchId(toplevel, socket, platformlib::SocketDispatch::readInt);
    trace(self, { text(self, "Socket echo"), word, number });
}

// public function onClose(e:Event):void
void HostSockets_onClose(MovieClipObject* self, EventObject*, MethodEnv*)
{
    trace(self, { text(self, "Socket close") });
    countClose(self);
}

// public function onObjectConnect(e:Event):void
void HostSockets_onObjectConnect(MovieClipObject* self, EventObject*, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    SocketObject* socket = hostscriptlib::HostSocketsSlotsAccess<>(self).objectSocket();
    // A number is nine bytes in encoding 0: its marker and a double.
    callByDispatchId(
        toplevel, socket, platformlib::SocketDispatch::writeObject, self->core()->doubleToAtom(2027.5));
    callByDispatchId(toplevel, socket, platformlib::SocketDispatch::flush);
}

// public function onObjectData(e:ProgressEvent):void
void HostSockets_onObjectData(MovieClipObject* self, EventObject*, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    SocketObject* socket = hostscriptlib::HostSocketsSlotsAccess<>(self).objectSocket();
    const Atom available
        = callByDispatchId(toplevel, socket, platformlib::SocketDispatch::bytesAvailable_get);
    if (self->core()->atomToInt32(available) < 9)
        return;
    const Atom value = callByDispatchId(toplevel, socket, platformlib::SocketDispatch::readObject);
    trace(self, { text(self, "Socket object"), value });
}

// public function onObjectClose(e:Event):void
void HostSockets_onObjectClose(MovieClipObject* self, EventObject*, MethodEnv*)
{
    trace(self, { text(self, "Socket object close") });
    countClose(self);
}

// public function onXMLConnect(e:Event):void
void HostSockets_onXMLConnect(MovieClipObject* self, EventObject*, MethodEnv*)
{
    trace(self, { text(self, "XMLSocket connect") });
    callByDispatchId(self->toplevel(), hostscriptlib::HostSocketsSlotsAccess<>(self).xmlSocket(),
        platformlib::XMLSocketDispatch::send, text(self, "scoop"));
}

// public function onXMLData(e:DataEvent):void
void HostSockets_onXMLData(MovieClipObject* self, TextEventObject* p_e, MethodEnv*)
{
    const Atom data
        = self->toplevel()->getPublicProperty(p_e->toAtom(), self->core()->internStringLatin1("data"));
    trace(self, { text(self, "XMLSocket data"), data });
}

// public function onXMLClose(e:Event):void
void HostSockets_onXMLClose(MovieClipObject* self, EventObject*, MethodEnv*)
{
    trace(self, { text(self, "XMLSocket close") });
    countClose(self);
}

// public function onDatagram(e:DatagramSocketDataEvent):void
void HostSockets_onDatagram(MovieClipObject* self, EventObject* p_e, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    const Atom data = toplevel->getPublicProperty(p_e->toAtom(), self->core()->internStringLatin1("data"));
    auto* bytes = atomPointer<ScriptObject>(data);
    callByDispatchId(toplevel, bytes, builtinlib::ByteArrayDispatch::position_set, intToAtom(0));
    const Atom word
        = callByDispatchId(toplevel, bytes, builtinlib::ByteArrayDispatch::readUTFBytes, intToAtom(4));
    trace(self, { text(self, "DatagramSocket data"), word });
    countClose(self);
}

// public function onTlsPort(e:Event):void
void HostSockets_onTlsPort(MovieClipObject* self, EventObject*, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    hostscriptlib::HostSocketsSlotsAccess<> fields(self);
    Atom noArgs[1] = { kUndefinedAtom };
    auto* secure
        = atomPointer<SecureSocketObject>(platformlib::SecureSocket_new<ClassClosure>(toplevel, 0, noArgs));
    fields.setSecureSocket(secure);
    listen(secure, "connect", method(self, "onSecureConnect"));
    listen(secure, "socketData", method(self, "onSecureData"));
    listen(secure, "ioError", method(self, "onError"));
    listen(secure, "securityError", method(self, "onError"));
    // A run without a window moves the player's clock a frame's time each
    // frame, far faster than a loaded machine's handshake runs: the movie
    // gives the handshake ten minutes of that clock, not the default 20 s.
    callByDispatchId(toplevel, secure, platformlib::SocketDispatch::timeout_set, intToAtom(600000));
    callByDispatchId(toplevel, secure, platformlib::SocketDispatch::connect, text(self, "127.0.0.1"),
        loadedPort(self, fields.tlsPortLoader()));
}

// public function onSecureConnect(e:Event):void
void HostSockets_onSecureConnect(MovieClipObject* self, EventObject*, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    SecureSocketObject* secure = hostscriptlib::HostSocketsSlotsAccess<>(self).secureSocket();
    trace(self,
        { text(self, "SecureSocket connect"),
            callByDispatchId(
                toplevel, secure, platformlib::SecureSocketDispatch::serverCertificateStatus_get) });
    callByDispatchId(
        toplevel, secure, platformlib::SocketDispatch::writeUTFBytes, text(self, "sundae upload"));
    callByDispatchId(toplevel, secure, platformlib::SocketDispatch::flush);
}

// public function onSecureData(e:ProgressEvent):void
void HostSockets_onSecureData(MovieClipObject* self, EventObject*, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    SecureSocketObject* secure = hostscriptlib::HostSocketsSlotsAccess<>(self).secureSocket();
    // The upload's echo, once all 13 bytes are back; then the socket closes.
    const Atom available
        = callByDispatchId(toplevel, secure, platformlib::SocketDispatch::bytesAvailable_get);
    if (self->core()->atomToInt32(available) < 13)
        return;
    const Atom echo
        = callByDispatchId(toplevel, secure, platformlib::SocketDispatch::readUTFBytes, intToAtom(13));
    trace(self, { text(self, "SecureSocket echo"), echo });
    callByDispatchId(toplevel, secure, platformlib::SocketDispatch::close);
    countClose(self);
}

// public function onError(e:Event):void
void HostSockets_onError(MovieClipObject* self, EventObject* p_e, MethodEnv*)
{
    traceErrorEvent(self, "HostSockets", p_e);
}

// --- HostNetConnection ----------------------------------------------------------------

namespace {

// The code of a status event's info object; undefined without one.
Atom statusCodeOf(ScriptObject* self, EventObject* e)
{
    Toplevel* toplevel = self->toplevel();
    const Atom info = toplevel->getPublicProperty(e->toAtom(), self->core()->internStringLatin1("info"));
    return atomIsObject(info) ? toplevel->getPublicProperty(info, self->core()->internStringLatin1("code"))
                              : kUndefinedAtom;
}

// A NetConnection of object encoding 0 whose status events reach the
// document's "onStatus".
ScriptObject* newHeardConnection(ScriptObject* self)
{
    Toplevel* toplevel = self->toplevel();
    Atom noArgs[1] = { kUndefinedAtom };
    auto* connection
        = atomPointer<ScriptObject>(platformlib::NetConnection_new<ClassClosure>(toplevel, 0, noArgs));
    listen(connection, "netStatus", method(self, "onStatus"));
    callByDispatchId(
        toplevel, connection, platformlib::NetConnectionDispatch::objectEncoding_set, intToAtom(0));
    return connection;
}

void exitApplication(ScriptObject* self)
{
    Toplevel* toplevel = self->toplevel();
    ScriptObject* applicationClass = platformlib::NativeApplication_class<ClassClosure>(toplevel);
    auto* application = atomPointer<ScriptObject>(callByDispatchId(
        toplevel, applicationClass, platformlib::NativeApplicationDispatch::class_nativeApplication_get));
    callByDispatchId(toplevel, application, platformlib::NativeApplicationDispatch::exit, intToAtom(0));
}

} // namespace

// public function HostNetConnection()
void HostNetConnection_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    hostscriptlib::HostNetConnectionSlotsAccess<>(self).setPortLoader(
        loadPortFile(self, "mediaserver-port.txt"));
}

namespace {

void restWhileWaitingForPeers();

// The movie's work is over: the run's remaining frames go without rest.
void finishNetConnection(MovieClipObject* self)
{
    hostscriptlib::HostNetConnectionSlotsAccess<>(self).setFinished(true);
    exitApplication(self);
}

} // namespace

// public function onPort(e:Event):void
void HostNetConnection_onPort(MovieClipObject* self, EventObject*, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    hostscriptlib::HostNetConnectionSlotsAccess<> fields(self);
    const StringUtf8Copy data(self->core()->atomToString(self->toplevel()->getPublicProperty(
        fields.portLoader()->toAtom(), self->core()->internStringLatin1("data"))));
    ScriptObject* connection = newHeardConnection(self);
    fields.setConnection(static_cast<NetConnectionObject*>(connection));
    listen(connection, "asyncError", method(self, "onError"));
    callByDispatchId(toplevel, connection, platformlib::NetConnectionDispatch::client_set, self->toAtom());
    // A port, or a URL and the proxy type to reach it with.
    std::string url = data.c_str();
    if (url.rfind("rtmp", 0) == 0 || url.rfind("rtmfp", 0) == 0) {
        const size_t space = url.find(' ');
        if (space != std::string::npos) {
            std::string type = url.substr(space + 1);
            while (!type.empty() && std::isspace(static_cast<unsigned char>(type.back())))
                type.pop_back();
            callByDispatchId(toplevel, connection, platformlib::NetConnectionDispatch::proxyType_set,
                text(self, type.c_str()));
        }
        url = url.substr(0, std::min(space, url.find_first_of("\r\n")));
        fields.setPeerToPeer(url.rfind("rtmfp:", 0) == 0);
        // The server's answers (a refusal's failure comes when its flow
        // goes) arrive on the wall clock, while the run's frames follow
        // each other as fast as they are made.
        if (fields.peerToPeer())
            listen(self, "enterFrame", method(self, "onRest"));
    } else {
        const int32_t port = self->core()->atomToInt32(loadedPort(self, fields.portLoader()));
        url = "rtmp://127.0.0.1:" + std::to_string(port) + "/parlour";
    }
    callByDispatchId(
        toplevel, connection, platformlib::NetConnectionDispatch::connect, text(self, url.c_str()));
}

// public function onStatus(e:NetStatusEvent):void
void HostNetConnection_onStatus(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    const Atom code = statusCodeOf(self, e);
    trace(self, { text(self, "HostNetConnection status"), code });
    hostscriptlib::HostNetConnectionSlotsAccess<> fields(self);
    const auto is = [&](const char* name) {
        return atomIsString(code)
            && self->core()->internString(self->core()->atomToString(code))
            == self->core()->internStringLatin1(name);
    };
    if (fields.peerToPeer() && is("NetConnection.Connect.Failed"))
        finishNetConnection(self);
    if (!is("NetConnection.Connect.Success"))
        return;
    Toplevel* toplevel = self->toplevel();
    if (fields.peerToPeer())
        trace(self,
            { text(self, "HostNetConnection ids"),
                callByDispatchId(
                    toplevel, fields.connection(), platformlib::NetConnectionDispatch::nearID_get),
                callByDispatchId(
                    toplevel, fields.connection(), platformlib::NetConnectionDispatch::farID_get) });
    trace(self,
        { text(self, "HostNetConnection proxy"),
            callByDispatchId(
                toplevel, fields.connection(), platformlib::NetConnectionDispatch::connectedProxyType_get) });
    Atom responderArgs[2] = { kUndefinedAtom, method(self, "onEcho") };
    const Atom responder = platformlib::Responder_new<ClassClosure>(toplevel, 1, responderArgs);
    callByDispatchId(toplevel, fields.connection(), platformlib::NetConnectionDispatch::call,
        text(self, "echo"), responder, text(self, "cone"));
}

// public function onEcho(value:Object):void
void HostNetConnection_onEcho(MovieClipObject* self, Atom value, MethodEnv*)
{
    trace(self, { text(self, "HostNetConnection echo"), value });
    hostscriptlib::HostNetConnectionSlotsAccess<> fields(self);
    if (fields.peerToPeer())
        callByDispatchId(self->toplevel(), fields.connection(), platformlib::NetConnectionDispatch::close);
    finishNetConnection(self);
}

// public function total():Number
double HostNetConnection_total(MovieClipObject* self, MethodEnv*)
{
    trace(self, { text(self, "HostNetConnection total") });
    return 7;
}

// public function onError(e:Event):void
void HostNetConnection_onError(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    trace(self, { text(self, "HostNetConnection"), typeOf(e) });
    finishNetConnection(self);
}

// public function onRest(e:Event):void
void HostNetConnection_onRest(MovieClipObject* self, EventObject*, MethodEnv*)
{
    if (!hostscriptlib::HostNetConnectionSlotsAccess<>(self).finished())
        restWhileWaitingForPeers();
}

// --- HostRemoting ---------------------------------------------------------------------

// public function HostRemoting()
void HostRemoting_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    hostscriptlib::HostRemotingSlotsAccess<>(self).setPortLoader(loadPortFile(self, "remoting-port.txt"));
}

// public function onPort(e:Event):void
void HostRemoting_onPort(MovieClipObject* self, EventObject*, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    hostscriptlib::HostRemotingSlotsAccess<> fields(self);
    const int32_t port = self->core()->atomToInt32(loadedPort(self, fields.portLoader()));
    ScriptObject* connection = newHeardConnection(self);
    fields.setConnection(static_cast<NetConnectionObject*>(connection));
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/gateway";
    callByDispatchId(
        toplevel, connection, platformlib::NetConnectionDispatch::connect, text(self, url.c_str()));
    Atom echoArgs[2] = { kUndefinedAtom, method(self, "onEcho") };
    callByDispatchId(toplevel, connection, platformlib::NetConnectionDispatch::call, text(self, "echo"),
        platformlib::Responder_new<ClassClosure>(toplevel, 1, echoArgs), text(self, "cone"));
    Atom sumArgs[2] = { kUndefinedAtom, method(self, "onSum") };
    callByDispatchId(toplevel, connection, platformlib::NetConnectionDispatch::call, text(self, "add"),
        platformlib::Responder_new<ClassClosure>(toplevel, 1, sumArgs), intToAtom(2), intToAtom(3));
}

namespace {

void countRemotingResult(MovieClipObject* self)
{
    hostscriptlib::HostRemotingSlotsAccess<> fields(self);
    fields.setResults(fields.results() + 1);
    if (fields.results() == 2)
        exitApplication(self);
}

} // namespace

// public function onEcho(value:Object):void
void HostRemoting_onEcho(MovieClipObject* self, Atom value, MethodEnv*)
{
    trace(self, { text(self, "HostRemoting echo"), value });
    countRemotingResult(self);
}

// public function onSum(value:Object):void
void HostRemoting_onSum(MovieClipObject* self, Atom value, MethodEnv*)
{
    trace(self, { text(self, "HostRemoting add"), value });
    countRemotingResult(self);
}

// public function onStatus(e:NetStatusEvent):void
void HostRemoting_onStatus(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    const Atom code = statusCodeOf(self, e);
    trace(self, { text(self, "HostRemoting status"), code });
    exitApplication(self);
}

// public function onError(e:Event):void
void HostRemoting_onError(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    trace(self, { text(self, "HostRemoting"), typeOf(e) });
    exitApplication(self);
}

// --- HostUpload ------------------------------------------------------------------------

// public function HostUpload()
void HostUpload_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    hostscriptlib::HostUploadSlotsAccess<>(self).setPortLoader(loadPortFile(self, "upload-port.txt"));
}

// public function onPort(e:Event):void
void HostUpload_onPort(MovieClipObject* self, EventObject*, MethodEnv*)
{
    using platformlib::FileStreamDispatch;
    using platformlib::URLRequestDispatch;
    Toplevel* toplevel = self->toplevel();
    hostscriptlib::HostUploadSlotsAccess<> fields(self);
    const int32_t port = self->core()->atomToInt32(loadedPort(self, fields.portLoader()));
    // The order written through the File API, then sent.
    ScriptObject* file = resolved(storageDirectory(self), "order.txt");
    Atom noArgs[1] = { platformlib::FileStream_class<ClassClosure>(toplevel)->toAtom() };
    auto* writer = atomPointer<ScriptObject>(
        platformlib::FileStream_class<ClassClosure>(toplevel)->construct(0, noArgs));
    callByDispatchId(toplevel, writer, FileStreamDispatch::open, file->toAtom(), text(self, "write"));
    callByDispatchId(
        toplevel, writer, FileStreamDispatch::writeUTFBytes, text(self, "two scoops of pistachio"));
    callByDispatchId(toplevel, writer, FileStreamDispatch::close);
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/orders";
    ScriptObject* request = requestFor(self, url.c_str());
    callByDispatchId(toplevel, request, URLRequestDispatch::method_set, text(self, "POST"));
    callByDispatchId(
        toplevel, request, URLRequestDispatch::data_set, text(self, "flavour=pistachio&scoops=2"));
    listen(file, "complete", method(self, "onComplete"));
    listen(file, "uploadCompleteData", method(self, "onReply"));
    listen(file, "ioError", method(self, "onError"));
    listen(file, "securityError", method(self, "onError"));
    fields.setFile(static_cast<FileObject*>(file));
    callByDispatchId(toplevel, file, platformlib::FileReferenceDispatch::upload, request->toAtom());
}

// public function onComplete(e:Event):void
void HostUpload_onComplete(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    trace(self, { text(self, "HostUpload"), typeOf(e) });
}

// public function onReply(e:DataEvent):void
void HostUpload_onReply(MovieClipObject* self, TextEventObject* e, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    trace(self,
        { text(self, "HostUpload reply"),
            callByDispatchId(toplevel, e, platformlib::DataEventDispatch::data_get) });
    exitApplication(self);
}

// public function onError(e:Event):void
void HostUpload_onError(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    trace(self, { text(self, "HostUpload"), typeOf(e) });
    exitApplication(self);
}

// --- HostNetStream --------------------------------------------------------------------

namespace {

using platformlib::NetStreamDispatch;

Atom newNetConnection(Toplevel* toplevel)
{
    Atom noArgs[1] = { kUndefinedAtom };
    return platformlib::NetConnection_new<ClassClosure>(toplevel, 0, noArgs);
}

Atom newNetStream(Toplevel* toplevel, Atom connection, Atom peerID)
{
    Atom args[3] = { kUndefinedAtom, connection, peerID };
    return platformlib::NetStream_new<ClassClosure>(toplevel, peerID == kUndefinedAtom ? 1 : 2, args);
}

// Asks the peer's "echo" of "stream" with onEcho as the responder: its
// answer comes after the answer of "createStream", so the stream is made.
void askEchoAfterCreateStream(MovieClipObject* self, ScriptObject* connection, const char* onEcho = "onEcho")
{
    Toplevel* toplevel = self->toplevel();
    Atom responderArgs[2] = { kUndefinedAtom, method(self, onEcho) };
    const Atom responder = platformlib::Responder_new<ClassClosure>(toplevel, 1, responderArgs);
    callByDispatchId(toplevel, connection, platformlib::NetConnectionDispatch::call, text(self, "echo"),
        responder, text(self, "stream"));
}

// A Video of width by height at (10, 10) on self, showing stream.
ScriptObject* showOnVideo(MovieClipObject* self, Atom stream, int32_t width = 320, int32_t height = 240)
{
    Toplevel* toplevel = self->toplevel();
    Atom args[3] = { kUndefinedAtom, intToAtom(width), intToAtom(height) };
    auto* video = atomPointer<ScriptObject>(platformlib::Video_new<ClassClosure>(toplevel, 2, args));
    callByDispatchId(
        toplevel, video, platformlib::DisplayObjectDispatch::x_set, self->core()->doubleToAtom(10));
    callByDispatchId(
        toplevel, video, platformlib::DisplayObjectDispatch::y_set, self->core()->doubleToAtom(10));
    callByDispatchId(toplevel, self, platformlib::DisplayObjectContainerDispatch::addChild, video->toAtom());
    callByDispatchId(toplevel, video, platformlib::VideoDispatch::attachNetStream, stream);
    return video;
}

// The clients of the in-tree media-server peer: a connection of object
// encoding 0 and the loader of the file the peer wrote its port to, then,
// once the port is known, the connection's listeners and its connect.
template <class Slots> void openPeerConnection(MovieClipObject* self, const char* portFile)
{
    Toplevel* toplevel = self->toplevel();
    auto* connection = atomPointer<ScriptObject>(newNetConnection(toplevel));
    Slots fields(self);
    fields.setConnection(static_cast<NetConnectionObject*>(connection));
    callByDispatchId(
        toplevel, connection, platformlib::NetConnectionDispatch::objectEncoding_set, intToAtom(0));
    fields.setPortLoader(loadPortFile(self, portFile));
}

template <class Slots> void connectToPeerPort(MovieClipObject* self)
{
    Slots fields(self);
    const int32_t port = self->core()->atomToInt32(loadedPort(self, fields.portLoader()));
    ScriptObject* connection = fields.connection();
    listen(connection, "netStatus", method(self, "onStatus"));
    listen(connection, "asyncError", method(self, "onError"));
    const std::string url = "rtmp://127.0.0.1:" + std::to_string(port) + "/parlour";
    callByDispatchId(
        self->toplevel(), connection, platformlib::NetConnectionDispatch::connect, text(self, url.c_str()));
}

// work, or the errorID of what it threw, as a line of the trace.
void traceError(MovieClipObject* self, const char* what, MethodEnv* env, const std::function<void()>& work)
{
    BodyScope s(env);
    const Atom caught = s.tryCatch(work);
    trace(self,
        { text(self, "HostNetStream"), text(self, what),
            caught == kUndefinedAtom ? text(self, "ok") : s.get(caught, "errorID") });
}

// bufferTime after setting -5, objectEncoding and the info's values that
// do not depend on the port or the clock.
void traceSettings(MovieClipObject* self, const char* who, Atom stream)
{
    Toplevel* toplevel = self->toplevel();
    auto* object = atomPointer<ScriptObject>(stream);
    callByDispatchId(toplevel, object, NetStreamDispatch::bufferTime_set, self->core()->doubleToAtom(-5));
    trace(self,
        { text(self, "HostNetStream"), text(self, who), text(self, "bufferTime"),
            callByDispatchId(toplevel, object, NetStreamDispatch::bufferTime_get) });
    trace(self,
        { text(self, "HostNetStream"), text(self, who), text(self, "objectEncoding"),
            callByDispatchId(toplevel, object, NetStreamDispatch::objectEncoding_get) });
    const Atom info = callByDispatchId(toplevel, object, NetStreamDispatch::info_get);
    auto member = [&](const char* name) {
        return toplevel->getPublicProperty(info, self->core()->internStringLatin1(name));
    };
    trace(self,
        { text(self, "HostNetStream"), text(self, who), text(self, "info"), member("byteCount"),
            member("isLive"), member("resourceName"), member("metaData") });
}

} // namespace

// public function HostNetStream()
void HostNetStream_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* toplevel = self->toplevel();
    // The server's connection, in the legacy encoding the peer answers in.
    auto* server = atomPointer<ScriptObject>(newNetConnection(toplevel));
    hostscriptlib::HostNetStreamSlotsAccess<>(self).setConnection(static_cast<NetConnectionObject*>(server));
    callByDispatchId(toplevel, server, platformlib::NetConnectionDispatch::objectEncoding_set, intToAtom(0));
    traceError(
        self, "null connection", env, [&] { newNetStream(toplevel, kNullObjectAtom, kUndefinedAtom); });
    const Atom local = newNetConnection(toplevel);
    auto* localObject = atomPointer<ScriptObject>(local);
    traceError(self, "unconnected", env, [&] { newNetStream(toplevel, local, kUndefinedAtom); });
    callByDispatchId(toplevel, localObject, platformlib::NetConnectionDispatch::connect, kNullObjectAtom);
    traceError(self, "peer case", env, [&] { newNetStream(toplevel, local, text(self, "CONNECTTOVMS")); });
    traceError(self, "group", env, [&] { newNetStream(toplevel, local, text(self, "G:0101")); });
    const Atom stream = newNetStream(toplevel, local, kUndefinedAtom);
    auto* streamObject = atomPointer<ScriptObject>(stream);
    traceError(
        self, "play none", env, [&] { callByDispatchId(toplevel, streamObject, NetStreamDispatch::play); });
    traceError(self, "client null", env,
        [&] { callByDispatchId(toplevel, streamObject, NetStreamDispatch::client_set, kNullObjectAtom); });
    traceError(self, "play clip", env, [&] {
        callByDispatchId(toplevel, streamObject, NetStreamDispatch::play, text(self, "clip.mp4"),
            self->core()->doubleToAtom(1.5), intToAtom(2));
    });
    traceSettings(self, "null", stream);
    hostscriptlib::HostNetStreamSlotsAccess<>(self).setPortLoader(loadPortFile(self, "netstream-port.txt"));
}

// public function onPort(e:Event):void
void HostNetStream_onPort(MovieClipObject* self, EventObject*, MethodEnv*)
{
    connectToPeerPort<hostscriptlib::HostNetStreamSlotsAccess<>>(self);
}

// public function onStatus(e:NetStatusEvent):void
void HostNetStream_onStatus(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    const Atom code = statusCodeOf(self, e);
    trace(self, { text(self, "HostNetStream status"), code });
    if (!codeIs(self, code, "NetConnection.Connect.Success"))
        return;
    hostscriptlib::HostNetStreamSlotsAccess<> fields(self);
    const Atom stream = newNetStream(toplevel, fields.connection()->toAtom(), kUndefinedAtom);
    fields.setStream(static_cast<NetStreamObject*>(atomPointer<ScriptObject>(stream)));
    traceSettings(self, "server", stream);
    askEchoAfterCreateStream(self, fields.connection());
}

// public function onEcho(value:Object):void
void HostNetStream_onEcho(MovieClipObject* self, Atom value, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    trace(self, { text(self, "HostNetStream echo"), value });
    hostscriptlib::HostNetStreamSlotsAccess<> fields(self);
    ScriptObject* stream = fields.stream();
    callByDispatchId(toplevel, stream, NetStreamDispatch::receiveAudio, kFalseAtom);
    Atom responderArgs[2] = { kUndefinedAtom, method(self, "onAudio") };
    const Atom responder = platformlib::Responder_new<ClassClosure>(toplevel, 1, responderArgs);
    callByDispatchId(toplevel, stream, NetStreamDispatch::call, stream->toAtom(), text(self, "receiveAudio"),
        responder, kTrueAtom);
}

// public function onAudio(value:Object):void
void HostNetStream_onAudio(MovieClipObject* self, Atom value, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    const Atom code = atomIsObject(value)
        ? toplevel->getPublicProperty(value, self->core()->internStringLatin1("code"))
        : kUndefinedAtom;
    trace(self, { text(self, "HostNetStream receiveAudio answered"), code });
    exitApplication(self);
}

// public function onError(e:Event):void
void HostNetStream_onError(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    trace(self, { text(self, "HostNetStream"), typeOf(e) });
    exitApplication(self);
}

// --- HostNetGroup ---------------------------------------------------------------------

namespace {

using platformlib::NetGroupDispatch;

void restWhileWaitingForPeers();

// The movie's work is over: the run's remaining frames go without rest.
void finishNetGroup(MovieClipObject* self)
{
    hostscriptlib::HostNetGroupSlotsAccess<>(self).setFinished(true);
    exitApplication(self);
}

// A copy of value as a script string (text() borrows its literal).
Atom copied(ScriptObject* self, const std::string& value)
{
    return self->core()->newStringUTF8OrEmpty(value.c_str())->toAtom();
}

// The text value of a member of object (empty when it is none).
std::string memberText(ScriptObject* self, Atom object, const char* name)
{
    if (!atomIsObject(object))
        return std::string();
    const Atom value = self->toplevel()->getPublicProperty(object, self->core()->internStringLatin1(name));
    return atomIsString(value) ? std::string(StringUtf8Copy(atomPointer<String>(value)).c_str())
                               : std::string();
}

Atom newNetGroup(Toplevel* toplevel, Atom connection, Atom groupspec)
{
    Atom args[3] = { kUndefinedAtom, connection, groupspec };
    return platformlib::NetGroup_new<ClassClosure>(toplevel, 2, args);
}

// The line "HostNetGroup <role> <what> <values>".
void traceGroup(MovieClipObject* self, const char* what, std::initializer_list<Atom> values)
{
    hostscriptlib::HostNetGroupSlotsAccess<> fields(self);
    std::vector<Atom> line = { text(self, "HostNetGroup"),
        fields.role() ? fields.role()->toAtom() : text(self, "?"), text(self, what) };
    line.insert(line.end(), values.begin(), values.end());
    PackageFunctions::trace(self->toplevel(), line.data(), uint32_t(line.size()));
}

// A group specifier named "parlour-lan" with posting and IP multicast
// member updates on the movie's address.
Atom lanGroupspec(MovieClipObject* self)
{
    Toplevel* toplevel = self->toplevel();
    Atom args[2] = { kUndefinedAtom, text(self, "parlour-lan") };
    auto* spec = atomPointer<ScriptObject>(platformlib::GroupSpecifier_new<ClassClosure>(toplevel, 1, args));
    callByDispatchId(toplevel, spec, platformlib::GroupSpecifierDispatch::postingEnabled_set, kTrueAtom);
    callByDispatchId(
        toplevel, spec, platformlib::GroupSpecifierDispatch::ipMulticastMemberUpdatesEnabled_set, kTrueAtom);
    hostscriptlib::HostNetGroupSlotsAccess<> fields(self);
    callByDispatchId(toplevel, spec, platformlib::GroupSpecifierDispatch::addIPMulticastAddress,
        fields.address()->toAtom());
    return callByDispatchId(toplevel, spec, platformlib::GroupSpecifierDispatch::groupspecWithAuthorizations);
}

// work, or the errorID of what it threw, as a line of the trace.
void traceGroupError(
    MovieClipObject* self, const char* what, MethodEnv* env, const std::function<void()>& work)
{
    BodyScope s(env);
    const Atom caught = s.tryCatch(work);
    traceGroup(self, what, { caught == kUndefinedAtom ? text(self, "ok") : s.get(caught, "errorID") });
}

} // namespace

// public function HostNetGroup()
void HostNetGroup_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    hostscriptlib::HostNetGroupSlotsAccess<>(self).setConfigLoader(
        loadPortFile(self, "netgroup.txt", "onConfig"));
}

// public function onConfig(e:Event):void
void HostNetGroup_onConfig(MovieClipObject* self, EventObject*, MethodEnv* env)
{
    Toplevel* toplevel = self->toplevel();
    hostscriptlib::HostNetGroupSlotsAccess<> fields(self);
    const std::string config = memberText(self, fields.configLoader()->toAtom(), "data");
    const size_t blank = config.find(' ');
    fields.setRole(self->core()->newStringUTF8OrEmpty(config.substr(0, blank).c_str()));
    const size_t end = config.find_first_of("\r\n", blank);
    fields.setAddress(self->core()->newStringUTF8OrEmpty(
        blank == std::string::npos ? "" : config.substr(blank + 1, end - blank - 1).c_str()));
    // The constructor's refusals: no connection, one not connected, one
    // connected without a peer-to-peer session.
    const Atom spec = text(self, "G:0103");
    traceGroupError(self, "null connection", env, [&] { newNetGroup(toplevel, kNullObjectAtom, spec); });
    const Atom idle = newNetConnection(toplevel);
    traceGroupError(self, "unconnected", env, [&] { newNetGroup(toplevel, idle, spec); });
    callByDispatchId(toplevel, atomPointer<ScriptObject>(idle), platformlib::NetConnectionDispatch::connect,
        kNullObjectAtom);
    traceGroupError(self, "null server", env, [&] { newNetGroup(toplevel, idle, spec); });
    // The other player is waited for on the wall clock, while the run's
    // frames follow each other as fast as they are made.
    listen(self, "enterFrame", method(self, "onRest"));
    auto* connection = atomPointer<ScriptObject>(newNetConnection(toplevel));
    fields.setConnection(static_cast<NetConnectionObject*>(connection));
    listen(connection, "netStatus", method(self, "onStatus"));
    listen(connection, "asyncError", method(self, "onError"));
    callByDispatchId(toplevel, connection, platformlib::NetConnectionDispatch::connect, text(self, "rtmfp:"));
}

// public function onStatus(e:NetStatusEvent):void
void HostNetGroup_onStatus(MovieClipObject* self, EventObject* e, MethodEnv* env)
{
    Toplevel* toplevel = self->toplevel();
    hostscriptlib::HostNetGroupSlotsAccess<> fields(self);
    const Atom info = toplevel->getPublicProperty(e->toAtom(), self->core()->internStringLatin1("info"));
    const std::string code = memberText(self, info, "code");
    const bool namesGroup = atomIsObject(info) && fields.group()
        && toplevel->getPublicProperty(info, self->core()->internStringLatin1("group"))
            == fields.group()->toAtom();
    traceGroup(
        self, "connection", { copied(self, code), namesGroup ? text(self, "this group") : text(self, "-") });
    ScriptObject* connection = fields.connection();
    if (code == "NetConnection.Connect.Success" && fields.group()) {
        // Connected again: the group's own session is gone.
        traceGroupError(self, "coverage after reconnect", env,
            [&] { callByDispatchId(toplevel, fields.group(), NetGroupDispatch::localCoverageFrom_get); });
        finishNetGroup(self);
    } else if (code == "NetConnection.Connect.Success") {
        auto* group
            = atomPointer<ScriptObject>(newNetGroup(toplevel, connection->toAtom(), lanGroupspec(self)));
        fields.setGroup(static_cast<NetGroupObject*>(group));
        listen(group, "netStatus", method(self, "onGroupStatus"));
    } else if (code == "NetGroup.Connect.Closed") {
        callByDispatchId(toplevel, connection, platformlib::NetConnectionDispatch::close);
    } else if (code == "NetConnection.Connect.Closed" && fields.group()) {
        // A connection connects again only once its close is over: on the
        // next frame.
        listen(self, "enterFrame", method(self, "onFrame"));
    }
}

// public function onGroupStatus(e:NetStatusEvent):void
void HostNetGroup_onGroupStatus(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    hostscriptlib::HostNetGroupSlotsAccess<> fields(self);
    const Atom info = toplevel->getPublicProperty(e->toAtom(), self->core()->internStringLatin1("info"));
    const std::string code = memberText(self, info, "code");
    ScriptObject* group = fields.group();
    const bool poster = fields.role() && fields.role()->equalsLatin1("post");
    if (code == "NetGroup.Posting.Notify") {
        traceGroup(self, "group",
            { copied(self, code), copied(self, memberText(self, info, "message")),
                copied(self, memberText(self, info, "messageID")) });
        if (!poster)
            callByDispatchId(toplevel, group, NetGroupDispatch::close);
        return;
    }
    traceGroup(self, "group", { copied(self, code) });
    if (code == "NetGroup.Neighbor.Connect" && poster && !fields.posted()) {
        fields.setPosted(true);
        const Atom message = text(self, "a scoop of pistachio");
        traceGroup(self, "posted", { callByDispatchId(toplevel, group, NetGroupDispatch::post, message) });
        traceGroup(
            self, "posted again", { callByDispatchId(toplevel, group, NetGroupDispatch::post, message) });
        traceGroup(self, "wrong case",
            { callByDispatchId(
                toplevel, group, NetGroupDispatch::sendToNeighbor, message, text(self, "NextIncreasing")) });
    } else if (code == "NetGroup.Neighbor.Disconnect" && poster) {
        finishNetGroup(self);
    }
}

// public function onFrame(e:Event):void
void HostNetGroup_onFrame(MovieClipObject* self, EventObject*, MethodEnv*)
{
    hostscriptlib::HostNetGroupSlotsAccess<> fields(self);
    if (fields.reconnected())
        return;
    fields.setReconnected(true);
    callByDispatchId(self->toplevel(), fields.connection(), platformlib::NetConnectionDispatch::connect,
        text(self, "rtmfp:"));
}

// public function onRest(e:Event):void
void HostNetGroup_onRest(MovieClipObject* self, EventObject*, MethodEnv*)
{
    if (!hostscriptlib::HostNetGroupSlotsAccess<>(self).finished())
        restWhileWaitingForPeers();
}

// public function onError(e:Event):void
void HostNetGroup_onError(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    traceGroup(self, "error", { typeOf(e) });
    finishNetGroup(self);
}

// --- HostStreamVideo ------------------------------------------------------------------

// public function HostStreamVideo()
void HostStreamVideo_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    openPeerConnection<hostscriptlib::HostStreamVideoSlotsAccess<>>(self, "stream-video-port.txt");
}

// public function onPort(e:Event):void
void HostStreamVideo_onPort(MovieClipObject* self, EventObject*, MethodEnv*)
{
    connectToPeerPort<hostscriptlib::HostStreamVideoSlotsAccess<>>(self);
}

// public function onStatus(e:NetStatusEvent):void
void HostStreamVideo_onStatus(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    const Atom code = statusCodeOf(self, e);
    trace(self, { text(self, "HostStreamVideo connection"), code });
    if (!codeIs(self, code, "NetConnection.Connect.Success"))
        return;
    hostscriptlib::HostStreamVideoSlotsAccess<> fields(self);
    const Atom stream = newNetStream(toplevel, fields.connection()->toAtom(), kUndefinedAtom);
    auto* streamObject = atomPointer<ScriptObject>(stream);
    fields.setStream(static_cast<NetStreamObject*>(streamObject));
    listen(streamObject, "netStatus", method(self, "onStreamStatus"));
    // Half a second, unless the port file's second number names a buffer
    // time in milliseconds.
    const int32_t bufferMs = loadedSetting(self, fields.portLoader(), 1, 500);
    callByDispatchId(toplevel, streamObject, NetStreamDispatch::bufferTime_set,
        self->core()->doubleToAtom(bufferMs / 1000.0));
    askEchoAfterCreateStream(self, fields.connection());
}

// public function onEcho(value:Object):void
void HostStreamVideo_onEcho(MovieClipObject* self, Atom, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    hostscriptlib::HostStreamVideoSlotsAccess<> fields(self);
    showOnVideo(self, fields.stream()->toAtom());
    // The stream sounds at half volume; its getter gives the volume back.
    Atom transformArgs[2] = { kNullObjectAtom, self->core()->doubleToAtom(0.5) };
    callByDispatchId(toplevel, fields.stream(), NetStreamDispatch::soundTransform_set,
        platformlib::SoundTransform_new(toplevel, 1, transformArgs));
    const Atom transform = callByDispatchId(toplevel, fields.stream(), NetStreamDispatch::soundTransform_get);
    trace(self,
        { text(self, "HostStreamVideo volume"),
            callByDispatchId(toplevel, atomPointer<ScriptObject>(transform),
                platformlib::SoundTransformDispatch::volume_get) });
    callByDispatchId(toplevel, fields.stream(), NetStreamDispatch::play, text(self, "scoops"));
    listen(self, "enterFrame", method(self, "onFrame"));
}

// public function onFrame(e:Event):void
void HostStreamVideo_onFrame(MovieClipObject* self, EventObject*, MethodEnv*)
{
    hostscriptlib::HostStreamVideoSlotsAccess<> fields(self);
    fields.setFrames(fields.frames() + 1);
    // The port file's third number, when it has one, is the frame of the
    // play at which the stream closes.
    if (fields.frames() == loadedSetting(self, fields.portLoader(), 2, -1)) {
        const Atom time = callByDispatchId(self->toplevel(), fields.stream(), NetStreamDispatch::time_get);
        callByDispatchId(self->toplevel(), fields.stream(), NetStreamDispatch::close);
        trace(self, { text(self, "HostStreamVideo closed at"), time });
    }
    // The fourth, the frame at which it calls the connection's "mark" with
    // the stream's time: a peer steps on it as on the run's own clock.
    if (fields.frames() == loadedSetting(self, fields.portLoader(), 3, -1)) {
        const Atom time = callByDispatchId(self->toplevel(), fields.stream(), NetStreamDispatch::time_get);
        callByDispatchId(self->toplevel(), fields.connection(), platformlib::NetConnectionDispatch::call,
            text(self, "mark"), kNullObjectAtom, time);
        trace(self, { text(self, "HostStreamVideo marked at"), time });
    }
    if (fields.frames() % 10 != 0)
        return;
    trace(self,
        { text(self, "HostStreamVideo time"),
            callByDispatchId(self->toplevel(), fields.stream(), NetStreamDispatch::time_get) });
}

// public function onStreamStatus(e:NetStatusEvent):void
void HostStreamVideo_onStreamStatus(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    trace(self, { text(self, "HostStreamVideo status"), statusCodeOf(self, e) });
}

// public function onError(e:Event):void
void HostStreamVideo_onError(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    trace(self, { text(self, "HostStreamVideo"), typeOf(e) });
    exitApplication(self);
}

// --- Video textures on a stage 3D -----------------------------------------------------

// What the movies that show a video texture on a stage 3D share; each keeps
// its fields in slots of its own class, so the helpers take their access.
namespace videotextures {

// The stage the clip stands on, or nullptr before it is on one.
StageObject* stageOf(MovieClipObject* self)
{
    return dynamic_cast<StageObject*>(atomPointer<ScriptObject>(
        callByDispatchId(self->toplevel(), self, DisplayObjectDispatch::stage_get)));
}

// The stage's first stage 3D, or nullptr where there is none.
Stage3DObject* firstStage3D(StageObject* stage)
{
    if (!stage)
        return nullptr;
    stage->getStage3Ds();
    return dynamic_cast<Stage3DObject*>(stage->stage3D(0));
}

void requestBaseline(MovieClipObject* self, Stage3DObject* stage3D)
{
    stage3D->requestContext3D(
        self->core()->internStringLatin1("auto"), self->core()->internStringLatin1("baseline"));
}

// The back buffer, and one quad over the whole of it, its top left corner
// sampling (0, 0).
template <class Fields>
void setUpQuad(MovieClipObject* self, Fields& fields, Context3DObject* context, int32_t width, int32_t height)
{
    using namespace stage3dtextures;
    auto str = [&](const char* value) { return self->core()->internStringLatin1(value); };
    context->configureBackBuffer(width, height, 0, true, false, false);
    const float vertices[4 * 5]
        = { -1, 1, 0.5f, 0, 0, 1, 1, 0.5f, 1, 0, 1, -1, 0.5f, 1, 1, -1, -1, 0.5f, 0, 1 };
    const uint16_t indices[6] = { 0, 1, 2, 0, 2, 3 };
    VertexBuffer3DObject* vb = context->createVertexBuffer(4, 5, str("staticDraw"));
    vb->uploadFromByteArray(bytesOf(self, vertices, sizeof vertices), 0, 0, 4);
    IndexBuffer3DObject* ib = context->createIndexBuffer(6, str("staticDraw"));
    ib->uploadFromByteArray(bytesOf(self, indices, sizeof indices), 0, 0, 6);
    fields.setVertices(vb);
    fields.setIndices(ib);
}

// The program that copies the texture's texel under each pixel, fed by the
// quad.
template <class Fields> void setUpFlat(MovieClipObject* self, Fields& fields, Context3DObject* context)
{
    using namespace stage3dtextures;
    auto str = [&](const char* value) { return self->core()->internStringLatin1(value); };
    Program3DObject* flat = context->createProgram();
    flat->upload(program(self, "vertex 1\nmov o0, a0\nmov v0, a1\n"),
        program(self, "fragment 1\ntex t0, v0, s0<dim=2d,wrap=clamp,mip=none,filter=nearest>\nmov o0, t0\n"));
    fields.setFlat(flat);
    context->setVertexBufferAt(0, fields.vertices(), 0, str("float3"));
    context->setVertexBufferAt(1, fields.vertices(), 3, str("float2"));
    context->setEnableErrorChecking(true);
}

// A video texture whose notices reach the clip's onRenderState and
// onTextureReady.
TextureVideo3DObject* newVideoTexture(MovieClipObject* self, Context3DObject* context)
{
    TextureVideo3DObject* texture = context->createVideoTexture();
    listen(texture, "renderState", method(self, "onRenderState"));
    listen(texture, "textureReady", method(self, "onTextureReady"));
    return texture;
}

// A copy, as interning keeps the characters it is given.
Atom label(MovieClipObject* self, const char* name, const char* what)
{
    return self->core()->newStringLatin1((std::string(name) + " " + what).c_str())->toAtom();
}

void traceRenderState(MovieClipObject* self, const char* name, EventObject* e)
{
    Toplevel* toplevel = self->toplevel();
    trace(self,
        { label(self, name, "renderState"),
            callByDispatchId(toplevel, e, platformlib::VideoTextureEventDispatch::status_get),
            callByDispatchId(toplevel, e, platformlib::VideoTextureEventDispatch::colorSpace_get) });
}

// Counts the texture's pictures; the first one's size is traced.
template <class Fields> void countPicture(MovieClipObject* self, const char* name, Fields& fields)
{
    fields.setPictures(fields.pictures() + 1);
    if (fields.pictures() == 1)
        trace(self,
            { label(self, name, "textureReady"), intToAtom(fields.texture()->getVideoWidth()),
                intToAtom(fields.texture()->getVideoHeight()) });
}

// Each row of the bitmap as a line of hex colours.
void traceRows(
    MovieClipObject* self, const char* name, BitmapDataObject* bitmap, int32_t width, int32_t height)
{
    for (int32_t y = 0; y < height; ++y) {
        std::string row;
        for (int32_t x = 0; x < width; ++x) {
            char pixel[8];
            std::snprintf(
                pixel, sizeof pixel, " %06x", uint32_t(bitmap->bitmapCore()->getPixel32(x, y)) & 0xFFFFFF);
            row += pixel;
        }
        trace(self,
            { label(self, name, "row"), intToAtom(y),
                self->core()->newStringLatin1(row.c_str() + 1)->toAtom() });
    }
}

} // namespace videotextures

// --- HostStage3DVideo ------------------------------------------------------------------

namespace stage3dvideo {

constexpr int32_t kWidth = 160;
constexpr int32_t kHeight = 120;
// The draw whose copy is traced.
constexpr int32_t kTracedDraw = 4;

// Once the context and the stream are both made: the texture, fed by the
// stream, which starts playing.
void startWhenBoth(MovieClipObject* self)
{
    hostscriptlib::HostStage3DVideoSlotsAccess<> fields(self);
    Context3DObject* context = fields.context();
    if (!context || !fields.streamReady() || fields.texture())
        return;
    TextureVideo3DObject* texture = videotextures::newVideoTexture(self, context);
    fields.setTexture(texture);
    texture->attachNetStream(fields.stream()->toAtom());
    callByDispatchId(self->toplevel(), fields.stream(), NetStreamDispatch::play, text(self, "scoops"));
}

} // namespace stage3dvideo

// public function HostStage3DVideo()
void HostStage3DVideo_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Stage3DObject* stage3D = videotextures::firstStage3D(videotextures::stageOf(self));
    if (!stage3D)
        return;
    hostscriptlib::HostStage3DVideoSlotsAccess<> fields(self);
    fields.setStage3D(stage3D);
    BitmapDataObject* canvas
        = stage3dtextures::bitmapOf(self, stage3dvideo::kWidth, stage3dvideo::kHeight, 0xFF000000);
    fields.setCanvas(canvas);
    linkedbitmaps::showAt(self, canvas, 0, 0);
    listen(stage3D, "context3DCreate", method(self, "onContext"));
    listen(self, "enterFrame", method(self, "onFrame"));
    videotextures::requestBaseline(self, stage3D);
    openPeerConnection<hostscriptlib::HostStage3DVideoSlotsAccess<>>(self, "stage3d-video-port.txt");
}

// public function onContext(e:Event):void
void HostStage3DVideo_onContext(MovieClipObject* self, EventObject*, MethodEnv*)
{
    hostscriptlib::HostStage3DVideoSlotsAccess<> fields(self);
    Context3DObject* context = fields.stage3D()->context();
    if (!context || fields.context())
        return;
    fields.setContext(context);
    videotextures::setUpQuad(self, fields, context, stage3dvideo::kWidth, stage3dvideo::kHeight);
    videotextures::setUpFlat(self, fields, context);
    stage3dvideo::startWhenBoth(self);
}

// public function onPort(e:Event):void
void HostStage3DVideo_onPort(MovieClipObject* self, EventObject*, MethodEnv*)
{
    connectToPeerPort<hostscriptlib::HostStage3DVideoSlotsAccess<>>(self);
}

// public function onStatus(e:NetStatusEvent):void
void HostStage3DVideo_onStatus(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    const Atom code = statusCodeOf(self, e);
    trace(self, { text(self, "HostStage3DVideo connection"), code });
    if (!codeIs(self, code, "NetConnection.Connect.Success"))
        return;
    hostscriptlib::HostStage3DVideoSlotsAccess<> fields(self);
    const Atom stream = newNetStream(toplevel, fields.connection()->toAtom(), kUndefinedAtom);
    auto* streamObject = atomPointer<ScriptObject>(stream);
    fields.setStream(static_cast<NetStreamObject*>(streamObject));
    listen(streamObject, "netStatus", method(self, "onStreamStatus"));
    callByDispatchId(
        toplevel, streamObject, NetStreamDispatch::bufferTime_set, self->core()->doubleToAtom(0.5));
    askEchoAfterCreateStream(self, fields.connection());
}

// public function onEcho(value:Object):void
void HostStage3DVideo_onEcho(MovieClipObject* self, Atom, MethodEnv*)
{
    hostscriptlib::HostStage3DVideoSlotsAccess<>(self).setStreamReady(true);
    stage3dvideo::startWhenBoth(self);
}

// public function onStreamStatus(e:NetStatusEvent):void
void HostStage3DVideo_onStreamStatus(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    trace(self, { text(self, "HostStage3DVideo status"), statusCodeOf(self, e) });
}

// public function onRenderState(e:Event):void
void HostStage3DVideo_onRenderState(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    videotextures::traceRenderState(self, "HostStage3DVideo", e);
}

// public function onTextureReady(e:Event):void
void HostStage3DVideo_onTextureReady(MovieClipObject* self, EventObject*, MethodEnv*)
{
    hostscriptlib::HostStage3DVideoSlotsAccess<> fields(self);
    videotextures::countPicture(self, "HostStage3DVideo", fields);
}

// public function onFrame(e:Event):void
void HostStage3DVideo_onFrame(MovieClipObject* self, EventObject*, MethodEnv*)
{
    hostscriptlib::HostStage3DVideoSlotsAccess<> fields(self);
    Context3DObject* context = fields.context();
    if (!context || fields.pictures() == 0)
        return;
    context->clear(0, 0, 0, 1, 1, 0, 0xFFFFFFFF);
    context->setProgram(fields.flat());
    context->setVideoTextureInternal(0, fields.texture());
    context->drawTriangles(fields.indices(), 0, 2);
    context->drawToBitmapData(fields.canvas(), nullptr, nullptr);
    context->present();
    fields.setDraws(fields.draws() + 1);
    if (fields.draws() != stage3dvideo::kTracedDraw)
        return;
    videotextures::traceRows(
        self, "HostStage3DVideo", fields.canvas(), stage3dvideo::kWidth, stage3dvideo::kHeight);
}

// public function onError(e:Event):void
void HostStage3DVideo_onError(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    trace(self, { text(self, "HostStage3DVideo"), typeOf(e) });
    exitApplication(self);
}

// --- HostStage3DMovie ------------------------------------------------------------------

namespace stage3dmovie {

constexpr int32_t kWidth = 160;
constexpr int32_t kHeight = 120;
// The draw whose copy is traced.
constexpr int32_t kTracedDraw = 10;

// Once the context and the name are both there: the texture, fed by a
// stream of a null connection, which plays the name.
void startWhenBoth(MovieClipObject* self)
{
    Toplevel* toplevel = self->toplevel();
    auto* core = self->core();
    hostscriptlib::HostStage3DMovieSlotsAccess<> fields(self);
    Context3DObject* context = fields.context();
    URLLoaderObject* loader = fields.sourceLoader();
    if (!context || !loader || fields.texture())
        return;
    const Atom source = toplevel->getPublicProperty(loader->toAtom(), core->internStringLatin1("data"));
    if (!atomIsString(source))
        return;
    TextureVideo3DObject* texture = videotextures::newVideoTexture(self, context);
    fields.setTexture(texture);
    const Atom local = newNetConnection(toplevel);
    callByDispatchId(toplevel, atomPointer<ScriptObject>(local), platformlib::NetConnectionDispatch::connect,
        kNullObjectAtom);
    auto* stream = atomPointer<ScriptObject>(newNetStream(toplevel, local, kUndefinedAtom));
    fields.setStream(static_cast<NetStreamObject*>(stream));
    listen(stream, "netStatus", method(self, "onStreamStatus"));
    texture->attachNetStream(stream->toAtom());
    trace(self, { text(self, "HostStage3DMovie width before play"), intToAtom(texture->getVideoWidth()) });
    callByDispatchId(toplevel, stream, NetStreamDispatch::play, source);
}

} // namespace stage3dmovie

// public function HostStage3DMovie()
void HostStage3DMovie_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Stage3DObject* stage3D = videotextures::firstStage3D(videotextures::stageOf(self));
    if (!stage3D)
        return;
    hostscriptlib::HostStage3DMovieSlotsAccess<> fields(self);
    fields.setStage3D(stage3D);
    fields.setCopy(stage3dtextures::bitmapOf(self, stage3dmovie::kWidth, stage3dmovie::kHeight, 0xFF000000));
    BitmapDataObject* canvas
        = stage3dtextures::bitmapOf(self, stage3dmovie::kWidth, stage3dmovie::kHeight, 0xFF000000);
    fields.setCanvas(canvas);
    linkedbitmaps::showAt(self, canvas, 0, 0);
    listen(stage3D, "context3DCreate", method(self, "onContext"));
    listen(self, "enterFrame", method(self, "onFrame"));
    videotextures::requestBaseline(self, stage3D);
    fields.setSourceLoader(loadPortFile(self, "stage3d-movie-source.txt", "onSource"));
}

// public function onContext(e:Event):void
void HostStage3DMovie_onContext(MovieClipObject* self, EventObject*, MethodEnv*)
{
    hostscriptlib::HostStage3DMovieSlotsAccess<> fields(self);
    Context3DObject* context = fields.stage3D()->context();
    if (!context || fields.context())
        return;
    fields.setContext(context);
    videotextures::setUpQuad(self, fields, context, stage3dmovie::kWidth, stage3dmovie::kHeight);
    using namespace stage3dtextures;
    auto str = [&](const char* value) { return self->core()->internStringLatin1(value); };
    // The cube: four corners and two triangles a face, each face the whole
    // texture.
    float cube[videocube::kFaces * 4 * 5];
    uint16_t cubeIndices[videocube::kFaces * 6];
    for (int32_t face = 0; face < videocube::kFaces; ++face) {
        const float corners[4][2] = { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } };
        for (int32_t i = 0; i < 4; ++i) {
            const videocube::Point p = videocube::corner(face, corners[i][0], corners[i][1]);
            float* vertex = cube + (face * 4 + i) * 5;
            vertex[0] = p.x;
            vertex[1] = p.y;
            vertex[2] = p.z;
            vertex[3] = corners[i][0];
            vertex[4] = corners[i][1];
        }
        const auto first = uint16_t(face * 4);
        const uint16_t triangles[6] = { first, uint16_t(first + 1), uint16_t(first + 2), first,
            uint16_t(first + 2), uint16_t(first + 3) };
        std::copy(triangles, triangles + 6, cubeIndices + face * 6);
    }
    VertexBuffer3DObject* cubeBuffer
        = context->createVertexBuffer(videocube::kFaces * 4, 5, str("staticDraw"));
    cubeBuffer->uploadFromByteArray(bytesOf(self, cube, sizeof cube), 0, 0, videocube::kFaces * 4);
    IndexBuffer3DObject* cubeIndexBuffer
        = context->createIndexBuffer(videocube::kFaces * 6, str("staticDraw"));
    cubeIndexBuffer->uploadFromByteArray(
        bytesOf(self, cubeIndices, sizeof cubeIndices), 0, 0, videocube::kFaces * 6);
    fields.setCube(cubeBuffer);
    fields.setCubeIndices(cubeIndexBuffer);
    videotextures::setUpFlat(self, fields, context);
    stage3dmovie::startWhenBoth(self);
}

// public function onSource(e:Event):void
void HostStage3DMovie_onSource(MovieClipObject* self, EventObject*, MethodEnv*)
{
    stage3dmovie::startWhenBoth(self);
}

// public function onStreamStatus(e:NetStatusEvent):void
void HostStage3DMovie_onStreamStatus(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    trace(self, { text(self, "HostStage3DMovie status"), statusCodeOf(self, e) });
}

// public function onRenderState(e:Event):void
void HostStage3DMovie_onRenderState(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    videotextures::traceRenderState(self, "HostStage3DMovie", e);
}

// public function onTextureReady(e:Event):void
void HostStage3DMovie_onTextureReady(MovieClipObject* self, EventObject*, MethodEnv*)
{
    hostscriptlib::HostStage3DMovieSlotsAccess<> fields(self);
    videotextures::countPicture(self, "HostStage3DMovie", fields);
}

// public function onFrame(e:Event):void
void HostStage3DMovie_onFrame(MovieClipObject* self, EventObject*, MethodEnv*)
{
    hostscriptlib::HostStage3DMovieSlotsAccess<> fields(self);
    Context3DObject* context = fields.context();
    if (!context || fields.pictures() == 0)
        return;
    auto str = [&](const char* value) { return self->core()->internStringLatin1(value); };
    context->setProgram(fields.flat());
    context->setVideoTextureInternal(0, fields.texture());
    // The quad, texel for texel, into the copy nothing shows.
    context->clear(0, 0, 0, 1, 1, 0, 0xFFFFFFFF);
    context->setDepthTest(false, str("always"));
    context->setVertexBufferAt(0, fields.vertices(), 0, str("float3"));
    context->setVertexBufferAt(1, fields.vertices(), 3, str("float2"));
    context->drawTriangles(fields.indices(), 0, 2);
    context->drawToBitmapData(fields.copy(), nullptr, nullptr);
    // The cube, its nearer faces over the farther ones, into the canvas.
    context->clear(0, 0, 0, 1, 1, 0, 0xFFFFFFFF);
    context->setDepthTest(true, str("less"));
    context->setVertexBufferAt(0, fields.cube(), 0, str("float3"));
    context->setVertexBufferAt(1, fields.cube(), 3, str("float2"));
    context->drawTriangles(fields.cubeIndices(), 0, videocube::kFaces * 2);
    context->drawToBitmapData(fields.canvas(), nullptr, nullptr);
    context->present();
    fields.setDraws(fields.draws() + 1);
    if (fields.draws() != stage3dmovie::kTracedDraw)
        return;
    videotextures::traceRows(
        self, "HostStage3DMovie", fields.copy(), stage3dmovie::kWidth, stage3dmovie::kHeight);
}

// public function onError(e:Event):void
void HostStage3DMovie_onError(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    trace(self, { text(self, "HostStage3DMovie"), typeOf(e) });
    exitApplication(self);
}

// --- HostStreamServer ------------------------------------------------------------------

namespace {

// Steps of HostStreamServer's frame handler.
enum StreamServerStep : int32_t {
    kAwaitPlaying,
    kAwaitSeekNotice,
    kAwaitSeekComplete,
    kPauseDue,
    kAwaitPublishStart,
    kSendingPings,
    kPublished,
};

ScriptObject* newStreamServerStream(MovieClipObject* self, const char* onStatus, const char* onEcho)
{
    Toplevel* toplevel = self->toplevel();
    hostscriptlib::HostStreamServerSlotsAccess<> fields(self);
    auto* stream
        = atomPointer<ScriptObject>(newNetStream(toplevel, fields.connection()->toAtom(), kUndefinedAtom));
    listen(stream, "netStatus", method(self, onStatus));
    askEchoAfterCreateStream(self, fields.connection(), onEcho);
    return stream;
}

} // namespace

// public function HostStreamServer()
void HostStreamServer_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    openPeerConnection<hostscriptlib::HostStreamServerSlotsAccess<>>(self, "stream-server-port.txt");
}

// public function onPort(e:Event):void
void HostStreamServer_onPort(MovieClipObject* self, EventObject*, MethodEnv*)
{
    connectToPeerPort<hostscriptlib::HostStreamServerSlotsAccess<>>(self);
}

// public function onStatus(e:NetStatusEvent):void
void HostStreamServer_onStatus(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    const Atom code = statusCodeOf(self, e);
    trace(self, { text(self, "HostStreamServer connection"), code });
    if (!codeIs(self, code, "NetConnection.Connect.Success"))
        return;
    hostscriptlib::HostStreamServerSlotsAccess<> fields(self);
    ScriptObject* stream = newStreamServerStream(self, "onStreamStatus", "onEcho");
    fields.setStream(static_cast<NetStreamObject*>(stream));
    callByDispatchId(
        self->toplevel(), stream, NetStreamDispatch::bufferTime_set, self->core()->doubleToAtom(0.5));
}

// public function onEcho(value:Object):void
void HostStreamServer_onEcho(MovieClipObject* self, Atom, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    hostscriptlib::HostStreamServerSlotsAccess<> fields(self);
    showOnVideo(self, fields.stream()->toAtom());
    callByDispatchId(toplevel, fields.stream(), NetStreamDispatch::play, text(self, "scoops"));
    fields.setStep(kAwaitPlaying);
    listen(self, "enterFrame", method(self, "onFrame"));
}

// public function onPublisherEcho(value:Object):void
void HostStreamServer_onPublisherEcho(MovieClipObject* self, Atom, MethodEnv*)
{
    hostscriptlib::HostStreamServerSlotsAccess<> fields(self);
    callByDispatchId(self->toplevel(), fields.publisher(), NetStreamDispatch::publish, text(self, "pings"));
}

// public function onFrame(e:Event):void
void HostStreamServer_onFrame(MovieClipObject* self, EventObject*, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    hostscriptlib::HostStreamServerSlotsAccess<> fields(self);
    ScriptObject* stream = fields.stream();
    const double time
        = self->core()->atomToNumber(callByDispatchId(toplevel, stream, NetStreamDispatch::time_get));
    switch (fields.step()) {
    case kAwaitPlaying:
        if (time >= 0.5) {
            fields.setStep(kAwaitSeekNotice);
            callByDispatchId(toplevel, stream, NetStreamDispatch::seek, self->core()->doubleToAtom(15));
        }
        return;
    case kPauseDue:
        callByDispatchId(toplevel, stream, NetStreamDispatch::pause);
        fields.setPublisher(
            static_cast<NetStreamObject*>(newStreamServerStream(self, "onPublishStatus", "onPublisherEcho")));
        fields.setStep(kAwaitPublishStart);
        return;
    case kSendingPings:
        fields.setPings(fields.pings() + 1);
        callByDispatchId(toplevel, fields.publisher(), NetStreamDispatch::send, text(self, "ping"),
            intToAtom(fields.pings()));
        if (fields.pings() == 3)
            fields.setStep(kPublished);
        return;
    default:
        return;
    }
}

// public function onStreamStatus(e:NetStatusEvent):void
void HostStreamServer_onStreamStatus(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    const Atom code = statusCodeOf(self, e);
    trace(self, { text(self, "HostStreamServer status"), code });
    hostscriptlib::HostStreamServerSlotsAccess<> fields(self);
    if (fields.step() == kAwaitSeekNotice && codeIs(self, code, "NetStream.Seek.Notify"))
        fields.setStep(kAwaitSeekComplete);
    // The picture at the seek point is shown: it stays while paused.
    else if (fields.step() == kAwaitSeekComplete && codeIs(self, code, "NetStream.Seek.Complete"))
        fields.setStep(kPauseDue);
}

// public function onPublishStatus(e:NetStatusEvent):void
void HostStreamServer_onPublishStatus(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    const Atom code = statusCodeOf(self, e);
    trace(self, { text(self, "HostStreamServer publisher"), code });
    hostscriptlib::HostStreamServerSlotsAccess<> fields(self);
    if (fields.step() == kAwaitPublishStart && codeIs(self, code, "NetStream.Publish.Start"))
        fields.setStep(kSendingPings);
}

// public function onError(e:Event):void
void HostStreamServer_onError(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    trace(self, { text(self, "HostStreamServer"), typeOf(e) });
    exitApplication(self);
}

// --- HostStreamPause -------------------------------------------------------------------

namespace {

// Steps of HostStreamPause, each waiting for a status or a count of frames.
enum class StreamPauseStep : int32_t {
    kAwaitFull,
    kPauseDue,
    kResumeDue,
    kSeekDue,
    kAwaitSeekNotify,
    kEndDue,
    kEnded,
};

constexpr int32_t kFramesBeforePause = 10;
constexpr int32_t kPausedFrames = 5;
// The seek waits for the stream's time, which the frames' clock drives.
constexpr double kSeekAt = 3.0;
constexpr double kSeekBack = 1.5;
// Enough for what follows the seek point to play out.
constexpr int32_t kFramesAfterSeek = 30;

void traceStreamPauseTime(MovieClipObject* self, const char* what)
{
    hostscriptlib::HostStreamPauseSlotsAccess<> fields(self);
    trace(self,
        { text(self, what),
            callByDispatchId(self->toplevel(), fields.stream(), NetStreamDispatch::time_get) });
}

} // namespace

// public function HostStreamPause()
void HostStreamPause_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    openPeerConnection<hostscriptlib::HostStreamPauseSlotsAccess<>>(self, "stream-pause-port.txt");
}

// public function onPort(e:Event):void
void HostStreamPause_onPort(MovieClipObject* self, EventObject*, MethodEnv*)
{
    connectToPeerPort<hostscriptlib::HostStreamPauseSlotsAccess<>>(self);
}

// public function onStatus(e:NetStatusEvent):void
void HostStreamPause_onStatus(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    const Atom code = statusCodeOf(self, e);
    trace(self, { text(self, "HostStreamPause connection"), code });
    if (!codeIs(self, code, "NetConnection.Connect.Success"))
        return;
    hostscriptlib::HostStreamPauseSlotsAccess<> fields(self);
    auto* stream
        = atomPointer<ScriptObject>(newNetStream(toplevel, fields.connection()->toAtom(), kUndefinedAtom));
    fields.setStream(static_cast<NetStreamObject*>(stream));
    listen(stream, "netStatus", method(self, "onStreamStatus"));
    callByDispatchId(toplevel, stream, NetStreamDispatch::bufferTime_set, self->core()->doubleToAtom(2));
    callByDispatchId(toplevel, stream, NetStreamDispatch::inBufferSeek_set, kTrueAtom);
    trace(self,
        { text(self, "HostStreamPause inBufferSeek"),
            callByDispatchId(toplevel, stream, NetStreamDispatch::inBufferSeek_get) });
    askEchoAfterCreateStream(self, fields.connection());
}

// public function onEcho(value:Object):void
void HostStreamPause_onEcho(MovieClipObject* self, Atom, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    hostscriptlib::HostStreamPauseSlotsAccess<> fields(self);
    showOnVideo(self, fields.stream()->toAtom());
    callByDispatchId(toplevel, fields.stream(), NetStreamDispatch::play, text(self, "scoops"));
    fields.setStep(int32_t(StreamPauseStep::kAwaitFull));
    listen(self, "enterFrame", method(self, "onFrame"));
}

// public function onFrame(e:Event):void
void HostStreamPause_onFrame(MovieClipObject* self, EventObject*, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    hostscriptlib::HostStreamPauseSlotsAccess<> fields(self);
    fields.setFrames(fields.frames() + 1);
    switch (fields.step()) {
    case int32_t(StreamPauseStep::kPauseDue):
        if (fields.frames() < kFramesBeforePause)
            return;
        traceStreamPauseTime(self, "HostStreamPause pause");
        callByDispatchId(toplevel, fields.stream(), NetStreamDispatch::pause);
        fields.setStep(int32_t(StreamPauseStep::kResumeDue));
        fields.setFrames(0);
        return;
    case int32_t(StreamPauseStep::kResumeDue):
        if (fields.frames() < kPausedFrames)
            return;
        traceStreamPauseTime(self, "HostStreamPause resume");
        callByDispatchId(toplevel, fields.stream(), NetStreamDispatch::resume);
        fields.setStep(int32_t(StreamPauseStep::kSeekDue));
        return;
    case int32_t(StreamPauseStep::kSeekDue): {
        const double time = self->core()->atomToNumber(
            callByDispatchId(toplevel, fields.stream(), NetStreamDispatch::time_get));
        if (time < kSeekAt)
            return;
        trace(self,
            { text(self, "HostStreamPause seek"), self->core()->doubleToAtom(time),
                self->core()->doubleToAtom(time - kSeekBack) });
        fields.setStep(int32_t(StreamPauseStep::kAwaitSeekNotify));
        callByDispatchId(
            toplevel, fields.stream(), NetStreamDispatch::seek, self->core()->doubleToAtom(time - kSeekBack));
        return;
    }
    case int32_t(StreamPauseStep::kEndDue):
        if (fields.frames() < kFramesAfterSeek)
            return;
        traceStreamPauseTime(self, "HostStreamPause end");
        fields.setStep(int32_t(StreamPauseStep::kEnded));
        exitApplication(self);
        return;
    default:
        return;
    }
}

// public function onStreamStatus(e:NetStatusEvent):void
void HostStreamPause_onStreamStatus(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    const Atom code = statusCodeOf(self, e);
    trace(self, { text(self, "HostStreamPause status"), code });
    hostscriptlib::HostStreamPauseSlotsAccess<> fields(self);
    if (fields.step() == int32_t(StreamPauseStep::kAwaitFull)
        && codeIs(self, code, "NetStream.Buffer.Full")) {
        fields.setStep(int32_t(StreamPauseStep::kPauseDue));
        fields.setFrames(0);
    } else if (fields.step() == int32_t(StreamPauseStep::kAwaitSeekNotify)
        && codeIs(self, code, "NetStream.Seek.Notify")) {
        fields.setStep(int32_t(StreamPauseStep::kEndDue));
        fields.setFrames(0);
    }
}

// public function onError(e:Event):void
void HostStreamPause_onError(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    trace(self, { text(self, "HostStreamPause"), typeOf(e) });
    exitApplication(self);
}

// --- HostP2PStream --------------------------------------------------------------------

// public function HostP2PStream()
void HostP2PStream_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    hostscriptlib::HostP2PStreamSlotsAccess<>(self).setPortLoader(loadPortFile(self, "p2p-stream-url.txt"));
}

// public function onPort(e:Event):void
void HostP2PStream_onPort(MovieClipObject* self, EventObject*, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    hostscriptlib::HostP2PStreamSlotsAccess<> fields(self);
    const StringUtf8Copy data(self->core()->atomToString(self->toplevel()->getPublicProperty(
        fields.portLoader()->toAtom(), self->core()->internStringLatin1("data"))));
    ScriptObject* connection = newHeardConnection(self);
    fields.setConnection(static_cast<NetConnectionObject*>(connection));
    listen(connection, "asyncError", method(self, "onError"));
    std::string url = data.c_str();
    url = url.substr(0, url.find_first_of("\r\n"));
    callByDispatchId(
        toplevel, connection, platformlib::NetConnectionDispatch::connect, text(self, url.c_str()));
}

// public function onStatus(e:NetStatusEvent):void
void HostP2PStream_onStatus(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    const Atom code = statusCodeOf(self, e);
    trace(self, { text(self, "HostP2PStream connection"), code });
    if (codeIs(self, code, "NetConnection.Connect.Failed")) {
        exitApplication(self);
        return;
    }
    if (!codeIs(self, code, "NetConnection.Connect.Success"))
        return;
    Toplevel* toplevel = self->toplevel();
    hostscriptlib::HostP2PStreamSlotsAccess<> fields(self);
    auto* stream
        = atomPointer<ScriptObject>(newNetStream(toplevel, fields.connection()->toAtom(), kUndefinedAtom));
    fields.setStream(static_cast<NetStreamObject*>(stream));
    listen(stream, "netStatus", method(self, "onStreamStatus"));
    callByDispatchId(toplevel, stream, NetStreamDispatch::client_set, self->toAtom());
    askEchoAfterCreateStream(self, fields.connection());
}

// public function onEcho(value:Object):void
void HostP2PStream_onEcho(MovieClipObject* self, Atom, MethodEnv*)
{
    hostscriptlib::HostP2PStreamSlotsAccess<> fields(self);
    callByDispatchId(self->toplevel(), fields.stream(), NetStreamDispatch::publish, text(self, "pings"));
}

// public function onStreamStatus(e:NetStatusEvent):void
void HostP2PStream_onStreamStatus(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    const Atom code = statusCodeOf(self, e);
    trace(self, { text(self, "HostP2PStream stream"), code });
    if (!codeIs(self, code, "NetStream.Publish.Start"))
        return;
    hostscriptlib::HostP2PStreamSlotsAccess<> fields(self);
    for (int32_t n = 1; n <= 100; ++n)
        callByDispatchId(
            self->toplevel(), fields.stream(), NetStreamDispatch::send, text(self, "ping"), intToAtom(n));
}

// public function pong(value:Object):void
void HostP2PStream_pong(MovieClipObject* self, Atom value, MethodEnv*)
{
    trace(self, { text(self, "HostP2PStream pong"), value });
    hostscriptlib::HostP2PStreamSlotsAccess<> fields(self);
    fields.setPongs(fields.pongs() + 1);
    if (fields.pongs() < 100)
        return;
    callByDispatchId(self->toplevel(), fields.connection(), platformlib::NetConnectionDispatch::close);
    exitApplication(self);
}

// public function onError(e:Event):void
void HostP2PStream_onError(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    trace(self, { text(self, "HostP2PStream"), typeOf(e) });
    exitApplication(self);
}

// --- HostP2PGroup ---------------------------------------------------------------------

namespace {

double p2pGroupClock()
{
    using namespace std::chrono;
    return double(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The peer movies wait for other processes on the wall clock, while a
// headless run's frames follow each other as fast as they are made: a
// frame's millisecond of rest keeps the run's frames from running out
// before the peers have answered or the movie's own wait is over.
void restWhileWaitingForPeers()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The line "HostP2PGroup <what> <values>".
void traceMembers(MovieClipObject* self, const char* what, std::initializer_list<Atom> values)
{
    std::vector<Atom> line = { text(self, "HostP2PGroup"), text(self, what) };
    line.insert(line.end(), values.begin(), values.end());
    PackageFunctions::trace(self->toplevel(), line.data(), uint32_t(line.size()));
}

Atom estimatedMembers(MovieClipObject* self)
{
    hostscriptlib::HostP2PGroupSlotsAccess<> fields(self);
    return callByDispatchId(self->toplevel(), fields.group(), NetGroupDispatch::estimatedMemberCount_get);
}

void endP2PGroup(MovieClipObject* self)
{
    hostscriptlib::HostP2PGroupSlotsAccess<> fields(self);
    fields.setStarted(0);
    if (fields.connection())
        callByDispatchId(self->toplevel(), fields.connection(), platformlib::NetConnectionDispatch::close);
    exitApplication(self);
}

} // namespace

// public function HostP2PGroup()
void HostP2PGroup_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    hostscriptlib::HostP2PGroupSlotsAccess<> fields(self);
    fields.setConfigLoader(loadPortFile(self, "p2p-group.txt", "onConfig"));
    // Frames come as fast as the player runs them: the time limit is the
    // clock's.
    fields.setStarted(p2pGroupClock());
    listen(self, "enterFrame", method(self, "onFrame"));
}

// public function onConfig(e:Event):void
void HostP2PGroup_onConfig(MovieClipObject* self, EventObject*, MethodEnv*)
{
    hostscriptlib::HostP2PGroupSlotsAccess<> fields(self);
    std::istringstream config(memberText(self, fields.configLoader()->toAtom(), "data"));
    std::string url, specifier;
    int members = 0;
    config >> url >> specifier >> members;
    fields.setSpecifier(self->core()->newStringUTF8OrEmpty(specifier.c_str()));
    fields.setMembers(members);
    ScriptObject* connection = newHeardConnection(self);
    fields.setConnection(static_cast<NetConnectionObject*>(connection));
    listen(connection, "asyncError", method(self, "onError"));
    callByDispatchId(
        self->toplevel(), connection, platformlib::NetConnectionDispatch::connect, copied(self, url));
}

// public function onStatus(e:NetStatusEvent):void
void HostP2PGroup_onStatus(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    const Atom code = statusCodeOf(self, e);
    traceMembers(self, "connection", { code });
    if (codeIs(self, code, "NetConnection.Connect.Failed")) {
        exitApplication(self);
        return;
    }
    hostscriptlib::HostP2PGroupSlotsAccess<> fields(self);
    if (!codeIs(self, code, "NetConnection.Connect.Success") || fields.group())
        return;
    auto* group = atomPointer<ScriptObject>(
        newNetGroup(self->toplevel(), fields.connection()->toAtom(), fields.specifier()->toAtom()));
    fields.setGroup(static_cast<NetGroupObject*>(group));
    listen(group, "netStatus", method(self, "onGroupStatus"));
}

// public function onGroupStatus(e:NetStatusEvent):void
void HostP2PGroup_onGroupStatus(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    hostscriptlib::HostP2PGroupSlotsAccess<> fields(self);
    const Atom info = toplevel->getPublicProperty(e->toAtom(), self->core()->internStringLatin1("info"));
    const std::string code = memberText(self, info, "code");
    if (code == "NetGroup.Posting.Notify") {
        traceMembers(self, "posting", { copied(self, memberText(self, info, "message")) });
        fields.setPostings(fields.postings() + 1);
    } else if (code == "NetGroup.Neighbor.Connect") {
        fields.setNeighbours(fields.neighbours() + 1);
        traceMembers(self, "neighbour", { intToAtom(fields.neighbours()), estimatedMembers(self) });
        if (fields.neighbours() == fields.members() && !fields.posted()) {
            fields.setPosted(true);
            traceMembers(self, "posted",
                { callByDispatchId(toplevel, fields.group(), NetGroupDispatch::post, text(self, "hello")) });
        }
    } else {
        traceMembers(self, "group", { copied(self, code) });
    }
    if (fields.posted() && fields.postings() >= fields.members()) {
        traceMembers(self, "members", { estimatedMembers(self) });
        endP2PGroup(self);
    }
}

// public function onFrame(e:Event):void
void HostP2PGroup_onFrame(MovieClipObject* self, EventObject*, MethodEnv*)
{
    hostscriptlib::HostP2PGroupSlotsAccess<> fields(self);
    if (fields.started() != 0)
        restWhileWaitingForPeers();
    if (fields.started() == 0 || p2pGroupClock() - fields.started() < 30000)
        return;
    fields.setStarted(0);
    traceMembers(self, "timed out", {});
    endP2PGroup(self);
}

// public function onError(e:Event):void
void HostP2PGroup_onError(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    traceMembers(self, "error", { typeOf(e) });
    exitApplication(self);
}

// --- HostP2PPlay ----------------------------------------------------------------------

// public function HostP2PPlay()
void HostP2PPlay_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    hostscriptlib::HostP2PPlaySlotsAccess<> fields(self);
    fields.setConfigLoader(loadPortFile(self, "p2p-play.txt", "onConfig"));
    fields.setStarted(p2pGroupClock());
    listen(self, "enterFrame", method(self, "onFrame"));
}

// public function onConfig(e:Event):void
void HostP2PPlay_onConfig(MovieClipObject* self, EventObject*, MethodEnv*)
{
    hostscriptlib::HostP2PPlaySlotsAccess<> fields(self);
    std::istringstream config(memberText(self, fields.configLoader()->toAtom(), "data"));
    std::string url, peer;
    config >> url >> peer;
    fields.setPeer(self->core()->newStringUTF8OrEmpty(peer.c_str()));
    ScriptObject* connection = newHeardConnection(self);
    fields.setConnection(static_cast<NetConnectionObject*>(connection));
    listen(connection, "asyncError", method(self, "onError"));
    callByDispatchId(
        self->toplevel(), connection, platformlib::NetConnectionDispatch::connect, copied(self, url));
}

// public function onStatus(e:NetStatusEvent):void
void HostP2PPlay_onStatus(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    const Atom code = statusCodeOf(self, e);
    trace(self, { text(self, "HostP2PPlay connection"), code });
    if (codeIs(self, code, "NetConnection.Connect.Failed")) {
        exitApplication(self);
        return;
    }
    hostscriptlib::HostP2PPlaySlotsAccess<> fields(self);
    if (!codeIs(self, code, "NetConnection.Connect.Success") || fields.stream())
        return;
    Toplevel* toplevel = self->toplevel();
    auto* stream = atomPointer<ScriptObject>(
        newNetStream(toplevel, fields.connection()->toAtom(), fields.peer()->toAtom()));
    fields.setStream(static_cast<NetStreamObject*>(stream));
    listen(stream, "netStatus", method(self, "onStreamStatus"));
    callByDispatchId(toplevel, stream, NetStreamDispatch::client_set, self->toAtom());
    callByDispatchId(toplevel, stream, NetStreamDispatch::play, text(self, "pings"));
}

// public function onStreamStatus(e:NetStatusEvent):void
void HostP2PPlay_onStreamStatus(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    trace(self, { text(self, "HostP2PPlay stream"), statusCodeOf(self, e) });
}

// public function ping(value:Object):void
void HostP2PPlay_ping(MovieClipObject* self, Atom value, MethodEnv*)
{
    trace(self, { text(self, "HostP2PPlay ping"), value });
    hostscriptlib::HostP2PPlaySlotsAccess<> fields(self);
    fields.setPings(fields.pings() + 1);
    if (fields.pings() < 100)
        return;
    fields.setStarted(0);
    callByDispatchId(self->toplevel(), fields.connection(), platformlib::NetConnectionDispatch::close);
    exitApplication(self);
}

// public function onFrame(e:Event):void
void HostP2PPlay_onFrame(MovieClipObject* self, EventObject*, MethodEnv*)
{
    hostscriptlib::HostP2PPlaySlotsAccess<> fields(self);
    if (fields.started() != 0)
        restWhileWaitingForPeers();
    if (fields.started() == 0 || p2pGroupClock() - fields.started() < 30000)
        return;
    fields.setStarted(0);
    trace(self, { text(self, "HostP2PPlay timed out") });
    exitApplication(self);
}

// public function onError(e:Event):void
void HostP2PPlay_onError(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    trace(self, { text(self, "HostP2PPlay"), typeOf(e) });
    exitApplication(self);
}

// --- HostP2PGroupStream ---------------------------------------------------------------

namespace {

// The line "HostP2PGroupStream <role> <what> <values>".
void traceGroupStream(MovieClipObject* self, const char* what, std::initializer_list<Atom> values)
{
    hostscriptlib::HostP2PGroupStreamSlotsAccess<> fields(self);
    std::vector<Atom> line = { text(self, "HostP2PGroupStream"),
        fields.role() ? fields.role()->toAtom() : text(self, "?"), text(self, what) };
    line.insert(line.end(), values.begin(), values.end());
    PackageFunctions::trace(self->toplevel(), line.data(), uint32_t(line.size()));
}

bool groupStreamPublishes(MovieClipObject* self)
{
    hostscriptlib::HostP2PGroupStreamSlotsAccess<> fields(self);
    return fields.role() && fields.role()->equalsLatin1("publish");
}

void endGroupStream(MovieClipObject* self)
{
    hostscriptlib::HostP2PGroupStreamSlotsAccess<> fields(self);
    fields.setStarted(0);
    if (fields.connection())
        callByDispatchId(self->toplevel(), fields.connection(), platformlib::NetConnectionDispatch::close);
    exitApplication(self);
}

} // namespace

// public function HostP2PGroupStream()
void HostP2PGroupStream_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    hostscriptlib::HostP2PGroupStreamSlotsAccess<> fields(self);
    fields.setConfigLoader(loadPortFile(self, "p2p-group-stream.txt", "onConfig"));
    fields.setStarted(p2pGroupClock());
    listen(self, "enterFrame", method(self, "onFrame"));
}

// public function onConfig(e:Event):void
void HostP2PGroupStream_onConfig(MovieClipObject* self, EventObject*, MethodEnv*)
{
    hostscriptlib::HostP2PGroupStreamSlotsAccess<> fields(self);
    std::istringstream config(memberText(self, fields.configLoader()->toAtom(), "data"));
    std::string url, specifier, role;
    int wanted = 1, count = 0;
    config >> url >> specifier >> role >> wanted >> count;
    fields.setSpecifier(self->core()->newStringUTF8OrEmpty(specifier.c_str()));
    fields.setRole(self->core()->newStringUTF8OrEmpty(role.c_str()));
    fields.setWanted(wanted);
    fields.setCount(count);
    ScriptObject* connection = newHeardConnection(self);
    fields.setConnection(static_cast<NetConnectionObject*>(connection));
    listen(connection, "asyncError", method(self, "onError"));
    callByDispatchId(
        self->toplevel(), connection, platformlib::NetConnectionDispatch::connect, copied(self, url));
}

// public function onStatus(e:NetStatusEvent):void
void HostP2PGroupStream_onStatus(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    const Atom code = statusCodeOf(self, e);
    traceGroupStream(self, "connection", { code });
    if (codeIs(self, code, "NetConnection.Connect.Failed")) {
        exitApplication(self);
        return;
    }
    hostscriptlib::HostP2PGroupStreamSlotsAccess<> fields(self);
    if (!codeIs(self, code, "NetConnection.Connect.Success") || fields.group())
        return;
    Toplevel* toplevel = self->toplevel();
    auto* group = atomPointer<ScriptObject>(
        newNetGroup(toplevel, fields.connection()->toAtom(), fields.specifier()->toAtom()));
    fields.setGroup(static_cast<NetGroupObject*>(group));
    listen(group, "netStatus", method(self, "onGroupStatus"));
    auto* stream = atomPointer<ScriptObject>(
        newNetStream(toplevel, fields.connection()->toAtom(), fields.specifier()->toAtom()));
    fields.setStream(static_cast<NetStreamObject*>(stream));
    listen(stream, "netStatus", method(self, "onStreamStatus"));
    callByDispatchId(toplevel, stream, NetStreamDispatch::client_set, self->toAtom());
    if (groupStreamPublishes(self))
        callByDispatchId(toplevel, stream, NetStreamDispatch::publish, text(self, "live"));
    else
        callByDispatchId(toplevel, stream, NetStreamDispatch::play, text(self, "live"));
}

// public function onGroupStatus(e:NetStatusEvent):void
void HostP2PGroupStream_onGroupStatus(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    hostscriptlib::HostP2PGroupStreamSlotsAccess<> fields(self);
    const Atom info = toplevel->getPublicProperty(e->toAtom(), self->core()->internStringLatin1("info"));
    const std::string code = memberText(self, info, "code");
    traceGroupStream(self, "group", { copied(self, code) });
    if (code == "NetGroup.Posting.Notify") {
        traceGroupStream(self, "posting", { copied(self, memberText(self, info, "message")) });
        fields.setPosting(true);
    } else if (code == "NetGroup.Neighbor.Connect") {
        fields.setNeighbours(fields.neighbours() + 1);
        if (groupStreamPublishes(self) && fields.neighbours() == fields.wanted())
            traceGroupStream(self, "posted",
                { callByDispatchId(toplevel, fields.group(), NetGroupDispatch::post, text(self, "hello")) });
    } else if (code == "NetGroup.Neighbor.Disconnect" && groupStreamPublishes(self) && fields.count() == 0) {
        endGroupStream(self);
        return;
    }
    if (!groupStreamPublishes(self) && fields.posting() && fields.ticks() >= 30)
        endGroupStream(self);
}

// public function onStreamStatus(e:NetStatusEvent):void
void HostP2PGroupStream_onStreamStatus(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    const Atom code = statusCodeOf(self, e);
    traceGroupStream(self, "stream", { code });
    hostscriptlib::HostP2PGroupStreamSlotsAccess<> fields(self);
    if (codeIs(self, code, "NetStream.Publish.Start"))
        fields.setPublishing(true);
}

// public function tick(value:Object):void
void HostP2PGroupStream_tick(MovieClipObject* self, Atom value, MethodEnv*)
{
    traceGroupStream(self, "tick", { value });
    hostscriptlib::HostP2PGroupStreamSlotsAccess<> fields(self);
    fields.setTicks(fields.ticks() + 1);
    if (!groupStreamPublishes(self) && fields.posting() && fields.ticks() >= 30)
        endGroupStream(self);
}

// public function onFrame(e:Event):void
void HostP2PGroupStream_onFrame(MovieClipObject* self, EventObject*, MethodEnv*)
{
    hostscriptlib::HostP2PGroupStreamSlotsAccess<> fields(self);
    if (fields.started() == 0)
        return;
    restWhileWaitingForPeers();
    const double now = p2pGroupClock();
    const bool allSent = fields.count() > 0 && fields.ticksSent() >= fields.count();
    if (allSent && now - fields.lastSend() >= 3000) {
        endGroupStream(self);
        return;
    }
    if (now - fields.started() >= 30000) {
        traceGroupStream(self, "timed out", {});
        endGroupStream(self);
        return;
    }
    if (allSent || !fields.publishing() || fields.neighbours() < fields.wanted()
        || now - fields.lastSend() < 20)
        return;
    fields.setLastSend(now);
    // A counted run sends ten at a time: the run's frames are few for the
    // time it waits.
    do {
        fields.setTicksSent(fields.ticksSent() + 1);
        const std::string value = std::to_string(fields.ticksSent());
        callByDispatchId(self->toplevel(), fields.stream(), NetStreamDispatch::send, text(self, "tick"),
            copied(self, value));
    } while (fields.ticksSent() < fields.count() && fields.ticksSent() % 10 != 0);
}

// public function onError(e:Event):void
void HostP2PGroupStream_onError(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    traceGroupStream(self, "error", { typeOf(e) });
    exitApplication(self);
}

// --- HostP2PPublish -------------------------------------------------------------------

namespace {

uint32_t arrayLength(Atom array)
{
    return atomIsObject(array) ? atomPointer<ArrayObject>(array)->getLength() : 0;
}

} // namespace

// public function HostP2PPublish()
void HostP2PPublish_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    hostscriptlib::HostP2PPublishSlotsAccess<> fields(self);
    fields.setConfigLoader(loadPortFile(self, "p2p-publish.txt", "onConfig"));
    fields.setStarted(p2pGroupClock());
    listen(self, "enterFrame", method(self, "onFrame"));
}

// public function onConfig(e:Event):void
void HostP2PPublish_onConfig(MovieClipObject* self, EventObject*, MethodEnv*)
{
    hostscriptlib::HostP2PPublishSlotsAccess<> fields(self);
    std::istringstream config(memberText(self, fields.configLoader()->toAtom(), "data"));
    std::string url;
    config >> url;
    ScriptObject* connection = newHeardConnection(self);
    fields.setConnection(static_cast<NetConnectionObject*>(connection));
    listen(connection, "asyncError", method(self, "onError"));
    callByDispatchId(
        self->toplevel(), connection, platformlib::NetConnectionDispatch::connect, copied(self, url));
}

// public function onStatus(e:NetStatusEvent):void
void HostP2PPublish_onStatus(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    hostscriptlib::HostP2PPublishSlotsAccess<> fields(self);
    const Atom code = statusCodeOf(self, e);
    if (codeIs(self, code, "NetStream.Connect.Success") || codeIs(self, code, "NetStream.Connect.Closed")) {
        const uint32_t unconnected = arrayLength(callByDispatchId(
            toplevel, fields.connection(), platformlib::NetConnectionDispatch::unconnectedPeerStreams_get));
        const uint32_t peers = fields.stream()
            ? arrayLength(callByDispatchId(toplevel, fields.stream(), NetStreamDispatch::peerStreams_get))
            : 0;
        trace(self,
            { text(self, "HostP2PPublish connection"), code, text(self, "unconnected"),
                uintToAtom(unconnected), text(self, "peers"), uintToAtom(peers) });
        if (codeIs(self, code, "NetStream.Connect.Closed")) {
            fields.setStarted(0);
            callByDispatchId(toplevel, fields.connection(), platformlib::NetConnectionDispatch::close);
            exitApplication(self);
        }
        return;
    }
    trace(self, { text(self, "HostP2PPublish connection"), code });
    if (codeIs(self, code, "NetConnection.Connect.Failed")) {
        exitApplication(self);
        return;
    }
    if (!codeIs(self, code, "NetConnection.Connect.Success") || fields.stream())
        return;
    auto* stream = atomPointer<ScriptObject>(
        newNetStream(toplevel, fields.connection()->toAtom(), text(self, "directConnections")));
    fields.setStream(static_cast<NetStreamObject*>(stream));
    listen(stream, "netStatus", method(self, "onStreamStatus"));
    callByDispatchId(toplevel, stream, NetStreamDispatch::client_set, self->toAtom());
    callByDispatchId(toplevel, stream, NetStreamDispatch::publish, text(self, "pings"));
}

// public function onStreamStatus(e:NetStatusEvent):void
void HostP2PPublish_onStreamStatus(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    hostscriptlib::HostP2PPublishSlotsAccess<> fields(self);
    const Atom code = statusCodeOf(self, e);
    trace(self, { text(self, "HostP2PPublish stream"), code });
    if (!codeIs(self, code, "NetStream.Play.Start"))
        return;
    trace(self,
        { text(self, "HostP2PPublish peers"),
            uintToAtom(arrayLength(
                callByDispatchId(toplevel, fields.stream(), NetStreamDispatch::peerStreams_get))) });
    for (int32_t n = 1; n <= 100; ++n)
        callByDispatchId(
            toplevel, fields.stream(), NetStreamDispatch::send, text(self, "ping"), intToAtom(n));
}

// public function onFrame(e:Event):void
void HostP2PPublish_onFrame(MovieClipObject* self, EventObject*, MethodEnv*)
{
    hostscriptlib::HostP2PPublishSlotsAccess<> fields(self);
    if (fields.started() != 0)
        restWhileWaitingForPeers();
    if (fields.started() == 0 || p2pGroupClock() - fields.started() < 30000)
        return;
    fields.setStarted(0);
    trace(self, { text(self, "HostP2PPublish timed out") });
    exitApplication(self);
}

// public function onError(e:Event):void
void HostP2PPublish_onError(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    trace(self, { text(self, "HostP2PPublish"), typeOf(e) });
    exitApplication(self);
}

// --- HostStreamMicrophone -------------------------------------------------------------

// public function HostStreamMicrophone()
void HostStreamMicrophone_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    openPeerConnection<hostscriptlib::HostStreamMicrophoneSlotsAccess<>>(self, "stream-microphone-port.txt");
}

// public function onPort(e:Event):void
void HostStreamMicrophone_onPort(MovieClipObject* self, EventObject*, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    hostscriptlib::HostStreamMicrophoneSlotsAccess<> fields(self);
    const Atom microphone = callByDispatchId(toplevel, platformlib::Microphone_class<ClassClosure>(toplevel),
        platformlib::MicrophoneDispatch::class_getMicrophone);
    const Atom camera = callByDispatchId(toplevel, platformlib::Camera_class<ClassClosure>(toplevel),
        platformlib::CameraDispatch::class_getCamera);
    if (!atomIsObject(microphone) || !atomIsObject(camera)) {
        trace(self, { text(self, "HostStreamMicrophone no microphone or camera") });
        return;
    }
    fields.setMicrophone(static_cast<MicrophoneObject*>(atomPointer<ScriptObject>(microphone)));
    fields.setCamera(static_cast<CameraObject*>(atomPointer<ScriptObject>(camera)));
    for (ScriptObject* device :
        { static_cast<ScriptObject*>(fields.microphone()), static_cast<ScriptObject*>(fields.camera()) })
        listen(device, "permissionStatus", method(self, "onPermission"));
    callByDispatchId(toplevel, fields.microphone(), platformlib::MicrophoneDispatch::requestPermission);
    callByDispatchId(toplevel, fields.camera(), platformlib::CameraDispatch::requestPermission);
}

// public function onPermission(e:Event):void
void HostStreamMicrophone_onPermission(MovieClipObject* self, EventObject*, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    hostscriptlib::HostStreamMicrophoneSlotsAccess<> fields(self);
    fields.setGranted(fields.granted() + 1);
    if (fields.granted() != 2)
        return;
    callByDispatchId(toplevel, fields.camera(), platformlib::CameraDispatch::setMode, intToAtom(160),
        intToAtom(120), self->core()->doubleToAtom(15));
    callByDispatchId(
        toplevel, fields.camera(), platformlib::CameraDispatch::setQuality, intToAtom(0), intToAtom(90));
    connectToPeerPort<hostscriptlib::HostStreamMicrophoneSlotsAccess<>>(self);
}

// public function onStatus(e:NetStatusEvent):void
void HostStreamMicrophone_onStatus(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    const Atom code = statusCodeOf(self, e);
    trace(self, { text(self, "HostStreamMicrophone connection"), code });
    if (!codeIs(self, code, "NetConnection.Connect.Success"))
        return;
    Toplevel* toplevel = self->toplevel();
    hostscriptlib::HostStreamMicrophoneSlotsAccess<> fields(self);
    auto* stream
        = atomPointer<ScriptObject>(newNetStream(toplevel, fields.connection()->toAtom(), kUndefinedAtom));
    fields.setStream(static_cast<NetStreamObject*>(stream));
    listen(stream, "netStatus", method(self, "onPublishStatus"));
    // The port file's second number, when it has one, is the publisher's
    // buffer time in milliseconds.
    if (const int32_t bufferMs = loadedSetting(self, fields.portLoader(), 1, 0))
        callByDispatchId(toplevel, stream, NetStreamDispatch::bufferTime_set,
            self->core()->doubleToAtom(bufferMs / 1000.0));
    callByDispatchId(toplevel, stream, NetStreamDispatch::attachAudio, fields.microphone()->toAtom());
    callByDispatchId(toplevel, stream, NetStreamDispatch::attachCamera, fields.camera()->toAtom());
    callByDispatchId(toplevel, stream, NetStreamDispatch::publish, text(self, "mic"));
}

// public function onPublishStatus(e:NetStatusEvent):void
void HostStreamMicrophone_onPublishStatus(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    const Atom code = statusCodeOf(self, e);
    trace(self, { text(self, "HostStreamMicrophone publisher"), code });
    if (codeIs(self, code, "NetStream.Publish.Start"))
        listen(self, "enterFrame", method(self, "onFrame"));
}

// public function onFrame(e:Event):void
void HostStreamMicrophone_onFrame(MovieClipObject* self, EventObject*, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    hostscriptlib::HostStreamMicrophoneSlotsAccess<> fields(self);
    fields.setFrames(fields.frames() + 1);
    if (fields.frames() != 30)
        return;
    callByDispatchId(toplevel, fields.stream(), NetStreamDispatch::attachAudio, kNullObjectAtom);
    callByDispatchId(toplevel, fields.stream(), NetStreamDispatch::attachCamera, kNullObjectAtom);
    callByDispatchId(toplevel, fields.stream(), NetStreamDispatch::close);
    trace(self, { text(self, "HostStreamMicrophone closed") });
}

// public function onError(e:Event):void
void HostStreamMicrophone_onError(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    trace(self, { text(self, "HostStreamMicrophone"), typeOf(e) });
    exitApplication(self);
}

// --- HostFileStreamVideo --------------------------------------------------------------

// public function HostFileStreamVideo()
void HostFileStreamVideo_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* toplevel = self->toplevel();
    hostscriptlib::HostFileStreamVideoSlotsAccess<> fields(self);
    auto* connection
        = static_cast<NetConnectionObject*>(atomPointer<ScriptObject>(newNetConnection(toplevel)));
    fields.setConnection(connection);
    callByDispatchId(toplevel, connection, platformlib::NetConnectionDispatch::connect, kNullObjectAtom);
    const Atom stream = newNetStream(toplevel, connection->toAtom(), kUndefinedAtom);
    auto* streamObject = atomPointer<ScriptObject>(stream);
    fields.setStream(static_cast<NetStreamObject*>(streamObject));
    listen(streamObject, "netStatus", method(self, "onStreamStatus"));
    callByDispatchId(toplevel, streamObject, NetStreamDispatch::client_set, self->toAtom());
    callByDispatchId(
        toplevel, streamObject, NetStreamDispatch::bufferTime_set, self->core()->doubleToAtom(0.5));
    showOnVideo(self, stream, 160, 120);
    callByDispatchId(toplevel, streamObject, NetStreamDispatch::play, text(self, "faststart.mp4"));
}

// public function onStreamStatus(e:NetStatusEvent):void
void HostFileStreamVideo_onStreamStatus(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    trace(self, { text(self, "HostFileStreamVideo status"), statusCodeOf(self, e) });
}

namespace {

Atom memberOf(ScriptObject* self, Atom info, const char* name)
{
    return atomIsObject(info)
        ? self->toplevel()->getPublicProperty(info, self->core()->internStringLatin1(name))
        : kUndefinedAtom;
}

} // namespace

// public function onMetaData(info:Object):void
void HostFileStreamVideo_onMetaData(MovieClipObject* self, Atom info, MethodEnv*)
{
    trace(self,
        { text(self, "HostFileStreamVideo onMetaData"), memberOf(self, info, "duration"),
            memberOf(self, info, "width"), memberOf(self, info, "height") });
}

// public function onTextData(info:Object):void
void HostFileStreamVideo_onTextData(MovieClipObject* self, Atom info, MethodEnv*)
{
    trace(self, { text(self, "HostFileStreamVideo onTextData"), memberOf(self, info, "text") });
}

// public function onXMPData(info:Object):void
void HostFileStreamVideo_onXMPData(MovieClipObject* self, Atom info, MethodEnv*)
{
    trace(self, { text(self, "HostFileStreamVideo onXMPData"), atomIsObject(info) ? kTrueAtom : kFalseAtom });
}

// --- HostProgressiveVideo -------------------------------------------------------------

// public function HostProgressiveVideo()
void HostProgressiveVideo_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    hostscriptlib::HostProgressiveVideoSlotsAccess<>(self).setSourceLoader(
        loadPortFile(self, "progressive-video-source.txt", "onSource"));
}

// A loader of the bytes of name beside the movie, heard by handler.
URLLoaderObject* progressiveBytesLoader(MovieClipObject* self, const char* name, const char* handler)
{
    Toplevel* toplevel = self->toplevel();
    Atom noArgs[2] = { kUndefinedAtom, kNullObjectAtom };
    auto* loader = atomPointer<ScriptObject>(platformlib::URLLoader_new<ClassClosure>(toplevel, 0, noArgs));
    platformlib::URLLoaderSlotsAccess<>(static_cast<URLLoaderObject*>(loader))
        .setDataFormat(self->core()->internStringLatin1("binary"));
    listen(loader, "complete", method(self, handler));
    listen(loader, "ioError", method(self, "onError"));
    callByDispatchId(
        toplevel, loader, platformlib::URLLoaderDispatch::load, requestFor(self, name)->toAtom());
    return static_cast<URLLoaderObject*>(loader);
}

// public function onSource(e:Event):void
void HostProgressiveVideo_onSource(MovieClipObject* self, EventObject*, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    auto* core = self->core();
    hostscriptlib::HostProgressiveVideoSlotsAccess<> fields(self);
    const Atom source
        = toplevel->getPublicProperty(fields.sourceLoader()->toAtom(), core->internStringLatin1("data"));
    const Atom local = newNetConnection(toplevel);
    callByDispatchId(toplevel, atomPointer<ScriptObject>(local), platformlib::NetConnectionDispatch::connect,
        kNullObjectAtom);
    auto* stream = atomPointer<ScriptObject>(newNetStream(toplevel, local, kUndefinedAtom));
    fields.setStream(static_cast<NetStreamObject*>(stream));
    listen(stream, "netStatus", method(self, "onStreamStatus"));
    listen(stream, "asyncError", method(self, "onAsyncError"));
    showOnVideo(self, stream->toAtom());
    std::string name = StringUtf8Copy(core->atomToString(source)).c_str();
    const std::string pauseMark = " pause", seekMark = " seek";
    auto endsWith = [&](const std::string& mark) {
        return name.size() > mark.size()
            && name.compare(name.size() - mark.size(), std::string::npos, mark) == 0;
    };
    const bool seeks = endsWith(seekMark);
    if (endsWith(pauseMark) || seeks) {
        fields.setSeeks(seeks);
        name.resize(name.size() - (seeks ? seekMark.size() : pauseMark.size()));
        listen(self, "enterFrame", method(self, "onFrame"));
        if (name != "append") {
            callByDispatchId(toplevel, stream, NetStreamDispatch::play,
                core->newStringUTF8OrEmpty(name.c_str())->toAtom());
            return;
        }
    }
    if (name != "append") {
        callByDispatchId(toplevel, stream, NetStreamDispatch::play, source);
        return;
    }
    fields.setBytesLoader(progressiveBytesLoader(self, seeks ? "pictures.vqv" : "clip.vqv", "onBytes"));
}

// public function onFrame(e:Event):void
void HostProgressiveVideo_onFrame(MovieClipObject* self, EventObject*, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    hostscriptlib::HostProgressiveVideoSlotsAccess<> fields(self);
    const int32_t frame = fields.frames() + 1;
    fields.setFrames(frame);
    auto traceTime = [&](const char* what) {
        trace(self,
            { text(self, "HostProgressiveVideo"), text(self, what),
                callByDispatchId(toplevel, fields.stream(), NetStreamDispatch::time_get) });
    };
    if (fields.seeks()) {
        if (frame == 6) {
            traceTime("sought");
            callByDispatchId(
                toplevel, fields.stream(), NetStreamDispatch::seek, self->core()->doubleToAtom(1.0));
            // Appended data goes on from the tag the seek asked for.
            if (fields.bytesLoader()) {
                callByDispatchId(toplevel, fields.stream(), NetStreamDispatch::appendBytesAction,
                    self->core()->internStringLatin1("resetSeek")->toAtom());
                fields.setTailLoader(progressiveBytesLoader(self, "pictures-tail.tags", "onTail"));
            }
        } else if (frame == 16) {
            traceTime("later");
        }
        return;
    }
    if (frame == 8) {
        callByDispatchId(toplevel, fields.stream(), NetStreamDispatch::pause);
        traceTime("paused");
    } else if (frame == 28) {
        traceTime("resumed");
        callByDispatchId(toplevel, fields.stream(), NetStreamDispatch::resume);
    } else if (frame == 38) {
        traceTime("later");
    }
}

// public function onBytes(e:Event):void
void HostProgressiveVideo_onBytes(MovieClipObject* self, EventObject*, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    hostscriptlib::HostProgressiveVideoSlotsAccess<> fields(self);
    const Atom bytes = toplevel->getPublicProperty(
        fields.bytesLoader()->toAtom(), self->core()->internStringLatin1("data"));
    callByDispatchId(toplevel, fields.stream(), NetStreamDispatch::play, kNullObjectAtom);
    callByDispatchId(toplevel, fields.stream(), NetStreamDispatch::appendBytes, bytes);
}

// public function onTail(e:Event):void
void HostProgressiveVideo_onTail(MovieClipObject* self, EventObject*, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    hostscriptlib::HostProgressiveVideoSlotsAccess<> fields(self);
    const Atom bytes = toplevel->getPublicProperty(
        fields.tailLoader()->toAtom(), self->core()->internStringLatin1("data"));
    callByDispatchId(toplevel, fields.stream(), NetStreamDispatch::appendBytes, bytes);
}

// public function onStreamStatus(e:NetStatusEvent):void
void HostProgressiveVideo_onStreamStatus(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    const Atom code = statusCodeOf(self, e);
    trace(self, { text(self, "HostProgressiveVideo status"), code });
    auto* core = self->core();
    String* name = core->internString(core->atomToString(code));
    const bool full = name == core->internStringLatin1("NetStream.Buffer.Full");
    if (!full && name != core->internStringLatin1("NetStream.Play.Stop")
        && name != core->internStringLatin1("NetStream.Buffer.Empty"))
        return;
    // What the stream tells of its download and its buffer once it is
    // full, and of its metadata once it played (to its stop, or to the end
    // of the bytes appended).
    Toplevel* toplevel = self->toplevel();
    const Atom stream = hostscriptlib::HostProgressiveVideoSlotsAccess<>(self).stream()->toAtom();
    auto read = [&](Atom object, const char* name) {
        return atomIsObject(object) && !atomIsNull(object)
            ? toplevel->getPublicProperty(object, core->internStringLatin1(name))
            : kNullObjectAtom;
    };
    const Atom info = read(stream, "info");
    if (!full) {
        trace(self, { text(self, "HostProgressiveVideo metadata"), read(read(info, "metaData"), "width") });
        return;
    }
    trace(self,
        { text(self, "HostProgressiveVideo loaded"), read(stream, "bytesLoaded"), read(stream, "bytesTotal"),
            read(info, "videoBufferLength"), read(info, "audioBufferLength") });
}

// public function onAsyncError(e:Event):void
void HostProgressiveVideo_onAsyncError(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    trace(self, { text(self, "HostProgressiveVideo"), typeOf(e) });
}

// public function onError(e:Event):void
void HostProgressiveVideo_onError(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    trace(self, { text(self, "HostProgressiveVideo"), typeOf(e) });
    exitApplication(self);
}

// --- HostStreamPlay2 ------------------------------------------------------------------

// public function HostStreamPlay2()
void HostStreamPlay2_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    openPeerConnection<hostscriptlib::HostStreamPlay2SlotsAccess<>>(self, "stream-play2-port.txt");
}

// public function onPort(e:Event):void
void HostStreamPlay2_onPort(MovieClipObject* self, EventObject*, MethodEnv*)
{
    connectToPeerPort<hostscriptlib::HostStreamPlay2SlotsAccess<>>(self);
}

// public function onStatus(e:NetStatusEvent):void
void HostStreamPlay2_onStatus(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    const Atom code = statusCodeOf(self, e);
    trace(self, { text(self, "HostStreamPlay2 connection"), code });
    if (!codeIs(self, code, "NetConnection.Connect.Success"))
        return;
    hostscriptlib::HostStreamPlay2SlotsAccess<> fields(self);
    const Atom stream = newNetStream(toplevel, fields.connection()->toAtom(), kUndefinedAtom);
    auto* streamObject = atomPointer<ScriptObject>(stream);
    fields.setStream(static_cast<NetStreamObject*>(streamObject));
    listen(streamObject, "netStatus", method(self, "onStreamStatus"));
    listen(streamObject, "mediaTypeData", method(self, "onData"));
    callByDispatchId(toplevel, streamObject, NetStreamDispatch::client_set, self->toAtom());
    askEchoAfterCreateStream(self, fields.connection());
}

// public function onEcho(value:Object):void
void HostStreamPlay2_onEcho(MovieClipObject* self, Atom, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    hostscriptlib::HostStreamPlay2SlotsAccess<> fields(self);
    ScriptObject* stream = fields.stream();
    auto play2 = [&](const char* transition, double offset) {
        Atom noArgs[1] = { kUndefinedAtom };
        const Atom options = platformlib::NetStreamPlayOptions_new<ClassClosure>(toplevel, 0, noArgs);
        auto set = [&](const char* name, Atom value) {
            toplevel->setPublicProperty(options, self->core()->internStringLatin1(name), value);
        };
        set("streamName", text(self, "scoops"));
        set("transition", text(self, transition));
        set("offset", self->core()->doubleToAtom(offset));
        callByDispatchId(toplevel, stream, NetStreamDispatch::play2, options);
    };
    for (const char* transition : { "reset", "append", "stop", "resume" })
        play2(transition, -1);
    // The stream has not played: time 0 is no switch point.
    play2("switch", 0);
    play2("swap", -1);
    callByDispatchId(toplevel, stream, NetStreamDispatch::receiveVideo, kFalseAtom);
}

// public function onStreamStatus(e:NetStatusEvent):void
void HostStreamPlay2_onStreamStatus(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    const Atom info = toplevel->getPublicProperty(e->toAtom(), self->core()->internStringLatin1("info"));
    auto member = [&](const char* name) {
        return atomIsObject(info) ? toplevel->getPublicProperty(info, self->core()->internStringLatin1(name))
                                  : kUndefinedAtom;
    };
    trace(self,
        { text(self, "HostStreamPlay2 status"), member("code"), member("level"), member("description") });
}

// public function onMetaData(info:Object):void
void HostStreamPlay2_onMetaData(MovieClipObject* self, Atom info, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    auto member = [&](const char* name) {
        return atomIsObject(info) ? toplevel->getPublicProperty(info, self->core()->internStringLatin1(name))
                                  : kUndefinedAtom;
    };
    trace(self, { text(self, "HostStreamPlay2 onMetaData"), member("width"), member("height") });
}

// public function onData(e:Event):void
void HostStreamPlay2_onData(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    const Atom info = toplevel->getPublicProperty(e->toAtom(), self->core()->internStringLatin1("info"));
    const Atom handler = atomIsObject(info)
        ? toplevel->getPublicProperty(info, self->core()->internStringLatin1("handler"))
        : kUndefinedAtom;
    trace(self, { text(self, "HostStreamPlay2 data"), handler });
    hostscriptlib::HostStreamPlay2SlotsAccess<> fields(self);
    callByDispatchId(toplevel, fields.stream(), NetStreamDispatch::close);
    exitApplication(self);
}

// public function onError(e:Event):void
void HostStreamPlay2_onError(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    trace(self, { text(self, "HostStreamPlay2"), typeOf(e) });
    exitApplication(self);
}

// --- HostServerSockets ----------------------------------------------------------------

// public function HostServerSockets()
void HostServerSockets_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    hostscriptlib::HostServerSocketsSlotsAccess<>(self).setPortLoader(
        loadPortFile(self, "server-sockets-port.txt"));
}

// public function onPort(e:Event):void
void HostServerSockets_onPort(MovieClipObject* self, EventObject*, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    hostscriptlib::HostServerSocketsSlotsAccess<> fields(self);
    const Atom port = loadedPort(self, fields.portLoader());
    const Atom host = text(self, "127.0.0.1");
    Atom noArgs[1] = { kUndefinedAtom };
    // The datagram socket is bound before the server listens, so that a
    // client's datagram sent after its connection waits for it.
    auto* udp = atomPointer<DatagramSocketObject>(
        platformlib::DatagramSocket_new<ClassClosure>(toplevel, 0, noArgs));
    fields.setDatagramSocket(udp);
    listen(udp, "data", method(self, "onDatagram"));
    listen(udp, "ioError", method(self, "onError"));
    callByDispatchId(toplevel, udp, platformlib::DatagramSocketDispatch::bind, port, host);
    callByDispatchId(toplevel, udp, platformlib::DatagramSocketDispatch::receive);
    auto* server
        = atomPointer<ServerSocketObject>(platformlib::ServerSocket_new<ClassClosure>(toplevel, 0, noArgs));
    fields.setServer(server);
    listen(server, "connect", method(self, "onConnect"));
    callByDispatchId(toplevel, server, platformlib::ServerSocketDispatch::bind, port, host);
    callByDispatchId(toplevel, server, platformlib::ServerSocketDispatch::listen);
    trace(self,
        { text(self, "HostServerSockets listening"),
            callByDispatchId(toplevel, server, platformlib::ServerSocketDispatch::listening_get),
            callByDispatchId(toplevel, server, platformlib::ServerSocketDispatch::localAddress_get),
            callByDispatchId(toplevel, server, platformlib::ServerSocketDispatch::localPort_get) });
}

// public function onConnect(e:ServerSocketConnectEvent):void
void HostServerSockets_onConnect(MovieClipObject* self, EventObject* p_e, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    hostscriptlib::HostServerSocketsSlotsAccess<> fields(self);
    auto* client = atomPointer<SocketObject>(
        toplevel->getPublicProperty(p_e->toAtom(), self->core()->internStringLatin1("socket")));
    fields.setClient(client);
    fields.setReceived(self->core()->emptyString());
    listen(client, "socketData", method(self, "onClientData"));
    listen(client, "ioError", method(self, "onError"));
    trace(self,
        { text(self, "ServerSocket connect from"),
            callByDispatchId(toplevel, client, platformlib::SocketDispatch::remoteAddress_get) });
}

// public function onClientData(e:ProgressEvent):void
void HostServerSockets_onClientData(MovieClipObject* self, EventObject*, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    hostscriptlib::HostServerSocketsSlotsAccess<> fields(self);
    SocketObject* client = fields.client();
    // The line may come in parts: keep what has come until its newline.
    const Atom available
        = callByDispatchId(toplevel, client, platformlib::SocketDispatch::bytesAvailable_get);
    const Atom part
        = callByDispatchId(toplevel, client, platformlib::SocketDispatch::readUTFBytes, available);
    const std::string received = std::string(StringUtf8Copy(fields.received()).c_str())
        + StringUtf8Copy(atomPointer<String>(part)).c_str();
    fields.setReceived(self->core()->newStringUTF8OrEmpty(received.c_str()));
    const size_t end = received.find('\n');
    if (end == std::string::npos)
        return;
    const Atom line = self->core()->newStringUTF8OrEmpty(received.substr(0, end).c_str())->toAtom();
    trace(self, { text(self, "ServerSocket line"), line });
    callByDispatchId(toplevel, client, platformlib::SocketDispatch::writeUTFBytes,
        self->core()->newStringUTF8OrEmpty(received.substr(0, end + 1).c_str())->toAtom());
    callByDispatchId(toplevel, client, platformlib::SocketDispatch::flush);
}

// public function onDatagram(e:DatagramSocketDataEvent):void
void HostServerSockets_onDatagram(MovieClipObject* self, EventObject* p_e, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    hostscriptlib::HostServerSocketsSlotsAccess<> fields(self);
    const auto property = [&](const char* name) {
        return toplevel->getPublicProperty(p_e->toAtom(), self->core()->internStringLatin1(name));
    };
    const Atom data = property("data");
    const Atom from = property("srcAddress");
    const Atom fromPort = property("srcPort");
    auto* bytes = atomPointer<ScriptObject>(data);
    callByDispatchId(toplevel, bytes, builtinlib::ByteArrayDispatch::position_set, intToAtom(0));
    const Atom length = callByDispatchId(toplevel, bytes, builtinlib::ByteArrayDispatch::length_get);
    const Atom word = callByDispatchId(toplevel, bytes, builtinlib::ByteArrayDispatch::readUTFBytes, length);
    trace(self, { text(self, "DatagramSocket data"), word, text(self, "from"), from, fromPort });
    DatagramSocketObject* udp = fields.datagramSocket();
    callByDispatchId(toplevel, udp, platformlib::DatagramSocketDispatch::send, data, intToAtom(0),
        intToAtom(0), from, fromPort);
    callByDispatchId(toplevel, udp, platformlib::DatagramSocketDispatch::close);
    callByDispatchId(toplevel, fields.server(), platformlib::ServerSocketDispatch::close);
    trace(self,
        { text(self, "HostServerSockets closed"),
            callByDispatchId(toplevel, fields.server(), platformlib::ServerSocketDispatch::listening_get) });
}

// public function onError(e:Event):void
void HostServerSockets_onError(MovieClipObject* self, EventObject* p_e, MethodEnv*)
{
    traceErrorEvent(self, "HostServerSockets", p_e);
}

// public function HostFileReferences()
void HostFileReferences_construct(MovieClipObject* self, MethodEnv* env)
{
    using builtinlib::ByteArrayDispatch;
    using platformlib::FileReferenceDispatch;
    using platformlib::FileStreamDispatch;
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* toplevel = self->toplevel();
    auto make = [&](ClassClosure* type, Atom argument) {
        Atom argv[2] = { type->toAtom(), argument };
        return atomPointer<ScriptObject>(type->construct(argument == kUndefinedAtom ? 0 : 1, argv));
    };
    // Five bytes written through the File API, then loaded back.
    ScriptObject* file = resolved(storageDirectory(self), "scoops.bin");
    ScriptObject* bytes = make(toplevel->builtinClass(builtinlib::classes::ByteArray), kUndefinedAtom);
    for (const int32_t value : { 0x50, 0x41, 0x52, 0x4C, 0x21 })
        callByDispatchId(toplevel, bytes, ByteArrayDispatch::writeByte, intToAtom(value));
    ScriptObject* writer = make(platformlib::FileStream_class<ClassClosure>(toplevel), kUndefinedAtom);
    callByDispatchId(toplevel, writer, FileStreamDispatch::open, file->toAtom(), text(self, "write"));
    callByDispatchId(toplevel, writer, FileStreamDispatch::writeBytes, bytes->toAtom());
    callByDispatchId(toplevel, writer, FileStreamDispatch::close);
    listen(file, "complete", method(self, "onLoaded"));
    callByDispatchId(toplevel, file, FileReferenceDispatch::load);

    ClassClosure* requestClass = platformlib::URLRequest_class<ClassClosure>(toplevel);
    ScriptObject* reference = make(platformlib::FileReference_class<ClassClosure>(toplevel), kUndefinedAtom);
    callByDispatchId(toplevel, reference, FileReferenceDispatch::download,
        make(requestClass, text(self, "https://h.example/menu.pdf"))->toAtom());
    try {
        callByDispatchId(toplevel, reference, FileReferenceDispatch::download,
            make(requestClass, text(self, "ftp://h.example/menu.pdf"))->toAtom());
        trace(self, { text(self, "ftp started") });
    } catch (const ScriptException& e) {
        trace(self,
            { text(self, "ftp error"),
                toplevel->getPublicProperty(e.atom(), self->core()->internStringLatin1("errorID")) });
    }
    listen(reference, "cancel", method(self, "onCancel"));
    trace(
        self, { text(self, "browse"), callByDispatchId(toplevel, reference, FileReferenceDispatch::browse) });
}

// public function onLoaded(e:Event):void
void HostFileReferences_onLoaded(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    auto* file = atomPointer<ScriptObject>(callByDispatchId(toplevel, e, EventDispatch::target_get));
    auto* data = atomPointer<ByteArrayObject>(
        callByDispatchId(toplevel, file, platformlib::FileReferenceDispatch::data_get));
    const ByteArray& store = data->store();
    std::string hex;
    for (uint32_t i = 0; i < store.getLength(); ++i) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", store.readableBuffer()[i]);
        hex += pair;
    }
    trace(self,
        { text(self, "loaded"), intToAtom(int32_t(store.getLength())),
            self->core()->newStringUTF8OrEmpty(hex.c_str())->toAtom() });
    trace(self,
        { text(self, "size"),
            callByDispatchId(toplevel, file, platformlib::FileReferenceDispatch::size_get) });
    listen(file, "ioError", method(self, "onBrowseError"));
    callByDispatchId(toplevel, file, platformlib::FileDispatch::browseForOpen, text(self, "Open a menu"));
}

// public function onBrowseError(e:Event):void
void HostFileReferences_onBrowseError(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    traceErrorEvent(self, "browseForOpen", e);
}

// public function onCancel(e:Event):void
void HostFileReferences_onCancel(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    trace(self, { text(self, "browse"), typeOf(e) });
}

// --- HostStage3DLayer ------------------------------------------------------------------

namespace stage3dlayer {

constexpr int32_t kWidth = 64;
constexpr int32_t kHeight = 48;
// The draw whose copy is traced.
constexpr int32_t kTracedDraw = 10;

// The triangle of draw n: x, y, z, r, g, b per corner; its second corner
// n pixels right of where it starts.
std::vector<float> triangleOf(int32_t n)
{
    const float bx = 0.5f + 2.0f * float(n) / float(kWidth);
    return { -0.75f, 0.75f, 0.5f, 1, 1, 0, bx, 0.75f, 0.5f, 1, 1, 0, -0.75f, -0.5f, 0.5f, 1, 1, 0 };
}

// The rest of the scene, quads of x, y, z, r, g, b, a per corner, drawn
// with indices 0-1-2 0-2-3 each, given in the back buffer's pixels:
// 0 cyan behind the triangle (depth test), 1 half-transparent white whose
// left half only passes the scissor box (blending), 2 green over the top
// left quarter of the texture drawn into (in its clip space), 3 the quad
// sampling that texture (its colour is the texture coordinate).
std::vector<float> sceneQuads()
{
    std::vector<float> out;
    auto quad = [&](float x0, float y0, float x1, float y1, float z, const std::array<float, 4>(&colours)[4],
                    bool pixels) {
        const float xs[4] = { x0, x1, x1, x0 };
        const float ys[4] = { y0, y0, y1, y1 };
        for (int i = 0; i < 4; ++i) {
            out.push_back(pixels ? xs[i] / float(kWidth / 2) - 1 : xs[i]);
            out.push_back(pixels ? 1 - ys[i] / float(kHeight / 2) : ys[i]);
            out.push_back(z);
            out.insert(out.end(), colours[i].begin(), colours[i].end());
        }
    };
    using C = std::array<float, 4>;
    const C cyan[4] = { C { 0, 1, 1, 1 }, C { 0, 1, 1, 1 }, C { 0, 1, 1, 1 }, C { 0, 1, 1, 1 } };
    const C veil[4] = { C { 1, 1, 1, 0.5f }, C { 1, 1, 1, 0.5f }, C { 1, 1, 1, 0.5f }, C { 1, 1, 1, 0.5f } };
    const C green[4] = { C { 0, 1, 0, 1 }, C { 0, 1, 0, 1 }, C { 0, 1, 0, 1 }, C { 0, 1, 0, 1 } };
    const C uv[4] = { C { 0, 0, 0, 0 }, C { 1, 0, 0, 0 }, C { 1, 1, 0, 0 }, C { 0, 1, 0, 0 } };
    quad(0, 24, 32, 40, 0.8f, cyan, true);
    quad(40, 40, 64, 48, 0.1f, veil, true);
    quad(-1, 1, 0, 0, 0.5f, green, false);
    quad(0, 40, 16, 48, 0.5f, uv, true);
    return out;
}

// Quads of x, y, z per corner in the back buffer's pixels, drawn with the
// scene's indices: 0 and 1 where the matrix constants move them from (8
// pixels right), 2 the stencil's mark, 3 the wide quad the mark cuts.
std::vector<float> markQuads()
{
    std::vector<float> out;
    auto quad = [&](float x0, float y0, float x1, float y1) {
        const float xs[4] = { x0, x1, x1, x0 };
        const float ys[4] = { y0, y0, y1, y1 };
        for (int i = 0; i < 4; ++i)
            out.insert(out.end(), { xs[i] / float(kWidth / 2) - 1, 1 - ys[i] / float(kHeight / 2), 0.5f });
    };
    quad(16, 40, 20, 48);
    quad(20, 40, 24, 48);
    quad(16, 0, 24, 6);
    quad(16, 0, 40, 6);
    return out;
}

// A fragment constant register from bytes, after 16 bytes the call skips.
ByteArrayObject* colourBytes(ScriptObject* self, float red, float green, float blue)
{
    const float floats[8] = { 9, 9, 9, 9, red, green, blue, 1 };
    return stage3dtextures::bytesOf(self, floats, sizeof floats);
}

} // namespace stage3dlayer

// public function HostStage3DLayer()
void HostStage3DLayer_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Stage3DObject* stage3D = videotextures::firstStage3D(videotextures::stageOf(self));
    if (!stage3D)
        return;
    hostscriptlib::HostStage3DLayerSlotsAccess<> fields(self);
    fields.setStage3D(stage3D);
    fields.setCanvas(stage3dtextures::bitmapOf(self, stage3dlayer::kWidth, stage3dlayer::kHeight, 0));
    listen(stage3D, "context3DCreate", method(self, "onContext"));
    listen(stage3D, "error", method(self, "onError"));
    listen(self, "enterFrame", method(self, "onFrame"));
    videotextures::requestBaseline(self, stage3D);
}

// public function onContext(e:Event):void
void HostStage3DLayer_onContext(MovieClipObject* self, EventObject*, MethodEnv*)
{
    using namespace stage3dtextures;
    hostscriptlib::HostStage3DLayerSlotsAccess<> fields(self);
    Context3DObject* context = fields.stage3D()->context();
    if (!context || fields.context())
        return;
    TvmCore* core = self->core();
    auto str = [&](const char* value) { return core->internStringLatin1(value); };
    fields.setContext(context);
    context->configureBackBuffer(stage3dlayer::kWidth, stage3dlayer::kHeight, 0, true, false, false);
    fields.setVertices(context->createVertexBuffer(3, 6, str("dynamicDraw")));
    const uint16_t corners[] = { 0, 1, 2 };
    IndexBuffer3DObject* ib = context->createIndexBuffer(3, str("staticDraw"));
    ib->uploadFromByteArray(bytesOf(self, corners, sizeof corners), 0, 0, 3);
    fields.setIndices(ib);
    Program3DObject* flat = context->createProgram();
    flat->upload(
        program(self, "vertex 1\nmov o0, a0\nmov v0, a1\n"), program(self, "fragment 1\nmov o0, v0\n"));
    fields.setFlat(flat);
    context->setProgram(flat);
    context->setVertexBufferAt(0, fields.vertices(), 0, str("float3"));
    context->setVertexBufferAt(1, fields.vertices(), 3, str("float3"));
    const std::vector<float> quads = stage3dlayer::sceneQuads();
    VertexBuffer3DObject* scene = context->createVertexBuffer(16, 7, str("staticDraw"));
    scene->uploadFromByteArray(bytesOf(self, quads.data(), quads.size() * 4), 0, 0, 16);
    fields.setScene(scene);
    std::vector<uint16_t> quadCorners;
    for (uint16_t q = 0; q < 4; ++q)
        for (uint16_t corner : { 0, 1, 2, 0, 2, 3 })
            quadCorners.push_back(uint16_t(q * 4 + corner));
    IndexBuffer3DObject* sceneIndices = context->createIndexBuffer(24, str("staticDraw"));
    sceneIndices->uploadFromByteArray(bytesOf(self, quadCorners.data(), quadCorners.size() * 2), 0, 0, 24);
    fields.setSceneIndices(sceneIndices);
    Program3DObject* sampled = context->createProgram();
    sampled->upload(program(self, "vertex 1\nmov o0, a0\nmov v0, a1\n"),
        program(self, "fragment 1\ntex t0, v0, s0<dim=2d,wrap=clamp,mip=none,filter=nearest>\nmov o0, t0\n"));
    fields.setSampled(sampled);
    // The texture is drawn into whole each frame: what it is given first
    // never shows.
    Texture3DObject* target = context->createTexture(32, 32, str("bgra"), true, 0);
    BitmapDataObject* start = stage3dtextures::bitmapOf(self, 32, 32, 0xFF808080);
    target->uploadFromBitmapData(start, 0);
    target->uploadFromBitmapData(start, 1);
    fields.setTarget(target);
    Program3DObject* moved = context->createProgram();
    moved->upload(program(self, "vertex 1\nm44 o0, a0, c0\n"), program(self, "fragment 1\nmov o0, c0\n"));
    fields.setMoved(moved);
    const std::vector<float> marks = stage3dlayer::markQuads();
    VertexBuffer3DObject* markBuffer = context->createVertexBuffer(16, 3, str("staticDraw"));
    markBuffer->uploadFromByteArray(bytesOf(self, marks.data(), marks.size() * 4), 0, 0, 16);
    fields.setMarks(markBuffer);
    // A buffer made and let go at once.
    context->createIndexBuffer(3, str("staticDraw"))->dispose();
    context->setEnableErrorChecking(true);
}

// public function onError(e:Event):void
void HostStage3DLayer_onError(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    const Atom id
        = self->toplevel()->getPublicProperty(e->toAtom(), self->core()->internStringLatin1("errorID"));
    trace(self, { text(self, "HostStage3DLayer"), typeOf(e), id });
}

// public function onFrame(e:Event):void
void HostStage3DLayer_onFrame(MovieClipObject* self, EventObject*, MethodEnv*)
{
    using namespace stage3dtextures;
    hostscriptlib::HostStage3DLayerSlotsAccess<> fields(self);
    Context3DObject* context = fields.context();
    if (!context)
        return;
    const std::vector<float> corners = stage3dlayer::triangleOf(fields.draws());
    fields.vertices()->uploadFromByteArray(bytesOf(self, corners.data(), corners.size() * 4), 0, 0, 3);
    TvmCore* core = self->core();
    auto str = [&](const char* value) { return core->internStringLatin1(value); };
    context->clear(0.1, 0.4, 0.1, 1, 1, 0, 0xFFFFFFFF);
    context->setProgram(fields.flat());
    context->setVertexBufferAt(0, fields.vertices(), 0, str("float3"));
    context->setVertexBufferAt(1, fields.vertices(), 3, str("float3"));
    context->drawTriangles(fields.indices(), 0, -1);
    // Behind the triangle: shown only where the triangle is not.
    context->setVertexBufferAt(0, fields.scene(), 0, str("float3"));
    context->setVertexBufferAt(1, fields.scene(), 3, str("float4"));
    context->drawTriangles(fields.sceneIndices(), 0, 2);
    // Half-transparent, over everything, within a box.
    Atom box[5] = { kUndefinedAtom, intToAtom(40), intToAtom(40), intToAtom(12), intToAtom(8) };
    context->setScissorRectangle(
        atomPointer<ScriptObject>(platformlib::Rectangle_new(self->toplevel(), 4, box)));
    context->setBlendFactors(str("sourceAlpha"), str("oneMinusSourceAlpha"));
    context->setDepthTest(false, str("always"));
    context->drawTriangles(fields.sceneIndices(), 6, 2);
    context->setScissorRectangle(nullptr);
    context->setBlendFactors(str("one"), str("zero"));
    // A texture drawn into, then sampled on the back buffer.
    context->setRenderToTextureInternal(fields.target(), 1, false, 0, 0, 0);
    context->clear(1, 0, 1, 1, 1, 0, 0xFFFFFFFF);
    context->drawTriangles(fields.sceneIndices(), 12, 2);
    context->setRenderToTextureInternal(nullptr, 0, false, 0, 0, 0);
    context->setProgram(fields.sampled());
    context->setTextureInternal(0, fields.target());
    context->setSamplerStateAt(0, str("clamp"), str("nearest"), str("mipnone"));
    context->drawTriangles(fields.sceneIndices(), 18, 2);
    context->setTextureInternal(0, nullptr);
    // Two quads moved 8 pixels right by a matrix: given transposed, and
    // transposed beforehand; their colours come from bytes.
    context->setProgram(fields.moved());
    context->setVertexBufferAt(0, fields.marks(), 0, str("float3"));
    context->setVertexBufferAt(1, nullptr, 0, str("float3"));
    Matrix3DObject* shift = Matrix3DObject::create(self->toplevel(), Matrix3D::translation(0.25f, 0, 0));
    context->setProgramConstantsFromMatrix(str("vertex"), 0, shift, true);
    context->setProgramConstantsFromByteArray(
        str("fragment"), 0, 1, stage3dlayer::colourBytes(self, 1, 0.5f, 0), 16);
    context->drawTriangles(fields.sceneIndices(), 0, 2);
    shift->transpose();
    context->setProgramConstantsFromMatrix(str("vertex"), 0, shift, false);
    context->setProgramConstantsFromByteArray(
        str("fragment"), 0, 1, stage3dlayer::colourBytes(self, 0.5f, 0, 1), 16);
    context->drawTriangles(fields.sceneIndices(), 6, 2);
    // A mark in the stencil only, then a wide quad drawn where it lies.
    context->setProgramConstantsFromMatrix(
        str("vertex"), 0, Matrix3DObject::create(self->toplevel(), Matrix3D::identity()), false);
    context->setColorMask(false, false, false, false);
    context->setStencilReferenceValue(1, 255, 255);
    context->setStencilActions(str("frontAndBack"), str("always"), str("set"), str("keep"), str("keep"));
    context->drawTriangles(fields.sceneIndices(), 12, 2);
    context->setColorMask(true, true, true, true);
    context->setStencilActions(str("frontAndBack"), str("equal"), str("keep"), str("keep"), str("keep"));
    context->setFillMode(str("solid"));
    context->setProgramConstantsFromByteArray(
        str("fragment"), 0, 1, stage3dlayer::colourBytes(self, 0, 0, 1), 16);
    context->drawTriangles(fields.sceneIndices(), 18, 2);
    context->setStencilActions(str("frontAndBack"), str("always"), str("keep"), str("keep"), str("keep"));
    context->setStencilReferenceValue(0, 255, 255);
    context->setDepthTest(true, str("less"));
    context->drawToBitmapData(fields.canvas(), nullptr, nullptr);
    context->present();
    fields.setDraws(fields.draws() + 1);
    if (fields.draws() != stage3dlayer::kTracedDraw)
        return;
    // Inside the triangle, on the clear colour, and where the stage's
    // rectangle lies over the layer.
    const int32_t points[3][2] = { { 16, 12 }, { 60, 44 }, { 50, 30 } };
    for (const auto& p : points) {
        char pixel[8];
        std::snprintf(pixel, sizeof pixel, "%06x",
            uint32_t(fields.canvas()->bitmapCore()->getPixel32(p[0], p[1])) & 0xFFFFFF);
        trace(self,
            { text(self, "HostStage3DLayer copy"), intToAtom(p[0]), intToAtom(p[1]),
                self->core()->newStringLatin1(pixel)->toAtom() });
    }
}

// --- HostStage3DCamera -----------------------------------------------------------------

namespace stage3dcamera {

constexpr int32_t kWidth = 160;
constexpr int32_t kHeight = 120;

// Once the context and the permission are both there: the texture, fed by
// the camera.
void startWhenBoth(MovieClipObject* self)
{
    hostscriptlib::HostStage3DCameraSlotsAccess<> fields(self);
    Context3DObject* context = fields.context();
    if (!context || !fields.allowed() || fields.texture())
        return;
    TextureVideo3DObject* texture = videotextures::newVideoTexture(self, context);
    texture->attachCamera(dynamic_cast<CameraObject*>(fields.camera()));
    fields.setTexture(texture);
}

} // namespace stage3dcamera

// public function HostStage3DCamera()
void HostStage3DCamera_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* toplevel = self->toplevel();
    StageObject* stage = videotextures::stageOf(self);
    ScriptObject* cameraClass = platformlib::Camera_class<ClassClosure>(toplevel);
    const Atom camera = callByDispatchId(toplevel, cameraClass, platformlib::CameraDispatch::class_getCamera);
    if (!stage || camera == kNullObjectAtom) {
        trace(self, { text(self, "HostStage3DCamera no camera") });
        return;
    }
    Stage3DObject* stage3D = videotextures::firstStage3D(stage);
    if (!stage3D)
        return;
    hostscriptlib::HostStage3DCameraSlotsAccess<> fields(self);
    fields.setStage3D(stage3D);
    auto* device = atomPointer<ScriptObject>(camera);
    fields.setCamera(dynamic_cast<CameraObject*>(device));
    listen(device, "permissionStatus", method(self, "onPermission"));
    listen(stage3D, "context3DCreate", method(self, "onContext"));
    listen(self, "enterFrame", method(self, "onFrame"));
    videotextures::requestBaseline(self, stage3D);
    callByDispatchId(toplevel, device, platformlib::CameraDispatch::requestPermission);
}

// public function onContext(e:Event):void
void HostStage3DCamera_onContext(MovieClipObject* self, EventObject*, MethodEnv*)
{
    hostscriptlib::HostStage3DCameraSlotsAccess<> fields(self);
    Context3DObject* context = fields.stage3D()->context();
    if (!context || fields.context())
        return;
    fields.setContext(context);
    videotextures::setUpQuad(self, fields, context, stage3dcamera::kWidth, stage3dcamera::kHeight);
    videotextures::setUpFlat(self, fields, context);
    stage3dcamera::startWhenBoth(self);
}

// public function onPermission(e:Event):void
void HostStage3DCamera_onPermission(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    const Atom status
        = self->toplevel()->getPublicProperty(e->toAtom(), self->core()->internStringLatin1("status"));
    trace(self, { text(self, "HostStage3DCamera permission"), status });
    hostscriptlib::HostStage3DCameraSlotsAccess<> fields(self);
    callByDispatchId(self->toplevel(), fields.camera(), platformlib::CameraDispatch::setMode,
        intToAtom(stage3dcamera::kWidth), intToAtom(stage3dcamera::kHeight), self->core()->doubleToAtom(15));
    fields.setAllowed(true);
    stage3dcamera::startWhenBoth(self);
}

// public function onRenderState(e:Event):void
void HostStage3DCamera_onRenderState(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    const Atom status
        = self->toplevel()->getPublicProperty(e->toAtom(), self->core()->internStringLatin1("status"));
    trace(self, { text(self, "HostStage3DCamera renderState"), status });
}

// public function onTextureReady(e:Event):void
void HostStage3DCamera_onTextureReady(MovieClipObject* self, EventObject*, MethodEnv*)
{
    hostscriptlib::HostStage3DCameraSlotsAccess<> fields(self);
    videotextures::countPicture(self, "HostStage3DCamera", fields);
}

// public function onFrame(e:Event):void
void HostStage3DCamera_onFrame(MovieClipObject* self, EventObject*, MethodEnv*)
{
    hostscriptlib::HostStage3DCameraSlotsAccess<> fields(self);
    Context3DObject* context = fields.context();
    if (!context || fields.pictures() == 0)
        return;
    context->clear(0, 0, 0, 1, 1, 0, 0xFFFFFFFF);
    context->setProgram(fields.flat());
    context->setVideoTextureInternal(0, fields.texture());
    context->drawTriangles(fields.indices(), 0, 2);
    context->present();
}

} // namespace tvmplus
