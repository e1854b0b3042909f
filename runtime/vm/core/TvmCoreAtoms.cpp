// runtime/vm/core/TvmCoreAtoms.cpp: making atoms, conversions, equality,
// comparison, typeof and the atom write barriers.
#include <cmath>
#include <limits>
#include <string>

#include "runtime/vm/core/BuiltinTypeBinding.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/IntegerConversion.h"
#include "runtime/vm/core/MathUtils.h"
#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/NumberFormat.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/core/XmlServices.h"

#include "runtime/vm/core/BuiltinTypeBinding.h"

namespace tvmplus {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The caller must know the atom is a non-null object: the pointer is taken from the word with no
// test of kind or null.
ScriptObject* objectOf(Atom a)
{
    return atomPointer<ScriptObject>(a);
}

BuiltinType builtinTypeOf(Atom a)
{
    return objectOf(a)->traits()->builtinType();
}

} // namespace

// --- Making atoms -------------------------------------------------------------

Atom TvmCore::doubleToAtom(double x)
{
    // An integral value in int32 range becomes an integer atom and needs no allocation: 3.0 is
    // stored in the word itself, while 3.5 or 3000000000.0 gets a box on the GC heap. The same
    // kind of number can therefore arrive under either of two kinds, and comparisons must allow
    // for both.
    int32_t i;
    if (doubleIsInt32Value(x, i))
        return tvmplus::intToAtom(i);
    auto* box = static_cast<double*>(m_gc->alloc(sizeof(double), 0));
    *box = x;
    return pointerToAtom(box, kNumberKind);
}

// Expects an integer or double atom; whatever is not an integer is read as a boxed double, without
// conversion. When the integer sum does not fit an integer atom, the addition is redone in double.
Atom TvmCore::numberAtomAdd(Atom numberAtom, int32_t delta)
{
    if (atomIsInt(numberAtom)) {
        Atom sum;
        if (tryIntAtomAdd(numberAtom, delta, sum))
            return sum;
        return doubleToAtom(double(atomIntValue(numberAtom)) + delta);
    }
    return doubleToAtom(atomDoubleValue(numberAtom) + delta);
}

// Adds with 32-bit wraparound, unlike numberAtomAdd, which moves to double. An operand that is
// neither integer nor boolean is first converted to a number and then to int32.
Atom TvmCore::intAtomAdd(Atom atom, int32_t delta)
{
    uint32_t v;
    if (atomIsInt(atom) || atomIsBoolean(atom))
        v = uint32_t(uint64_t(atomIntValue(atom))); // the low 32 bits of the payload
    else
        v = uint32_t(numberToInt32(atomToNumber(atom)));
    // The sum is made in uint32_t because signed overflow is undefined in C++. With 2147483647 and
    // delta 1 the unsigned sum is 0x80000000, which becomes -2147483648.
    return tvmplus::intToAtom(int32_t(v + uint32_t(delta)));
}

Atom TvmCore::booleanAtom(Atom atom)
{
    return booleanToAtom(atomToBoolean(atom));
}

// --- Conversions ----------------------------------------------------------------

String* TvmCore::integerToString(int64_t value)
{
    // Base 10 needs at most 20 characters, for -9223372036854775808, so the buffer has ample room.
    // The digits are read from the returned pointer, which need not be the start of the buffer.
    char buffer[65];
    int32_t length = sizeof buffer;
    const char* digits = math::integerToDigits(value, buffer, length, 10, false);
    return String::createCompactLatin1(this, digits, length, true);
}

String* TvmCore::numberToString(double x)
{
    NumberText text;
    numberToText(DTOSTR_NORMAL, 15, x, currentCompatibilityFlags(), text);
    return String::createCompactLatin1(this, text.chars + text.start, text.length, true);
}

// Returns null when numberToText reports failure, so the result must be checked before use.
String* TvmCore::numberToString(int32_t mode, int32_t precision, double x)
{
    NumberText text;
    if (!numberToText(DtostrMode(mode), precision, x, currentCompatibilityFlags(), text))
        return nullptr;
    return String::createCompactLatin1(this, text.chars + text.start, text.length, true);
}

// Returns null when doubleToRadixText fails for this radix and value.
String* TvmCore::doubleToRadixString(int32_t radix, double x)
{
    std::string digits;
    if (!doubleToRadixText(radix, x, digits))
        return nullptr;
    return newStringLatin1Len(digits.data(), int32_t(digits.size()));
}

