// tools/telemetry/script/ScriptValueConversion.cpp
#include "tools/telemetry/script/ScriptValueConversion.h"

#include "gen/builtin/BuiltinBlock.h"
#include "net/mediaserver/ZmfPlayerHooks.h"
#include "runtime/builtins/bytes/ByteArrayObject.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/BaseVectorClass.h"
#include "runtime/builtins/classes/BaseVectorObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/builtins/classes/DateClass.h"
#include "runtime/builtins/classes/DateObject.h"
#include "runtime/builtins/classes/DictionaryObject.h"
#include "runtime/builtins/classes/FunctionObject.h"
#include "runtime/builtins/classes/TypedVectorObjects.h"
#include "runtime/builtins/classes/VectorClass.h"
#include "runtime/builtins/classes/XMLObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "tools/telemetry/TlmDictionary.h"
#include "tools/telemetry/TlmGenericObject.h"
#include "tools/telemetry/TlmMemoryStream.h"
#include "tools/telemetry/TlmOutput.h"
#include "tools/telemetry/TlmValueBox.h"
#include "tools/telemetry/TlmValueList.h"
#include "tools/telemetry/TlmValues.h"
#include "tools/telemetry/script/ForwardConversionCache.h"
#include "tools/telemetry/script/ReverseConversionCache.h"
#include "tools/telemetry/script/ScriptObjectNode.h"
#include "tools/telemetry/script/ScriptTextCopy.h"

#include <cmath>
#include <cstring>
#include <memory>

namespace tvmplus {

namespace {

// The longest text a U29 length with its flag bit can carry.
constexpr size_t kMaxText = 268435454;
// Dictionaries have their own form only in content newer than this.
constexpr int32_t kLastVersionWithoutDictionaries = 9;

void setString(TlmValueBox& out, String* text)
{
    StringUtf8Copy copy(text);
    out.setString(copy.c_str());
}

// Turns one script value, with what it contains, into telemetry values. The cache is its memory:
// an object met again yields the payload made the first time, which preserves shared references
// and lets cycles end.
class Forward {
public:
    explicit Forward(ForwardConversionCache& cache)
        : m_cache(cache)
        , m_toplevel(cache.toplevel())
    {
    }

    void convert(Atom value, TlmValueBox& out);

private:
    void convertObject(ScriptObject* object, TlmValueBox& out);
    // The payload of kind type for object: the cached one, else made and
    // entered before its members are converted.
    template <class Make> void composite(ScriptObject* object, int32_t type, TlmValueBox& out, Make&& make);
    void fillArray(ArrayObject* array, TlmValueList& list);
    void fillDictionary(DictionaryObject* dictionary, TlmDictionary& out);

