// runtime/vm/core/TvmCoreIntern.cpp: interning of strings and namespaces,
// and the core's string factories.
#include <cstring>

#include "runtime/gc/FatalErrors.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/HeapHashtable.h"
#include "runtime/vm/core/IntegerConversion.h"
#include "runtime/vm/core/MathUtils.h"
#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/NumberFormat.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/TextLength.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/core/Utf8Codec.h"
#include "runtime/vm/core/XmlServices.h"

namespace tvmplus {

namespace {

// Units on the native stack when they fit in kStackBytes, else in the
// collector's scratch memory, which is released back to its mark when this
// goes (also when an exception passes).
template <size_t kStackBytes> class TemporaryUnits {
public:
    // The limit is in bytes while count is in units. With kStackBytes at 4000, 2000 units still
    // fit in m_stack, and 2001 units need 4002 bytes and go to scratch memory.
    TemporaryUnits(VHgc::GC* gc, size_t count)
    {
        if (count * sizeof(char16_t) > kStackBytes)
            m_units = static_cast<char16_t*>(gc->allocScratch(count * sizeof(char16_t), m_mark));
    }
    // The mark's gc tells the two cases apart: it stays unset while the units live in m_stack, and
    // then there is nothing to release.
    ~TemporaryUnits()
    {
        if (m_mark.gc)
            m_mark.gc->freeScratchTo(m_mark.top);
    }
    // A copy would point m_units into the other object's stack array, or release the same scratch
    // mark a second time.
    TemporaryUnits(const TemporaryUnits&) = delete;
    TemporaryUnits& operator=(const TemporaryUnits&) = delete;
    char16_t* units() { return m_units; }

private:
    char16_t m_stack[kStackBytes / sizeof(char16_t)];
    char16_t* m_units = m_stack;
    VHgc::GCScratchMark m_mark;
};

} // namespace

// --- Strings ----------------------------------------------------------------

String* TvmCore::internString(String* s)
{
    return m_stringTable.intern(s);
}

String* TvmCore::internStringLatin1(const char* text)
{
    const int32_t length = checkedStrlen(text);
    return m_stringTable.internText(TextView::latin1(text, length),
        [&] { return String::createLatin1(this, text, length, String::kWidthAuto, true); });
}

String* TvmCore::internStringLatin1Len(const char* text, int32_t length)
{
    // A negative length means the text ends with a zero and is measured here; otherwise it may
    // hold any bytes and needs no terminator.
    if (length < 0)
        length = checkedStrlen(text);
    return m_stringTable.internText(TextView::latin1(text, length),
        [&] { return String::createLatin1(this, text, length, String::kWidthAuto, false); });
}

String* TvmCore::internStringUTF8(const uint8_t* bytes, int32_t length, int32_t width, bool strict)
{
    String* s = String::createUTF8(this, bytes, length, width, false, strict);
    // Creation can give null, which is passed on to the caller instead of being interned.
    return s ? internString(s) : nullptr;
}

String* TvmCore::internStringUTF16(const char16_t* units, int32_t count)
{
    if (count < 0)
        count = utf16Length(units);
    return m_stringTable.internText(TextView::utf16(units, count),
        [&] { return String::createUTF16(this, units, count, String::kWidthAuto, false, false); });
}

// Takes the half-open range from start to end, clamped to the string. For a string of length 5,
// the range -2 to 9 becomes 0 to 5, and the range 3 to 2 gives the empty string.
String* TvmCore::internSubstring(String* s, int32_t start, int32_t end)
{
    start = std::max(start, 0);
    end = std::min(end, s->length());
    if (start >= end)
        return m_emptyString;
    // The table is searched with a view into the characters of s, so a substring that is already
    // interned is found without building a new string. The view must keep the width of s, since
    // the offset counts units of that width.
    const TextView whole = s->view();
    const TextView part = whole.wide ? TextView::utf16(whole.wideUnits() + start, end - start)
                                     : TextView::latin1(whole.narrowUnits() + start, end - start);
    if (String* found = m_stringTable.find(part))
        return found;
    return internString(s->substring(start, end));
}

// Looks the text up without ever adding it. Null means either that the bytes could not be
// converted or that no such string is interned.
String* TvmCore::findInternedUTF8(const uint8_t* bytes, int32_t length)
{
    // The first pass has no output buffer and just counts the UTF-16 units; the second pass,
    // below, writes them.
    const int32_t count = utf8ToUtf16(bytes, length, nullptr, 0, false);
    // The sum is done in 64 bits because count + 1 would overflow for a count of INT32_MAX. That
    // count needs 4294967296 bytes with its terminator, one more than UINT32_MAX, and aborts. A
    // count of -1 passes this test and returns null below.
    if (count < -1 || (int64_t(count) + 1) * 2 > int64_t(UINT32_MAX))
        VHgc::abortTooLargeAllocation();
    if (count < 0)
        return nullptr;
    // One unit more than the text is reserved for the zero written after it, so text of up to 1999
    // units stays on the stack.
    TemporaryUnits<4000> temporary(m_gc, size_t(count) + 1);
    char16_t* units = temporary.units();
    utf8ToUtf16(bytes, length, units, count, false);
    units[count] = 0;
    return m_stringTable.find(TextView::utf16(units, count));
}

String* TvmCore::internInt(int32_t value)
{
    // The longest value, -2147483648, takes 11 characters, which leaves one for a terminator.
    char buffer[12];
    // The length goes in as the buffer's size and comes back as the number of characters written.
    int32_t length = sizeof buffer;
    const char* digits = math::integerToDigits(value, buffer, length, 10, false);
    return internStringLatin1Len(digits, length);
}

String* TvmCore::internUint(uint32_t value)
{
    // Values from 2147483648 up would turn negative as int32_t: 4294967295 would be interned as
    // -1. They go through double, which holds every uint32_t exactly.
    if (value < 0x80000000u)
        return internInt(int32_t(value));
    return internString(numberToString(double(value)));
}

// On a miss out is set to null and the result is false; no string is added to the table. For large
// values a temporary string is still built to search with.
bool TvmCore::findInternedUint(uint32_t value, String*& out)
{
    if (value < 0x80000000u)
        out = m_stringTable.findUint(value);
    else
        out = m_stringTable.find(numberToString(double(value))->view());
    return out != nullptr;
}

String* TvmCore::internNumber(double value)
{
    return internString(numberToString(value));
}

// Strings, namespaces and integers within int32_t have short paths. Null atoms and wider integers
// leave the switch and are converted by atomToString, like every other kind.
String* TvmCore::internAtomString(Atom atom)
{
    switch (atomKind(atom)) {
    case kStringKind:
        if (!atomIsNull(atom))
            return internStringIfNeeded(atom);
        break;
    case kNamespaceKind:
        if (!atomIsNull(atom))
            return atomPointer<Namespace>(atom)->uri();
        break;
    case kIntegerKind: {
        const int64_t v = atomIntValue(atom);
        if (v >= INT32_MIN && v <= INT32_MAX)
            return internInt(int32_t(v));
        break;
    }
    default:
        break;
    }
    return internString(atomToString(atom));
}

// The atom must hold a string that is not null, because the string is read at once. Callers test
// for null first.
String* TvmCore::internStringIfNeeded(Atom stringAtom)
{
    String* s = String::fromAtom(stringAtom);
    return s->isInterned() ? s : internString(s);
}

String* TvmCore::newStringLatin1(const char* text)
{
    return String::createLatin1(this, text, -1, String::kWidthAuto, false);
}

String* TvmCore::newStringLatin1Len(const char* text, int32_t length)
{
    return String::createLatin1(this, text, length, String::kWidthAuto, false);
}

String* TvmCore::newStringUTF8(const uint8_t* bytes, int32_t length, bool strict)
{
    return String::createUTF8(this, bytes, length, String::kWidthAuto, false, strict);
}

String* TvmCore::newStringUTF8OrEmpty(const char* text)
{
    if (!text)
        return m_emptyString;
    return newStringUTF8(reinterpret_cast<const uint8_t*>(text), -1, false);
}

String* TvmCore::newStringUTF16(const char16_t* units, int32_t count, bool strict)
{
    return String::createUTF16(this, units, count, String::kWidthAuto, false, strict);
}

String* TvmCore::newStringEndianUTF16(bool littleEndian, const char16_t* units, int32_t count, bool strict)
{
    if (littleEndian)
        return newStringUTF16(units, count, strict);
    if (!units)
        return m_emptyString;
    if (count < 0)
        count = utf16Length(units);
    if (count == 0)
        return m_emptyString;
    // The units are swapped in a copy, so the caller's buffer is left as it was. A unit read as
    // 0x4100 becomes 0x0041, the letter A. No terminator is needed, as the count is passed along.
    TemporaryUnits<2000 * sizeof(char16_t)> temporary(m_gc, size_t(count));
    char16_t* swapped = temporary.units();
    for (int32_t i = 0; i < count; ++i)
        swapped[i] = char16_t(__builtin_bswap16(uint16_t(units[i])));
    return newStringUTF16(swapped, count, strict);
}

// A null operand is joined as the core's constant text for null, not skipped.
String* TvmCore::concatStrings(String* a, String* b)
{
    String* nullText = constant(ConstantString::null);
    return String::concatStrings(a ? a : nullText, b ? b : nullText);
}

// --- Namespaces -------------------------------------------------------------

Namespace* TvmCore::newNamespaceForIndex(String* uri, uint32_t kind, int32_t apiIndex)
{
    // The prefix is undefined when none is known, never null: internNamespace takes a null prefix
    // as the sign of a private namespace.
    const Atom prefix = uri->isEmpty() ? m_emptyString->toAtom() : kUndefinedAtom;
    return Namespace::create(
        m_gc, prefix, uri, Namespace::Kind(kind), apiVersionForIndex(apiIndex, m_apiVersionSeries));
}

Namespace* TvmCore::newNamespaceOfKind(String* uri, uint32_t kind)
{
    const Atom prefix = uri->isEmpty() ? m_emptyString->toAtom() : kUndefinedAtom;
    // The version here depends on the kind alone, not on the running code as in newNamespace.
    const int32_t version = kind == Namespace::kPublic ? kPublicUnversioned : 0;
    return Namespace::create(m_gc, prefix, uri, Namespace::Kind(kind), version);
}

Namespace* TvmCore::newNamespace(Atom uriAtom, uint32_t kind)
{
    // A namespace passes on its prefix and uri, so one with a null prefix stays unique under
    // internNamespace. Just the kind and the API version are new.
    if (atomIsNamespace(uriAtom)) {
        const Namespace* from = atomPointer<Namespace>(uriAtom);
        return Namespace::create(
            m_gc, from->prefix(), from->uri(), Namespace::Kind(kind), currentApiVersion());
    }
    if (ScriptObject* qname = atomToQName(uriAtom)) {
        const Atom uri = m_xmlServices->qnameUri(qname);
        // A QName whose uri is null falls through and is converted to text like any other value.
        if (!atomIsNull(uri))
            return Namespace::create(
                m_gc, kUndefinedAtom, String::fromAtom(uri), Namespace::Kind(kind), currentApiVersion());
    }
    String* uri = internString(atomToString(uriAtom));
    const Atom prefix = uri->isEmpty() ? m_emptyString->toAtom() : kUndefinedAtom;
    return Namespace::create(m_gc, prefix, uri, Namespace::Kind(kind), currentApiVersion());
}

// Returns null when a prefix that is not empty is given with an empty uri, so callers must be
// ready for it.
Namespace* TvmCore::newNamespacePrefixed(Atom prefixAtom, Atom uriAtom, uint32_t kind)
{
    String* uri = nullptr;
    if (ScriptObject* qname = atomToQName(uriAtom)) {
        const Atom qnameUri = m_xmlServices->qnameUri(qname);
        if (!atomIsNull(qnameUri))
            uri = internStringIfNeeded(qnameUri);
    }
    if (!uri)
        uri = internAtomString(uriAtom);
    Atom prefix = kUndefinedAtom;
    if (uri->isEmpty()) {
        // No namespace can carry a prefix.
        if (prefixAtom != kUndefinedAtom && !atomToString(prefixAtom)->isEmpty())
            return nullptr;
        prefix = m_emptyString->toAtom();
    } else if (prefixAtom != kUndefinedAtom) {
        String* text = atomToString(prefixAtom);
        // A prefix that is not a valid XML name is dropped without an error: the prefix 1a with
        // the uri u gives a namespace whose prefix is undefined.
        if (text->isEmpty() || isXMLName(text->toAtom()))
            prefix = internString(text)->toAtom();
    }
    return Namespace::create(m_gc, prefix, uri, Namespace::Kind(kind), currentApiVersion());
}

bool TvmCore::isNamespaceVisible(const Namespace* ns)
{
    // A namespace of version 5 is visible to code running at version 5 or 7, but not at 4.
    return currentApiVersion() >= ns->apiVersion();
}

Namespace* TvmCore::internNamespace(Namespace* ns)
{
    // Private namespaces (a null prefix) are unique objects, never shared.
    if (atomIsNull(ns->prefix()))
        return ns;
    return m_namespaceTable.intern(ns);
}

Namespace* TvmCore::findNamespace(uintptr_t uriWord, int32_t apiVersion) const
{
    return m_namespaceTable.find(uriWord, apiVersion);
}

// The list ends with a null pointer, and a null list adds nothing. The keys must be interned,
// because isVersionedUri looks them up by pointer.
void TvmCore::addVersionedUris(const char* const* uris)
{
    for (; uris && *uris; ++uris)
        m_versionedUris->add(internStringLatin1Len(*uris, -1)->toAtom(), kTrueAtom, nullptr);
}

bool TvmCore::isVersionedUri(const String* uri) const
{
    // Interned strings compare by pointer; one that is not interned cannot
    // be a key.
    return uri && uri->isInterned() && m_versionedUris->contains(uri->toAtom());
}

Namespace* TvmCore::getVersionedNamespace(Namespace* ns, int32_t apiVersion)
{
    // Null, namespaces of other kinds and uris that were never registered come back unchanged.
    if (!ns || ns->kind() != Namespace::kPublic || !isVersionedUri(ns->uri()))
        return ns;
    return namespaceAtVersion(this, ns, apiVersion);
}

// The marker is the last character, and its distance from kVersionMarkerFirst is the API index.
// The text ab followed by kVersionMarkerFirst + 3 gives true, 3 and the interned string ab.
TvmCore::VersionMarker TvmCore::stripVersionMarker(String* uri)
{
    const int32_t n = uri->length();
    // The length is tested first, as an empty uri has no last character. Without a marker the same
    // uri object is returned, not interned.
    if (n == 0 || !isVersionMarker(uri->charCodeAt(n - 1)))
        return { false, 0, uri };
    const int32_t apiIndex = int32_t(uri->charCodeAt(n - 1) - kVersionMarkerFirst);
    String* stripped = n == 1 ? m_emptyString : internSubstring(uri, 0, n - 1);
    return { true, apiIndex, stripped };
}

} // namespace tvmplus
