// player/movie/natives/URLLoaderBodies.cpp: the script halves of URLLoader
// (a whole-response loader over the URLStream it owns) and URLVariables
// (URL-encoded name/value pairs).
#include "gen/builtin/BuiltinBlock.h"
#include "gen/builtin/ByteArray.h"
#include "gen/platform/EventDispatcher.h"
#include "gen/platform/URLLoader.h"
#include "gen/platform/URLStream.h"
#include "gen/platform/URLVariables.h"
#include "player/core/vm/BoundMethod.h"
#include "player/core/vm/PackageFunctions.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/movie/natives/URLStreamObject.h"
#include "runtime/builtins/bytes/ByteArrayObject.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

namespace tvmplus {

namespace urlloaderbodies {

using LoaderSlots = platformlib::URLLoaderSlotsAccess<>;
using platformlib::URLLoaderDispatch;

// Implements URLLoader as a listener on its own URLStream, and URLVariables as a parser and writer
// of name=value pairs. The constructor wires the stream's events to the loader's methods; progress
// updates the counters, completion turns the received bytes into data, and then the event is
// dispatched again from the loader. With the format "variables" the text goes to a new
// URLVariables, whose constructor calls decode. decode and toString are counterparts: both treat
// an Array value as one name repeated.
constexpr int32_t kNotAQueryString = 2101;

// What the loader hears of its stream, in the order it listens.
struct StreamListener {
    const char* type;
    uint32_t method;
};
// ioError shares onComplete with complete, so the bytes received before a failure are put into
// data before listeners hear of it.
constexpr StreamListener kStreamListeners[] = {
    { "open", URLLoaderDispatch::redirectEvent },
    { "ioError", URLLoaderDispatch::onComplete },
    { "securityError", URLLoaderDispatch::redirectEvent },
    { "httpStatus", URLLoaderDispatch::redirectEvent },
    { "progress", URLLoaderDispatch::onProgress },
    { "complete", URLLoaderDispatch::onComplete },
};

URLStreamObject* streamOf(URLLoaderObject* self)
{
    return static_cast<URLStreamObject*>(LoaderSlots(self).stream());
}

void redispatch(Toplevel* top, URLLoaderObject* self, EventObject* event)
{
    // Error 1009 is the null reference error, raised here because the native code would otherwise
    // use the null pointer directly.
    if (!event)
        top->throwTypeError(1009);
    callByDispatchId(top, self, platformlib::EventDispatcherDispatch::dispatchEvent, event->toAtom());
}

bool isArray(Toplevel* top, Atom value)
{
    return atomIsObject(value) && arrayClassOf(top)->isInstance(value);
}

} // namespace urlloaderbodies

using namespace urlloaderbodies;

// --- URLLoader ----------------------------------------------------------------------

void URLLoader_construct(URLLoaderObject* self, ScriptObject* p_request, MethodEnv* env)
{
    BodyScope s(env);
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* top = s.toplevel();
    LoaderSlots slots(self);
    // The defaults are in place before any load can start: no data yet, and text as the format.
    slots.setData(kUndefinedAtom);
    slots.setDataFormat(s.core()->internStringLatin1("text"));
    Atom none[1] = { kUndefinedAtom };
    auto* stream
        = static_cast<URLStreamObject*>(atomPointer<ScriptObject>(platformlib::URLStream_new(top, 0, none)));
    slots.setStream(stream);
    // Listeners are attached before the load below, so no event of that first request can be
    // missed.
    for (const StreamListener& l : kStreamListeners)
        stream->addEventListener(
            s.core()->internStringLatin1(l.type), boundMethod(top, self, l.method), false, 0, false);
    if (p_request)
        callByDispatchId(top, self, URLLoaderDispatch::load, p_request->toAtom());
}

void URLLoader_addEventListener(URLLoaderObject* self, String* p_type, FunctionObject* p_listener,
    bool p_useCapture, int32_t p_priority, bool p_useWeakReference, MethodEnv* env)
{
    BodyScope s(env);
    // The listener is registered on the loader itself; the stream only gets the loader's
    // redirectEvent, which passes the event on.
    self->EventDispatcherObject::addEventListener(
        p_type, p_listener, p_useCapture, p_priority, p_useWeakReference);
    // The stream reports the status before the body only when someone
    // listens for it, so the loader listens only for such a listener.
    if (p_type && p_type->equalsLatin1("httpResponseStatus")) {
        if (URLStreamObject* stream = streamOf(self))
            stream->addEventListener(
                p_type, boundMethod(s.toplevel(), self, URLLoaderDispatch::redirectEvent), false, 0, false);
    }
}

void URLLoader_load(URLLoaderObject* self, ScriptObject* p_request, MethodEnv* env)
{
    BodyScope s(env);
    // A null request is passed on as null, so the stream decides what it means. Only a missing
    // stream raises an error here.
    if (URLStreamObject* stream = streamOf(self))
        callByDispatchId(s.toplevel(), stream, platformlib::URLStreamDispatch::load,
            p_request ? p_request->toAtom() : kNullObjectAtom);
    else
        s.toplevel()->throwTypeError(1009);
}

void URLLoader_close(URLLoaderObject* self, MethodEnv* env)
{
    BodyScope s(env);
    if (URLStreamObject* stream = streamOf(self))
        callByDispatchId(s.toplevel(), stream, platformlib::URLStreamDispatch::close);
    else
        s.toplevel()->throwTypeError(1009);
}

void URLLoader_redirectEvent(URLLoaderObject* self, EventObject* p_event, MethodEnv* env)
{
    BodyScope s(env);
    redispatch(s.toplevel(), self, p_event);
}

void URLLoader_onProgress(URLLoaderObject* self, EventObject* p_event, MethodEnv* env)
{
    BodyScope s(env);
    if (!p_event)
        s.toplevel()->throwTypeError(1009);
    LoaderSlots slots(self);
    // The counters are stored before the event goes out, so a listener that reads them from the
    // loader sees the values of this event.
    slots.setBytesLoaded(s.get<uint32_t>(p_event->toAtom(), "bytesLoaded"));
    slots.setBytesTotal(s.get<uint32_t>(p_event->toAtom(), "bytesTotal"));
    redispatch(s.toplevel(), self, p_event);
}

void URLLoader_onComplete(URLLoaderObject* self, EventObject* p_event, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* top = s.toplevel();
    LoaderSlots slots(self);
    URLStreamObject* stream = streamOf(self);
    Atom none[1] = { kUndefinedAtom };
    auto* bytes = atomPointer<ByteArrayObject>(builtinlib::ByteArray_new(top, 0, none));
    // All the bytes waiting in the stream are moved at once, to offset 0 of a new ByteArray, so
    // data from an earlier load is not changed in place.
    const Atom available = callByDispatchId(top, stream, platformlib::URLStreamDispatch::bytesAvailable_get);
    callByDispatchId(
        top, stream, platformlib::URLStreamDispatch::readBytes, bytes->toAtom(), uintToAtom(0), available);
    // The format is read at completion, so a change made while the load is running still counts. A
    // null or unknown format is treated as text.
    String* format = slots.dataFormat();
    if (format && format->equalsLatin1("binary")) {
        slots.setData(bytes->toAtom());
    } else {
        const Atom text = s.call(bytes->toAtom(), "toString");
        // An empty body stays an empty string. Decoding it would split "" into one part without an
        // equals sign and raise error 2101.
        if (format && format->equalsLatin1("variables") && bytes->getLength() > 0)
            slots.setData(s.construct(platformlib::URLVariables_class(top)->toAtom(), { text }));
        else
            slots.setData(text);
    }
    // Also after an I/O error data holds what arrived.
    redispatch(top, self, p_event);
}

// --- URLVariables -------------------------------------------------------------------

void URLVariables_construct(ScriptObject* self, String* p_source, MethodEnv* env)
{
    BodyScope s(env);
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    if (p_source)
        callByDispatchId(s.toplevel(), self, platformlib::URLVariablesDispatch::decode, p_source->toAtom());
}

void URLVariables_decode(ScriptObject* self, String* p_source, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* top = s.toplevel();
    if (!p_source)
        top->throwTypeError(1009);
    // Splitting comes before unescaping, so an escaped "&" or "=" inside a name or value does not
    // act as a separator. For example, "a=1&b=2&a=3" gives b the string "2" and a the Array of "1"
    // and "3".
    const Atom split = s.call(p_source->toAtom(), "split", { s.atom("&") });
    if (!isArray(top, split))
        return;
    ArrayObject* parts = atomPointer<ArrayObject>(split);
    const uint32_t count = parts->getLength();
    for (uint32_t i = 0; i < count; ++i) {
        String* part = s.to<String*>(parts->getUintProperty(i));
        // Only the first equals sign separates: "x=y=z" gives the name x and the value "y=z", and
        // "x=" gives an empty value. A part without one, such as the empty part after a trailing
        // "&", raises error 2101, and pairs stored before it remain.
        const int32_t equals = part ? part->indexOfCharCode('=', 0, part->length()) : -1;
        if (equals < 0)
            top->throwError(kNotAQueryString);
        const Atom name = callByDispatchId(
            top, self, platformlib::URLVariablesDispatch::unescape_, s.atom(part->substring(0, equals)));
        const Atom value = callByDispatchId(top, self, platformlib::URLVariablesDispatch::unescape_,
            s.atom(part->substring(equals + 1, part->length())));
        String* key = s.to<String*>(name);
        const Atom current = top->getPublicProperty(self->toAtom(), key);
        // Undefined stands for a name not seen yet. Since existing properties are looked at too, a
        // second decode on the same object adds to its values instead of replacing them.
        if (current == kUndefinedAtom) {
            top->setPublicProperty(self->toAtom(), key, value);
            continue;
        }
        // A repeated name collects its values in order.
        ArrayObject* values;
        if (isArray(top, current)) {
            values = atomPointer<ArrayObject>(current);
        } else {
            // The first value moves into the Array ahead of the new one. The Array is stored
            // before the push below, which works because the property refers to the same object.
            values = arrayClassOf(top)->newArray(0);
            values->push(current);
            top->setPublicProperty(self->toAtom(), key, values->toAtom());
        }
        values->push(value);
    }
}

String* URLVariables_toString(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* top = s.toplevel();
    TvmCore* core = s.core();
    String* result = core->emptyString();
    bool first = true;
    // Escapes only the value, so the name must arrive escaped already. The flag is shared by all
    // pairs, which keeps "&" between them and off both ends.
    auto addPair = [&](String* name, Atom value) {
        String* pair = core->concatStrings(name, core->internStringLatin1("="));
        pair = core->concatStrings(pair, PackageFunctions::escapeMultiByte(top, core->atomToString(value)));
        if (!first)
            result = core->concatStrings(result, core->internStringLatin1("&"));
        result = core->concatStrings(result, pair);
        first = false;
    };
    for (int32_t index = self->nextNameIndex(0); index != 0; index = self->nextNameIndex(index)) {
        String* name = PackageFunctions::escapeMultiByte(top, core->atomToString(self->nextName(index)));
        const Atom value = self->nextValue(index);
        // An Array writes one pair for each element: a holding "1" and "3" becomes "a=1&a=3". An
        // empty Array writes nothing, so its name is lost from the result.
        if (isArray(top, value)) {
            ArrayObject* values = atomPointer<ArrayObject>(value);
            const uint32_t count = values->getLength();
            for (uint32_t i = 0; i < count; ++i)
                addPair(name, values->getUintProperty(i));
        } else {
            addPair(name, value);
        }
    }
    return result;
}

String* URLVariables_unescape_(ScriptObject*, String* p_value, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* top = s.toplevel();
    // The global flag is needed to replace each plus sign and not just the first.
    const Atom plus = s.construct(
        top->builtinClass(builtinlib::classes::RegExp)->toAtom(), { s.atom("\\+"), s.atom("g") });
    // Plus signs become spaces before the percent escapes are decoded, so an escaped plus
    // survives: "a+b%2Bc" becomes "a b%2Bc" and then "a b+c". In the other order both would end as
    // spaces.
    String* spaced = s.to<String*>(s.call(s.atom(p_value), "replace", { plus, s.atom(" ") }));
    return PackageFunctions::unescapeMultiByte(top, spaced);
}

} // namespace tvmplus