    ForwardConversionCache& m_cache;
    Toplevel* m_toplevel;
};

void Forward::convert(Atom value, TlmValueBox& out)
{
    // Arrays, vectors and dictionaries come back here for what they hold, so nesting depth is
    // stack depth and is checked on entry.
    m_toplevel->core()->stackCheck(nullptr);
    switch (atomKind(value)) {
    case kBooleanKind:
        out.setBoolean(atomBooleanValue(value));
        return;
    case kIntegerKind: {
        const int64_t v = atomIntValue(value);
        // An integer atom may be wider than 32 bits: 2147483647 goes as an int, 2147483648 as a
        // double.
        if (v >= INT32_MIN && v <= INT32_MAX)
            out.setInt(int32_t(v));
        else
            out.setDouble(double(v));
        return;
    }
    case kNumberKind:
        out.setDouble(atomDoubleValue(value));
        return;
    default:
        break;
    }
    // Null of any kind, special atoms and namespaces all go as null. This has to precede the
    // string and object branches, which follow the atom's pointer.
    if (atomIsNull(value) || atomKind(value) == kSpecialKind || atomKind(value) == kNamespaceKind) {
        out.setNull();
        return;
    }
    if (atomKind(value) == kStringKind) {
        setString(out, atomPointer<String>(value));
        return;
    }
    convertObject(atomPointer<ScriptObject>(value), out);
}

template <class Make>
void Forward::composite(ScriptObject* object, int32_t type, TlmValueBox& out, Make&& make)
{
    // On a hit the box shares the existing payload and make does not run. That shared address is
    // what lets the encoder recognise a repeated object.
    if (TlmValue* known = m_cache.find(object->toAtom())) {
        out.setValue(type, known);
        return;
    }
    make();
}

// Picks the payload type by the object's class, testing in order and leaving at the first match;
// whatever matches none becomes a ScriptObjectNode.
void Forward::convertObject(ScriptObject* object, TlmValueBox& out)
{
    const ZmfPlayerClass playerClass = zmfPlayerClassOf(m_toplevel, object);
    // Functions and movie clips have no form of their own and go as null, without entering the
    // cache.
    if (dynamic_cast<FunctionObject*>(object) || playerClass == ZmfPlayerClass::kMovieClip) {
        out.setNull();
        return;
    }
    const Atom key = object->toAtom();
    // A made payload goes into the box (which holds it) and the cache at
    // once, before anything inside it is converted.
    auto enter = [&](int32_t type, TlmValue* made) {
        out.setValue(type, made);
        m_cache.enter(key, made);
    };
    if (playerClass == ZmfPlayerClass::kXMLDocument) {
        // The number given to composite and the one given to enter must agree: a first meeting
        // stores the type through enter, a later one through composite.
        composite(object, 7, out, [&] {
            const ZmfPlayerHooks* hooks = zmfPlayerHooks();
            enter(7, new TlmXml(utf8Of(hooks->xmlDocumentText(m_toplevel, object)), true));
        });
        return;
    }
    if (auto* xml = dynamic_cast<XMLObject*>(object)) {
        // The XML tree is flattened to text at this moment; later changes to it do not reach the
        // payload.
        composite(object, 11, out, [&] { enter(11, new TlmXml(utf8Of(xml->toXMLString()), false)); });
        return;
    }
    if (auto* date = dynamic_cast<DateObject*>(object)) {
        composite(object, 8, out, [&] { enter(8, new TlmDate(date->time())); });
        return;
    }
    if (auto* array = dynamic_cast<ArrayObject*>(object)) {
        composite(object, 9, out, [&] {
            auto* list = new TlmValueList(nullptr, true);
            // Entering before filling is what ends cycles. For an array whose element 0 is itself,
            // fillArray converts that element, finds this list in the cache and shares it; entered
            // afterwards, the conversion would recurse without end.
            enter(9, list);
            fillArray(array, *list);
        });
        return;
    }
    if (auto* bytes = dynamic_cast<ByteArrayObject*>(object)) {
        composite(object, 12, out, [&] {
            auto* copy = new TlmMemoryStream(nullptr);
            enter(12, copy);
            const uint32_t length = bytes->getLength();
            // An empty byte array leaves the stream empty, and its buffer is not asked for.
            if (length)
                copy->write(bytes->store().readableBuffer(), length);
        });
        return;
    }
    if (auto* dictionary = dynamic_cast<DictionaryObject*>(object);
        dictionary && m_cache.qmvVersion() > kLastVersionWithoutDictionaries) {
        composite(object, 17, out, [&] {
            auto* made = new TlmDictionary(0, false);
            enter(17, made);
            fillDictionary(dictionary, *made);
        });
        return;
    }
    if (auto* vector = dynamic_cast<BaseVectorObject*>(object)) {
        TvmCore* core = m_toplevel->core();
        // Read once: the same length sizes the payload and bounds the loops, so indexes into its
        // elements stay in range.
        const uint32_t length = vector->elementCount();
        if (dynamic_cast<IntVectorObject*>(vector) || dynamic_cast<UIntVectorObject*>(vector)) {
            const bool isInt = dynamic_cast<IntVectorObject*>(vector) != nullptr;
            composite(object, isInt ? 13 : 14, out, [&] {
                if (isInt) {
                    auto* made = new TlmIntVector(length, vector->isFixed());
                    enter(13, made);
                    for (uint32_t i = 0; i < length; ++i)
                        made->elements[i] = core->atomToInt32(vector->getUintProperty(i));
                } else {
                    auto* made = new TlmUintVector(length, vector->isFixed());
                    enter(14, made);
                    for (uint32_t i = 0; i < length; ++i)
                        made->elements[i] = uint32_t(core->atomToInt32(vector->getUintProperty(i)));
                }
            });
            return;
        }
        if (dynamic_cast<DoubleVectorObject*>(vector)) {
            composite(object, 15, out, [&] {
                auto* made = new TlmDoubleVector(length, vector->isFixed());
                enter(15, made);
                for (uint32_t i = 0; i < length; ++i)
                    made->elements[i] = core->atomToNumber(vector->getUintProperty(i));
            });
            return;
        }
        // The vectors left are those whose elements may themselves be objects, so the payload is
        // entered first and each element goes through convert.
        composite(object, 16, out, [&] {
            auto* made = new TlmObjectVector(length, vector->isFixed(), nullptr);
            enter(16, made);
            BaseVectorClass* cls = vector->vectorClass();
            // An element type is named just when the vector has an element class with a registered
            // alias. Otherwise the name stays unset, and the reverse conversion passes no element
            // class.
            if (cls && cls != m_toplevel->builtinClass(builtinlib::classes::Vector_object)
                && cls->elementType()) {
                String* alias = m_toplevel->getAliasByTraits(cls->elementType());
                if (alias && alias->length() > 0)
                    made->elementType = utf8Of(alias);
            }
            for (uint32_t i = 0; i < length; ++i) {
                // Each element is written as a complete boxed value into a small list of its own,
                // which Reverse reads back by rewinding that list's stream.
                TlmValueBox element;
                convert(vector->getUintProperty(i), element);
                made->at(i).dense().writeBox(element);
            }
        });
        return;
    }
    // Unlike an array, an ordinary object is not copied here. The node reads the members when the
    // encoder reaches it, so changes made before then are what gets sent.
    composite(object, 10, out,
        [&] { enter(10, new ScriptObjectNode(m_toplevel, m_cache.qmvVersion(), object, &m_cache)); });
}

void Forward::fillArray(ArrayObject* array, TlmValueList& list)
{
    // The dense part: indexes from 0 up to the first one missing, and
    // before the first function.
    const uint32_t length = array->getLengthProperty();
    // For [1, 2, f, 4] with f a function, this stops at 2: 1 and 2 go as dense elements, f is left
    // out by the iterator, and 4 goes as a named member under "3".
    uint32_t dense = 0;
    while (dense < length && array->hasUintProperty(dense) && !isFunctionValue(array->getUintProperty(dense)))
        ++dense;
    for (uint32_t i = 0; i < dense; ++i) {
        TlmValueBox element;
        convert(array->getUintProperty(i), element);
        list.dense().writeBox(element);
    }
    // Everything else enumerable, in enumeration order, after the dense
    // part's places.
    int32_t start = 0;
    // Steps the enumeration once per dense element, relying on those coming first, so the iterator
    // starts behind them and they are not sent twice. With two dense elements, start is the index
    // the second step returned.
    for (uint32_t examined = 0; examined < dense; ++examined) {
        const int32_t next = array->nextNameIndex(start);
        if (next <= 0)
            break;
        start = next;
    }
    // Functions and empty names are filtered by the iterator. It lives on this stack, so the
    // members are consumed within the next call.
    DynamicPropertyIterator named(m_toplevel, m_cache.qmvVersion(), array, start, &m_cache);
    list.appendNamedMembers(named);
}

void Forward::fillDictionary(DictionaryObject* dictionary, TlmDictionary& out)
{
    TvmCore* core = m_toplevel->core();
    for (int32_t i = dictionary->nextNameIndex(0); i > 0; i = dictionary->nextNameIndex(i)) {
        Atom key = dictionary->nextName(i);
        // An integer key goes as its text, 5 as "5". Reverse keeps string and object keys and
        // would drop a bare number on the way back.
        if (atomIsInt(key))
            key = core->atomToString(key)->toAtom();
        TlmValueBox keyBox;
        TlmValueBox valueBox;
        // Keys take the same path as values, so an object used as a key and met elsewhere shares
        // one payload.
        convert(key, keyBox);
        convert(dictionary->nextValue(i), valueBox);
        out.put(keyBox, valueBox);
    }
}

// Gives the interned string atom for a C string, with null treated as empty text, so callers can
// use the result as a String without a check.
Atom internedText(Toplevel* toplevel, const char* text)
{
    const char* s = text ? text : "";
    return toplevel->core()
        ->internStringUTF8(reinterpret_cast<const uint8_t*>(s), int32_t(std::strlen(s)))
        ->toAtom();
}

// The way back: builds script values from telemetry values. Its cache runs from payload to script
// object, so a payload referred to twice becomes one object and cycles close.
class Reverse {
public:
    Reverse(Toplevel* toplevel, ReverseConversionCache& cache)
        : m_toplevel(toplevel)
        , m_cache(cache)
    {
    }
    Atom convert(const TlmValueBox& value);

private:
    Atom construct(uint32_t classNumber, Atom argument, bool withArgument)
    {
        // Slot 0 is the receiver place; the argument sits in slot 1 in either case, and the count
        // decides whether the constructor is told of it.
        Atom argv[2] = { kNullObjectAtom, argument };
        return m_toplevel->builtinClass(classNumber)->construct(withArgument ? 1 : 0, argv);
    }
    Atom made(const TlmValue* payload, Atom object)
    {
        // Called as soon as a container exists and before its contents are converted; a member
        // that refers back to the container is then found in the cache.
        m_cache.enter(payload, object);
        return object;
    }
    Atom convertComposite(int32_t type, TlmValue* payload);
    void setMember(Atom object, const char* name, const TlmValueBox& value);