String* TvmCore::atomToString(Atom atom)
{
    // Null must be tested before the switch: a null word still has kind bits, and the object,
    // string and namespace cases would then follow a null pointer.
    if (atomIsNull(atom))
        return constant(ConstantString::null);
    switch (atomKind(atom)) {
    case kObjectKind:
        return objectOf(atom)->defaultStringValue();
    case kStringKind:
        return String::fromAtom(atom);
    case kNamespaceKind:
        return atomPointer<Namespace>(atom)->uri();
    case kSpecialKind:
        return constant(ConstantString::undefined);
    case kBooleanKind:
        return booleanString(atomBooleanValue(atom));
    case kIntegerKind:
        return integerToString(atomIntValue(atom));
    default:
        return numberToString(atomDoubleValue(atom));
    }
}

// Keeps null and undefined as a null String pointer, where atomToString would give the constant
// texts for them.
String* TvmCore::atomToStringOrNull(Atom atom)
{
    return atomIsNullOrUndefined(atom) ? nullptr : atomToString(atom);
}

double TvmCore::atomToNumber(Atom atom)
{
    if (atomIsNull(atom))
        return 0;
    switch (atomKind(atom)) {
    case kObjectKind:
        // An object is replaced by its default value, which is converted in turn, so an object
        // whose default is a string ends in the string case.
        return atomToNumber(objectOf(atom)->defaultValue());
    case kStringKind:
        return String::fromAtom(atom)->toNumber();
    case kNamespaceKind:
        return atomPointer<Namespace>(atom)->uri()->toNumber();
    case kSpecialKind:
        return kNaN;
    case kBooleanKind:
        return atomBooleanValue(atom) ? 1 : 0;
    case kIntegerKind:
        return double(atomIntValue(atom));
    default:
        return atomDoubleValue(atom);
    }
}

// Gives an atom that is surely an integer or a double. Existing numbers come back as the same word
// and undefined yields the shared m_nanAtom, so neither allocates a new box.
Atom TvmCore::numberAtom(Atom atom)
{
    if (atomIsNull(atom))
        return kZeroIntAtom;
    switch (atomKind(atom)) {
    case kIntegerKind:
    case kNumberKind:
        return atom;
    case kSpecialKind:
        return m_nanAtom;
    case kBooleanKind:
        return tvmplus::intToAtom(atomBooleanValue(atom) ? 1 : 0);
    default:
        return doubleToAtom(atomToNumber(atom));
    }
}

bool TvmCore::atomToBoolean(Atom atom)
{
    if (atomIsNull(atom))
        return false;
    switch (atomKind(atom)) {
    case kSpecialKind:
        return false;
    case kBooleanKind:
        return atomBooleanValue(atom);
    case kIntegerKind:
        return atomIntValue(atom) != 0;
    case kNumberKind: {
        const double x = atomDoubleValue(atom);
        // NaN needs its own test because NaN != 0 is true. Negative zero compares equal to 0 and
        // so is false.
        return !std::isnan(x) && x != 0;
    }
    case kStringKind:
        return String::fromAtom(atom)->length() > 0;
    // Objects are true without asking for their default value, so an object whose default is 0 or
    // an empty string still counts as true.
    default: // namespaces and objects
        return true;
    }
}

int32_t TvmCore::doubleToInt32(double x)
{
    // The qualifier is needed: an unqualified call would find this member and recurse without end.
    return tvmplus::doubleToInt32(x);
}

int32_t TvmCore::atomToInt32(Atom atom)
{
    // Integer atoms can be wider than 32 bits, so only the low half is kept: 4294967297 gives 1.
    if (atomIsInt(atom) || atomIsBoolean(atom))
        return int32_t(uint32_t(uint64_t(atomIntValue(atom))));
    return numberToInt32(atomToNumber(atom));
}

Atom TvmCore::atomToPrimitive(Atom atom)
{
    return atomIsObject(atom) ? objectOf(atom)->defaultValue() : atom;
}

// --- Equality and comparison ------------------------------------------------------

