// media/library/natives/MediaPromiseObject.cpp: the promise's native half,
// its script half (opening the stream or the file and passing the
// stream's events on) and MediaEvent's bodies.
#include "media/library/natives/MediaPromiseObject.h"

#include "gen/platform/File.h"
#include "gen/platform/FileStream.h"
#include "gen/platform/InputMediaStream.h"
#include "gen/platform/MediaEvent.h"
#include "gen/platform/PlatformBlock.h"
#include "media/library/natives/InputMediaStreamObject.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/events/natives/EventBodySupport.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/AotPropertySupport.h"
#include "runtime/vm/exec/AotTypes.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"
#include "runtime/vm/exec/VTable.h"

namespace tvmplus {

using eventbodies::cloneAs;
using eventbodies::constructEventBase;
using eventbodies::formatEvent;

namespace {

using PromiseCalls = platformlib::MediaPromiseDispatch;
using PromiseSlots = platformlib::MediaPromiseSlotsAccess<>;

// The stream's events the promise passes on, in the order it listens.
constexpr const char* kReflectedEvents[] = { "complete", "progress", "ioError", "close" };

// Looks the method up by dispatch id in the object's own vtable and binds it to self, so the
// listener runs with the promise as its receiver. Adding and removing listeners both build the
// closure here with the same id, and removal depends on the two matching.
Atom boundMethod(ScriptObject* self, uint32_t dispatchId)
{
    return methodClosureOf(self->vtable()->methodEnv(dispatchId), self->toAtom());
}

// False for a class that cannot be found and for a value that is not an object. The tests run in
// this order so that type is not dereferenced when it is null.
bool isA(BodyScope& s, Atom value, uint32_t classNumber)
{
    ClassClosure* type = static_cast<PlayerToplevel*>(s.toplevel())->platformClass(int32_t(classNumber));
    return type && atomIsObject(value) && aotIsTypeLate(s.frame(), value, type->toAtom());
}

// Null stays null instead of becoming an empty string, so script code can tell a missing value
// from an empty one.
String* textOf(TvmCore* core, const char* text)
{
    return text ? core->newStringUTF8OrEmpty(text) : nullptr;
}

// A MediaEvent of type carrying promise, delivered on target.
bool deliverMediaEvent(
    EventDispatcherObject* target, String* type, bool bubbles, bool cancelable, MediaPromiseObject* promise)
{
    // Slot 0 is the receiver, so the count passed below is 4 although the array has 5 entries:
    // type, bubbles, cancelable and the promise as data.
    Atom argv[5] = { kUndefinedAtom, type->toAtom(), bubbles ? kTrueAtom : kFalseAtom,
        cancelable ? kTrueAtom : kFalseAtom, promise->toAtom() };
    const Atom event = platformlib::MediaEvent_new(target->toplevel(), 4, argv);
    return target->dispatchEventFunction(static_cast<EventObject*>(atomPointer<ScriptObject>(event)));
}

} // namespace

void MediaPromiseObject::setRelativePath(String* value)
{
    PromiseSlots(this).setM_relativePath(value);
}

void MediaPromiseObject::setURI(String* value)
{
    PromiseSlots(this).setM_uri(value);
}

void MediaPromiseObject::setMediaType(String* value)
{
    PromiseSlots(this).setM_mediaType(value);
}

void MediaPromiseObject::setMediaStream(InputMediaStreamObject* value)
{
    PromiseSlots(this).setM_mediaStream(value);
}

// Calls the class's constructNative with the instance factory and a count of 0; the one-element
// argument array holds just the receiver slot.
MediaPromiseObject* MediaPromiseObject::create(Toplevel* toplevel)
{
    auto* type = static_cast<MediaPromiseClass*>(
        static_cast<PlayerToplevel*>(toplevel)->platformClass(platformlib::classes::MediaPromise));
    Atom receiver = kUndefinedAtom;
    const Atom made
        = type->constructNative(ClassClosure::createNativeInstance<MediaPromiseObject>, 0, &receiver);
    return static_cast<MediaPromiseObject*>(atomPointer<ScriptObject>(made));
}

// The result is that of the dispatch, or false when nothing would be triggered. The type is
// interned as Latin-1, while the other three strings are read as UTF-8.
bool dispatchMediaEventForFile(EventDispatcherObject* target, const char* type, bool bubbles, bool cancelable,
    const char* uri, const char* mediaType, const char* relativePath)
{
    TvmCore* core = target->core();
    String* eventType = core->internStringLatin1(type);
    if (!target->willTrigger(eventType))
        return false;
    // The fields are filled before delivery because listeners run inside the dispatch and may call
    // open or read file at once, and both look at uri.
    MediaPromiseObject* promise = MediaPromiseObject::create(target->toplevel());
    promise->setURI(textOf(core, uri));
    promise->setMediaType(textOf(core, mediaType));
    promise->setRelativePath(textOf(core, relativePath));
    return deliverMediaEvent(target, eventType, bubbles, cancelable, promise);
}

bool dispatchMediaEventForStream(EventDispatcherObject* target, const char* type, bool bubbles,
    bool cancelable, InputMediaStreamObject* stream, const char* mediaType)
{
    TvmCore* core = target->core();
    String* eventType = core->internStringLatin1(type);
    if (!target->willTrigger(eventType))
        return false;
    // uri stays null here, which is what makes open take its stream branch and file answer null.
    MediaPromiseObject* promise = MediaPromiseObject::create(target->toplevel());
    promise->setMediaStream(stream);
    promise->setMediaType(textOf(core, mediaType));
    return deliverMediaEvent(target, eventType, bubbles, cancelable, promise);
}

// --- The promise's script half ------------------------------------------------------------

bool MediaPromise_get_isAsync(MediaPromiseObject*, MethodEnv*)
{
    // Holds for both forms: a file is opened with openAsync, and a picture's stream is loaded by
    // its reader's worker, with events telling of the progress.
    return true;
}

// Builds a new File from uri on each call and keeps no copy. A null or empty uri, as in a stream
// promise, gives null.
FileObject* MediaPromise_get_file(MediaPromiseObject* self, MethodEnv* env)
{
    BodyScope s(env);
    String* uri = self->getURI();
    if (!uri || uri->length() == 0)
        return nullptr;
    Atom argv[2] = { kUndefinedAtom, uri->toAtom() };
    return reinterpret_cast<FileObject*>(
        atomPointer<ScriptObject>(platformlib::File_new(s.toplevel(), 1, argv)));
}

ScriptObject* MediaPromise_open(MediaPromiseObject* self, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* toplevel = s.toplevel();
    String* uri = self->getURI();
    // uri is tested first, so a promise holding both a uri and a stream opens the file.
    if (uri && uri->length() > 0) {
        Atom none[1] = { kUndefinedAtom };
        auto* stream = atomPointer<ScriptObject>(platformlib::FileStream_new(toplevel, 0, none));
        // The slot has to be set before registerEventHandlers, which takes no argument and finds
        // the stream there. The handlers in turn go on before openAsync, so that no event of the
        // opening is missed.
        PromiseSlots(self).setStream_(stream);
        callByDispatchId(toplevel, self, PromiseCalls::registerEventHandlers);
        Atom fileArgs[2] = { kUndefinedAtom, uri->toAtom() };
        const Atom file = platformlib::File_new(toplevel, 1, fileArgs);
        callByDispatchId(toplevel, stream, platformlib::FileStreamDispatch::openAsync, file, s.atom("read"));
        return stream;
    }
    InputMediaStreamObject* stream = self->getMediaStreamObject();
    // With neither a uri nor a stream the answer is null, and stream_ keeps its earlier value.
    if (!stream)
        return nullptr;
    PromiseSlots(self).setStream_(stream);
    // Same order as for a file: slot, handlers, then open.
    callByDispatchId(toplevel, self, PromiseCalls::registerEventHandlers);
    callByDispatchId(toplevel, stream, platformlib::InputMediaStreamDispatch::open);
    return stream;
}

// Does nothing before the first open. The slot may hold either kind of stream, and each has its
// own dispatch id for close, so the class is tested first. The handlers stay on, because the
// stream's "close" event still has to be passed on; reflectURLStreamEvent removes them after that.
void MediaPromise_close(MediaPromiseObject* self, MethodEnv* env)
{
    BodyScope s(env);
    ScriptObject* stream = PromiseSlots(self).stream_();
    if (!stream)
        return;
    if (isA(s, stream->toAtom(), platformlib::classes::InputMediaStream))
        callByDispatchId(s.toplevel(), stream, platformlib::InputMediaStreamDispatch::close);
    else if (isA(s, stream->toAtom(), platformlib::classes::FileStream))
        callByDispatchId(s.toplevel(), stream, platformlib::FileStreamDispatch::close);
}

void MediaPromise_reportError(MediaPromiseObject* self, TextEventObject* p_e, MethodEnv* env)
{
    BodyScope s(env);
    s.call(self->toAtom(), "dispatchEvent",
        { p_e ? reinterpret_cast<ScriptObject*>(p_e)->toAtom() : kNullObjectAtom });
}

void MediaPromise_registerEventHandlers(MediaPromiseObject* self, MethodEnv* env)
{
    BodyScope s(env);
    ScriptObject* stream = PromiseSlots(self).stream_();
    if (!stream || !isA(s, stream->toAtom(), platformlib::classes::IEventDispatcher))
        return;
    // The last three arguments are no capture, priority 0 and no weak reference. The stream
    // therefore holds the promise strongly through the closure until the handlers are removed.
    for (const char* type : kReflectedEvents)
        s.call(stream->toAtom(), "addEventListener",
            { s.atom(type), boundMethod(self, PromiseCalls::reflectURLStreamEvent), kFalseAtom, intToAtom(0),
                kFalseAtom });
}

void MediaPromise_unregisterEventHandlers(MediaPromiseObject* self, MethodEnv* env)
{
    BodyScope s(env);
    ScriptObject* stream = PromiseSlots(self).stream_();
    if (!stream || !isA(s, stream->toAtom(), platformlib::classes::IEventDispatcher))
        return;
    // The capture flag has to be false as it was when adding, since a listener is identified by
    // type, closure and capture phase.
    for (const char* type : kReflectedEvents)
        s.call(stream->toAtom(), "removeEventListener",
            { s.atom(type), boundMethod(self, PromiseCalls::reflectURLStreamEvent), kFalseAtom });
}

void MediaPromise_reflectURLStreamEvent(MediaPromiseObject* self, EventObject* p_event, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* toplevel = s.toplevel();
    const Atom event = p_event ? p_event->toAtom() : kNullObjectAtom;
    // An error goes out through reportError alone; returning here keeps it from being dispatched
    // twice. The handlers stay on, so a "close" that follows the error is still passed on.
    if (isA(s, event, platformlib::classes::IOErrorEvent)) {
        callByDispatchId(toplevel, self, PromiseCalls::reportError, event);
        return;
    }
    // Passed on before the type is examined, so the promise's listeners get "close" before the
    // handlers go. For "complete" then "close", the first is just dispatched; the second is
    // dispatched and then unregisters all four types.
    s.call(self->toAtom(), "dispatchEvent", { event });
    // A null event yields a null type, which fails the string test below, so nothing is
    // unregistered.
    const Atom type = p_event ? s.get(event, "type") : kNullObjectAtom;
    if (atomIsString(type) && atomPointer<String>(type)->equalsLatin1("close"))
        callByDispatchId(toplevel, self, PromiseCalls::unregisterEventHandlers);
}

// --- MediaEvent ---------------------------------------------------------------------------

void MediaEvent_construct(EventObject* self, String* p_type, bool p_bubbles, bool p_cancelable,
    MediaPromiseObject* p_data, MethodEnv* env)
{
    BodyScope s(env);
    // The event base takes the first three arguments; data is MediaEvent's own and goes into its
    // slot afterwards.
    constructEventBase(env, self, { s.atom(p_type), s.atom(p_bubbles), s.atom(p_cancelable) });
    platformlib::MediaEventSlotsAccess<>(self).setM_data(p_data);
}

EventObject* MediaEvent_clone(EventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    // Names data besides the class, so that the copy is a MediaEvent that still carries the
    // promise.
    return cloneAs(s, platformlib::MediaEvent_class(s.toplevel()), self, { "data" });
}

String* MediaEvent_toString(EventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    // eventPhase is printed but not named in clone, because it belongs to one dispatch and is not
    // a constructor argument.
    return formatEvent(s, self, "MediaEvent", { "type", "bubbles", "cancelable", "eventPhase", "data" });
}

} // namespace tvmplus
