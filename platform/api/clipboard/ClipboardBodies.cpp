// platform/api/clipboard/ClipboardBodies.cpp: the script half of
// Clipboard, its format map and the deferred handler the platform calls.
// Standard formats pass through the map's functions to the natives;
// application formats are kept twice, as the object itself under
// REFERENCE_PREFIX and, when serializable, as its serialised copy under
// SERIALIZATION_PREFIX; a read picks one by transfer mode.
#include "gen/builtin/BuiltinBlock.h"
#include "gen/builtin/ByteArray.h"
#include "gen/builtin/Dictionary.h"
#include "gen/platform/Clipboard.h"
#include "gen/platform/ClipboardDeferredHandler.h"
#include "gen/platform/File.h"
#include "platform/api/clipboard/ClipboardObject.h"
#include "platform/api/clipboard/ClipboardSupport.h"
#include "platform/api/files/FileObject.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "render/bitmap/bitmapdata/BitmapDataObject.h"
#include "runtime/builtins/bytes/ByteArrayObject.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/DictionaryObject.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/builtins/classes/FunctionObject.h"
#include "runtime/vm/exec/AotPropertySupport.h"
#include "runtime/vm/exec/AotTypes.h"
#include "runtime/vm/exec/VTable.h"

#include <cstring>

namespace tvmplus {

namespace clipboardbodies {

// Carries script data to and from the native clipboard by format name. setData passes checkAccess
// and convertVexaFormat on its way to the put methods, and getData passes checkAccess and
// convertNativeFormat on its way to the get methods. Standard formats are looked up in two
// class-wide dictionaries, which the first constructor call fills through initFormatMap and which
// have to exist before a lookup. setDataHandler stores a bound ClipboardDeferredHandler instead of
// data; its run calls the script handler and feeds the result back through setData. The methods
// mostly call each other by dispatch id.
void throwWithMessage(BodyScope& s, uint32_t errorClass, String* message)
{
    ClassClosure* type = s.toplevel()->builtinClass(errorClass);
    // Slot 0 is the class as receiver; the two counted arguments are the message and an error id
    // of 0.
    Atom argv[3] = { type->toAtom(), s.atom(message), intToAtom(0) };
    s.core()->throwAtom(type->construct(2, argv));
}

void throwWithMessage(BodyScope& s, uint32_t errorClass, const char* message)
{
    throwWithMessage(s, errorClass, s.core()->internStringLatin1(message));
}

// Primitive values are turned away before the runtime's type test is asked.
bool isA(BodyScope& s, Atom value, ClassClosure* type)
{
    return atomIsObject(value) && aotIsTypeLate(s.frame(), value, type->toAtom());
}

// A null text raises TypeError 1009, as a script call on null does. The final 0 is the position
// compared at, so a prefix found later in the text does not count.
bool startsWith(BodyScope& s, String* text, const char* prefix)
{
    if (!text)
        s.toplevel()->throwTypeError(1009);
    return text->matchesLatin1(prefix, int32_t(std::strlen(prefix)), 0);
}

} // namespace clipboardbodies

using clipboardbodies::isA;
using clipboardbodies::startsWith;
using clipboardbodies::throwWithMessage;

namespace {

constexpr char kVexaPrefix[] = "vexa:";
constexpr char kZarnPrefix[] = "zarn:";
// Both stored prefixes begin with "zarn:", so a stored name counts as a system format itself.
// setData with "zarn:reference:my-data" therefore finds no mapping and answers false, unless one
// was added for that name, and cannot overwrite the stored reference directly. Changing the
// beginning of either prefix would lose this.
constexpr char kReferencePrefix[] = "zarn:reference:";
constexpr char kSerializationPrefix[] = "zarn:serialization:";
constexpr char kFilePromiseListFormat[] = "zarn:file promise list";
constexpr int32_t kFirstCheckedVersion = 10;

using ClassSlots = platformlib::ClipboardClassSlotsAccess<ClipboardClass>;
using Dispatch = platformlib::ClipboardDispatch;

ClipboardClass* classOf(BodyScope& s)
{
    return platformlib::Clipboard_class(s.toplevel());
}

// For example, kReferencePrefix and "my-data" give "zarn:reference:my-data". Writers and readers
// both build stored names here, which keeps them in step.
String* prefixed(BodyScope& s, const char* prefix, String* format)
{
    return s.core()->concatStrings(s.core()->internStringLatin1(prefix), format);
}

bool equalsText(String* format, const char* text)
{
    return format && format->equalsLatin1(text);
}

bool isSystemFormat(BodyScope& s, String* format)
{
    return callByDispatchId(s.toplevel(), classOf(s), Dispatch::class_isSystemFormat, s.atom(format))
        == kTrueAtom;
}

// The map's function of format in table, or null: the entry coerced to
// Function (anything else is none).
FunctionObject* mappedFunction(BodyScope& s, DictionaryObject* table, String* format)
{
    // A null table means initFormatMap has not run for the class yet.
    if (!table)
        s.toplevel()->throwTypeError(1009);
    // A null format is looked up as the text "null", the key script would get by converting it.
    const Atom entry = s.toplevel()->getPublicProperty(
        table->toAtom(), format ? format : s.core()->internStringLatin1("null"));
    // A missing key reads as undefined and fails this test, so an unknown format and an entry that
    // holds no function both come out as null.
    if (!isA(s, entry, s.toplevel()->builtinClass(builtinlib::classes::Function)))
        return nullptr;
    return atomPointer<FunctionObject>(entry);
}

// The receiver is null and not counted. Without withValue only the clipboard is passed, and
// whatever is in the value slot is ignored.
Atom callMapped(FunctionObject* function, ClipboardObject* clipboard, Atom value, bool withValue)
{
    Atom argv[3] = { kNullObjectAtom, clipboard->toAtom(), value };
    return function->call(withValue ? 2 : 1, argv);
}

// Changes undefined only; false, 0 and the empty string pass through as they are.
Atom orNull(Atom value)
{
    return value == kUndefinedAtom ? kNullObjectAtom : value;
}

void checkClipboard(ClipboardObject* clipboard, MethodEnv* env)
{
    if (!clipboard)
        env->toplevel()->throwTypeError(1009);
}

// The format map's put and get functions each pass through to one of the
// clipboard's own methods, named by its dispatch id.
template <class Value>
void putThrough(ClipboardObject* clipboard, uint32_t dispatchId, Value* value, MethodEnv* env)
{
    // The check comes first because these functions take the clipboard as an argument, which can
    // be null. A null value is allowed and is passed on as the null atom.
    checkClipboard(clipboard, env);
    callByDispatchId(env->toplevel(), clipboard, dispatchId, value ? value->toAtom() : kNullObjectAtom);
}

Atom getThrough(ClipboardObject* clipboard, uint32_t dispatchId, MethodEnv* env)
{
    checkClipboard(clipboard, env);
    return callByDispatchId(env->toplevel(), clipboard, dispatchId);
}

} // namespace

// --- Clipboard ---------------------------------------------------------------------------

void Clipboard_construct(ClipboardObject* self, MethodEnv* env)
{
    BodyScope s(env);
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    // Called for each new clipboard; after the first, the class's flag makes it return at once. It
    // has to come before any format lookup, which throws on a missing table.
    callByDispatchId(s.toplevel(), classOf(s), Dispatch::class_initFormatMap);
}

bool Clipboard_setData(
    ClipboardObject* self, String* p_format, Atom p_data, bool p_serializable, MethodEnv* env)
{
    BodyScope s(env);
    // 1. Newer content names the missing argument; older content gets
    //    false for a missing format and stores a missing value.
    if (!p_format || atomIsNullOrUndefined(p_data)) {
        // When both arguments are missing, the format is the one named.
        if (self->getQmvVersion() >= kFirstCheckedVersion)
            s.toplevel()->throwNullParameterError(p_format ? "data" : "format");
        if (!p_format)
            return false;
    }
    // 2. Promises only where the platform takes them.
    if (equalsText(p_format, kFilePromiseListFormat) && !self->getSupportsFilePromise())
        return false;
    // The access check, then the data converted to the format.
    callByDispatchId(s.toplevel(), self, Dispatch::checkAccess, kFalseAtom, kTrueAtom);
    // "zarn:text" ends in putString, "my-data" in the stored copies, and an unmapped name such as
    // "vexa:other" stores nothing and answers false.
    return callByDispatchId(s.toplevel(), self, Dispatch::convertVexaFormat, s.atom(p_format), p_data,
               s.atom(p_serializable))
        == kTrueAtom;
}

bool Clipboard_setDataHandler(
    ClipboardObject* self, String* p_format, FunctionObject* p_handler, bool p_serializable, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* toplevel = s.toplevel();
    // Newer content names a missing format or handler.
    if (self->getQmvVersion() >= kFirstCheckedVersion) {
        // Older content gets past both checks. Its null format then ends in the TypeError 1009 of
        // startsWith, and its null handler fails only when run tries to call it.
        if (!p_format)
            toplevel->throwNullParameterError("format");
        if (!p_handler)
            toplevel->throwNullParameterError("handler");
    }
    // A file promise list needs a clipboard that takes promises; then the access check.
    if (equalsText(p_format, kFilePromiseListFormat) && !self->getSupportsFilePromise())
        return false;
    callByDispatchId(toplevel, self, Dispatch::checkAccess, kFalseAtom, kTrueAtom);
    // 4. The deferred handler closes over this clipboard, the format, the
    //    handler and the flag.
    Atom none[1] = { kNullObjectAtom };
    // A single deferred object serves both stored names of an application format. It keeps the
    // format as the script gave it, without a prefix, because run hands it to setData, which adds
    // the prefixes itself.
    auto* deferred = atomPointer<ScriptObject>(platformlib::ClipboardDeferredHandler_new(toplevel, 0, none));
    platformlib::ClipboardDeferredHandlerSlotsAccess<> fields(deferred);
    fields.setClipboard(self);
    fields.setFormat(p_format);
    fields.setHandler(p_handler);
    fields.setSerializable(p_serializable);
    // Binds run to the deferred object, so that whoever calls the closure later needs no other
    // context.
    const Atom fullHandler
        = methodClosureOf(deferred->vtable()->methodEnv(platformlib::ClipboardDeferredHandlerDispatch::run),
            deferred->toAtom());
    // 5. A system format with a mapping; 6. an application format under
    //    both of its stored names.
    if (isSystemFormat(s, p_format)) {
        // The mapping is only tested for presence here. Its function runs later, when the deferred
        // handler's value goes through setData.
        if (!mappedFunction(s, ClassSlots(classOf(s)).fromVexa_(), p_format))
            return false;
        callByDispatchId(toplevel, self, Dispatch::nativeSetHandler, s.atom(p_format), fullHandler);
        return true;
    }
    callByDispatchId(toplevel, self, Dispatch::nativeSetHandler,
        s.atom(prefixed(s, kReferencePrefix, p_format)), fullHandler);
    // With the flag set, a request for either copy runs the same handler, and the setData in run
    // then stores both copies.
    if (p_serializable)
        callByDispatchId(toplevel, self, Dispatch::nativeSetHandler,
            s.atom(prefixed(s, kSerializationPrefix, p_format)), fullHandler);
    return true;
}

Atom Clipboard_getData(ClipboardObject* self, String* p_format, String* p_transferMode, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* toplevel = s.toplevel();
    // 1. and 2. A standard format's native value wins when there is one.
    callByDispatchId(toplevel, self, Dispatch::checkAccess, kTrueAtom, kFalseAtom);
    // An application format such as "my-data" has neither a mapping nor a stored prefix, so this
    // answers null and the read moves on to the transfer modes.
    const Atom native = callByDispatchId(toplevel, self, Dispatch::convertNativeFormat, s.atom(p_format));
    // The test is for truth, not for presence: an empty string from the pasteboard counts as no
    // value and falls through as well.
    if (s.to<bool>(native))
        return native;
    // 3. Else the original or the clone, by transfer mode.
    auto original = [&] { return callByDispatchId(toplevel, self, Dispatch::getOriginal, s.atom(p_format)); };
    // Both reads are lambdas so that the second is made only when a mode needs it; a clone costs a
    // deserialisation.
    auto clone = [&] { return callByDispatchId(toplevel, self, Dispatch::getClone, s.atom(p_format)); };
    if (equalsText(p_transferMode, "originalPreferred")) {
        // convertNativeFormat passes the answer of getObjectReference on unchanged, and undefined
        // is what sends the read on to the clone. A reference stored as null is returned as null.
        const Atom value = original();
        return value == kUndefinedAtom ? clone() : value;
    }
    if (equalsText(p_transferMode, "originalOnly"))
        return original();
    if (equalsText(p_transferMode, "clonePreferred")) {
        const Atom value = clone();
        return value == kUndefinedAtom ? original() : value;
    }
    if (equalsText(p_transferMode, "cloneOnly"))
        return clone();
    // Reached for a null or unknown mode, but only when no native value was found: for a standard
    // format that has one, a bad mode goes unnoticed.
    throwWithMessage(s, builtinlib::classes::Error,
        s.core()->concatStrings(s.core()->internStringLatin1("Illegal value for transferMode: "),
            p_transferMode ? p_transferMode : s.core()->internStringLatin1("null")));
}

bool Clipboard_hasFormat(ClipboardObject* self, String* p_format, MethodEnv* env)
{
    BodyScope s(env);
    // Asks for neither reading nor writing, so only the lifetime check applies and a clipboard
    // closed to reading can still tell its formats.
    callByDispatchId(s.toplevel(), self, Dispatch::checkAccess, kFalseAtom, kFalseAtom);
    const Atom formats = callByDispatchId(s.toplevel(), self, Dispatch::formats_get);
    // The second argument makes the search start at index 0; -1 is the answer for a name not in
    // the list.
    return s.to<int32_t>(s.call(formats, "indexOf", { s.atom(p_format), intToAtom(0) })) != -1;
}

Atom Clipboard_getOriginal(ClipboardObject* self, String* p_format, MethodEnv* env)
{
    BodyScope s(env);
    // The prefixed name matches no standard mapping, so convertNativeFormat takes its reference
    // branch. No access check is made here; getData makes it before calling.
    return callByDispatchId(
        s.toplevel(), self, Dispatch::convertNativeFormat, s.atom(prefixed(s, kReferencePrefix, p_format)));
}

Atom Clipboard_getClone(ClipboardObject* self, String* p_format, MethodEnv* env)
{
    BodyScope s(env);
    // Leads through the serialization branch to getDeserialization, so each call reads a new
    // object from the stored bytes.
    return callByDispatchId(s.toplevel(), self, Dispatch::convertNativeFormat,
        s.atom(prefixed(s, kSerializationPrefix, p_format)));
}

void Clipboard_checkAccess(ClipboardObject* self, bool p_read, bool p_write, MethodEnv* env)
{
    BodyScope s(env);
    // The messages are static slots of the script class, read only when a check fails. The
    // lifetime check stands first, so a dead clipboard reports that and not a missing right.
    ClassSlots statics(classOf(s));
    // 1. A dead clipboard, 2. reading and 3. writing where the clipboard
    //    itself forbids it.
    if (!self->getAlive())
        throwWithMessage(s, builtinlib::classes::IllegalOperationError, statics.LIFETIME_ERROR());
    if (p_read && !self->getCanReadContents())
        throwWithMessage(s, builtinlib::classes::SecurityError, statics.READ_ACCESS_ERROR());
    if (p_write && !self->getCanWriteContents())
        throwWithMessage(s, builtinlib::classes::SecurityError, statics.WRITE_ACCESS_ERROR());
}

Atom Clipboard_getDeserialization(ClipboardObject* self, String* p_format, MethodEnv* env)
{
    BodyScope s(env);
    // The format arrives with its serialization prefix, the same name under which putSerialization
    // stored the bytes.
    const Atom bytes = callByDispatchId(s.toplevel(), self, Dispatch::getByteArray, s.atom(p_format));
    if (!s.to<bool>(bytes))
        return kNullObjectAtom;
    // An undefined that was serialised comes back as null.
    return orNull(s.call(bytes, "readObject"));
}

void Clipboard_putSerialization(ClipboardObject* self, String* p_format, Atom p_data, MethodEnv* env)
{
    BodyScope s(env);
    Atom none[1] = { kNullObjectAtom };
    const Atom bytes = builtinlib::ByteArray_new(s.toplevel(), 0, none);
    // The value is written out at this moment, so later changes to the object do not reach the
    // clone, though they do show in the reference.
    s.call(bytes, "writeObject", { p_data });
    callByDispatchId(s.toplevel(), self, Dispatch::putByteArray, s.atom(p_format), bytes);
}

Atom Clipboard_convertNativeFormat(ClipboardObject* self, String* p_format, MethodEnv* env)
{
    BodyScope s(env);
    // 1. A mapped format through its from-native function.
    if (FunctionObject* fromNative = mappedFunction(s, ClassSlots(classOf(s)).toVexa_(), p_format))
        return orNull(callMapped(fromNative, self, kUndefinedAtom, false));
    // 2. and 3. The two stored copies of an application format; 4. else
    //    nothing.
    if (startsWith(s, p_format, kReferencePrefix))
        return callByDispatchId(s.toplevel(), self, Dispatch::getObjectReference, s.atom(p_format));
    if (startsWith(s, p_format, kSerializationPrefix))
        return callByDispatchId(s.toplevel(), self, Dispatch::getDeserialization, s.atom(p_format));
    return kNullObjectAtom;
}

bool Clipboard_convertVexaFormat(
    ClipboardObject* self, String* p_format, Atom p_data, bool p_serializable, MethodEnv* env)
{
    BodyScope s(env);
    // A name with a system prefix is never kept as an application format: without a mapping,
    // nothing is stored and the answer is false.
    if (isSystemFormat(s, p_format)) {
        FunctionObject* toNative = mappedFunction(s, ClassSlots(classOf(s)).fromVexa_(), p_format);
        if (!toNative)
            return false;
        // The function's result is not looked at; true says that a mapping was found and called.
        callMapped(toNative, self, p_data, true);
        return true;
    }
    // The object itself is handed over, without a copy, which is what lets an original read give
    // back the same object.
    callByDispatchId(s.toplevel(), self, Dispatch::putObjectReference,
        s.atom(prefixed(s, kReferencePrefix, p_format)), p_data);
    if (p_serializable)
        callByDispatchId(s.toplevel(), self, Dispatch::putSerialization,
            s.atom(prefixed(s, kSerializationPrefix, p_format)), p_data);
    return true;
}

void Clipboard_putFileList(ClipboardObject* self, ArrayObject* p_files, MethodEnv* env)
{
    BodyScope s(env);
    // All paths are gathered before the native call, so an entry that is not a File throws before
    // anything is stored.
    ArrayObject* paths = arrayClassOf(s.toplevel())->newArray();
    ClassClosure* fileClass = platformlib::File_class(s.toplevel());
    // A null array counts as empty, and the native is still called, with an empty list.
    const uint32_t length = p_files ? p_files->getLengthProperty() : 0;
    for (uint32_t i = 0; i < length; ++i) {
        // Holes are skipped and the paths close up: files at indexes 0 and 2 with a hole at 1 give
        // two paths, at 0 and 1. An entry that is present but null is not a hole and throws below.
        if (!p_files->hasUintProperty(i))
            continue;
        const Atom file = p_files->getUintProperty(i);
        if (!isA(s, file, fileClass))
            throwWithMessage(
                s, builtinlib::classes::TypeError, "Data for file list format must be an array of Files");
        paths->push(s.atom(atomPointer<FileObject>(file)->getNativePath()));
    }
    callByDispatchId(s.toplevel(), self, Dispatch::nativePutFileList, paths->toAtom());
}

bool Clipboard_isSystemFormat(ClipboardClass*, String* p_format, MethodEnv* env)
{
    BodyScope s(env);
    // Only the beginning counts, so "vexa:anything" is a system format even without a mapping.
    return startsWith(s, p_format, kVexaPrefix) || startsWith(s, p_format, kZarnPrefix);
}

void Clipboard_initFormatMap(ClipboardClass* self, MethodEnv* env)
{
    BodyScope s(env);
    ClassSlots statics(self);
    // The flag belongs to the class, so all clipboards of this class object share one map and
    // mappings added later are not reset.
    if (statics.wasFormatMapInitialized_())
        return;
    Atom none[1] = { kNullObjectAtom };
    // Both dictionaries have to be in their slots before the loop below, because addFormatMapping
    // reads them from there.
    statics.setFromVexa_(atomPointer<DictionaryObject>(builtinlib::Dictionary_new(s.toplevel(), 0, none)));
    statics.setToVexa_(atomPointer<DictionaryObject>(builtinlib::Dictionary_new(s.toplevel(), 0, none)));
    // Each row pairs the closure that writes to the clipboard with the one that reads from it. A
    // new standard format needs a row here and both functions.
    static constexpr struct {
        const char* format;
        uint32_t toNative;
        uint32_t fromNative;
    } kFormatMap[] = {
        { "zarn:text", platformlib::kClosure_Clipboard_initFormatMap_putText,
            platformlib::kClosure_Clipboard_initFormatMap_getText },
        { "zarn:html", platformlib::kClosure_Clipboard_initFormatMap_putHtml,
            platformlib::kClosure_Clipboard_initFormatMap_getHtml },
        { "zarn:rtf", platformlib::kClosure_Clipboard_initFormatMap_putRichText,
            platformlib::kClosure_Clipboard_initFormatMap_getRichText },
        { "zarn:url", platformlib::kClosure_Clipboard_initFormatMap_putUrl,
            platformlib::kClosure_Clipboard_initFormatMap_getUrl },
        { "zarn:bitmap", platformlib::kClosure_Clipboard_initFormatMap_putBitmap,
            platformlib::kClosure_Clipboard_initFormatMap_getBitmap },
        { "zarn:file list", platformlib::kClosure_Clipboard_initFormatMap_putFiles,
            platformlib::kClosure_Clipboard_initFormatMap_getFiles },
        { kFilePromiseListFormat, platformlib::kClosure_Clipboard_initFormatMap_putFilePromises,
            platformlib::kClosure_Clipboard_initFormatMap_getFilePromises },
    };
    // One activation is shared by all fourteen closures, two for each of the seven rows.
    ScriptObject* activation = newActivationOf(env);
    for (const auto& row : kFormatMap)
        callByDispatchId(s.toplevel(), self, Dispatch::class_addFormatMapping, s.atom(row.format),
            newClosure(env, activation, row.toNative)->toAtom(),
            newClosure(env, activation, row.fromNative)->toAtom());
    // Set last: if a step above throws, the flag stays false and the next constructor call starts
    // again with new dictionaries.
    statics.setWasFormatMapInitialized_(true);
}

void Clipboard_initFormatMap_putText(Atom, ClipboardObject* p_clipboard, String* p_value, MethodEnv* env)
{
    // The unnamed Atom is the receiver, which callMapped fills with null; the clipboard to write
    // to arrives as the first real argument. The other functions of the map have the same shape.
    putThrough(p_clipboard, Dispatch::putString, p_value, env);
}

Atom Clipboard_initFormatMap_getText(Atom, ClipboardObject* p_clipboard, MethodEnv* env)
{
    // A null string makes getData go on to the transfer modes, as an empty one does.
    return getThrough(p_clipboard, Dispatch::getString, env);
}

void Clipboard_initFormatMap_putHtml(Atom, ClipboardObject* p_clipboard, String* p_value, MethodEnv* env)
{
    putThrough(p_clipboard, Dispatch::putHTML, p_value, env);
}

Atom Clipboard_initFormatMap_getHtml(Atom, ClipboardObject* p_clipboard, MethodEnv* env)
{
    return getThrough(p_clipboard, Dispatch::getHTML, env);
}

void Clipboard_initFormatMap_putRichText(
    Atom, ClipboardObject* p_clipboard, ByteArrayObject* p_value, MethodEnv* env)
{
    putThrough(p_clipboard, Dispatch::putRTF, p_value, env);
}

Atom Clipboard_initFormatMap_getRichText(Atom, ClipboardObject* p_clipboard, MethodEnv* env)
{
    return getThrough(p_clipboard, Dispatch::getRTF, env);
}

void Clipboard_initFormatMap_putUrl(Atom, ClipboardObject* p_clipboard, String* p_value, MethodEnv* env)
{
    putThrough(p_clipboard, Dispatch::putURL, p_value, env);
}

Atom Clipboard_initFormatMap_getUrl(Atom, ClipboardObject* p_clipboard, MethodEnv* env)
{
    return getThrough(p_clipboard, Dispatch::getURL, env);
}

void Clipboard_initFormatMap_putBitmap(
    Atom, ClipboardObject* p_clipboard, BitmapDataObject* p_value, MethodEnv* env)
{
    putThrough(p_clipboard, Dispatch::putBitmapData, p_value, env);
}

Atom Clipboard_initFormatMap_getBitmap(Atom, ClipboardObject* p_clipboard, MethodEnv* env)
{
    return getThrough(p_clipboard, Dispatch::getBitmapData, env);
}

void Clipboard_initFormatMap_putFiles(
    Atom, ClipboardObject* p_clipboard, ArrayObject* p_value, MethodEnv* env)
{
    // Leads to putFileList, which checks that the entries are Files and passes their paths on.
    putThrough(p_clipboard, Dispatch::putFileList, p_value, env);
}

Atom Clipboard_initFormatMap_getFiles(Atom, ClipboardObject* p_clipboard, MethodEnv* env)
{
    return getThrough(p_clipboard, Dispatch::getFileList, env);
}

void Clipboard_initFormatMap_putFilePromises(
    Atom, ClipboardObject* p_clipboard, ArrayObject* p_value, MethodEnv* env)
{
    // Makes no check of its own that the platform takes promises; setData and setDataHandler do
    // that before the map is used.
    putThrough(p_clipboard, Dispatch::putFilePromiseList, p_value, env);
}

Atom Clipboard_initFormatMap_getFilePromises(Atom, ClipboardObject* p_clipboard, MethodEnv* env)
{
    return getThrough(p_clipboard, Dispatch::getFilePromiseList, env);
}

void Clipboard_addFormatMapping(ClipboardClass* self, String* p_format, FunctionObject* p_toNative,
    FunctionObject* p_fromNative, MethodEnv* env)
{
    BodyScope s(env);
    ClassSlots statics(self);
    // A null function is stored as null, which mappedFunction treats as no mapping, so a format
    // can be given one direction only.
    const Atom toNative = p_toNative ? p_toNative->toAtom() : kNullObjectAtom;
    const Atom fromNative = p_fromNative ? p_fromNative->toAtom() : kNullObjectAtom;
    // The tables are named for where the data comes from: fromVexa_ holds the functions that write
    // to the native side, toVexa_ those that read from it. Adding a format again replaces both
    // entries.
    s.toplevel()->setPublicProperty(statics.fromVexa_()->toAtom(), p_format, toNative);
    s.toplevel()->setPublicProperty(statics.toVexa_()->toAtom(), p_format, fromNative);
}

// --- ClipboardDeferredHandler ------------------------------------------------------------

void ClipboardDeferredHandler_construct(ScriptObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
}

// The handler's value is stored as ordinary data, with the clipboard
// marked as storing it so that the write passes outside user interaction;
// the mark is cleared also when that store fails, and the failure goes on
// to the platform, which drops it.
void ClipboardDeferredHandler_run(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    platformlib::ClipboardDeferredHandlerSlotsAccess<> fields(self);
    ClipboardObject* clipboard = fields.clipboard();
    checkClipboard(clipboard, env);
    Atom argv[1] = { kNullObjectAtom };
    // The handler gets no arguments. Without one, the call on null raises the script error. An
    // undefined result becomes null, which setData refuses with a missing "data" error for newer
    // content and stores for older.
    const Atom data
        = orNull(fields.handler() ? fields.handler()->call(0, argv) : s.callFunction(kNullObjectAtom));
    // Set only after the handler has returned, so clipboard calls that the handler makes itself do
    // not run under the mark.
    callByDispatchId(s.toplevel(), clipboard, Dispatch::setHandlerStoringData, kTrueAtom);
    struct ClearMark {
        BodyScope& s;
        ClipboardObject* clipboard;
        ~ClearMark() { clipboard->setHandlerStoringData(false); }
    } clearMark { s, clipboard };
    // Goes through the whole of setData again, so the access check still applies and the flag
    // decides once more whether a serialised copy is made.
    callByDispatchId(s.toplevel(), clipboard, Dispatch::setData, s.atom(fields.format()), data,
        s.atom(fields.serializable()));
}

} // namespace tvmplus