Atom TvmCore::equals(Atom a, Atom b)
{
    // Null words (below 4) are one value; so are the nulls and undefined.
    if (atomIsNullOrUndefined(a) && atomIsNullOrUndefined(b))
        return kTrueAtom;
    // Same-kind operands are settled here. Different kinds, or null against a non-null value, go
    // on to equalsSlow.
    if (atomKind(a) == atomKind(b) && !atomIsNull(a) && !atomIsNull(b)) {
        switch (atomKind(a)) {
        case kObjectKind:
            if (a == b)
                return kTrueAtom;
            // Lists are tried before single XML values, on either side, so a list against an XML
            // value is decided by xmlListEquals. The list is passed first even when it was the
            // right operand.
            if (ScriptObject* list = atomToXMLList(a))
                return booleanToAtom(m_xmlServices->xmlListEquals(list, b));
            if (ScriptObject* list = atomToXMLList(b))
                return booleanToAtom(m_xmlServices->xmlListEquals(list, a));
            if (ScriptObject* x = atomToXML(a)) {
                ScriptObject* y = atomToXML(b);
                return y ? booleanToAtom(xmlEqual(x, y)) : kFalseAtom;
            }
            // Reached when a is neither XML nor a list. Two distinct objects that are not both
            // QNames get false here, so ordinary objects are equal only by identity.
            return booleanToAtom(qnamesEqual(a, b));
        case kStringKind:
            return booleanToAtom(a == b || String::fromAtom(a)->equals(String::fromAtom(b)));
        case kNamespaceKind: {
            const Namespace* x = atomPointer<Namespace>(a);
            const Namespace* y = atomPointer<Namespace>(b);
            // Namespaces are equal when their URIs are; nothing else about them is compared.
            return booleanToAtom(x == y || String::equalsNullable(x->uri(), y->uri()));
        }
        case kNumberKind:
            // There is no a == b shortcut here: one box holding NaN must still be unequal to
            // itself.
            return booleanToAtom(atomDoubleValue(a) == atomDoubleValue(b));
        default: // booleans, integers, undefined
            // These kinds hold their value in the word itself, so equal words mean equal values.
            return booleanToAtom(a == b);
        }
    }
    return equalsSlow(a, b);
}

// Two XML values: by their texts when one is a text, attribute or CDATA
// node (mask 0xE) and the other has simple content, else by their trees.
bool TvmCore::xmlEqual(ScriptObject* x, ScriptObject* y)
{
    const auto isValueKind
        = [this](const ScriptObject* o) { return (m_xmlServices->xmlNodeKind(o) & 0xE) != 0; };
    if ((isValueKind(x) && m_xmlServices->xmlHasSimpleContent(y))
        || (isValueKind(y) && m_xmlServices->xmlHasSimpleContent(x)))
        return atomToString(x->toAtom())->equals(atomToString(y->toAtom()));
    return m_xmlServices->xmlEqualsNode(x, y);
}

bool TvmCore::qnamesEqual(Atom a, Atom b)
{
    ScriptObject* x = atomToQName(a);
    ScriptObject* y = x ? atomToQName(b) : nullptr;
    // A null y covers both failures, a not being a QName or b not being one.
    if (!y)
        return false;
    // Equal URIs (both null, or equal texts) and equal local names.
    const Atom ux = m_xmlServices->qnameUri(x);
    const Atom uy = m_xmlServices->qnameUri(y);
    // A null URI matches only another null URI, not an empty text. Past this test both atoms are
    // non-null and can be read as strings.
    if (atomIsNull(ux) || atomIsNull(uy)) {
        if (!(atomIsNull(ux) && atomIsNull(uy)))
            return false;
    } else if (!String::fromAtom(ux)->equals(String::fromAtom(uy))) {
        return false;
    }
    return m_xmlServices->qnameLocalName(x)->equals(m_xmlServices->qnameLocalName(y));
}