    Toplevel* m_toplevel;
    ReverseConversionCache& m_cache;
};

Atom Reverse::convert(const TlmValueBox& value)
{
    // Nested payloads recurse through here, so depth is checked on entry as in the forward
    // direction.
    m_toplevel->core()->stackCheck(nullptr);
    switch (value.type()) {
    case 1:
        return kNullObjectAtom;
    // Two type numbers stand for a boolean; the truth value is read from the box, not derived from
    // which number it was.
    case 2:
    case 3:
        return booleanToAtom(value.boolean());
    case 4:
        return intToAtom(value.integer());
    case 5:
        return m_toplevel->core()->doubleToAtom(value.number());
    case 6:
        return internedText(m_toplevel, value.string());
    default:
        break;
    }
    TlmValue* payload = value.value();
    // A composite type without a payload has nothing to build from and gives undefined.
    if (!payload)
        return kUndefinedAtom;
    const Atom known = m_cache.find(payload);
    // Undefined is the cache's "not found". A payload whose own result was undefined, such as an
    // XML document without player hooks, is thus simply converted again when it is met again.
    if (known != kUndefinedAtom)
        return known;
    return convertComposite(value.type(), payload);
}

void Reverse::setMember(Atom object, const char* name, const TlmValueBox& value)
{
    try {
        // The conversion is inside the try as well, so a script exception from deep within the
        // value costs this one member and its siblings still arrive.
        const Atom converted = convert(value);
        m_toplevel->setPublicProperty(object, atomPointer<String>(internedText(m_toplevel, name)), converted);
    } catch (const ScriptException&) {
        // A refusing setter loses its member only.
    }
}

// Reached from convert for payloads not in the cache. type decides which class payload is cast to,
// so the two must belong together.
Atom Reverse::convertComposite(int32_t type, TlmValue* payload)
{
    TvmCore* core = m_toplevel->core();
    switch (type) {
    case 7:
    case 11: {
        auto* xml = static_cast<TlmXml*>(payload);
        // The length is passed explicitly, so the text is taken in full and not up to a
        // terminator.
        String* text = core->newStringUTF8(
            reinterpret_cast<const uint8_t*>(xml->text.data()), int32_t(xml->text.size()));
        if (type == 7) {
            const ZmfPlayerHooks* hooks = zmfPlayerHooks();
            // Without player hooks no XML document can be made and the value becomes undefined.
            return made(payload, hooks ? hooks->newXMLDocument(m_toplevel, text) : kUndefinedAtom);
        }
        return made(payload, construct(builtinlib::classes::XML, text->toAtom(), true));
    }
    case 8: {
        double t = static_cast<TlmDate*>(payload)->time;
        // Brings the time into the range of a script date: anything not finite or beyond 8.64e15
        // in size becomes NaN, and the rest loses its fraction, 1234.7 giving 1234. Adding 0.0
        // turns a negative zero into a positive one: -0.5 truncates to -0.0 and ends as 0.
        t = !std::isfinite(t) || std::fabs(t) > 8.64e15 ? NAN : std::trunc(t) + 0.0;
        auto* dates = static_cast<DateClass*>(m_toplevel->builtinClass(builtinlib::classes::Date));
        return made(payload, dates->newDate(t)->toAtom());
    }
    case 9: {
        auto* list = static_cast<TlmValueList*>(payload);
        const int32_t count = list->denseCount();
        auto* arrays = static_cast<ArrayClass*>(m_toplevel->builtinClass(builtinlib::classes::Array));
        ArrayObject* array = arrays->newArray(uint32_t(count));
        // Entered while still empty, so an element that refers to this list gets the same array.
        const Atom result = made(payload, array->toAtom());
        TlmMemoryStream& dense = list->denseInput();
        // The read position belongs to the list's stream, so it is set to the start here and set
        // back after the loop, leaving the list readable again.
        dense.setReadPosition(0);
        for (int32_t i = 0; i < count; ++i) {
            TlmValueBox element;
            // An element that cannot be read ends the dense part, since the start of the next one
            // is unknown. Elements set so far stay, and the named members still follow.
            if (!element.readFrom(dense))
                break;
            array->setUintProperty(uint32_t(i), convert(element));
        }
        dense.setReadPosition(0);
        while (const char* key = list->nextNamedKey()) {
            // The named value is copied out on its own: its payloads are
            // new ones, shared with nothing else of the value.
            const std::string name = key;
            // Fresh reference tables, used for both writing and reading: references inside the
            // copied value resolve within this copy and do not mix with those of the surrounding
            // stream.
            TlmWriteRefs writeRefs;
            TlmReadRefs readRefs;
            TlmCodecContext context(&writeRefs, &readRefs);
            TlmMemoryStream copy(&context);
            list->copyNamedValueTo(copy);
            // Writing has left data in the stream; reading has to begin at its first byte.
            copy.setReadPosition(0);
            TlmValueBox element;
            if (element.readFrom(copy))
                setMember(result, name.c_str(), element);
        }
        return result;
    }
    case 10: {
        // A payload of another class leaves object null; the result is then a plain Object without
        // members.
        auto* object = dynamic_cast<TlmGenericObject*>(payload);
        ClassClosure* cls = m_toplevel->builtinClass(builtinlib::classes::Object);
        TlmClass* descriptor = object ? object->classDescriptor() : nullptr;
        if (descriptor && descriptor->className() && *descriptor->className()) {
            try {
                // An alias that does not resolve falls back to Object, so the members are still
                // delivered, on a plain object.
                cls = m_toplevel->getClassByAlias(
                    atomPointer<String>(internedText(m_toplevel, descriptor->className())));
            } catch (const ScriptException&) {
                cls = m_toplevel->builtinClass(builtinlib::classes::Object);
            }
        }
        Atom argv[1] = { kNullObjectAtom };
        // The constructor runs without arguments and before any member is set. The new object is
        // entered at once, so members pointing back to it resolve.
        const Atom result = made(payload, cls->construct(0, argv));
        if (!object)
            return result;
        // Value i belongs to the i-th name of the descriptor, the same pairing by position that
        // the sealed members are written with.
        for (size_t i = 0; i < object->sealedCount(); ++i)
            setMember(result, descriptor->memberName(int32_t(i)), object->sealed(i));
        // Dynamic members follow the sealed ones, so on an equal name the dynamic value is set
        // last.
        for (size_t i = 0; i < object->dynamicCount(); ++i)
            setMember(result, object->dynamicName(i).c_str(), object->dynamicValue(i));
        return result;
    }
    case 12: {
        auto* bytes = static_cast<TlmMemoryStream*>(payload);
        const Atom result = made(payload, construct(builtinlib::classes::ByteArray, kNullObjectAtom, false));
        // An empty stream leaves the new byte array as constructed.
        if (bytes->length())
            atomPointer<ByteArrayObject>(result)->store().write(bytes->data(), bytes->length());
        return result;
    }
    case 13:
    case 14:
    case 15: {
        // The three numeric vectors share one path; type picks the class here and the payload cast
        // in every step below, and these choices must stay in line.
        const uint32_t classNumber = type == 13 ? builtinlib::classes::Vector_int
            : type == 14                        ? builtinlib::classes::Vector_uint
                                                : builtinlib::classes::Vector_double;
        auto* cls = static_cast<BaseVectorClass*>(m_toplevel->builtinClass(classNumber));
        uint32_t length;
        bool fixed;
        if (type == 13) {
            length = static_cast<TlmIntVector*>(payload)->length();
            fixed = static_cast<TlmIntVector*>(payload)->fixed;
        } else if (type == 14) {
            length = static_cast<TlmUintVector*>(payload)->length();
            fixed = static_cast<TlmUintVector*>(payload)->fixed;
        } else {
            length = static_cast<TlmDoubleVector*>(payload)->length();
            fixed = static_cast<TlmDoubleVector*>(payload)->fixed;
        }
        // Made unfixed whatever the source says; the real flag is applied after the elements are
        // in.
        BaseVectorObject* vector = cls->newVectorObject(length, false);
        made(payload, vector->toAtom());
        for (uint32_t i = 0; i < length; ++i) {
            // Signed and unsigned elements need their own conversion: the bits of 4294967295 taken
            // as an int would come out as -1.
            const Atom element = type == 13 ? intToAtom(static_cast<TlmIntVector*>(payload)->elements[i])
                : type == 14                ? uintToAtom(static_cast<TlmUintVector*>(payload)->elements[i])
                             : core->doubleToAtom(static_cast<TlmDoubleVector*>(payload)->elements[i]);
            vector->setUintProperty(i, element);
        }
        vector->setFixedFlag(fixed);
        return vector->toAtom();
    }
    case 16: {
        auto* source = static_cast<TlmObjectVector*>(payload);
        // Stays null for a missing element type and for "*", which asks for a vector not tied to a
        // class.
        ClassClosure* elementClass = nullptr;
        if (source->elementType && *source->elementType != "*")
            elementClass = m_toplevel->getClassByAliasOrObject(
                atomPointer<String>(internedText(m_toplevel, source->elementType->c_str())));
        auto* vectors = static_cast<VectorClass*>(m_toplevel->builtinClass(builtinlib::classes::Vector));
        auto* vector
            = static_cast<BaseVectorObject*>(vectors->newTypedVector(elementClass, source->length()));
        // Entered before the elements, because one of them may be or contain this vector.
        made(payload, vector->toAtom());
        for (uint32_t i = 0; i < source->length(); ++i) {
            // Each element is a list holding one value at the front of its stream. It is rewound
            // before reading and again after, so the source can be converted another time.
            TlmMemoryStream& element = source->at(i).denseInput();
            element.setReadPosition(0);
            TlmValueBox box;
            // An unreadable element keeps what newTypedVector put in its place, and the loop goes
            // on, since the other elements have streams of their own.
            if (box.readFrom(element))
                vector->setUintProperty(i, convert(box));
            element.setReadPosition(0);
        }
        vector->setFixedFlag(source->fixed);
        return vector->toAtom();
    }
    case 17: {
        auto* source = static_cast<TlmDictionary*>(payload);
        Atom argv[2] = { kNullObjectAtom, kFalseAtom };
        // In the cache before its entries are visited, so a dictionary that contains itself, as
        // key or value, resolves.
        const Atom result
            = made(payload, m_toplevel->builtinClass(builtinlib::classes::Dictionary)->construct(1, argv));
        auto* dictionary = atomPointer<ScriptObject>(result);
        source->visitEntries([&](const TlmValueBox& key, const TlmValueBox& value) {
            const Atom k = convert(key);
            // An entry whose key comes out as a number, boolean or undefined is left out, and its
            // value is not converted.
            if (!atomIsString(k) && !atomIsObject(k))
                return;
            dictionary->setAtomProperty(k, convert(value));
        });
        return result;
    }
    default:
        // A type number without a case gives undefined and enters nothing in the cache.
        return kUndefinedAtom;
    }
}

} // namespace

void toTelemetryValue(
    Toplevel* toplevel, int32_t qmvVersion, Atom value, TlmValueBox& out, ForwardConversionCache* cache)
{
    std::unique_ptr<ForwardConversionCache> own;
    // Without a cache from the caller, sharing is recognised within this one call. Object nodes
    // made here may outlive the cache; they then see its lifetime expired and convert each member
    // with a new one. When a cache is given, its own version is used and qmvVersion is not
    // consulted.
    if (!cache) {
        own = std::make_unique<ForwardConversionCache>(toplevel, qmvVersion);
        cache = own.get();
    }
    Forward(*cache).convert(value, out);
}

// Converts and writes in one step. For an object this can nest: the encoder asks the node for its
// members, and the node calls back here for each, passing the cache along so that repeated objects
// are still recognised.
void writeScriptValue(
    TlmOutput& output, Toplevel* toplevel, int32_t qmvVersion, Atom value, ForwardConversionCache* cache)
{
    // The box holds the payload while it is being written.
    TlmValueBox box;
    toTelemetryValue(toplevel, qmvVersion, value, box, cache);
    output.writeBox(box);
}

Atom fromTelemetryValue(const TlmValueBox& value, Toplevel* toplevel, ReverseConversionCache* cache)
{
    std::unique_ptr<ReverseConversionCache> own;
    // A cache made here ends with the call, so converting the same payload in two such calls gives
    // two separate script objects. Pass one cache to keep them the same.
    if (!cache) {
        own = std::make_unique<ReverseConversionCache>(toplevel);
        cache = own.get();
    }
    return Reverse(toplevel, *cache).convert(value);
}

char* dupCString(const char* text)
{
    // Null counts as empty text, and longer text is cut at kMaxText bytes, which may fall inside a
    // multi-byte character.
    const size_t length = text ? strnlen(text, kMaxText) : 0;
    // The caller owns the result and releases it with delete[]; the extra byte is for the
    // terminator, so even null input gives a valid string.
    char* copy = new char[length + 1];
    // Skipped for empty input, where text may be null and must not reach memcpy.
    if (length)
        std::memcpy(copy, text, length);
    copy[length] = 0;
    return copy;
}

} // namespace tvmplus
