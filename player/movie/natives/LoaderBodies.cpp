// player/movie/natives/LoaderBodies.cpp: the script half of Loader: the
// loader context's normalisation before each load, the child-list methods
// it refuses, and the reading of a file promise's stream in blocks.
#include "gen/builtin/BuiltinBlock.h"
#include "gen/builtin/ByteArray.h"
#include "gen/platform/ApplicationDomain.h"
#include "gen/platform/EventDispatcher.h"
#include "gen/platform/Loader.h"
#include "gen/platform/LoaderContext.h"
#include "player/core/vm/BoundMethod.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/movie/natives/LoaderObject.h"
#include "player/movie/natives/ScriptObjectCopy.h"
#include "player/movie/natives/UncaughtErrorEventsOnDemand.h"
#include "runtime/builtins/bytes/ByteArrayObject.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BodyScope.h"

namespace tvmplus {

namespace loaderbodies {

using ContextSlots = platformlib::LoaderContextSlotsAccess<>;
using LoaderSlots = platformlib::LoaderSlotsAccess<>;
using platformlib::LoaderDispatch;

// Error 2069 is the one answer of the five child-list methods at the end of the load section:
// addChild, addChildAt, removeChild, removeChildAt and setChildIndex throw it whatever their
// arguments.
constexpr int32_t kLoaderChildMethod = 2069;
constexpr int32_t kNoOpenStream = 2029;
// Upper bound in bytes of one readBytes call in Loader_promiseReadBytes, so a large stream reaches
// the loader in several progress steps.
constexpr uint32_t kBlockSize = 200000;

// The five promise listeners, in the order they are added.
struct PromiseListener {
    // The type is the event name as script sees it; the method is a dispatch id, turned into a
    // bound method of the Loader when the listeners change.
    const char* type;
    uint32_t method;
};
// One table serves both adding and removing, so an entry added here is also taken off again.
// "progress" and "socketData" share a handler, since either one only means that more bytes can be
// read.
constexpr PromiseListener kPromiseListeners[] = {
    { "complete", LoaderDispatch::onPromiseComplete },
    { "progress", LoaderDispatch::onPromiseProgress },
    { "socketData", LoaderDispatch::onPromiseProgress },
    { "close", LoaderDispatch::onPromiseClose },
    { "ioError", LoaderDispatch::onPromiseIOError },
};

// Looks the property up by its public name, so it works on a promise or stream of whatever class.
// The lookup may run a script getter, so state read before it can have changed afterwards.
Atom readNamed(BodyScope& s, ScriptObject* receiver, const char* name)
{
    return s.toplevel()->getPublicProperty(receiver->toAtom(), s.core()->internStringLatin1(name));
}

// The public method name of receiver called with args, as a call by name.
Atom callNamed(BodyScope& s, ScriptObject* receiver, const char* name, int32_t argc = 0, Atom* args = nullptr)
{
    // The lookup and the object test come before the cast: a missing or non-object member throws
    // TypeError 1006 with the method's name.
    const Atom method = readNamed(s, receiver, name);
    if (!atomIsObject(method))
        s.toplevel()->throwTypeError(1006, name);
    // Slot 0 is the receiver and the arguments follow it, so argc counts only the arguments and
    // must be at most 5. With argc 3, slots 0 to 3 are filled and call is given 3.
    Atom argv[6] = { receiver->toAtom() };
    for (int32_t i = 0; i < argc && i < 5; ++i)
        argv[i + 1] = args[i];
    return atomPointer<ScriptObject>(method)->call(argc, argv);
}

void changePromiseListeners(BodyScope& s, LoaderObject* self, ScriptObject* dispatcher, bool add)
{
    for (const PromiseListener& l : kPromiseListeners) {
        // The arguments are type, listener, useCapture, priority and useWeakReference.
        // removeEventListener takes just the first three, which must match those of the add call
        // for the listener to be found.
        Atom args[5] = { s.core()->internStringLatin1(l.type)->toAtom(),
            boundMethod(s.toplevel(), self, l.method)->toAtom(), kFalseAtom, intToAtom(0), kFalseAtom };
        callNamed(s, dispatcher, add ? "addEventListener" : "removeEventListener", add ? 5 : 3, args);
    }
}

// The preparation load, loadBytes and loadFilePromise share: the context
// made whole, its deblocking filter, its parameters copied.
struct PreparedContext {
    ScriptObject* context;
    double deblockingFilter;
};

// loadBytes calls this; load and loadFilePromise run the same steps inline, each with a check of
// its own between them. The returned context is the caller's own object when one was given, now
// with a domain and copied parameters.
PreparedContext prepareContext(BodyScope& s, LoaderObject* self, ScriptObject* context, MethodEnv* env)
{
    ScriptObject* made = Loader_buildLoaderContext_(self, context, env);
    const double filter = self->_getJPEGLoaderContextdeblockingfilter(made->toAtom());
    if (!atomIsNullOrUndefined(ContextSlots(made).parameters()))
        Loader_cloneParams(platformlib::Loader_class(s.toplevel()), made, env);
    return { made, filter };
}

// The cast is unchecked, so the slot must hold a container or null; null stays null and means no
// parent was requested.
ContainerObject* requestedParentOf(ScriptObject* context)
{
    return static_cast<ContainerObject*>(ContextSlots(context).requestedContentParent());
}

// The listeners come off before the promise is closed, so a close event it sends in answer does
// not reach onPromiseClose and report the end a second time.
void stopPromise(BodyScope& s, LoaderObject* self, MethodEnv* env)
{
    Loader_unregisterPromiseStreamListeners(self, env);
    if (ScriptObject* promise = LoaderSlots(self).iED_())
        callNamed(s, promise, "close");
}

} // namespace loaderbodies

using namespace loaderbodies;

void Loader_construct(LoaderObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
}

EventDispatcherObject* Loader_get_uncaughtErrorEvents(LoaderObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return uncaughtErrorEventsOf(s.toplevel(), self);
}

void Loader_load(LoaderObject* self, ScriptObject* p_request, ScriptObject* p_context, MethodEnv* env)
{
    BodyScope s(env);
    ScriptObject* context = Loader_buildLoaderContext_(self, p_context, env);
    ContextSlots slots(context);
    // A context without a decoding policy is refused with an ArgumentError built without a
    // message. The test stands before the parameters are copied, so a refused context keeps its
    // own parameters object.
    if (!slots.imageDecodingPolicy()) {
        Atom argv[1] = { kUndefinedAtom };
        s.core()->throwAtom(
            s.toplevel()->builtinClass(builtinlib::classes::ArgumentError)->construct(0, argv));
    }
    const double filter = self->_getJPEGLoaderContextdeblockingfilter(context->toAtom());
    if (!atomIsNullOrUndefined(slots.parameters()))
        Loader_cloneParams(platformlib::Loader_class(s.toplevel()), context, env);
    self->_load(p_request, slots.checkPolicyFile(), slots.applicationDomain(), slots.securityDomain(),
        requestedParentOf(context), slots.parameters(), filter, slots.allowCodeImport(),
        slots.imageDecodingPolicy());
}

void Loader_loadBytes(LoaderObject* self, ByteArrayObject* p_bytes, ScriptObject* p_context, MethodEnv* env)
{
    BodyScope s(env);
    const PreparedContext prepared = prepareContext(s, self, p_context, env);
    ContextSlots slots(prepared.context);
    self->_loadBytes(p_bytes, slots.checkPolicyFile(), slots.applicationDomain(), slots.securityDomain(),
        requestedParentOf(prepared.context), slots.parameters(), prepared.deblockingFilter,
        slots.allowCodeImport(), slots.imageDecodingPolicy());
}

void Loader_loadFilePromise(
    LoaderObject* self, ScriptObject* p_promise, ScriptObject* p_context, MethodEnv* env)
{
    BodyScope s(env);
    ScriptObject* context = Loader_buildLoaderContext_(self, p_context, env);
    const double filter = self->_getJPEGLoaderContextdeblockingfilter(context->toAtom());
    // The parameter's type refuses anything but a promise; null passes it.
    if (!p_promise)
        s.toplevel()->throwArgumentError(2007, s.core()->internStringLatin1("promise"));
    ContextSlots slots(context);
    if (!atomIsNullOrUndefined(slots.parameters()))
        Loader_cloneParams(platformlib::Loader_class(s.toplevel()), context, env);
    self->_loadFilePromiseStart(slots.checkPolicyFile(), slots.applicationDomain(), slots.securityDomain(),
        requestedParentOf(context), slots.parameters(), filter, slots.allowCodeImport());
    LoaderSlots own(self);
    Atom none[1] = { kUndefinedAtom };
    // Each promise load starts with a fresh byte array, which Loader_promiseReadBytes then reuses
    // for every block.
    own.setBa_(atomPointer<ByteArrayObject>(builtinlib::ByteArray_new(s.toplevel(), 0, none)));
    if (readNamed(s, p_promise, "isAsync") == kTrueAtom) {
        // An asynchronous promise reports through events, so it must be an EventDispatcher;
        // otherwise TypeError 1009 is thrown before a listener is added or the stream opened.
        if (!platformlib::EventDispatcher_class(s.toplevel())->isInstance(p_promise->toAtom()))
            s.toplevel()->throwTypeError(1009);
        // Only this path stores a promise in iED_. Close, unload and the unregistering step
        // therefore treat a set iED_ as an asynchronous promise with listeners to remove.
        own.setIED_(p_promise);
        // The listeners are added before open is called, so an event sent during the opening
        // already finds them.
        changePromiseListeners(s, self, p_promise, true);
    }
    const Atom stream = callNamed(s, p_promise, "open");
    own.setStream_(atomIsObject(stream) ? atomPointer<ScriptObject>(stream) : nullptr);
    if (own.stream_()) {
        // The flag must be set before the first read, because Loader_promiseReadBytes reads
        // nothing while it is false.
        own.setIsPromiseLoading_(true);
        // A synchronous promise is read to its end here and completed at once. The flag is tested
        // again after the read, since script run by the read may have closed or unloaded the
        // loader. An asynchronous one returns now and goes on in its event handlers.
        if (readNamed(s, p_promise, "isAsync") != kTrueAtom) {
            Loader_promiseReadBytes(self, env);
            if (own.isPromiseLoading_())
                self->_promiseLoadCompleted();
        }
        return;
    }
    // open gave no stream object: the listeners are taken off, which does nothing if iED_ is null,
    // and the failure is reported as an IO error event rather than thrown.
    Loader_unregisterPromiseStreamListeners(self, env);
    self->_dispatchIOErrorEvent(
        platformlib::LoaderClassSlotsAccess<>(platformlib::Loader_class(s.toplevel())).kStreamError());
}

void Loader_unload(LoaderObject* self, MethodEnv* env)
{
    BodyScope s(env);
    LoaderSlots own(self);
    // Clearing the flag first makes a block loop still running further up the stack stop at its
    // next test.
    own.setIsPromiseLoading_(false);
    if (own.iED_())
        stopPromise(s, self, env);
    self->_unload(false, false);
}

void Loader_unloadAndStop(LoaderObject* self, bool p_gc, MethodEnv* env)
{
    BodyScope s(env);
    self->_unload(true, p_gc);
}

void Loader_close(LoaderObject* self, MethodEnv* env)
{
    BodyScope s(env);
    LoaderSlots own(self);
    if (own.iED_()) {
        // With a promise in iED_ but no load in progress, as after onPromiseComplete has cleared
        // the flag, there is nothing open to close. IOError 2029 is thrown before the promise or
        // the native loader is touched.
        if (!own.isPromiseLoading_())
            s.toplevel()->throwIOError(kNoOpenStream);
        stopPromise(s, self, env);
    }
    own.setIsPromiseLoading_(false);
    self->_close();
}

DisplayObjectObject* Loader_addChild(LoaderObject*, DisplayObjectObject*, MethodEnv* env)
{
    BodyScope s(env);
    s.toplevel()->throwIllegalOperationError(kLoaderChildMethod);
}

DisplayObjectObject* Loader_addChildAt(LoaderObject*, DisplayObjectObject*, int32_t, MethodEnv* env)
{
    BodyScope s(env);
    s.toplevel()->throwIllegalOperationError(kLoaderChildMethod);
}

DisplayObjectObject* Loader_removeChild(LoaderObject*, DisplayObjectObject*, MethodEnv* env)
{
    BodyScope s(env);
    s.toplevel()->throwIllegalOperationError(kLoaderChildMethod);
}

DisplayObjectObject* Loader_removeChildAt(LoaderObject*, int32_t, MethodEnv* env)
{
    BodyScope s(env);
    s.toplevel()->throwIllegalOperationError(kLoaderChildMethod);
}

void Loader_setChildIndex(LoaderObject*, DisplayObjectObject*, int32_t, MethodEnv* env)
{
    BodyScope s(env);
    s.toplevel()->throwIllegalOperationError(kLoaderChildMethod);
}

// The caller must have checked that parameters is neither null nor undefined, as the load methods
// do. The copy replaces the original in the context itself, so the caller's context holds the copy
// afterwards.
void Loader_cloneParams(LoaderClass*, ScriptObject* p_context, MethodEnv* env)
{
    BodyScope s(env);
    ContextSlots slots(p_context);
    // A copy, so that a later change of the caller's object does not
    // reach the content.
    slots.setParameters(copyEnumerableProperties(s.toplevel(), slots.parameters())->toAtom());
}

// Returns the given context, changed in place, or a new default one for null; the result is never
// null.
ScriptObject* Loader_buildLoaderContext_(LoaderObject*, ScriptObject* p_context, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* top = s.toplevel();
    ScriptObject* context = p_context;
    if (!context) {
        Atom argv[1] = { kUndefinedAtom };
        context = atomPointer<ScriptObject>(platformlib::LoaderContext_new(top, 0, argv));
    }
    ContextSlots slots(context);
    if (!slots.applicationDomain()) {
        ScriptObject* type = platformlib::ApplicationDomain_class(top);
        const Atom current
            = callByDispatchId(top, type, platformlib::ApplicationDomainDispatch::class_currentDomain_get);
        // The new domain is made with the current domain as its parent. argv includes the receiver
        // slot, so the count passed is 1 for an array of two.
        Atom argv[2] = { kUndefinedAtom, current };
        slots.setApplicationDomain(
            atomPointer<ApplicationDomainObject>(platformlib::ApplicationDomain_new(top, 1, argv)));
    }
    return context;
}

void Loader_unregisterPromiseStreamListeners(LoaderObject* self, MethodEnv* env)
{
    BodyScope s(env);
    if (ScriptObject* dispatcher = LoaderSlots(self).iED_())
        changePromiseListeners(s, self, dispatcher, false);
}

void Loader_onPromiseComplete(LoaderObject* self, EventObject*, MethodEnv* env)
{
    BodyScope s(env);
    Loader_unregisterPromiseStreamListeners(self, env);
    LoaderSlots own(self);
    // Bytes that arrived since the last progress event are read before completion is reported. The
    // flag is cleared only after that, because the read depends on it.
    if (own.isPromiseLoading_()) {
        Loader_promiseReadBytes(self, env);
        self->_promiseLoadCompleted();
    }
    own.setIsPromiseLoading_(false);
}

void Loader_onPromiseProgress(LoaderObject* self, EventObject*, MethodEnv* env)
{
    Loader_promiseReadBytes(self, env);
}

void Loader_onPromiseClose(LoaderObject* self, EventObject*, MethodEnv* env)
{
    BodyScope s(env);
    Loader_unregisterPromiseStreamListeners(self, env);
    LoaderSlots(self).setIsPromiseLoading_(false);
    self->_promiseLoadClose();
}

void Loader_onPromiseIOError(LoaderObject* self, TextEventObject* p_event, MethodEnv* env)
{
    BodyScope s(env);
    Loader_unregisterPromiseStreamListeners(self, env);
    LoaderSlots(self).setIsPromiseLoading_(false);
    // The error number comes from the event's public errorID and is passed on, so the loader's own
    // event carries the same number.
    const Atom id = readNamed(s, p_event, "errorID");
    self->_dispatchIOErrorEvent(s.core()->atomToInt32(id));
}

void Loader_promiseReadBytes(LoaderObject* self, MethodEnv* env)
{
    BodyScope s(env);
    LoaderSlots own(self);
    ScriptObject* stream = own.stream_();
    if (!stream)
        return;
    auto available = [&] { return uint32_t(s.core()->atomToInt32(readNamed(s, stream, "bytesAvailable"))); };
    auto readInto = [&](uint32_t count) {
        // Every block is written at offset 0 of the same array, so it must be handed to
        // _promiseLoadProgress before the next read overwrites it.
        Atom args[3] = { own.ba_()->toAtom(), intToAtom(0), uintToAtom(count) };
        callNamed(s, stream, "readBytes", 3, args);
        self->_promiseLoadProgress(own.ba_());
    };
    // With 450000 bytes available this reads 200000 twice and leaves 50000 to the final read; with
    // exactly 200000 the loop is skipped. The flag is tested on each turn because the calls into
    // script may close or unload the loader.
    while (available() > kBlockSize && own.isPromiseLoading_())
        readInto(kBlockSize);
    // The rest, at most one block when the loop ended by its size test, is asked for afresh. With
    // nothing available a read of count 0 and a progress call are still made.
    if (own.isPromiseLoading_())
        readInto(available());
}

} // namespace tvmplus