Atom TvmCore::equalsSlow(Atom a, Atom b)
{
    // Lists come before the null test in the loop, so a list against null or undefined is also
    // decided by xmlListEquals.
    if (ScriptObject* list = atomToXMLList(a))
        return booleanToAtom(m_xmlServices->xmlListEquals(list, b));
    if (ScriptObject* list = atomToXMLList(b))
        return booleanToAtom(m_xmlServices->xmlListEquals(list, a));
    // Each pass either answers or converts one operand and tries again. For true against "1", the
    // first pass turns true into integer 1, and the second compares number with string as 1 == 1,
    // giving true.
    for (;;) {
        if (atomIsNullOrUndefined(a) || atomIsNullOrUndefined(b))
            return booleanToAtom(atomIsNullOrUndefined(a) && atomIsNullOrUndefined(b));
        // A conversion can bring both operands to one kind, such as an object whose default is a
        // string against a string. Both are non-null here, so equals answers in its switch and
        // does not call back into this method.
        if (atomKind(a) == atomKind(b))
            return equals(a, b);
        const bool aNumber = atomIsNumber(a), bNumber = atomIsNumber(b);
        if (aNumber && bNumber)
            return booleanToAtom(atomToNumber(a) == atomToNumber(b));
        // A string that converts to NaN equals no number, since NaN compares false.
        if ((aNumber && atomIsString(b)) || (atomIsString(a) && bNumber))
            return booleanToAtom(atomToNumber(a) == atomToNumber(b));
        // An XML value with simple content compares as its text.
        ScriptObject* xa = atomToXML(a);
        ScriptObject* xb = atomToXML(b);
        if ((xa && m_xmlServices->xmlHasSimpleContent(xa)) || (xb && m_xmlServices->xmlHasSimpleContent(xb)))
            return booleanToAtom(atomToString(a)->equals(atomToString(b)));
        if (atomIsBoolean(a)) {
            a = tvmplus::intToAtom(atomBooleanValue(a) ? 1 : 0);
            continue;
        }
        if (atomIsBoolean(b)) {
            b = tvmplus::intToAtom(atomBooleanValue(b) ? 1 : 0);
            continue;
        }
        // An object is reduced to its default value only against a string or number. Booleans have
        // already become integers by now, so they take this path as well.
        if ((atomIsString(a) || aNumber) && atomIsObject(b)) {
            b = atomToPrimitive(b);
            continue;
        }
        if (atomIsObject(a) && (atomIsString(b) || bNumber)) {
            a = atomToPrimitive(a);
            continue;
        }
        // Pairs with no conversion rule end here, for example a namespace against a string.
        return kFalseAtom;
    }
}

Atom TvmCore::strictEquals(Atom a, Atom b)
{
    // Only null matches null here; unlike in equals, undefined does not.
    if (atomIsNull(a) || atomIsNull(b))
        return booleanToAtom(atomIsNull(a) && atomIsNull(b));
    // Integer and double atoms are both numbers, so a difference in kind alone must not make them
    // unequal.
    if (atomKind(a) != atomKind(b)) {
        if (atomIsNumber(a) && atomIsNumber(b))
            return booleanToAtom(atomToNumber(a) == atomToNumber(b));
        return kFalseAtom;
    }
    if (a == b)
        return atomIsDouble(a) ? booleanToAtom(atomDoubleValue(a) == atomDoubleValue(a)) : kTrueAtom;
    switch (atomKind(a)) {
    case kStringKind:
        return booleanToAtom(String::fromAtom(a)->equals(String::fromAtom(b)));
    case kNumberKind:
        return booleanToAtom(atomDoubleValue(a) == atomDoubleValue(b));
    case kObjectKind: {
        // Two XML objects over one node are one value.
        E4XNode* x = atomToXMLNode(a);
        // The test for a non-null x matters: two distinct non-XML objects both yield a null node
        // and would otherwise count as equal.
        return booleanToAtom(x && x == atomToXMLNode(b));
    }
    // Words that differ mean different values for integers and booleans. Distinct namespace atoms
    // also end here, even with equal URIs, where equals would accept them.
    default:
        return kFalseAtom;
    }
}

// Answers a < b with three outcomes: true, false, or undefined when either side converts to NaN.
// Callers must handle undefined separately from false.
Atom TvmCore::compareAtoms(Atom a, Atom b)
{
    if (atomIsInt(a) && atomIsInt(b))
        return booleanToAtom(atomIntValue(a) < atomIntValue(b));
    if (atomIsObject(a))
        a = objectOf(a)->defaultValue();
    if (atomIsObject(b))
        b = objectOf(b)->defaultValue();
    // Text order applies only when both sides are strings after objects are reduced: "10" is less
    // than "9" as text, but 10 against "9" is compared as numbers and is not.
    if (atomIsString(a) && atomIsString(b)) {
        // compareRegion answers -1 for two distinct empty strings (a start
        // at the end of this string); as texts they are equal.
        const String* left = String::fromAtom(a);
        const String* right = String::fromAtom(b);
        if (left->isEmpty() && right->isEmpty())
            return kFalseAtom;
        return booleanToAtom(left->compareRegion(right, 0, 0) < 0);
    }
    const double x = atomToNumber(a);
    const double y = atomToNumber(b);
    if (std::isnan(x) || std::isnan(y))
        return kUndefinedAtom;
    return booleanToAtom(x < y);
}

// --- Types --------------------------------------------------------------------------

