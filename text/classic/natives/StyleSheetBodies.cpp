// text/classic/natives/StyleSheetBodies.cpp: StyleSheet's compiled members,
// in declaration order. transform may be overridden, so doTransform calls it
// through the method table; the private members are called directly.
#include "text/classic/natives/StyleSheetObject.h"

#include <string>
#include <vector>

#include "gen/builtin/BuiltinBlock.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/AotComparisons.h"
#include "runtime/vm/exec/AotConversions.h"
#include "runtime/vm/exec/AotTypes.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"
#include "text/classic/natives/TextFormatObject.h"

namespace tvmplus {

using platformlib::StyleSheetDispatch;

namespace {

// Thrown as a TypeError by getStyle and setStyle for a null style name, before anything tries to
// lower-case it.
constexpr int32_t kNullReference = 1009;

// Reads and writes by a name held as an atom (a for-in name, a lower-cased
// string).
Atom getSheetNamed(BodyScope& s, Atom object, Atom name)
{
    return s.toplevel()->getPublicProperty(object, aotToString(s.frame(), name));
}

void setSheetNamed(BodyScope& s, Atom object, Atom name, Atom value)
{
    s.toplevel()->setPublicProperty(object, aotToString(s.frame(), name), value);
}

Atom newSheetObject(BodyScope& s)
{
    return s.construct(s.toplevel()->builtinClass(builtinlib::classes::Object)->toAtom());
}

// Callers read the slot afresh at each use instead of holding its object, because StyleSheet_clear
// puts a new object in the slot.
Atom cssOf(StyleSheetObject* self)
{
    return platformlib::StyleSheetSlotsAccess<>(self).css_();
}

void setCss(StyleSheetObject* self, Atom value)
{
    platformlib::StyleSheetSlotsAccess<>(self).setCss_(value);
}

// Calls the string's own toLowerCase, so setStyle("Heading") and getStyle("HEADING") meet at the
// key "heading".
Atom lowerCasedName(BodyScope& s, String* name)
{
    return s.call(s.atom(name), "toLowerCase");
}

// The enumerable names of object, in for-in order.
std::vector<Atom> enumerableNamesOf(Atom object)
{
    // The names are gathered before the caller does anything with them, so a loop over the result
    // may write properties or run script without disturbing the enumeration. Null and non-objects
    // give an empty list, which lets callers loop without a check.
    std::vector<Atom> names;
    if (!atomIsObject(object) || atomIsNull(object))
        return names;
    auto* o = atomPointer<ScriptObject>(object);
    for (int32_t i = o->nextNameIndex(0); i > 0; i = o->nextNameIndex(i))
        names.push_back(o->nextName(i));
    return names;
}

// Uses the script's == rather than a text comparison: a missing property reads undefined, which
// equals no string, so such a style leaves its format property alone.
bool looselyEqualsText(BodyScope& s, Atom value, const char* text)
{
    return aotEquals(s.frame(), value, s.atom(text));
}

// String(value).
String* cssStringOf(BodyScope& s, Atom value)
{
    return aotToString(s.frame(), value);
}

} // namespace

void StyleSheet_construct(StyleSheetObject* self, MethodEnv* env)
{
    BodyScope s(env);
    // The slot is filled before the superclass constructor and the native member after it. The two
    // start as separate empty objects, so a lookup by name finds undefined instead of failing on
    // null.
    setCss(self, newSheetObject(s));
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    self->set_styles(newSheetObject(s));
}

Atom StyleSheet_getStyle(StyleSheetObject* self, String* p_styleName, MethodEnv* env)
{
    BodyScope s(env);
    if (!p_styleName)
        s.toplevel()->throwTypeError(kNullReference);
    // A name that was not set reads undefined and ends as null. Otherwise the caller gets a copy,
    // so changing it has no effect on the sheet until it is passed to setStyle.
    Atom style = getSheetNamed(s, cssOf(self), lowerCasedName(s, p_styleName));
    if (style == kUndefinedAtom)
        style = kNullObjectAtom;
    return StyleSheet_copy_(self, style, env);
}

void StyleSheet_setStyle(StyleSheetObject* self, String* p_styleName, Atom p_styleObject, MethodEnv* env)
{
    BodyScope s(env);
    if (!p_styleName)
        s.toplevel()->throwTypeError(kNullReference);
    const Atom name = lowerCasedName(s, p_styleName);
    // The sheet stores its own copy, so later changes to the caller's object do not reach it. A
    // null style is stored as null: after setStyle("p", null) the name "p" is still listed by
    // styleNames, but its format is null and findStyle gives no style.
    setSheetNamed(s, cssOf(self), name, StyleSheet_copy_(self, p_styleObject, env));
    StyleSheet_doTransform(self, s.to<String*>(name), env);
    // Must come last: fields read the TextFormat objects that doTransform has just stored.
    self->_update();
}

void StyleSheet_clear(StyleSheetObject* self, MethodEnv* env)
{
    BodyScope s(env);
    // Both maps are replaced together, since a name left in the second would still style fields
    // after it had gone from the first.
    setCss(self, newSheetObject(s));
    self->set_styles(newSheetObject(s));
    self->_update();
}

ArrayObject* StyleSheet_get_styleNames(StyleSheetObject* self, MethodEnv* env)
{
    BodyScope s(env);
    std::vector<Atom> names = enumerableNamesOf(cssOf(self));
    return arrayClassOf(s.toplevel())->newArrayFromValues(names.data(), uint32_t(names.size()));
}

TextFormatObject* StyleSheet_transform(StyleSheetObject*, Atom p_formatObject, MethodEnv* env)
{
    BodyScope s(env);
    if (atomIsNullOrUndefined(p_formatObject))
        return nullptr;
    // Properties that the style does not mention keep the values of a newly constructed
    // TextFormat.
    const Atom format = s.construct(platformlib::TextFormat_class<TextFormatClass>(s.toplevel())->toAtom());
    Toplevel* top = s.toplevel();
    auto read = [&](const char* name) { return s.get(p_formatObject, name); };
    // Skips undefined, null, the empty string and the number 0. The string "0" is not empty and so
    // passes: marginLeft "0" assigns 0, while marginLeft 0 assigns nothing.
    auto truthy = [&](Atom v) { return s.to<bool>(v); };
    // Takes the leading number and drops what follows, so "12px" gives 12. Radix 0 lets the text
    // choose its base: "0x10" gives 16. Text without a leading number gives NaN.
    auto parseInt = [&](Atom v) { return s.atom(top->parseInt(cssStringOf(s, v), 0)); };
    auto parseFloat = [&](Atom v) { return s.atom(top->parseFloat(cssStringOf(s, v))); };

    if (Atom v = read("textAlign"); truthy(v))
        s.set(format, "align", s.atom(cssStringOf(s, v)));
    if (Atom v = read("fontSize"); truthy(v)) {
        const double n = top->parseInt(cssStringOf(s, v), 0);
        // NaN fails this test as well as zero and negative sizes, so "12px" sets 12 while "large",
        // "0" and "-3" leave the size unset.
        if (n > 0)
            s.set(format, "size", s.atom(n));
    }
    // The value is read once and stays in scope for the else branch. Anything but the two words
    // leaves underline unset.
    if (Atom v = read("textDecoration"); looselyEqualsText(s, v, "none"))
        s.set(format, "underline", kFalseAtom);
    else if (looselyEqualsText(s, v, "underline"))
        s.set(format, "underline", kTrueAtom);
    if (Atom v = read("marginLeft"); truthy(v))
        s.set(format, "leftMargin", parseInt(v));
    if (Atom v = read("marginRight"); truthy(v))
        s.set(format, "rightMargin", parseInt(v));
    if (Atom v = read("leading"); truthy(v))
        s.set(format, "leading", parseInt(v));
    {
        // Always assigned: a missing kerning is NaN, which the setter makes
        // false.
        const Atom v = read("kerning");
        // The two words must be matched before parseInt, which would turn both into NaN. Other
        // text goes by its number: "1" gives 1.
        const Atom kerning = looselyEqualsText(s, v, "true") ? s.atom(int32_t(1))
            : looselyEqualsText(s, v, "false")               ? s.atom(int32_t(0))
                                                             : parseInt(v);
        s.set(format, "kerning", kerning);
    }
    // Unlike the margins, this keeps fractions: "1.5px" gives 1.5, where parseInt would give 1.
    if (Atom v = read("letterSpacing"); truthy(v))
        s.set(format, "letterSpacing", parseFloat(v));
    if (Atom v = read("fontFamily"); truthy(v))
        s.set(format, "font", s.atom(StyleSheetObject::parseFontFamilyText(s.core(), cssStringOf(s, v))));
    if (Atom v = read("display"); truthy(v))
        s.set(format, "display", s.atom(cssStringOf(s, v)));
    if (Atom v = read("fontWeight"); looselyEqualsText(s, v, "bold"))
        s.set(format, "bold", kTrueAtom);
    else if (looselyEqualsText(s, v, "normal"))
        s.set(format, "bold", kFalseAtom);
    if (Atom v = read("fontStyle"); looselyEqualsText(s, v, "italic"))
        s.set(format, "italic", kTrueAtom);
    else if (looselyEqualsText(s, v, "normal"))
        s.set(format, "italic", kFalseAtom);
    // Negative values are accepted here, unlike for fontSize: "-5px" gives -5.
    if (Atom v = read("textIndent"); truthy(v))
        s.set(format, "indent", parseInt(v));
    // The value is turned into text before parsing, so a number such as 255 reaches the colour
    // parser as "255".
    if (Atom v = read("color"); truthy(v))
        s.set(format, "color", s.atom(StyleSheetObject::parseColorText(cssStringOf(s, v))));
    return atomPointer<TextFormatObject>(format);
}

void StyleSheet_parseCSS(StyleSheetObject* self, String* p_CSSText, MethodEnv* env)
{
    BodyScope s(env);
    // Null when the text is null or does not parse. The loop then has no names to visit and the
    // existing styles stay as they were.
    const Atom parsed = self->_parseCSSInternal(p_CSSText);
    for (Atom name : enumerableNamesOf(parsed)) {
        // Each parsed style replaces the one of the same name, and other names are kept. The slot
        // is read again on every pass because an overridden transform, run by the pass before, may
        // have called clear.
        setSheetNamed(s, cssOf(self), name, StyleSheet_copy_(self, getSheetNamed(s, parsed, name), env));
        StyleSheet_doTransform(self, s.to<String*>(name), env);
    }
    // One refresh after the loop, so fields are not restyled once per selector.
    self->_update();
}

void StyleSheet_doTransform(StyleSheetObject* self, String* p_styleName, MethodEnv* env)
{
    BodyScope s(env);
    // This is the sheet's stored object and not a copy, so an override of transform that writes to
    // its argument changes the stored style.
    const Atom style = getSheetNamed(s, cssOf(self), s.atom(p_styleName));
    const Atom format = callByDispatchId(s.toplevel(), self, StyleSheetDispatch::transform, style);
    // The map is fetched after transform has run, so the format lands in the current one even if
    // script replaced it meanwhile.
    setSheetNamed(s, self->get_styles(), s.atom(p_styleName), format);
}

Atom StyleSheet_copy_(StyleSheetObject*, Atom p_o, MethodEnv* env)
{
    BodyScope s(env);
    // typeof "object" (null gives no copy: a missing style reads null).
    if (!atomIsObject(p_o) || atomIsNull(p_o)
        || std::string(StringUtf8Copy(aotTypeof(s.frame(), p_o)).c_str()) != "object")
        return kNullObjectAtom;
    // The copy is shallow: the property values themselves, including nested objects, are shared
    // with the source.
    const Atom copy = newSheetObject(s);
    for (Atom name : enumerableNamesOf(p_o))
        setSheetNamed(s, copy, name, getSheetNamed(s, p_o, name));
    return copy;
}

} // namespace tvmplus
