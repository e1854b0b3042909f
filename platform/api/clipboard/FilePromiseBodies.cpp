// platform/api/clipboard/FilePromiseBodies.cpp: the wrapper of a file
// promise and the file promise list format of Clipboard. A list is put as
// wrappers, each promise checked first (an IFilePromise whose relative
// path stays below the place the receiver picks); the first bad element
// stops the whole list. This device's clipboards take no promises, so a
// read of the format gives an empty Array.
#include "gen/builtin/BuiltinBlock.h"
#include "gen/platform/Clipboard.h"
#include "gen/platform/FilePromiseWrapper.h"
#include "gen/platform/PlatformBlock.h"
#include "platform/api/clipboard/ClipboardObject.h"
#include "platform/api/clipboard/ClipboardSupport.h"
#include "platform/api/clipboard/FilePromiseWrapperObject.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerToplevel.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/vm/exec/AotPropertySupport.h"
#include "runtime/vm/exec/AotTypes.h"
#include "runtime/vm/exec/VTable.h"

namespace tvmplus {

using clipboardbodies::isA;
using clipboardbodies::throwWithMessage;

namespace {

using WrapperSlots = platformlib::FilePromiseWrapperSlotsAccess<>;

// Class numbers of the platform block and of the builtin block are looked up in different places;
// a platform number must come here and not go to builtinClass.
ClassClosure* platformClassOf(BodyScope& s, uint32_t classNumber)
{
    return static_cast<PlayerToplevel*>(s.toplevel())->platformClass(int32_t(classNumber));
}
using WrapperCalls = platformlib::FilePromiseWrapperDispatch;

// The data source's events and the wrapper's listener of each.
constexpr struct {
    // Registering and unregistering both walk this table, so a row added here is covered by both.
    // The second field is a dispatch id, turned into a closure for the wrapper at hand.
    const char* type;
    uint32_t listener;
} kDataSourceListeners[] = {
    { "open", WrapperCalls::onDataSourceEvent },
    { "close", WrapperCalls::onDataSourceEvent },
    { "complete", WrapperCalls::onDataSourceEvent },
    { "progress", WrapperCalls::onDataSourceProgress },
    { "socketData", WrapperCalls::onDataSourceProgress },
    { "ioError", WrapperCalls::onDataSourceIOError },
    { "securityError", WrapperCalls::onDataSourceSecurityError },
    { "httpStatus", WrapperCalls::onHTTPStatus },
    { "httpResponseStatus", WrapperCalls::onHTTPStatus },
};

// The bodies that need the promise get it here, so a wrapper made with null fails on first use
// with TypeError 1009, not when it is constructed.
Atom promiseOf(BodyScope& s, FilePromiseWrapperObject* self)
{
    ScriptObject* promise = WrapperSlots(self).filePromise_();
    if (!promise)
        s.toplevel()->throwTypeError(1009);
    return promise->toAtom();
}

Atom boundMethod(FilePromiseWrapperObject* self, uint32_t dispatchId)
{
    // The method is taken from the object's own vtable and bound to it, so the closure can be
    // called later without naming the wrapper.
    return methodClosureOf(self->vtable()->methodEnv(dispatchId), self->toAtom());
}

// A source that is no event dispatcher is none (script's `as`).
Atom asDispatcher(BodyScope& s, Atom value)
{
    ClassClosure* dispatcher = platformClassOf(s, platformlib::classes::IEventDispatcher);
    return isA(s, value, dispatcher) ? value : kNullObjectAtom;
}

// Asked of the promise each time and not kept, so open and close each act on its answer at that
// moment.
bool isAsync(BodyScope& s, Atom promise)
{
    return s.to<bool>(s.get(promise, "isAsync"));
}

// Whether a relative path may be used: present and climbing nowhere (any
// two dots, even inside a name, are refused).
bool isAcceptedPath(Atom path)
{
    // A missing path, null or undefined, is refused here along with other values that are no
    // String.
    if (!atomIsString(path))
        return false;
    String* text = atomPointer<String>(path);
    // Searches the whole text for two dots in a row: "docs/a.txt" passes, "../a.txt" and "a..b" do
    // not.
    return text->indexOfLatin1("..", 2, 0, text->length()) < 0;
}

} // namespace

// --- FilePromiseWrapper ---------------------------------------------------------------

void FilePromiseWrapper_construct(FilePromiseWrapperObject* self, ScriptObject* p_filePromise, MethodEnv* env)
{
    BodyScope s(env);
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    // Set before the closures are handed over, because each of the five reads the promise from
    // this slot.
    WrapperSlots(self).setFilePromise_(p_filePromise);
    // The native side calls back into the promise through these.
    callByDispatchId(s.toplevel(), self, WrapperCalls::nativeInitMethodClosures,
        boundMethod(self, WrapperCalls::open), boundMethod(self, WrapperCalls::close),
        boundMethod(self, WrapperCalls::reportError), boundMethod(self, WrapperCalls::relativePath),
        boundMethod(self, WrapperCalls::isAsync));
}

ScriptObject* FilePromiseWrapper_open(FilePromiseWrapperObject* self, MethodEnv* env)
{
    BodyScope s(env);
    // Fetched once and used for both the call and the question whether it is asynchronous, so both
    // go to the same promise.
    const Atom promise = promiseOf(s, self);
    // Typed as the data input it must be, and for an asynchronous promise
    // as an event dispatcher too (TypeError 1034 otherwise).
    ClassClosure* dataInput = s.toplevel()->builtinClass(builtinlib::classes::IDataInput);
    const Atom source = coerceAtomToType(s.core(), s.call(promise, "open"), dataInput->ivtable()->traits());
    ScriptObject* opened = atomIsObject(source) ? atomPointer<ScriptObject>(source) : nullptr;
    // Kept so that close can find the source again and take the listeners off it.
    WrapperSlots(self).setDataSource_(opened);
    if (isAsync(s, promise)) {
        ClassClosure* dispatcher = platformClassOf(s, platformlib::classes::IEventDispatcher);
        // A second coercion of the same value: a source can be a data input and yet no dispatcher,
        // which matters only for an asynchronous promise. A null source passes and
        // registerEventHandlers then does nothing.
        const Atom events = coerceAtomToType(s.core(), source, dispatcher->ivtable()->traits());
        callByDispatchId(s.toplevel(), self, WrapperCalls::registerEventHandlers, events);
    }
    return opened;
}

void FilePromiseWrapper_close(FilePromiseWrapperObject* self, MethodEnv* env)
{
    BodyScope s(env);
    const Atom promise = promiseOf(s, self);
    if (isAsync(s, promise)) {
        // The listeners come off before the promise is closed, so events that the source sends
        // while closing no longer reach the wrapper.
        ScriptObject* source = WrapperSlots(self).dataSource_();
        // Unlike open, this does not raise an error for a source that is no dispatcher: it is
        // passed as null and unregistering returns at once.
        callByDispatchId(s.toplevel(), self, WrapperCalls::unregisterEventHandlers,
            source ? asDispatcher(s, source->toAtom()) : kNullObjectAtom);
    }
    s.call(promise, "close");
}

void FilePromiseWrapper_reportError(FilePromiseWrapperObject* self, TextEventObject* p_event, MethodEnv* env)
{
    BodyScope s(env);
    // A null event is passed on as null, so the promise's own method has to deal with it.
    s.call(promiseOf(s, self), "reportError",
        { p_event ? reinterpret_cast<ScriptObject*>(p_event)->toAtom() : kNullObjectAtom });
}

String* FilePromiseWrapper_relativePath(FilePromiseWrapperObject* self, MethodEnv* env)
{
    BodyScope s(env);
    const Atom path = s.get(promiseOf(s, self), "relativePath");
    // Null and undefined both become a null String and are not converted to the words "null" or
    // "undefined".
    return atomIsNullOrUndefined(path) ? nullptr : s.to<String*>(path);
}

bool FilePromiseWrapper_isAsync(FilePromiseWrapperObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return isAsync(s, promiseOf(s, self));
}

void FilePromiseWrapper_registerEventHandlers(
    FilePromiseWrapperObject* self, ScriptObject* p_dispatcher, MethodEnv* env)
{
    BodyScope s(env);
    // Null is an ordinary case here, as open passes on whatever source the promise gave.
    if (!p_dispatcher)
        return;
    // The arguments after the listener are no capture, priority 0 and no weak reference. The
    // source therefore keeps the wrapper alive until the listeners are removed.
    for (const auto& entry : kDataSourceListeners)
        s.call(p_dispatcher->toAtom(), "addEventListener",
            { s.atom(entry.type), boundMethod(self, entry.listener), kFalseAtom, intToAtom(0), kFalseAtom });
}

void FilePromiseWrapper_unregisterEventHandlers(
    FilePromiseWrapperObject* self, ScriptObject* p_dispatcher, MethodEnv* env)
{
    BodyScope s(env);
    if (!p_dispatcher)
        return;
    // The type, the bound method and the capture flag must match those used for adding, or the
    // listener would stay on the source.
    for (const auto& entry : kDataSourceListeners)
        s.call(p_dispatcher->toAtom(), "removeEventListener",
            { s.atom(entry.type), boundMethod(self, entry.listener), kFalseAtom });
}

void FilePromiseWrapper_onDataSourceEvent(
    FilePromiseWrapperObject* self, EventObject* p_event, MethodEnv* env)
{
    BodyScope s(env);
    // One listener serves "open", "close" and "complete", so the type is what lets the native side
    // tell them apart.
    const Atom type = s.get(reinterpret_cast<ScriptObject*>(p_event)->toAtom(), "type");
    self->nativeOnDataSourceEvent(s.to<String*>(type));
}

void FilePromiseWrapper_onDataSourceProgress(
    FilePromiseWrapperObject* self, EventObject* p_event, MethodEnv* env)
{
    BodyScope s(env);
    // Serves "progress" and "socketData". The counts are passed as signed 32-bit values:
    // 4294967297 arrives as 1, and 3000000000 as -1294967296.
    const Atom event = reinterpret_cast<ScriptObject*>(p_event)->toAtom();
    // ToInt32 of the Numbers: modulo 2^32, NaN and the infinities 0.
    self->nativeOnDataSourceProgress(
        s.to<int32_t>(s.get(event, "bytesLoaded")), s.to<int32_t>(s.get(event, "bytesTotal")));
}

void FilePromiseWrapper_onDataSourceIOError(
    FilePromiseWrapperObject* self, TextEventObject* p_event, MethodEnv* env)
{
    BodyScope s(env);
    // The text and the number are read out for the native side, which also gets the event itself.
    const Atom event = reinterpret_cast<ScriptObject*>(p_event)->toAtom();
    self->nativeOnDataSourceIOError(
        s.to<String*>(s.get(event, "text")), s.to<int32_t>(s.get(event, "errorID")), p_event);
}

void FilePromiseWrapper_onDataSourceSecurityError(
    FilePromiseWrapperObject* self, TextEventObject* p_event, MethodEnv* env)
{
    BodyScope s(env);
    // Reads the same two properties as the I/O error listener but reports to a native of its own,
    // so the two kinds of failure stay apart.
    const Atom event = reinterpret_cast<ScriptObject*>(p_event)->toAtom();
    self->nativeOnDataSourceSecurityError(
        s.to<String*>(s.get(event, "text")), s.to<int32_t>(s.get(event, "errorID")), p_event);
}

void FilePromiseWrapper_onHTTPStatus(FilePromiseWrapperObject* self, EventObject* p_event, MethodEnv* env)
{
    BodyScope s(env);
    // Both status events end here. Only the status is read out; anything else has to come from the
    // event passed along.
    const Atom event = reinterpret_cast<ScriptObject*>(p_event)->toAtom();
    self->nativeOnHTTPStatus(s.to<int32_t>(s.get(event, "status")), p_event);
}

// --- Clipboard's file promise list ------------------------------------------------------

ArrayObject* Clipboard_getFilePromiseList(ClipboardObject* self, MethodEnv* env)
{
    BodyScope s(env);
    const Atom native
        = callByDispatchId(s.toplevel(), self, platformlib::ClipboardDispatch::nativeGetFilePromiseList);
    ArrayObject* promises = arrayClassOf(s.toplevel())->newArray();
    // Null or undefined from the native side means no promises, and the caller still gets an Array
    // it can loop over.
    if (!atomIsObject(native))
        return promises;
    auto* list = atomPointer<ScriptObject>(native);
    ClassClosure* wrapperClass = platformlib::FilePromiseWrapper_class(s.toplevel());
    const uint32_t length = list->getLengthProperty();
    for (uint32_t i = 0; i < length; ++i) {
        // Holes are left out and the rest moves up: elements at 0 and 2 come back at 0 and 1.
        if (!list->hasUintProperty(i))
            continue;
        const Atom element = list->getUintProperty(i);
        if (!isA(s, element, wrapperClass))
            throwWithMessage(s, builtinlib::classes::TypeError,
                "An unexpected error occurred while retrieving file promise clipboard data.");
        // Undoes the wrapping done by putFilePromiseList: the caller gets the promises, not the
        // wrappers.
        promises->push(s.get(element, "filePromise"));
    }
    return promises;
}

void Clipboard_putFilePromiseList(ClipboardObject* self, ArrayObject* p_filePromises, MethodEnv* env)
{
    BodyScope s(env);
    ArrayObject* wrappers = arrayClassOf(s.toplevel())->newArray();
    ClassClosure* promiseType = platformClassOf(s, platformlib::classes::IFilePromise);
    // A null list counts as an empty one, and the native call below is still made, with an Array
    // of no wrappers.
    const uint32_t length = p_filePromises ? p_filePromises->getLengthProperty() : 0;
    for (uint32_t i = 0; i < length; ++i) {
        // A hole is skipped, but an element that is present and null is not: it fails the type
        // test and raises TypeError.
        if (!p_filePromises->hasUintProperty(i))
            continue;
        const Atom promise = p_filePromises->getUintProperty(i);
        if (!isA(s, promise, promiseType))
            throwWithMessage(s, builtinlib::classes::TypeError,
                "Data for file promise list format must be an array of IFilePromises");
        // Read only after the type test, so the property is asked of a real IFilePromise. A bad
        // path raises ArgumentError, a wrong type TypeError.
        if (!isAcceptedPath(s.get(promise, "relativePath")))
            throwWithMessage(s, builtinlib::classes::ArgumentError, "Invalid relativePath");
        // The first entry is the receiver's place, so the promise is the one argument that the
        // count of 1 stands for.
        Atom argv[2] = { kNullObjectAtom, promise };
        wrappers->push(platformlib::FilePromiseWrapper_new(s.toplevel(), 1, argv));
    }
    // Reached only when every element has passed, so a list with a bad element puts nothing on the
    // clipboard, not even the good ones before it.
    callByDispatchId(
        s.toplevel(), self, platformlib::ClipboardDispatch::nativePutFilePromiseList, wrappers->toAtom());
}

} // namespace tvmplus
