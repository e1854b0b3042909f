// text/classic/natives/TextFieldBodies.cpp: TextField's compiled members:
// the constructor, the class initialiser and the methods built on the
// natives. Calls that a subclass may override go through the method table,
// as script code calls them.
#include "text/classic/natives/TextFieldObject.h"

#include <initializer_list>
#include <string>

#include "gen/builtin/BuiltinBlock.h"
#include "gen/errors/ErrorIds.h"
#include "gen/platform/TextRun.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerToplevel.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

namespace tvmplus {

using platformlib::TextFieldDispatch;

namespace {

// The format properties that travel in rich text (no bullet, no tab stops).
constexpr const char* kRichTextFields[]
    = { "font", "size", "color", "bold", "italic", "underline", "url", "target", "align", "leftMargin",
          "rightMargin", "indent", "leading", "blockIndent", "kerning", "letterSpacing", "display" };

// Raised as an Error by insertXMLText for a document whose version is not "1". Since it is an
// Error, pasteRichText answers false instead of passing it on.
constexpr int32_t kRichTextUnreadable = 2138;

// text with the characters XML gives a meaning escaped (as text and as a
// quoted attribute value).
std::string xmlEscaped(String* text)
{
    std::string out;
    if (!text)
        return out;
    const StringUtf8Copy utf8(text);
    for (int32_t i = 0; i < utf8.length(); ++i) {
        const char c = utf8.c_str()[i];
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        // Needed because getXMLText puts attribute values between double quotes; a bare quote in a
        // font name or url would end the attribute early.
        case '"':
            out += "&quot;";
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

// The length handed over is a count of UTF-8 bytes, not of characters.
String* utf8String(BodyScope& s, const std::string& text)
{
    return s.core()->newStringUTF8(reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()));
}

// Reads back the array that TextField_cinit stored in the class's slot.
ArrayObject* richTextFieldsOf(BodyScope& s)
{
    auto* type = platformlib::TextField_class<TextFieldClass>(s.toplevel());
    return platformlib::TextFieldClassSlotsAccess<>(type).richTextFields();
}

// Parses by constructing an XML object from the text, so malformed markup throws from here, before
// the caller has changed the field.
Atom xmlOf(BodyScope& s, Atom text)
{
    return s.construct(s.toplevel()->builtinClass(builtinlib::classes::XML)->toAtom(), { text });
}

} // namespace

void TextField_construct(TextFieldObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    self->ctor();
}

// Turns the table of names into a script array once for the class. The count comes from the
// table's size, so a name added there is picked up without another change, and the table's order
// is the order of the attributes in getXMLText.
void TextField_cinit(TextFieldClass* self, MethodEnv* env)
{
    BodyScope s(env);
    constexpr uint32_t n = sizeof kRichTextFields / sizeof kRichTextFields[0];
    Atom names[n];
    for (uint32_t i = 0; i < n; ++i)
        names[i] = s.atom(kRichTextFields[i]);
    ArrayObject* array = arrayClassOf(s.toplevel())->newArrayFromValues(names, n);
    platformlib::TextFieldClassSlotsAccess<>(self).setRichTextFields(array);
}

// replaceText(text.length, text.length, newText), the text read twice.
void TextField_appendText(TextFieldObject* self, String* p_newText, MethodEnv* env)
{
    // Equal begin and end indices make the replacement a pure insertion: on "abc" this calls
    // replaceText(3, 3, newText). Both lengths are read before the call, so the insertion point is
    // fixed by then.
    BodyScope s(env);
    Toplevel* top = s.toplevel();
    const Atom first = s.get(callByDispatchId(top, self, TextFieldDispatch::text_get), "length");
    const Atom second = s.get(callByDispatchId(top, self, TextFieldDispatch::text_get), "length");
    callByDispatchId(top, self, TextFieldDispatch::replaceText, first, second, s.atom(p_newText));
}

String* TextField_get_selectedText(TextFieldObject* self, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* top = s.toplevel();
    // The two indices come from getters that put the lower end first, and in a field without the
    // focus they describe the remembered selection, so this answers for unfocused fields too.
    const Atom text = callByDispatchId(top, self, TextFieldDispatch::text_get);
    const Atom begin = callByDispatchId(top, self, TextFieldDispatch::selectionBeginIndex_get);
    const Atom end = callByDispatchId(top, self, TextFieldDispatch::selectionEndIndex_get);
    return s.to<String*>(s.call(text, "substring", { begin, end }));
}

String* TextField_copyRichText(TextFieldObject* self, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* top = s.toplevel();
    // An empty selection gives equal indices, which getTextRuns accepts; an error is raised there
    // only when begin lies beyond end.
    const Atom begin = callByDispatchId(top, self, TextFieldDispatch::selectionBeginIndex_get);
    const Atom end = callByDispatchId(top, self, TextFieldDispatch::selectionEndIndex_get);
    return s.to<String*>(callByDispatchId(top, self, TextFieldDispatch::getXMLText, begin, end));
}

// One "textformat" element per run, its text between parentheses (which
// keep its outer spaces through XML's white-space rules) and an attribute
// for each travelling property the run's format specifies.
String* TextField_getXMLText(TextFieldObject* self, int32_t p_beginIndex, int32_t p_endIndex, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* top = s.toplevel();
    const Atom runs = callByDispatchId(
        top, self, TextFieldDispatch::getTextRuns, s.atom(p_beginIndex), s.atom(p_endIndex));
    // Fetched once, before the loop; each run's piece is then cut from it with the run's own
    // indices, so run 2 to 5 of "abcdef" gives "cde".
    const Atom raw = callByDispatchId(top, self, TextFieldDispatch::getRawText);
    ArrayObject* names = richTextFieldsOf(s);
    // Without the list the elements are still written, just with no attributes.
    const uint32_t nameCount = names ? names->getLengthProperty() : 0;
    ClassClosure* runType = platformlib::TextRun_class(top);
    std::string document = "<vexarichtext version=\"1\">";
    const uint32_t count = s.to<uint32_t>(s.get(runs, "length"));
    for (uint32_t i = 0; i < count; ++i) {
        // getTextRuns may be overridden, so its result is not taken on trust: an element that is
        // no TextRun, or a run without a format, raises a TypeError here rather than being read
        // through.
        const Atom run = atomPointer<ScriptObject>(runs)->getUintProperty(i);
        if (!runType->isInstance(run))
            top->throwTypeError(errors::kError1009);
        const Atom format = s.get(run, "textFormat");
        if (atomIsNullOrUndefined(format))
            top->throwTypeError(errors::kError1009);
        std::string element = "<textformat";
        for (uint32_t n = 0; n < nameCount; ++n) {
            const Atom name = names->getUintProperty(n);
            // Null means that the format leaves the property open, and it gets no attribute. A run
            // "Hi" with size 12 and bold set, and the rest null, becomes <textformat size="12"
            // bold="true">(Hi)</textformat>.
            const Atom value = top->getPublicProperty(format, s.to<String*>(name));
            if (atomIsNullOrUndefined(value))
                continue;
            element
                += " " + xmlEscaped(s.to<String*>(name)) + "=\"" + xmlEscaped(s.to<String*>(value)) + "\"";
        }
        const Atom piece = s.call(raw, "substring", { s.get(run, "beginIndex"), s.get(run, "endIndex") });
        element += ">(" + xmlEscaped(s.to<String*>(piece)) + ")</textformat>";
        document += element;
    }
    document += "</vexarichtext>";
    // The assembled string is parsed and written out again, so the caller gets XML's own
    // serialisation, not the exact characters put together above.
    const Atom xml = xmlOf(s, utf8String(s, document)->toAtom());
    return s.to<String*>(s.call(xml, "toXMLString"));
}

void TextField_insertXMLText(TextFieldObject* self, int32_t p_beginIndex, int32_t p_endIndex,
    String* p_richText, bool p_pasting, MethodEnv* env)
{
    // The parse and the version check come before the first edit, so a document refused by either
    // leaves the field as it was. After that the elements are applied one by one, each through
    // replaceText and then setTextFormat.
    BodyScope s(env);
    Toplevel* top = s.toplevel();
    // 1. The document (a text that does not parse raises XML's own error).
    if (!p_richText)
        top->throwTypeError(errors::kError1009);
    const Atom xml = xmlOf(s, p_richText->toAtom());
    // 2. Only version 1 is understood.
    const Atom version = s.call(xml, "attribute", { s.atom("version") });
    // A missing version attribute yields an empty list, which does not equal "1" either, so such a
    // document is refused as well.
    if (s.core()->equals(version, s.atom("1")) != kTrueAtom)
        s.core()->throwErrorV(top->builtinClass(builtinlib::classes::Error), kRichTextUnreadable);
    // 3. The range to replace, in order.
    int32_t low = std::min(p_beginIndex, p_endIndex);
    // Reversed indices are accepted: 7 and 3 give the range 3 to 7.
    int32_t high = std::max(p_beginIndex, p_endIndex);
    // 4. The formatted pieces, in document order.
    const Atom elements = s.call(xml, "descendants", { s.atom("textformat") });
    const uint32_t count = s.to<uint32_t>(s.call(elements, "length"));
    // A valid document with no formatted piece still replaces the range, with nothing, so the
    // selected text is deleted.
    if (count == 0) {
        callByDispatchId(top, self, TextFieldDispatch::replaceText, s.atom(low), s.atom(high), s.atom(""));
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const Atom element = atomPointer<ScriptObject>(elements)->getUintProperty(i);
        // 5. A format from the element's attributes, through the setters.
        const Atom format = s.construct(platformlib::TextFormat_class(top)->toAtom());
        const Atom attributes = s.call(element, "attributes");
        const uint32_t attributeCount = s.to<uint32_t>(s.call(attributes, "length"));
        for (uint32_t a = 0; a < attributeCount; ++a) {
            const Atom attribute = atomPointer<ScriptObject>(attributes)->getUintProperty(a);
            String* local = s.to<String*>(s.call(attribute, "localName"));
            String* value = s.to<String*>(s.call(attribute, "toString"));
            const StringUtf8Copy key(local);
            // A non-empty string converts to true in script, even "false", so the style flags
            // below must be compared with "true" and handed over as real Booleans.
            const std::string k(key.c_str());
            // The three style flags read "true" or anything else; every
            // other name goes through the setter of that name (an unknown
            // one fails as any missing property of TextFormat does).
            if (k == "bold" || k == "italic" || k == "underline")
                top->setPublicProperty(
                    format, local, s.atom(s.core()->equals(value->toAtom(), s.atom("true")) == kTrueAtom));
            else
                top->setPublicProperty(format, local, s.atom(value));
        }
        // The text between the parentheses.
        String* whole = s.to<String*>(s.call(element, "toString"));
        const int32_t length = whole ? whole->length() : 0;
        // Drops the first and last character: "(Hi)" has length 4 and substring(1, 3) gives "Hi".
        // The end is held at 1 or more because substring swaps reversed arguments, so (1, 0) would
        // return the first character.
        String* piece = s.to<String*>(
            s.call(whole->toAtom(), "substring", { s.atom(1), s.atom(std::max(length - 1, 1)) }));
        int32_t pieceLength = piece->length();
        if (p_pasting) {
            const int32_t maxChars
                = s.to<int32_t>(callByDispatchId(top, self, TextFieldDispatch::maxChars_get));
            if (maxChars > 0) {
                const int32_t fieldLength
                    = s.to<int32_t>(callByDispatchId(top, self, TextFieldDispatch::length_get));
                // Room is what the replaced range frees plus what the limit still leaves. With
                // maxChars 10, length 8 and range 3 to 7 that is 4 + 2 = 6. The field's length is
                // read again for each element, as the previous one changed it, and the sum is done
                // in 64 bits.
                const int64_t allowed = int64_t(high) - low + (int64_t(maxChars) - fieldLength);
                if (allowed < pieceLength) {
                    // With no room left the remaining elements are dropped without an error, so
                    // pasteRichText still answers true.
                    if (allowed < 1)
                        return;
                    piece = s.to<String*>(
                        s.call(piece->toAtom(), "substring", { s.atom(0), s.atom(int32_t(allowed)) }));
                    pieceLength = piece->length();
                }
            }
        }
        // The text goes in before its format, because setTextFormat addresses characters that must
        // already exist.
        callByDispatchId(top, self, TextFieldDispatch::replaceText, s.atom(low), s.atom(high), s.atom(piece));
        callByDispatchId(
            top, self, TextFieldDispatch::setTextFormat, format, s.atom(low), s.atom(low + pieceLength));
        // Moves past the inserted piece, and high then follows low, so the first element replaces
        // the range and later ones insert behind it. Range 3 to 7 with "ab" and "cde" gives
        // replaceText(3, 7), then (5, 5), ending at 8.
        low += pieceLength;
        if (p_pasting)
            callByDispatchId(top, self, TextFieldDispatch::setSelection, s.atom(low), s.atom(low));
        high = low;
    }
}

bool TextField_pasteRichText(TextFieldObject* self, String* p_richText, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* top = s.toplevel();
    // Checked outside the tryCatch, so a null argument throws to the caller instead of being
    // answered with false.
    static_cast<PlayerToplevel*>(top)->checkNull(p_richText, "richText");
    const Atom begin = callByDispatchId(top, self, TextFieldDispatch::selectionBeginIndex_get);
    const Atom end = callByDispatchId(top, self, TextFieldDispatch::selectionEndIndex_get);
    const Atom thrown = s.tryCatch([&] {
        callByDispatchId(
            top, self, TextFieldDispatch::insertXMLText, begin, end, s.atom(p_richText), s.atom(true));
    });
    if (thrown == kUndefinedAtom)
        return true;
    // Only errors are answered with false; anything else thrown goes on.
    if (top->builtinClass(builtinlib::classes::Error)->isInstance(thrown))
        return false;
    // Does not return, which is why no result follows it.
    s.core()->throwAtom(thrown);
}

} // namespace tvmplus
