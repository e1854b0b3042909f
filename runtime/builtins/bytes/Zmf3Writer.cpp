// runtime/builtins/bytes/Zmf3Writer.cpp
#include "runtime/builtins/bytes/Zmf3Writer.h"

#include "gen/builtin/BuiltinBlock.h"
#include "runtime/builtins/bytes/ByteArrayObject.h"
#include "runtime/builtins/bytes/ByteOrder.h"
#include "runtime/builtins/bytes/ObjectEncodingClass.h"
#include "runtime/builtins/bytes/ObjectStreamHandles.h"
#include "runtime/builtins/bytes/SerialisedMembers.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/BaseVectorClass.h"
#include "runtime/builtins/classes/BaseVectorObject.h"
#include "runtime/builtins/classes/DateObject.h"
#include "runtime/builtins/classes/DictionaryObject.h"
#include "runtime/builtins/classes/FunctionObject.h"
#include "runtime/builtins/classes/TypedVectorObjects.h"
#include "runtime/builtins/classes/XMLObject.h"
#include "runtime/vm/core/ExactType.h"
#include "runtime/vm/core/HeapHashtable.h"
#include "runtime/vm/core/ScriptErrorRaise.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/TableEnumeration.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/core/WeakAtoms.h"

#include <algorithm>
#include <bit>
#include <typeinfo>