String* TvmCore::typeOf(Atom atom)
{
    if (atomIsNull(atom))
        return constant(ConstantString::object);
    switch (atomKind(atom)) {
    case kSpecialKind:
        return constant(ConstantString::undefined);
    case kBooleanKind:
        return constant(ConstantString::boolean);
    case kIntegerKind:
    case kNumberKind:
        return constant(ConstantString::number);
    case kStringKind:
        return constant(ConstantString::string);
    case kNamespaceKind:
        return constant(ConstantString::object);
    default: {
        const BuiltinType type = builtinTypeOf(atom);
        if (type == kBuiltinXML || type == kBuiltinXMLList)
            return constant(ConstantString::xml);
        // The null test on m_functionTraits is essential, because atomIsType accepts everything
        // for null traits and every remaining object would then be reported as a function.
        if (m_functionTraits && atomIsType(atom, m_functionTraits))
            return constant(ConstantString::function);
        return constant(ConstantString::object);
    }
    }
}

bool TvmCore::atomIsType(Atom atom, const Traits* traits)
{
    // Null traits mean no type restriction, so every atom passes, null and undefined included.
    if (!traits)
        return true;
    const BuiltinType wanted = traits->builtinType();
    // The mask has one bit for each builtin type, so the type number must stay below 32 for the
    // shift to be defined.
    if (acceptedTypeMask(atom) & (1u << wanted))
        return true;
    // Numbers match int and uint by value, not by how they are stored. 3000000000 made by
    // doubleToAtom is a boxed double, yet it is a uint and not an int.
    if (atomIsDouble(atom)) {
        const double x = atomDoubleValue(atom);
        return (wanted == kBuiltinInt && doubleIsInt(x)) || (wanted == kBuiltinUint && doubleIsUint(x));
    }
    if (atomIsInt(atom)) {
        const int64_t v = atomIntValue(atom);
        return (wanted == kBuiltinInt && v >= INT32_MIN && v <= INT32_MAX)
            || (wanted == kBuiltinUint && v >= 0 && v <= int64_t(UINT32_MAX));
    }
    if (atomIsObject(atom))
        return objectOf(atom)->traits()->isSubtype(traits);
    return false;
}

// A non-null result also proves that m_xmlServices is set, and so do the XML and list versions
// below. Callers rely on this when they use m_xmlServices without a test of their own.
ScriptObject* TvmCore::atomToQName(Atom atom)
{
    if (!m_xmlServices || atomIsNull(atom) || !atomIsBuiltinType(atom, kBuiltinQName))
        return nullptr;
    return objectOf(atom);
}

ScriptObject* TvmCore::atomToXML(Atom atom)
{
    if (!m_xmlServices || atomIsNull(atom) || !atomIsBuiltinType(atom, kBuiltinXML))
        return nullptr;
    return objectOf(atom);
}

ScriptObject* TvmCore::atomToXMLList(Atom atom)
{
    if (!m_xmlServices || atomIsNull(atom) || !atomIsBuiltinType(atom, kBuiltinXMLList))
        return nullptr;
    return objectOf(atom);
}

E4XNode* TvmCore::atomToXMLNode(Atom atom)
{
    ScriptObject* xml = atomToXML(atom);
    return xml ? m_xmlServices->xmlNode(xml) : nullptr;
}

bool TvmCore::atomIsBuiltinType(Atom atom, int32_t builtinType)
{
    return atomIsObject(atom) && builtinTypeOf(atom) == builtinType;
}

// --- Write barriers ----------------------------------------------------------------

void TvmCore::atomWriteBarrier(VHgc::GC* gc, const void* container, Atom* slot, Atom newAtom)
{
    // The old atom is read from the slot and released before the store overwrites it, so the slot
    // must already hold a valid atom; uninitialized memory must not be passed here.
    releaseAtom(*slot);
    atomWriteBarrierNoRelease(gc, container, slot, newAtom);
}

// Clearing the slot after the release keeps a later release of the same slot from dropping the old
// atom twice.
void TvmCore::releaseAtomField(Atom* slot)
{
    releaseAtom(*slot);
    *slot = 0;
}

void TvmCore::releaseAtomRangeToZero(Atom* slots, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        releaseAtomField(&slots[i]);
}

// Differs from releaseAtomRangeToZero in what it leaves behind: kNullObjectAtom in each slot
// instead of a zero word. A count of zero or less touches nothing.
void TvmCore::releaseAtomRange(Atom* slots, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) {
        releaseAtom(slots[i]);
        slots[i] = kNullObjectAtom;
    }
}

} // namespace tvmplus
