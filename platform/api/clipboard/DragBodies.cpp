// platform/api/clipboard/DragBodies.cpp: the script halves of native drag
// and drop: the drag options and their text, the drag event (a mouse event
// whose button is down except on a drop and at completion), and
// JSClipboard, which maps MIME types onto the clipboard's formats.
#include "gen/builtin/BuiltinBlock.h"
#include "gen/platform/BitmapData.h"
#include "gen/platform/Clipboard.h"
#include "gen/platform/Event.h"
#include "gen/platform/File.h"
#include "gen/platform/JSClipboard.h"
#include "gen/platform/MouseEvent.h"
#include "gen/platform/NativeDragEvent.h"
#include "gen/platform/NativeDragManager.h"
#include "gen/platform/NativeDragOptions.h"
#include "platform/api/clipboard/ClipboardObject.h"
#include "platform/api/clipboard/ClipboardSupport.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/events/natives/EventBodySupport.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/builtins/classes/RegExpClass.h"
#include "runtime/vm/core/StringCopies.h"

#include <string>

namespace tvmplus {

using clipboardbodies::isA;
using clipboardbodies::throwWithMessage;
using eventbodies::cloneAs;
using eventbodies::constructEventBase;
using eventbodies::formatEvent;

namespace {

using Options = platformlib::NativeDragOptionsSlotsAccess<>;
using JSSlots = platformlib::JSClipboardSlotsAccess<>;
using ClipboardCalls = platformlib::ClipboardDispatch;

// MIME type and clipboard format, one to one; any other name passes
// through unchanged both ways.
constexpr struct {
    // A row's two names stand for the same data. formatOfType searches the table by this field and
    // typeOfFormat by the other, so neither column may hold a name twice: the first match wins.
    const char* mimeType;
    const char* format;
} kTypeFormats[] = {
    { "text/plain", "zarn:text" },
    { "text/html", "zarn:html" },
    { "text/uri-list", "zarn:url" },
    { "image/x-vnd.korvath.zarn.bitmap", "zarn:bitmap" },
    { "application/x-vnd.korvath.zarn.file-list", "zarn:file list" },
};

// Used before a call that takes a format name. "text/html" gives "zarn:html", while a name without
// a row comes back as the very String passed in. Null matches no row and is returned as null, so
// the clipboard call gets it as it is.
String* formatOfType(BodyScope& s, String* type)
{
    for (const auto& row : kTypeFormats)
        if (type && type->equalsLatin1(row.mimeType))
            return s.core()->internStringLatin1(row.format);
    return type;
}

// The way back, for the list of types: "zarn:text" gives "text/plain". A format that was put under
// a name of its own keeps that name, which is what makes setData with a custom type and the types
// list agree.
String* typeOfFormat(BodyScope& s, String* format)
{
    for (const auto& row : kTypeFormats)
        if (format && format->equalsLatin1(row.format))
            return s.core()->internStringLatin1(row.mimeType);
    return format;
}

// The type and the rule are joined with nothing between them, so rule has to begin with a space:
// "Data for text/plain" and " must be of type String". It does not return, which is why the
// callers go on after it without an else.
[[noreturn]] void throwDataType(BodyScope& s, String* type, const char* rule)
{
    std::string message = "Data for ";
    message += StringUtf8Copy(type).c_str();
    message += rule;
    throwWithMessage(s, builtinlib::classes::TypeError,
        s.core()->newStringUTF8(reinterpret_cast<const uint8_t*>(message.data()), int32_t(message.size())));
}

// Used by the branches that know their format, so format is one of the table's clipboard names and
// never a MIME type. The result is the raw Atom of the call; callers convert it to a Boolean
// themselves.
Atom clipboardSetData(BodyScope& s, ClipboardObject* clipboard, const char* format, Atom data)
{
    return callByDispatchId(
        s.toplevel(), clipboard, ClipboardCalls::setData, s.atom(format), data, kTrueAtom);
}

// The names of the action sets, indexed by their flags; made on first use.
ArrayObject* dropEffectNames(BodyScope& s)
{
    // The array is kept in a static slot of the script class, so the getter and the setter of
    // effectAllowed look up the same list and it is built once for each class object.
    ClassClosure* type = platformlib::JSClipboard_class(s.toplevel());
    platformlib::JSClipboardClassSlotsAccess<ClassClosure> statics(type);
    if (!statics.dropEffectNames_()) {
        // The order is the encoding: a name's index is the sum of copy 1, move 2 and link 4.
        // "copyLink" stands at 5 = 1 + 4 and "linkMove" at 6 = 2 + 4. Moving a name would change
        // which flags effectAllowed reads and writes.
        ArrayObject* names = arrayClassOf(s.toplevel())->newArray();
        for (const char* name : { "none", "copy", "move", "copyMove", "link", "copyLink", "linkMove", "all" })
            names->push(s.atom(name));
        statics.setDropEffectNames_(names);
    }
    return statics.dropEffectNames_();
}

} // namespace

// --- NativeDragOptions --------------------------------------------------------------------

void NativeDragOptions_construct(ScriptObject* self, MethodEnv* env)
{
    // All three actions are allowed from the start and set before the super constructor runs.
    // Untouched options therefore read as 1 + 2 + 4 = 7, which effectAllowed reports as "all".
    Options options(self);
    options.setAllowCopy(true);
    options.setAllowMove(true);
    options.setAllowLink(true);
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
}

// Fresh options give "[NativeDragOptions allowCopy=true,allowMove=true,allowLink=true]". The text
// is put together from ASCII pieces only, so making the String from Latin-1 loses nothing.
String* NativeDragOptions_toString(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    Options options(self);
    std::string text = "[NativeDragOptions allowCopy=";
    text += options.allowCopy() ? "true" : "false";
    text += ",allowMove=";
    text += options.allowMove() ? "true" : "false";
    text += ",allowLink=";
    text += options.allowLink() ? "true" : "false";
    text += "]";
    return s.core()->newStringLatin1(text.c_str());
}

// --- NativeDragManager --------------------------------------------------------------------

void NativeDragManager_construct(ScriptObject* self, MethodEnv* env)
{
    // An instance holds nothing of its own; the drag operations are statics on the class object.
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
}

// --- NativeDragEvent ----------------------------------------------------------------------

void NativeDragEvent_construct(MouseEventObject* self, String* p_type, bool p_bubbles, bool p_cancelable,
    double p_localX, double p_localY, InteractiveObject* p_relatedObject, ClipboardObject* p_clipboard,
    ScriptObject* p_allowedActions, String* p_dropAction, bool p_controlKey, bool p_altKey, bool p_shiftKey,
    bool p_commandKey, MethodEnv* env)
{
    // The base constructor gets false for the button and the keys, so the real values must be
    // written to the slots after it returns. Only the type, the bubbling flags, the local position
    // and the related object go through it.
    BodyScope s(env);
    // The mouse event with every key flag, the button, the delta and the
    // click count cleared.
    constructEventBase(env, self,
        { s.atom(p_type), s.atom(p_bubbles), s.atom(p_cancelable), s.atom(p_localX), s.atom(p_localY),
            p_relatedObject ? p_relatedObject->toAtom() : kNullObjectAtom, kFalseAtom, kFalseAtom, kFalseAtom,
            kFalseAtom, s.atom(int32_t(0)), kFalseAtom, kFalseAtom, s.atom(int32_t(0)) });
    // The button is down while a drag goes on: not at its drop or its end.
    const bool ended
        = p_type && (p_type->equalsLatin1("nativeDragDrop") || p_type->equalsLatin1("nativeDragComplete"));
    // "nativeDragDrop" and "nativeDragComplete" leave the button up; any other type, and a null
    // type too, leaves it down.
    platformlib::MouseEventSlotsAccess<>(self).setM_buttonDown(!ended);
    platformlib::NativeDragEventSlotsAccess<> fields(self);
    // These three are stored as they come: null stays null, and no default clipboard or set of
    // actions is made here.
    fields.setClipboard(p_clipboard);
    fields.setAllowedActions(p_allowedActions);
    fields.setDropAction(p_dropAction);
    platformlib::MouseEventSlotsAccess<> mouse(self);
    // The constructor's key arguments replace the cleared flags that the base constructor was
    // given.
    mouse.setM_controlKey(p_controlKey);
    mouse.setM_altKey(p_altKey);
    mouse.setM_shiftKey(p_shiftKey);
    mouse.setM_commandKey(p_commandKey);
}

// The names follow the constructor's parameters from p_localX on, in the same order. A parameter
// added to the constructor needs its name at the same place here, or the copy would get its values
// shifted or lose one.
EventObject* NativeDragEvent_clone(MouseEventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return cloneAs(s, platformlib::NativeDragEvent_class(s.toplevel()), self,
        { "localX", "localY", "relatedObject", "clipboard", "allowedActions", "dropAction", "controlKey",
            "altKey", "shiftKey", "commandKey" });
}

String* NativeDragEvent_toString(MouseEventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    // This list is not the one clone uses: it also shows type, bubbles and cancelable, and stageX
    // and stageY, which are no constructor parameters.
    return formatEvent(s, self, "NativeDragEvent",
        { "type", "bubbles", "cancelable", "localX", "localY", "stageX", "stageY", "relatedObject",
            "clipboard", "allowedActions", "dropAction", "controlKey", "altKey", "shiftKey", "commandKey" });
}

// --- JSClipboard --------------------------------------------------------------------------

void JSClipboard_construct(ScriptObject* self, bool p_writable, bool p_forDragging,
    ClipboardObject* p_clipboard, ScriptObject* p_dragOptions, MethodEnv* env)
{
    BodyScope s(env);
    JSSlots fields(self);
    // The base object, then the two flags.
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    // Both flags steer later calls: the setters of data and of effectAllowed look at the first,
    // the setter of dropEffect at the second.
    fields.setWritable_(p_writable);
    fields.setForDragging_(p_forDragging);
    // 2. A private clipboard of its own when none is given.
    ClipboardObject* clipboard = p_clipboard;
    if (!clipboard) {
        // The first entry is the receiver's place and is not part of the argument count, so even a
        // call with 0 arguments needs an array of one.
        Atom none[1] = { kNullObjectAtom };
        clipboard = atomPointer<ClipboardObject>(platformlib::Clipboard_new(s.toplevel(), 0, none));
    }
    fields.setClipboard_(clipboard);
    // 3. Drag state only for a drag's data.
    if (p_forDragging) {
        // Options given by the caller are kept by reference, so later changes of effectAllowed
        // show in the caller's object. Without forDragging the argument is ignored and the slot is
        // not written, a state that the effectAllowed getter answers with "all".
        ScriptObject* options = p_dragOptions;
        if (!options) {
            Atom none[1] = { kNullObjectAtom };
            options = atomPointer<ScriptObject>(platformlib::NativeDragOptions_new(s.toplevel(), 0, none));
        }
        fields.setDragOptions_(options);
        // Until script sets dropEffect during the drag, no action is chosen.
        fields.setDropAction_(s.core()->internStringLatin1("none"));
    }
}

void JSClipboard_set_dropEffect(ScriptObject* self, String* p_value, MethodEnv*)
{
    JSSlots fields(self);
    // Outside a drag, and for null, the assignment is dropped without an error.
    if (!fields.forDragging_() || !p_value)
        return;
    // Only single actions count here. A combined name such as "copyMove", valid for effectAllowed,
    // matches nothing and leaves the earlier drop action in place.
    for (const char* action : { "copy", "move", "link", "none" })
        if (p_value->equalsLatin1(action)) {
            fields.setDropAction_(p_value);
            return;
        }
}

String* JSClipboard_get_effectAllowed(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    // No options means that this is not a drag's clipboard, and then nothing limits the actions.
    ScriptObject* options = JSSlots(self).dragOptions_();
    if (!options)
        return s.core()->internStringLatin1("all");
    Options flags(options);
    // Builds the index into the name list from the flags: copy and link without move give 1 + 0 +
    // 4 = 5, "copyLink"; no flag at all gives 0, "none". The sum lies between 0 and 7, so it
    // always hits one of the eight names.
    const uint32_t index
        = (flags.allowCopy() ? 1 : 0) + (flags.allowMove() ? 2 : 0) + (flags.allowLink() ? 4 : 0);
    return s.to<String*>(dropEffectNames(s)->getUintProperty(index));
}

void JSClipboard_set_effectAllowed(ScriptObject* self, String* p_value, MethodEnv* env)
{
    BodyScope s(env);
    JSSlots fields(self);
    if (!fields.writable_())
        return;
    // The inverse of the getter: the position of the name is its set of flags. A name not in the
    // list, null included, gives -1 and changes nothing.
    const int32_t index = s.to<int32_t>(s.call(dropEffectNames(s)->toAtom(), "indexOf", { s.atom(p_value) }));
    if (index < 0)
        return;
    // Looked at only after the name, so an unknown name returns quietly even when there are no
    // options, while a known one raises TypeError 1009.
    ScriptObject* options = fields.dragOptions_();
    if (!options)
        s.toplevel()->throwTypeError(1009);
    Options flags(options);
    // Takes the index apart bit by bit: "linkMove" is 6, so copy goes off and move and link go on.
    // All three flags are written each time, so nothing of the earlier set remains.
    flags.setAllowCopy((index & 1) != 0);
    flags.setAllowMove((index & 2) != 0);
    flags.setAllowLink((index & 4) != 0);
}

ArrayObject* JSClipboard_get_types(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    ClipboardObject* clipboard = JSSlots(self).clipboard_();
    if (!clipboard)
        s.toplevel()->throwTypeError(1009);
    const Atom formats = callByDispatchId(s.toplevel(), clipboard, ClipboardCalls::formats_get);
    // A new Array for each read, so script that changes the result does not change the clipboard's
    // formats.
    ArrayObject* types = arrayClassOf(s.toplevel())->newArray();
    const uint32_t count = s.to<uint32_t>(s.get(formats, "length"));
    for (uint32_t i = 0; i < count; ++i) {
        // The order of the clipboard's formats is kept, and each one is turned back into the MIME
        // type that getData and setData take.
        String* format = s.to<String*>(atomPointer<ScriptObject>(formats)->getUintProperty(i));
        types->push(s.atom(typeOfFormat(s, format)));
    }
    return types;
}

Atom JSClipboard_getData(ScriptObject* self, String* p_type, MethodEnv* env)
{
    BodyScope s(env);
    ClipboardObject* clipboard = JSSlots(self).clipboard_();
    if (!clipboard)
        s.toplevel()->throwTypeError(1009);
    // The clipboard knows the data by its format name, so "text/plain" is asked for as
    // "zarn:text". The value found is handed back without conversion.
    return callByDispatchId(s.toplevel(), clipboard, ClipboardCalls::getData, s.atom(formatOfType(s, p_type)),
        s.atom("originalPreferred"));
}

bool JSClipboard_setData(ScriptObject* self, String* p_type, Atom p_data, MethodEnv* env)
{
    BodyScope s(env);
    JSSlots fields(self);
    // Tested before the data, so a clipboard that may not be written answers false even for data
    // of the wrong type, which would otherwise raise TypeError.
    if (!fields.writable_())
        return false;
    ClipboardObject* clipboard = fields.clipboard_();
    if (!clipboard)
        s.toplevel()->throwTypeError(1009);
    // The type is matched by its MIME name here, not translated by formatOfType, because each
    // known type has its own check of the data. A null type fails every test and ends in the last
    // branch.
    const bool isText = p_type && p_type->equalsLatin1("text/plain");
    // 1. Text and HTML.
    if (isText || (p_type && p_type->equalsLatin1("text/html"))) {
        // The value is not converted: a number or null is refused, not turned into text.
        if (!atomIsString(p_data))
            throwDataType(s, p_type, " must be of type String");
        return s.to<bool>(clipboardSetData(s, clipboard, isText ? "zarn:text" : "zarn:html", p_data));
    }
    // 2. A URI list of exactly one URI.
    if (p_type && p_type->equalsLatin1("text/uri-list")) {
        if (!atomIsString(p_data))
            throwDataType(s, p_type, " must be of type String");
        // A first line that is a comment is already gone from the result, so "#note", a line break
        // and one URI still count as one.
        ArrayObject* uris = JSClipboard_urisFromURIList(
            platformlib::JSClipboard_class(s.toplevel()), atomPointer<String>(p_data), env);
        // With two or more URIs nothing is put and the caller gets false, not an error.
        if (uris->getLengthProperty() != 1)
            return false;
        const Atom uri = uris->getUintProperty(0);
        return s.to<bool>(
            clipboardSetData(s, clipboard, "zarn:url", uri == kUndefinedAtom ? kNullObjectAtom : uri));
    }
    // 3. A bitmap.
    if (p_type && p_type->equalsLatin1("image/x-vnd.korvath.zarn.bitmap")) {
        // Null is no BitmapData for isA, so null data raises the error too.
        if (!isA(s, p_data, platformlib::BitmapData_class(s.toplevel())))
            throwDataType(s, p_type, " must be of type vexa.display.BitmapData");
        return s.to<bool>(clipboardSetData(s, clipboard, "zarn:bitmap", p_data));
    }
    // 4. A file list: an Array, or anything with its own "length" read as
    //    one (the length read again on every step); every element a File.
    if (p_type && p_type->equalsLatin1("application/x-vnd.korvath.zarn.file-list")) {
        const char* rule = " must be an array containing objects of type vexa.filesystem.File";
        // A real Array goes on as it is; only other objects take the path through "length" and a
        // copy.
        const bool isArray = isA(s, p_data, s.toplevel()->builtinClass(builtinlib::classes::Array));
        // The "length" must be the object's own: one that is merely inherited is refused, and so
        // is a primitive value such as a String.
        if (!isArray
            && !(atomIsObject(p_data) && s.to<bool>(s.call(p_data, "hasOwnProperty", { s.atom("length") }))))
            throwDataType(s, p_type, rule);
        Atom list = p_data;
        if (!isArray) {
            // The copy makes a true Array of the look-alike, so the check below and the clipboard
            // both work on the same fixed elements. An index with no value is copied as undefined
            // and then fails the File test.
            ArrayObject* copy = arrayClassOf(s.toplevel())->newArray();
            for (uint32_t i = 0; i < s.to<uint32_t>(s.get(p_data, "length")); ++i)
                copy->push(atomPointer<ScriptObject>(p_data)->getUintProperty(i));
            list = copy->toAtom();
        }
        auto* files = atomPointer<ScriptObject>(list);
        ClassClosure* fileClass = platformlib::File_class(s.toplevel());
        // All elements are tested before the clipboard is called, so one wrong element leaves it
        // as it was. An empty list has nothing to fail and is put.
        const uint32_t length = files->getLengthProperty();
        for (uint32_t i = 0; i < length; ++i)
            if (!isA(s, files->getUintProperty(i), fileClass))
                throwDataType(s, p_type, rule);
        return s.to<bool>(clipboardSetData(s, clipboard, "zarn:file list", list));
    }
    // 5. Anything else under its own name.
    return callByDispatchId(
               s.toplevel(), clipboard, ClipboardCalls::setData, s.atom(p_type), p_data, kTrueAtom)
        == kTrueAtom;
}

void JSClipboard_clearData(ScriptObject* self, String* p_type, MethodEnv* env)
{
    BodyScope s(env);
    JSSlots fields(self);
    if (!fields.writable_())
        return;
    // Needs the same translation as getData: clearing "text/html" has to name "zarn:html", the
    // format under which setData stored it.
    callByDispatchId(
        s.toplevel(), fields.clipboard_(), ClipboardCalls::clearData, s.atom(formatOfType(s, p_type)));
}

void JSClipboard_clearAllData(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    callByDispatchId(s.toplevel(), JSSlots(self).clipboard_(), ClipboardCalls::clear);
}

// Splits only at line breaks with a word character on both sides; a first
// line that begins with "#" is a comment and goes.
ArrayObject* JSClipboard_urisFromURIList(ClassClosure*, String* p_text, MethodEnv* env)
{
    BodyScope s(env);
    if (!p_text)
        s.toplevel()->throwTypeError(1009);
    ClassClosure* regExp = s.toplevel()->builtinClass(builtinlib::classes::RegExp);
    // The backslashes are doubled for C++; the pattern itself is \b\r?\n\b. "a\r\nb" gives two
    // parts, but "a\n\nb" stays one, because no single break there has a word character on both
    // sides. A break at the end of the text stays in the last part for the same reason.
    const Atom breaks = s.construct(regExp->toAtom(), { s.atom("\\b\\r?\\n\\b") });
    const Atom parts = s.call(p_text->toAtom(), "split", { breaks });
    auto* list = atomPointer<ArrayObject>(parts);
    if (list->getLengthProperty() > 0) {
        // Only the first part is tested. A later line that begins with "#" is never split off,
        // since "#" is no word character, and stays inside the part before it.
        const Atom comment = s.construct(regExp->toAtom(), { s.atom("^#") });
        if (s.to<bool>(s.call(comment, "test", { list->getUintProperty(0) })))
            s.call(parts, "shift");
    }
    // Both names refer to the same Array, so the shift above shows in the list returned here.
    return list;
}

} // namespace tvmplus