namespace tvmplus {

namespace {

// Keys of the class table: a Traits is no script object, so the table
// holds its weak reference (HeapHashtable never reads a key back).
Atom traitsKey(const Traits* traits)
{
    return makeWeakAtom(pointerToAtom(traits, kObjectKind));
}

} // namespace

// The string, object and class tables live as long as the writer, and a reference is a position in
// one of them. A reference therefore only has meaning within the output that this same writer
// produced.
Zmf3Writer::Zmf3Writer(Toplevel* toplevel, DataOutput& target)
    : m_toplevel(toplevel)
    , m_target(target)
    , m_strings(HeapHashtable::create(toplevel->core()->gc(), 2))
    , m_objects(toplevel->core()->gc())
    , m_classIndexes(HeapHashtable::create(toplevel->core()->gc(), 2))
    , m_classNames(toplevel->core()->gc(), 64)
{
    setDirectTarget(target.directTarget());
}

Zmf3Writer::~Zmf3Writer() = default;

// The answer tells writeAtom whether the value has been written completely. False, as here, lets
// it go on with the built-in forms; true makes it stop at once, without even a marker of its own.
bool Zmf3Writer::writeExtension(Atom)
{
    return false;
}

namespace {

// The U29 form of value (at most 0x1FFFFFFF) at out: 1 to 4 bytes, seven
// bits each, the fourth byte carrying 8; answers the count.
uint32_t encodeU29(uint8_t* out, uint32_t value)
{
    // Groups go out from the highest to the lowest, and a set top bit says that another byte
    // follows. 300 (0x12C) takes the two-byte branch: 300 >> 7 is 2, giving 0x82, and the low
    // seven bits give 0x2C.
    if (value < 0x80) {
        out[0] = uint8_t(value);
        return 1;
    }
    if (value < 0x4000) {
        out[0] = uint8_t((value >> 7) | 0x80);
        out[1] = uint8_t(value & 0x7F);
        return 2;
    }
    if (value < 0x200000) {
        out[0] = uint8_t((value >> 14) | 0x80);
        out[1] = uint8_t(((value >> 7) & 0x7F) | 0x80);
        out[2] = uint8_t(value & 0x7F);
        return 3;
    }
    // The last byte has no continuation bit and carries eight bits, hence the shifts by 22, 15 and
    // 8 instead of 21, 14 and 7. There is no range check here: a value above 29 bits would lose
    // its top bits, so callers must check first.
    out[0] = uint8_t((value >> 22) | 0x80);
    out[1] = uint8_t(((value >> 15) & 0x7F) | 0x80);
    out[2] = uint8_t(((value >> 8) & 0x7F) | 0x80);
    out[3] = uint8_t(value);
    return 4;
}

} // namespace

void Zmf3Writer::writeU29(uint32_t value)
{
    // The check stands before the encoding, so a value out of range leaves no byte of itself in
    // the output.
    if (value > kMaxU29)
        m_toplevel->throwRangeError(2006);
    uint8_t bytes[4];
    putValue(bytes, encodeU29(bytes, value));
}

// Lengths and indexes shifted left with a flag bit: computed in 64 bits so
// that a length of 2^31 or more is the range error, not a wrapped length.
static uint32_t shiftedU29(Toplevel* toplevel, uint64_t value, uint32_t shift, uint32_t low)
{
    // With shift 1 and flag 1, a length of 0x80000000 gives 0x100000001 and is refused; in 32 bits
    // it would have become 1, an empty length. The largest length that passes with that shift is
    // 0x0FFFFFFF.
    const uint64_t word = (value << shift) | low;
    if (word > Zmf3Writer::kMaxU29)
        toplevel->throwRangeError(2006);
    return uint32_t(word);
}

void Zmf3Writer::writeString(String* text)
{
    // Null and empty text are written alike: length 0 with the inline bit set. They never enter
    // the string table, so they must not use up an index.
    if (!text || text->length() == 0) {
        const uint8_t empty = 0x01;
        putByte(empty);
        return;
    }
    // The table is keyed by the string's atom, so equal texts have to be one object before the
    // look-up. Without interning, a second copy of the same text would be missed and get an index
    // of its own.
    String* interned = text->isInterned() ? text : m_toplevel->core()->internString(text);
    uint32_t known;
    if (findString(interned, known)) {
        // A clear low bit marks a reference: index 5 goes out as 0x0A. Inline text has that bit
        // set.
        writeU29(shiftedU29(m_toplevel, known, 1, 0));
        return;
    }
    // The count is taken before the add, so the first string gets index 0 and later ones follow in
    // the order in which they are written inline. A reader can only resolve references by counting
    // in that same order.
    const uint32_t index = m_strings->table().count();
    m_strings->add(interned->toAtom(), intToAtom(int32_t(index)), m_toplevel);
    m_recentStrings[recentSlot(interned)] = { interned, index };
    writeTableStringBytes(interned);
}

// Looks the string up in the hash table and, on a hit, puts it into its recent slot, replacing
// what was there. The string must be interned, and index is left untouched when the answer is
// false.
bool Zmf3Writer::findStringInTable(String* interned, uint32_t& index)
{
    RecentString& recent = m_recentStrings[recentSlot(interned)];
    const Atom known = m_strings->get(interned->toAtom());
    // Stored indexes are integer atoms, so any other kind of atom means that the string has no
    // entry yet.
    if (!atomIsInt(known))
        return false;
    recent = { interned, uint32_t(atomIntValue(known)) };
    index = recent.index;
    return true;
}

void Zmf3Writer::writeTableStringBytes(String* text)
{
    // 8-bit text of ASCII units is its own UTF-8: written from where it
    // is. (The string table holds the string, so its text stays while a
    // growing output allocates.)
    if (!text->isWide()) {
        const TextView view = text->view();
        const uint8_t* units = view.narrowUnits();
        // A false answer from isSevenBit is not taken as final; the units are then looked at
        // themselves. ORing them all keeps any top bit that occurs: 0x41 | 0xE9 is 0xE9, not below
        // 0x80, so that text goes through the UTF-8 conversion.
        bool ascii = text->isSevenBit();
        if (!ascii) {
            uint8_t any = 0;
            for (int32_t i = 0; i < view.length; ++i)
                any |= units[i];
            ascii = any < 0x80;
        }
        if (ascii) {
            writeU29(shiftedU29(m_toplevel, uint64_t(view.length), 1, 1));
            put(units, uint32_t(view.length));
            return;
        }
    }
    writeStringBytes(text);
}

// The header counts UTF-8 bytes, not characters: a single "é" is two bytes and gets the header
// 0x05. The string table is neither read nor extended, so XML text written this way takes no
// string index.
void Zmf3Writer::writeStringBytes(String* text)
{
    StringUtf8Copy utf8(text);
    writeU29(shiftedU29(m_toplevel, uint64_t(utf8.length()), 1, 1));
    put(utf8.c_str(), uint32_t(utf8.length()));
}

// Writes one name and value pair in the form that writeDynamicMembers uses for its own pairs. The
// byte that ends the list is not written here but by writeDynamicMembers, once all pairs are out.
void Zmf3Writer::writeDynamicProperty(String* name, Atom value)
{
    if (!name)
        m_toplevel->throwNullParameterError("name");
    writeString(name);
    writeAtom(value);
}

Zmf3Writer::Form Zmf3Writer::formByCasts(ScriptObject* object)
{
    if (dynamic_cast<FunctionObject*>(object))
        return Form::kFunction;
    if (dynamic_cast<XMLObject*>(object))
        return Form::kXML;
    if (dynamic_cast<DateObject*>(object))
        return Form::kDate;
    if (dynamic_cast<ArrayObject*>(object))
        return Form::kArray;
    if (dynamic_cast<ByteArrayObject*>(object))
        return Form::kByteArray;
    if (dynamic_cast<DictionaryObject*>(object))
        return Form::kDictionary;
    if (dynamic_cast<IntVectorObject*>(object))
        return Form::kIntVector;
    if (dynamic_cast<UIntVectorObject*>(object))
        return Form::kUIntVector;
    if (dynamic_cast<DoubleVectorObject*>(object))
        return Form::kDoubleVector;
    // This test has to follow the three numeric vectors, which derive from BaseVectorObject too.
    // Placed earlier, it would claim them and their elements would be written one by one as tagged
    // values.
    if (dynamic_cast<BaseVectorObject*>(object))
        return Form::kObjectVector;
    return Form::kPlain;
}

// The form depends on the object's dynamic type alone, so a few recent types are remembered by the
// address of their type_info and the chain of casts is skipped for them. A miss costs only time,
// because the casts then decide again.
Zmf3Writer::Form Zmf3Writer::formOf(ScriptObject* object)
{
    const std::type_info* type = &typeid(*object);
    for (const KnownForm& known : m_knownForms) {
        if (known.type == type)
            return known.form;
    }
    const Form form = formByCasts(object);
    m_knownForms[m_nextKnownForm] = { type, form };
    // The slots are refilled in rotation, so the entry replaced is the one stored longest ago,
    // however often it was hit since.
    m_nextKnownForm = (m_nextKnownForm + 1) % (sizeof m_knownForms / sizeof m_knownForms[0]);
    return form;
}

bool Zmf3Writer::isFunction(Atom value)
{
    return atomIsObject(value) && formOf(atomPointer<ScriptObject>(value)) == Form::kFunction;
}

void Zmf3Writer::writeAtom(Atom value)
{
    // Nested values come back to this method through arrays, objects, vectors and dictionaries, so
    // the depth of the recursion follows the data. The check turns excessive nesting into a script
    // error before the native stack runs out.
    m_toplevel->core()->stackCheck(nullptr);
    if (writeExtension(value))
        return;
    uint8_t bytes[kMaxSimpleValue];
    if (const uint32_t n = encodeSimpleValue(value, bytes)) {
        putValue(bytes, n);
        return;
    }
    switch (atomKind(value)) {
    // The strings that arrive here are those encodeSimpleValue could not settle: not interned, not
    // in the table yet, or with an index too large for a reference.
    case kStringKind: {
        // Interning or entering it may allocate or raise an error: after the
        // marker, as always.
        const uint8_t marker = kString;
        putByte(marker);
        writeString(atomPointer<String>(value));
        return;
    }
    case kNamespaceKind:
        m_toplevel->throwArgumentError(2004);
    default:
        break;
    }
    // Null has already been written by encodeSimpleValue, so the pointer can be dereferenced by
    // formOf.
    ScriptObject* object = atomPointer<ScriptObject>(value);
    const Form form = formOf(object);
    // A function still takes its place as undefined where a value is owed, such as a declared
    // member or a dictionary value. Array and dynamic members filter functions out before they get
    // here.
    if (form == Form::kFunction) {
        const uint8_t marker = kUndefined;
        putByte(marker);
        return;
    }
    writeValueObject(object, form);
}

// Encodes marker and payload into out without touching the stream or the tables' numbering, and
// answers the number of bytes, or 0 if the value needs the full path. After a 0 the buffer may
// hold a stray marker, so its contents must be ignored.
uint32_t Zmf3Writer::encodeSimpleValue(Atom value, uint8_t* out)
{
    switch (atomKind(value)) {
    case kSpecialKind:
        out[0] = kUndefined;
        return 1;
    case kNumberKind:
        return encodeDouble(out, atomDoubleValue(value));
    case kIntegerKind: {
        const int64_t v = atomIntValue(value);
        // Integers outside the 29-bit signed range go out as doubles and keep their value instead
        // of being cut.
        if (v < kMinInteger || v > kMaxInteger)
            return encodeDouble(out, double(v));
        // The U29 always fits.
        out[0] = kInteger;
        // Negative numbers keep the low 29 bits of their two's complement: -1 becomes 0x1FFFFFFF,
        // written as four bytes 0xFF.
        return 1 + encodeU29(out + 1, uint32_t(uint64_t(v)) & kMaxU29);
    }
    case kBooleanKind:
        out[0] = atomBooleanValue(value) ? kTrue : kFalse;
        return 1;
    default:
        break;
    }
    if (atomIsNull(value)) {
        out[0] = kNull;
        return 1;
    }
    if (atomKind(value) != kStringKind)
        return 0;
    String* text = atomPointer<String>(value);
    out[0] = kString;
    if (text->length() == 0) {
        out[1] = 0x01;
        return 2;
    }
    uint32_t known;
    // An index above kMaxU29 >> 1 would not fit once shifted. Answering 0 sends it to writeString,
    // which raises the range error.
    if (!text->isInterned() || !findString(text, known) || known > (kMaxU29 >> 1))
        return 0;
    return 1 + encodeU29(out + 1, known << 1);
}

uint32_t Zmf3Writer::encodeDouble(uint8_t* out, double value)
{
    out[0] = kDouble;
    // The writer's byte order applies to the eight bytes of the double; the U29 encoding has one
    // fixed order whatever this setting is.
    byteorder::store(out + 1, std::bit_cast<uint64_t>(value), isLittleEndian());
    return 9;
}

// Joins a known name and a simple value into one put. The bytes are the same as those of
// writeString followed by writeAtom, which remain the path for every other case. noExtension must
// be true only if writeExtension has nothing to handle, since the joined path does not ask it.
void Zmf3Writer::writeMember(String* name, Atom value, bool noExtension)
{
    uint32_t known;
    if (!noExtension || !name->isInterned() || !findString(name, known) || known > (kMaxU29 >> 1)) {
        writeString(name);
        writeAtom(value);
        return;
    }
    uint8_t bytes[4 + kMaxSimpleValue];
    const uint32_t head = encodeU29(bytes, known << 1);
    const uint32_t n = encodeSimpleValue(value, bytes + head);
    // The value needs the full path, but the name has to precede it, so the encoded reference is
    // put alone first.
    if (n == 0) {
        putValue(bytes, head);
        writeAtom(value);
        return;
    }
    try {
        // writeAtom's check, which raises its error with the name written.
        m_toplevel->core()->stackCheck(nullptr);
    } catch (...) {
        putValue(bytes, head);
        throw;
    }
    putValue(bytes, head + n);
}

// The casts rely on form being the answer of formOf for this very object. XML, date and byte array
// get their marker here; the other writers put their own, because some of them join it with what
// follows.
void Zmf3Writer::writeValueObject(ScriptObject* object, Form form)
{
    uint8_t marker;
    switch (form) {
    case Form::kXML:
        marker = kXML;
        putByte(marker);
        if (!writeReferenceOrAdd(object))
            writeStringBytes(static_cast<XMLObject*>(object)->toXMLString());
        return;
    case Form::kDate:
        marker = kDate;
        putByte(marker);
        writeDate(object, static_cast<DateObject*>(object)->time());
        return;
    case Form::kArray:
        writeArray(static_cast<ArrayObject*>(object));
        return;
    case Form::kByteArray:
        marker = kByteArray;
        putByte(marker);
        writeByteArray(static_cast<ByteArrayObject*>(object));
        return;
    case Form::kDictionary:
        writeDictionary(static_cast<DictionaryObject*>(object));
        return;
    case Form::kIntVector:
    case Form::kUIntVector:
    case Form::kDoubleVector:
    case Form::kObjectVector:
        writeVector(static_cast<BaseVectorObject*>(object), form);
        return;
    default:
        writeObject(object);
        return;
    }
}

// True means that a reference was written and the value is finished; false means that the object
// is now in the table and its contents must follow inline. Entering it before its contents is what
// ends cycles: an object that contains itself meets its own entry and becomes a reference.
bool Zmf3Writer::writeReferenceOrAdd(ScriptObject* object)
{
    if (m_objects.count() >= ObjectIndexTable::kMaxEntries)
        raiseScriptError(m_toplevel, ScriptErrorClass::Error, 1000);
    const uint32_t known = m_objects.findOrAdd(object);
    if (known != ObjectIndexTable::kNotFound) {
        writeU29(shiftedU29(m_toplevel, known, 1, 0));
        return true;
    }
    return false;
}

// Works like writeReferenceOrAdd but also takes charge of the marker when a reference results. On
// false nothing has been written, so the caller still owes the marker, which it can then send
// together with its first number.
bool Zmf3Writer::writeMarkerAndReference(uint8_t marker, ScriptObject* object)
{
    if (m_objects.count() >= ObjectIndexTable::kMaxEntries) {
        putByte(marker);
        raiseScriptError(m_toplevel, ScriptErrorClass::Error, 1000);
    }
    const uint32_t known = m_objects.findOrAdd(object);
    if (known == ObjectIndexTable::kNotFound)
        return false;
    writeMarkerAndU29(marker, known, 1, 0);
    return true;
}

void Zmf3Writer::writeMarkerAndU29(uint8_t marker, uint64_t value, uint32_t shift, uint32_t low)
{
    const uint64_t word = (value << shift) | low;
    if (word > kMaxU29) {
        // The range error comes after the marker, as after a marker put
        // on its own.
        putByte(marker);
        m_toplevel->throwRangeError(2006);
    }
    uint8_t bytes[5] = { marker };
    putValue(bytes, 1 + encodeU29(bytes + 1, uint32_t(word)));
}

// Puts no marker, so the caller must have written one before. The object takes its place in the
// object table even though only its text is stored.
void Zmf3Writer::writeXMLText(ScriptObject* object, String* text)
{
    if (!writeReferenceOrAdd(object))
        writeStringBytes(text);
}

void Zmf3Writer::writeDate(ScriptObject* date, double time)
{
    if (writeReferenceOrAdd(date))
        return;
    // The low bit says that the date is inline and not a reference; the remaining bits carry
    // nothing, as the time follows as a double.
    const uint8_t inlineDate = 0x01;
    putByte(inlineDate);
    writeDouble(time);
}

void Zmf3Writer::writeArray(ArrayObject* array)
{
    // The marker goes out with the reference or the dense count.
    if (writeMarkerAndReference(kArray, array))
        return;
    // The dense part: indexes from 0 up to the first one missing...
    const uint32_t length = array->getLengthProperty();
    // For [10, 20, (hole), 40] the scan stops at index 2, so 10 and 20 form the dense part and 40
    // is written in the named part under the name "3".
    uint32_t dense = 0;
    while (dense < length && array->hasUintProperty(dense))
        ++dense;
    // ...and, in enumeration order, up to the first function.
    int32_t cursor = 0;
    for (uint32_t examined = 0; examined < dense; ++examined) {
        const int32_t next = array->nextNameIndex(cursor);
        if (next <= 0)
            break;
        cursor = next;
        // In [1, f, 3] with f a function, the second entry cuts dense to 1. The cursor stays on f,
        // so the named part resumes after it and 3 is written under the name "2".
        if (isFunction(array->nextValue(cursor))) {
            dense = examined;
            break;
        }
    }
    // With no dense part left, the named part has to enumerate from the very start. If the first
    // entry was the function, the loop below meets it again and skips it.
    if (dense == 0)
        cursor = 0;
    // The named part: what the enumeration has not reached yet. Past the
    // dense list an Array enumerates its table, so when the cursor is past
    // it and the table holds nothing the part is empty (asking would make
    // the array a table): the marker, the count and the part's end are then
    // one value.
    const bool nothingNamed = hasExactType<ArrayObject>(*array) && uint32_t(cursor) >= array->denseLength()
        && !array->mayHaveDynamicPairs();
    const uint8_t end = 0x01;
    // The joined form holds at most a marker, four U29 bytes and the end byte, six in all. Three
    // dense elements give the marker, 0x07 and 0x01. A count too large for the shift takes the
    // other branch, where writeMarkerAndU29 raises the error.
    if (nothingNamed && dense <= (kMaxU29 >> 1)) {
        uint8_t bytes[6] = { kArray };
        const uint32_t n = 1 + encodeU29(bytes + 1, dense << 1 | 1);
        bytes[n] = end;
        putValue(bytes, n + 1);
    } else {
        writeMarkerAndU29(kArray, dense, 1, 1);
        TvmCore* core = m_toplevel->core();
        for (int32_t i = nothingNamed ? 0 : array->nextNameIndex(cursor); i > 0;
             i = array->nextNameIndex(i)) {
            const Atom value = array->nextValue(i);
            if (isFunction(value))
                continue;
            String* name = core->atomToString(array->nextName(i));
            // An empty name would be written as 0x01, the very byte that ends the named part, and
            // a reader would stop there.
            if (name->length() == 0)
                continue;
            writeString(name);
            writeAtom(value);
        }
        putByte(end);
    }
    // The dense values come after the named part although their count came before it. Exactly
    // dense values are owed from then on, so the loop keeps to that count even if script run by an
    // earlier value changes the array.
    for (uint32_t i = 0; i < dense; ++i)
        writeAtom(array->getUintProperty(i));
}

void Zmf3Writer::writeByteArray(ByteArrayObject* bytes)
{
    if (writeReferenceOrAdd(bytes))
        return;
    const uint32_t length = bytes->getLength();
    writeU29(shiftedU29(m_toplevel, length, 1, 1));
    // An empty byte array ends with its header 0x01, and its buffer is not asked for.
    if (length)
        put(bytes->store().readableBuffer(), length);
}

void Zmf3Writer::writeDictionary(DictionaryObject* dictionary)
{
    const uint8_t marker = kDictionary;
    putByte(marker);
    if (writeReferenceOrAdd(dictionary))
        return;
    // The count precedes the entries in the output, so the dictionary is enumerated once just to
    // count and a second time to write.
    uint64_t count = 0;
    for (int32_t i = dictionary->nextNameIndex(0); i > 0; i = dictionary->nextNameIndex(i))
        ++count;
    writeU29(shiftedU29(m_toplevel, count, 1, 1));
    const uint8_t weak = dictionary->getHeapHashtable()->weakKeys() ? 1 : 0;
    putByte(weak);
    TvmCore* core = m_toplevel->core();
    for (int32_t i = dictionary->nextNameIndex(0); i > 0; i = dictionary->nextNameIndex(i)) {
        const Atom key = dictionary->nextName(i);
        // Integer keys are written as text, so the key 7 goes out as the string "7". Other keys,
        // objects included, keep their own form.
        writeAtom(atomIsInt(key) ? core->atomToString(key)->toAtom() : key);
        writeAtom(dictionary->nextValue(i));
    }
}

template <class Word, class Vector> void Zmf3Writer::writeElements(Vector* vector, uint32_t length)
{
    // A chunk at a time: one write of many elements instead of one each.
    constexpr uint32_t kChunk = 64;
    uint8_t bytes[kChunk * sizeof(Word)];
    const bool little = isLittleEndian();
    for (uint32_t i = 0; i < length;) {
        // The last chunk takes the remainder: 150 elements are put as 64, 64 and 22.
        const uint32_t count = std::min(kChunk, length - i);
        for (uint32_t k = 0; k < count; ++k, ++i) {
            Word word;
            // Doubles keep their exact bit pattern, NaNs and negative zero included. The 32-bit
            // kinds are converted modulo 2^32, so an int of -1 is stored as 0xFFFFFFFF.
            if constexpr (sizeof(Word) == 8)
                word = std::bit_cast<Word>(vector->element(i));
            else
                word = Word(vector->element(i));
            byteorder::store(bytes + k * sizeof(Word), word, little);
        }
        put(bytes, count * uint32_t(sizeof(Word)));
    }
}

void Zmf3Writer::writeVector(BaseVectorObject* vector, Form form)
{
    const uint8_t marker = form == Form::kIntVector ? kIntVector
        : form == Form::kUIntVector                 ? kUIntVector
        : form == Form::kDoubleVector               ? kDoubleVector
                                                    : kObjectVector;
    putByte(marker);
    if (writeReferenceOrAdd(vector))
        return;
    const uint32_t length = vector->elementCount();
    writeU29(shiftedU29(m_toplevel, length, 1, 1));
    const uint8_t fixed = vector->isFixed() ? 1 : 0;
    putByte(fixed);
    TvmCore* core = m_toplevel->core();
    // The numeric kinds' elements as they are stored: through the indexed
    // read each Number element would be boxed (a collector allocation) only
    // to be unboxed again. Writing them runs no code, so the length holds.
    switch (form) {
    case Form::kIntVector:
        writeElements<uint32_t>(static_cast<IntVectorObject*>(vector), length);
        return;
    case Form::kUIntVector:
        writeElements<uint32_t>(static_cast<UIntVectorObject*>(vector), length);
        return;
    case Form::kDoubleVector:
        writeElements<uint64_t>(static_cast<DoubleVectorObject*>(vector), length);
        return;
    default:
        break;
    }
    // The untyped vector's class has Object's traits as its element type,
    // like Vector.<Object>: it is told apart by the class itself.
    BaseVectorClass* cls = vector->vectorClass();
    const bool untyped
        = !cls || cls == m_toplevel->builtinClass(builtinlib::classes::Vector_object) || !cls->elementType();
    // Only object vectors carry a type name. It goes through writeString, so a second vector of
    // the same element type refers to the first one's name.
    writeString(untyped ? core->internStringLatin1("*") : m_toplevel->getAliasByTraits(cls->elementType()));
    for (uint32_t i = 0; i < length; ++i)
        writeAtom(vector->getUintProperty(i));
}

void Zmf3Writer::writeObject(ScriptObject* object)
{
    // The marker goes out with the reference or the class's.
    if (writeMarkerAndReference(kObject, object))
        return;
    // Taken as a copy on purpose: writing the members below can meet new classes and append to
    // m_classes, which may move the entry that a reference would point to.
    const ClassEntry entry = classEntryFor(object);
    if (entry.externalizable) {
        callWriteExternal(object);
        return;
    }
    // Only values are written, in the order of the names in the class description, so each name
    // owes exactly one value. The names are read by position from the shared list, which nested
    // classes only extend at its end.
    for (uint32_t k = 0; k < entry.nameCount; ++k) {
        String* name = atomPointer<String>(m_classNames.get(entry.firstName + k));
        writeAtom(m_toplevel->getPublicProperty(object->toAtom(), name));
    }
    if (entry.dynamic)
        writeDynamicMembers(object);
}

void Zmf3Writer::writeDynamicMembers(ScriptObject* object)
{
    ObjectEncodingClass* encoding = ObjectEncodingClass::of(m_toplevel);
    if (ScriptObject* writer = encoding ? encoding->getDynamicPropertyWriter() : nullptr) {
        callDynamicPropertyWriter(object, writer);
    } else {
        TvmCore* core = m_toplevel->core();
        // A derived writer may handle values in writeExtension, so the joined path of writeMember
        // is open only to this exact class.
        const bool noExtension = hasExactType<Zmf3Writer>(*this);
        auto member = [&](Atom key, Atom value) {
            if (isFunction(value))
                return;
            String* name = core->atomToString(key);
            // An empty name would encode as 0x01 and be read as the end of the members, so such a
            // member is left out.
            if (name->length() == 0)
                return;
            writeMember(name, value, noExtension);
        };
        if (hasExactType<ScriptObject>(*object) && object->isDynamic()
            && !object->traits()->hasFlag(Traits::kSeparateTable)) {
            // ScriptObject's own enumeration, read from its table at once
            // instead of three look-ups of the table per member; a value's
            // writing may run code that changes the table, and each step
            // asks the table again, as nextNameIndex does.
            enumerateTable(*object->getTable(), member);
        } else {
            for (int32_t i = object->nextNameIndex(0); i > 0; i = object->nextNameIndex(i)) {
                const Atom value = object->nextValue(i);
                member(object->nextName(i), value);
            }
        }
    }
    // Written on both paths, also when there was no member or the script's writer wrote nothing; a
    // reader knows the end of the list only by this byte.
    const uint8_t end = 0x01;
    putByte(end);
}

void Zmf3Writer::callDynamicPropertyWriter(ScriptObject* object, ScriptObject* writer)
{
    TvmCore* core = m_toplevel->core();
    const Atom method
        = m_toplevel->getPublicProperty(writer->toAtom(), core->internStringLatin1("writeDynamicProperties"));
    // A writer whose member is no function writes no dynamic member.
    if (!isFunction(method))
        return;
    DynamicPropertyOutputObject* output = newDynamicPropertyOutput(m_toplevel);
    HandleBinding<DynamicPropertyOutputObject, Zmf3Writer> binding(output, this);
    // The first slot is the receiver and is not counted, so the call passes two arguments: the
    // object and the output.
    Atom argv[3] = { writer->toAtom(), object->toAtom(), output->toAtom() };
    atomPointer<ScriptObject>(method)->call(2, argv);
}

// The object's own method decides what follows the class description. Neither a length nor an end
// byte is added, so a reader must consume exactly what that method wrote.
void Zmf3Writer::callWriteExternal(ScriptObject* object)
{
    ObjectOutputObject* output = newObjectOutput(m_toplevel);
    HandleBinding<ObjectOutputObject, Zmf3Writer> binding(output, this);
    callPublicMethod(m_toplevel, object, "writeExternal", output->toAtom());
}

// Writes the object marker with either a reference to a known class or its full description, and
// answers the entry. The result points into m_classes and holds only until another class is added.
const Zmf3Writer::ClassEntry& Zmf3Writer::classEntryFor(ScriptObject* object)
{
    Traits* traits = object->mutableTraits();
    const Atom key = traitsKey(traits);
    const Atom known = m_classIndexes->get(key);
    if (atomIsInt(known)) {
        const uint32_t index = uint32_t(atomIntValue(known));
        // The low bits 01 say that the object is inline and its class a reference: index 3 goes
        // out as 3 << 2 | 1, or 0x0D.
        writeMarkerAndU29(kObject, index, 2, 1);
        return m_classes[index];
    }
    // The marker goes first because describeClass can raise an error, which then comes after the
    // marker as it does for other kinds of value.
    const uint8_t marker = kObject;
    putByte(marker);
    String* alias = nullptr;
    const ClassEntry entry = describeClass(traits, alias);
    const uint32_t index = uint32_t(m_classes.size());
    m_classes.push_back(entry);
    m_classIndexes->add(key, intToAtom(int32_t(index)), m_toplevel);
    // The two low bits mark an inline object with an inline class, 4 an externalizable one and 8 a
    // dynamic one; the name count sits above them. A dynamic class with two names gives 2 << 4 | 8
    // | 3, or 0x2B.
    const uint32_t flags = (entry.dynamic ? 8u : 0u) | (entry.externalizable ? 4u : 0u) | 3u;
    writeU29(shiftedU29(m_toplevel, entry.nameCount, 4, flags));
    writeString(alias);
    for (uint32_t k = 0; k < entry.nameCount; ++k)
        writeString(atomPointer<String>(m_classNames.get(entry.firstName + k)));
    return m_classes[index];
}

// The names of all classes share one list, and an entry records where its own begin and how many
// there are. They must be appended in one go, with no other class's names between them.
Zmf3Writer::ClassEntry Zmf3Writer::describeClass(Traits* traits, String*& alias)
{
    alias = m_toplevel->getAliasByTraits(traits);
    ClassEntry entry {};
    entry.firstName = m_classNames.length();
    entry.dynamic = traits->hashTableOffset() != 0;
    ClassClosure* externalizable = m_toplevel->builtinClass(builtinlib::classes::IExternalizable);
    entry.externalizable = externalizable && traits->isSubtype(externalizable->instanceTraits());
    if (entry.externalizable) {
        // An externalizable class must have an alias; without one the error is raised before the
        // class gets an index. With one, the entry returns with no names, since the object writes
        // its own data.
        if (alias->length() == 0)
            m_toplevel->throwArgumentError(2004);
        return entry;
    }
    appendSerialisedMembers(m_toplevel, traits, m_classNames, true);
    entry.nameCount = m_classNames.length() - entry.firstName;
    return entry;
}

} // namespace tvmplus
