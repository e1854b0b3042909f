// runtime/builtins/classes/JSONTextWriter.cpp
#include "runtime/builtins/classes/JSONTextWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>

#include "gen/errors/ErrorIds.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ErrorClass.h"
#include "runtime/builtins/classes/FunctionObject.h"
#include "runtime/builtins/classes/TypeDescription.h"
#include "runtime/gc/FatalErrors.h"
#include "runtime/gc/FixedMalloc.h"
#include "runtime/vm/core/AtomArray.h"
#include "runtime/vm/core/AtomHashtable.h"
#include "runtime/vm/core/ExactType.h"
#include "runtime/vm/core/MathUtils.h"
#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/NumberFormat.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/TableEnumeration.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/core/TypeDescriptionBuilder.h"
#include "runtime/vm/core/Utf8Codec.h"
#include "runtime/vm/exec/AotPropertySupport.h"
#include "runtime/vm/exec/FunctionObjects.h"
#include "runtime/vm/exec/ObjectCreators.h"

namespace tvmplus {

namespace {

// INCLUDE_BASES, INCLUDE_VARIABLES, INCLUDE_ACCESSORS, INCLUDE_METADATA,
// INCLUDE_TRAITS and HIDE_OBJECT.
constexpr uint32_t kMemberFlags = 1370;
constexpr uint64_t kOutputLimit = uint64_t(1) << 31;

ScriptObject* objectOf(Atom a)
{
    return atomPointer<ScriptObject>(a);
}

// Most numbers of a text that are not integers are short decimals (prices,
// ratios, coordinates). Their ToString text comes straight from the digits:
// at the first k for which the integer N nearest |x| * 10^k reads back as
// |x| (N / 10^k: two exact doubles, one correctly rounded division), N's
// digits with the point k from the end are the text. Below 2^49 the
// decimals of k places that read back as x lie in an interval under an
// eighth of a unit wide, so at most one does, the product lands within
// 2^-50 of its size of it (where the filter below looks), and a k with
// fewer places that had one would have been found first: N's digits are
// the shortest, the only ones of their length. Down to 1e-5 the text has
// no exponent. The length of the text written to out (at least 40 chars),
// or 0 when x is not such a decimal.
constexpr double kShortDecimalLimit = 562949953421312.0; // 2^49
constexpr int32_t kShortDecimalPlaces = 17;

size_t shortDecimalText(double x, char* out)
{
    const double magnitude = std::fabs(x);
    if (!(magnitude >= 1e-5 && magnitude < kShortDecimalLimit))
        return 0;
    for (int32_t k = 0; k <= kShortDecimalPlaces; ++k) {
        const double scaled = magnitude * math::kPowersOfTen[k];
        if (scaled >= kShortDecimalLimit)
            return 0;
        // Below 2^49 adding a half is exact, and the cut rounds it down.
        const uint64_t integer = uint64_t(scaled + 0.5);
        const double nearest = double(integer);
        if (std::fabs(scaled - nearest) > scaled * 0x1p-50 || nearest / math::kPowersOfTen[k] != magnitude)
            continue;
        char digits[24];
        const int32_t count = int32_t(std::to_chars(digits, digits + sizeof digits, integer).ptr - digits);
        char* p = out;
        if (x < 0)
            *p++ = '-';
        if (count > k) {
            std::memcpy(p, digits, size_t(count - k));
            p += count - k;
            if (k > 0) {
                *p++ = '.';
                std::memcpy(p, digits + count - k, size_t(k));
                p += k;
            }
        } else {
            *p++ = '0';
            *p++ = '.';
            std::memset(p, '0', size_t(k - count));
            p += k - count;
            std::memcpy(p, digits, size_t(count));
            p += count;
        }
        return size_t(p - out);
    }
    return 0;
}

// Whether a unit below 0x100 is written as it stands inside quotes.
constexpr std::array<bool, 256> kUnescapedInQuotes = [] {
    std::array<bool, 256> plain {};
    for (size_t b = 0x20; b < plain.size(); ++b)
        plain[b] = b != '"' && b != '\\';
    return plain;
}();

} // namespace

// A block of output: a next link, a used count (bytes; even once the
// units are 16-bit) and the text, 4096 bytes in all.
struct JSONTextWriter::Block {
    static constexpr uint32_t kSize = 4096;
    static constexpr uint32_t kCapacity = 4080;
    Block* next;
    uint32_t used;
    alignas(char16_t) char text[kCapacity];
    static_assert(kCapacity % sizeof(char16_t) == 0, "a 16-bit unit never straddles two blocks");
};

// Most pieces are a few units and fit the last block.
__attribute__((always_inline)) inline void JSONTextWriter::appendUnits(const uint8_t* latin1, size_t length)
{
    if (!m_wide && m_last && length <= Block::kCapacity - m_last->used
        && uint64_t(m_total) + length < kOutputLimit) [[likely]] {
        char* out = m_last->text + m_last->used;
        if (length <= 8) {
            for (size_t i = 0; i < length; ++i)
                out[i] = char(latin1[i]);
        } else {
            std::memcpy(out, latin1, length);
        }
        m_last->used += uint32_t(length);
        m_total += uint32_t(length);
        return;
    }
    appendUnitsSlow(latin1, length);
}

inline void JSONTextWriter::append(const char* ascii, size_t length)
{
    appendUnits(reinterpret_cast<const uint8_t*>(ascii), length);
}

inline void JSONTextWriter::append(char c)
{
    append(&c, 1);
}

inline void JSONTextWriter::append(const TextPiece& text)
{
    if (!text.asciiOnly)
        m_allAscii = false;
    if (text.latin1Only)
        appendUnits(reinterpret_cast<const uint8_t*>(text.latin1.data()), text.latin1.size());
    else
        appendUnits(text.units.data(), text.units.size());
}

JSONTextWriter::TextPiece::TextPiece(std::u16string text)
    : units(std::move(text))
{
    for (const char16_t u : units) {
        latin1Only = latin1Only && u <= 0xFF;
        asciiOnly = asciiOnly && u < 0x80;
    }
    if (latin1Only)
        latin1.assign(units.begin(), units.end());
}

// One container level: the indentation grows by the gap for its members
// and returns to the step back when the level ends. Without a gap (most
// calls) a level is two pointers and a flag: the gap's texts are made
// only with one.
class JSONTextWriter::Indentation {
public:
    explicit Indentation(JSONTextWriter& w)
        : m_w(w)
    {
        // Without a gap nothing indents: the level only separates.
        if (w.m_gap.empty()) [[likely]] {
            m_firstText = &w.m_noText;
            m_laterText = &w.m_comma;
            return;
        }
        m_indented.emplace(w);
        m_firstText = &m_indented->first;
        m_laterText = &m_indented->later;
    }
    ~Indentation()
    {
        if (m_indented) [[unlikely]]
            m_w.m_indent = m_indented->stepBack;
    }
    Indentation(const Indentation&) = delete;
    Indentation& operator=(const Indentation&) = delete;

    // The separator before the next member: the first form until a member
    // has been written.
    const TextPiece* separator() const { return m_anyWritten ? m_laterText : m_firstText; }
    void written() { m_anyWritten = true; }
    // The closing text, written only when some member was (and empty
    // without a gap).
    void close()
    {
        if (m_anyWritten && m_indented)
            m_w.append(m_indented->closing);
    }

private:
    // The texts of a level with a gap; making it indents the writer.
    struct Indented {
        explicit Indented(JSONTextWriter& w)
            : stepBack(w.m_indent)
            , first(u"\n" + (w.m_indent += w.m_gap))
            , later(u",\n" + w.m_indent)
            , closing(u"\n" + stepBack)
        {
        }
        std::u16string stepBack;
        TextPiece first;
        TextPiece later;
        TextPiece closing;
    };
    JSONTextWriter& m_w;
    std::optional<Indented> m_indented;
    const TextPiece* m_firstText;
    const TextPiece* m_laterText;
    bool m_anyWritten = false;
};

JSONTextWriter::JSONTextWriter(
    Toplevel* toplevel, Namespace* tx3, ArrayObject* propertyList, FunctionObject* replacer, String* gap)
    : m_toplevel(toplevel)
    , m_core(toplevel->core())
    , m_tx3(tx3)
    , m_propertyList(propertyList)
    , m_replacer(replacer)
    , m_toJSONKey(m_core->internStringLatin1("toJSON")->toAtom())
    , m_chainRoot(m_core->gc(), m_chainStart.data(), sizeof m_chainStart)
    , m_quotedKeyRoot(m_core->gc(), m_quotedKeyOf.data(), sizeof m_quotedKeyOf)
{
    if (gap) {
        // Surrogate pairs as they stand, a lone surrogate as U+FFFD.
        const TextView v = gap->view();
        for (int32_t i = 0; i < v.length; ++i) {
            const uint32_t u = v.at(i);
            if (!isSurrogate(u)) {
                m_gap += char16_t(u);
            } else if (isHighSurrogate(u) && i + 1 < v.length && isLowSurrogate(v.at(i + 1))) {
                m_gap += char16_t(u);
                m_gap += char16_t(v.at(++i));
            } else {
                m_gap += u'\uFFFD';
            }
        }
    }
    // The TX3 namespace as the calling code's API version sees it, so that
    // a toJSON a class of that version declares in it is found.
    String* toJSON = String::fromAtom(m_toJSONKey);
    m_toJSONTx3 = Multiname(namespaceAtVersion(m_core, tx3, m_core->currentApiVersion()), toJSON);
    m_toJSONPublic = Multiname(toplevel->publicNamespace(), toJSON);
    m_keepAlive = arrayClassOf(toplevel)->newArray();
    m_path.reserve(kShallowPath);
}

JSONTextWriter::~JSONTextWriter()
{
    static_assert(sizeof(Block) <= Block::kSize);
    freeBlocks(m_first);
    freeBlocks(m_narrowLeft);
}

void JSONTextWriter::freeBlocks(Block* first)
{
    VHgc::FixedMalloc* allocator = VHgc::FixedMalloc::instance();
    for (Block* b = first; b;) {
        Block* next = b->next;
        allocator->largeFree(b);
        b = next;
    }
}

String* JSONTextWriter::write(Atom value)
{
    ScriptObject* holder = ObjectCreators::current()->newObject(m_toplevel);
    String* empty = m_core->emptyString();
    holder->setAtomProperty(empty->toAtom(), value);
    if (writeValue(value, empty->toAtom(), holder->toAtom(), nullptr, false) == Result::Nothing)
        return nullptr;
    return result();
}

// --- Values -------------------------------------------------------------------------

JSONTextWriter::FixedMember JSONTextWriter::fixedMember(const Traits* traits, const Multiname* name)
{
    const Binding b = m_toplevel->getBinding(traits, name);
    if (bindingKind(b) == 4)
        return FixedMember::None; // a binding of kind 4 names nothing readable
    if (b != kBindingNone)
        return FixedMember::Readable;
    return isPublicPropertyName(name) ? FixedMember::Dynamic : FixedMember::None;
}

const JSONTextWriter::ClassToJSON& JSONTextWriter::classToJSON(const Traits* traits)
{
    ClassToJSON& entry = m_classToJSON[(reinterpret_cast<uintptr_t>(traits) >> 4) % m_classToJSON.size()];
    if (entry.traits != traits) {
        // Filled only once both lookups are done: an ambiguous binding
        // raises from the lookup, and the next value asks again.
        entry
            = ClassToJSON { traits, fixedMember(traits, &m_toJSONTx3), fixedMember(traits, &m_toJSONPublic) };
    }
    return entry;
}

bool JSONTextWriter::hasToJSON(Atom value, const Multiname* name, FixedMember fixed)
{
    if (fixed != FixedMember::Dynamic)
        return fixed == FixedMember::Readable;
    return m_toplevel->hasDynamicProperty(value, name);
}

namespace {

// Whether the object's dynamic properties read as ScriptObject's own
// protocol reads them (a plain table, no override that could differ or run
// code, as a Proxy's traps do): exactly a ScriptObject, an ErrorObject
// (which overrides none of the protocol: only its tracing and destructor),
// or exactly an ArrayObject (whose overrides differ only for index names),
// without a table keyed by objects.
bool readsAsBase(const ScriptObject* object, const Traits* traits)
{
    return (hasExactType<ScriptObject>(*object) || hasExactType<ArrayObject>(*object)
               || hasExactType<ErrorObject>(*object))
        && traits && !traits->hasFlag(Traits::kSeparateTable);
}

bool readsAsBase(const ScriptObject* object)
{
    return readsAsBase(object, object->traits());
}

// What the fixed members of a class leave to the dynamic properties.
enum class FixedVerdict { NoToJSON, AskChain, Unknown };

} // namespace

// The base object's hasAtomProperty for the interned "toJSON" (a name no
// index override treats apart), without making a table where there is none:
// for an object that reads as the base object reads, of these Traits, its
// getOwnDynamicProperty read from its inline table in place.
bool JSONTextWriter::hasOwnToJSON(const ScriptObject* object, const Traits* traits) const
{
    const uint32_t offset = traits->hashTableOffset();
    if (offset == 0)
        return false;
    const auto* table
        = reinterpret_cast<const AtomHashtable*>(reinterpret_cast<const uint8_t*>(object) + offset);
    if (!table->isInitialized())
        return false;
    const AtomSlotView v(table->array()->atoms(), table->capacity(), table->isMarkable());
    const uint32_t pos = v.find(m_toJSONKey);
    return v.isLiveAt(pos) && (v.keyAt(pos) & v.keyMask()) == (m_toJSONKey & v.keyMask());
}

bool JSONTextWriter::chainWithoutToJSON(ScriptObject* start)
{
    if (!start)
        return true;
    const size_t slot = (reinterpret_cast<uintptr_t>(start) >> 4) % kChainAnswers;
    if (m_chainStart[slot] == start && m_chainProven[slot] == m_epoch)
        return true;
    // hasMultinameProperty of the base object for a public "toJSON":
    // a dynamic object's table holds the interned name as its key.
    for (ScriptObject* o = start; o; o = o->getDelegate()) {
        const Traits* traits = o->traits();
        if (!readsAsBase(o, traits) || hasOwnToJSON(o, traits))
            return false;
    }
    m_chainStart[slot] = start;
    m_chainProven[slot] = m_epoch;
    return true;
}

bool JSONTextWriter::provablyWithoutToJSON(Atom value)
{
    auto verdict = [](const ClassToJSON& c) {
        if (c.tx3 == FixedMember::Readable || c.publicName == FixedMember::Readable)
            return FixedVerdict::Unknown;
        if (c.tx3 == FixedMember::Dynamic || c.publicName == FixedMember::Dynamic)
            return FixedVerdict::AskChain;
        return FixedVerdict::NoToJSON;
    };
    if (atomIsObject(value)) {
        ScriptObject* object = objectOf(value);
        VTable* vtable = object->vtable();
        if (!vtable)
            return false;
        const Traits* traits = vtable->traits();
        if (!readsAsBase(object, traits))
            return false;
        switch (verdict(classToJSON(traits))) {
        case FixedVerdict::NoToJSON:
            return true;
        case FixedVerdict::Unknown:
            return false;
        case FixedVerdict::AskChain:
            // The object itself first, as Toplevel::hasDynamicProperty
            // walks, then its delegates.
            if (hasOwnToJSON(object, traits))
                return false;
            return chainWithoutToJSON(object->getDelegate());
        }
        return false;
    }
    // Every value of a primitive kind has the same class and prototype.
    size_t kind;
    switch (atomKind(value)) {
    case kStringKind:
        kind = 0;
        break;
    case kBooleanKind:
        kind = 1;
        break;
    case kIntegerKind:
    case kNumberKind:
        kind = 2;
        break;
    default:
        return false;
    }
    if (m_primitiveProven[kind] == m_epoch)
        return true;
    VTable* vtable = vtableOfAtom(m_toplevel, value);
    if (!vtable)
        return false;
    switch (verdict(classToJSON(vtable->traits()))) {
    case FixedVerdict::NoToJSON:
        break;
    case FixedVerdict::Unknown:
        return false;
    case FixedVerdict::AskChain:
        if (!chainWithoutToJSON(m_toplevel->toPrototype(value)))
            return false;
        break;
    }
    m_primitiveProven[kind] = m_epoch;
    return true;
}

Atom JSONTextWriter::applyToJSON(Atom value, Atom key)
{
    if (provablyWithoutToJSON(value))
        return value;
    const Atom result = lookUpAndCallToJSON(value, key);
    codeMayHaveRun();
    return result;
}

// value.toJSON(key) when value has a toJSON that is a function (the TX3
// one first), else value.
Atom JSONTextWriter::lookUpAndCallToJSON(Atom value, Atom key)
{
    VTable* vtable = vtableOfAtom(m_toplevel, value);
    const Traits* traits = vtable ? vtable->traits() : nullptr;
    const ClassToJSON fixed = traits
        ? classToJSON(traits)
        : ClassToJSON { nullptr, fixedMember(nullptr, &m_toJSONTx3), fixedMember(nullptr, &m_toJSONPublic) };
    const Multiname* name = nullptr;
    if (hasToJSON(value, &m_toJSONTx3, fixed.tx3))
        name = &m_toJSONTx3;
    else if (hasToJSON(value, &m_toJSONPublic, fixed.publicName))
        name = &m_toJSONPublic;
    if (!name)
        return value;
    const Atom f = m_toplevel->getProperty(value, name, vtable);
    if (!atomIsObject(f) || atomIsNull(f) || !isFunctionObject(objectOf(f)))
        return value;
    Atom argv[2] = { value, m_core->atomToString(key)->toAtom() };
    return objectOf(f)->call(1, argv);
}

JSONTextWriter::Result JSONTextWriter::writeValue(
    Atom value, Atom key, Atom holder, const TextPiece* separator, bool writeKey)
{
    m_core->stackCheck(nullptr);
    if (!atomIsNull(value) && value != kUndefinedAtom)
        value = applyToJSON(value, key);
    if (m_replacer) {
        Atom argv[3] = { holder, m_core->atomToString(key)->toAtom(), value };
        value = m_replacer->call(2, argv);
        codeMayHaveRun();
    }
    if (value == kUndefinedAtom || (atomKind(value) == kNamespaceKind && !atomIsNull(value)))
        return Result::Nothing;
    if (atomIsObject(value) && isFunction(objectOf(value)))
        return Result::Nothing;
    if (separator)
        append(*separator);
    if (writeKey)
        writeKeyPart(key);
    if (atomIsNull(value)) {
        append("null", 4);
    } else if (atomIsObject(value)) {
        ScriptObject* object = objectOf(value);
        if (ArrayObject* array = object->asArray())
            writeArray(array, array->getLength());
        else if (isVector(object->traits()))
            writeArray(object, object->getLengthProperty());
        else
            writeObject(object);
    } else if (atomKind(value) == kStringKind) {
        quote(String::fromAtom(value));
    } else if (atomIsBoolean(value)) {
        if (atomBooleanValue(value))
            append("true", 4);
        else
            append("false", 5);
    } else {
        writeNumber(value);
    }
    return Result::Written;
}

void JSONTextWriter::writeKeyPart(Atom key)
{
    if (atomKind(key) == kStringKind && !atomIsNull(key) && writeCachedKeyPart(String::fromAtom(key)))
        return;
    quote(m_core->atomToString(key));
    append(':');
    if (!m_gap.empty())
        append(' ');
}

bool JSONTextWriter::writeCachedKeyPart(String* key)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(key);
    const size_t slot = ((address >> 4) ^ (address >> 10)) % kQuotedKeys;
    QuotedKey& entry = m_quotedKeys[slot];
    if (m_quotedKeyOf[slot] != key) {
        const TextView v = key->view();
        const size_t tail = m_gap.empty() ? 2 : 3;
        if (v.wide || size_t(v.length) + 1 + tail > kQuotedKeyRoom)
            return false;
        const uint8_t* units = v.narrowUnits();
        uint32_t seen = 0;
        for (int32_t i = 0; i < v.length; ++i) {
            if (!kUnescapedInQuotes[units[i]])
                return false;
            seen |= units[i];
        }
        entry.text[0] = '"';
        std::memcpy(entry.text + 1, units, size_t(v.length));
        std::memcpy(entry.text + 1 + v.length, "\": ", tail);
        entry.length = uint8_t(1 + v.length + tail);
        entry.ascii = seen < 0x80;
        m_quotedKeyOf[slot] = key;
    }
    if (!entry.ascii)
        m_allAscii = false;
    // The whole room at once where the block has it: one fixed-size copy.
    if (!m_wide && m_last && kQuotedKeyRoom <= Block::kCapacity - m_last->used
        && uint64_t(m_total) + entry.length < kOutputLimit) [[likely]] {
        std::memcpy(m_last->text + m_last->used, entry.text, kQuotedKeyRoom);
        m_last->used += entry.length;
        m_total += entry.length;
        return true;
    }
    appendUnits(reinterpret_cast<const uint8_t*>(entry.text), entry.length);
    return true;
}

void JSONTextWriter::writeNumber(Atom number)
{
    // Fast path: an integer atom's decimal digits, as ToString gives them.
    if (atomIsInt(number)) {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, atomIntValue(number)).ptr;
        append(digits, size_t(end - digits));
        return;
    }
    const double value = atomDoubleValue(number);
    if (!std::isfinite(value)) {
        append("null", 4);
        return;
    }
    if (value == 0) {
        append('0'); // -0 too
        return;
    }
    char decimal[40];
    if (const size_t length = shortDecimalText(value, decimal)) {
        append(decimal, length);
        return;
    }
    // The text TvmCore::numberToString makes (ToString's), written
    // without the String.
    NumberText text;
    numberToText(DTOSTR_NORMAL, 15, value, m_core->currentCompatibilityFlags(), text);
    append(text.chars + text.start, size_t(text.length));
}

bool JSONTextWriter::isFunction(const ScriptObject* object)
{
    const Traits* traits = object->traits();
    const uintptr_t address = reinterpret_cast<uintptr_t>(traits);
    const Traits*& known = m_nonFunctions[((address >> 4) ^ (address >> 9)) % m_nonFunctions.size()];
    if (traits && traits == known)
        return false;
    if (isFunctionObject(object))
        return true;
    known = traits;
    return false;
}

bool JSONTextWriter::isVector(const Traits* traits)
{
    // Subtyping is fixed once a class is built: the last class asked is
    // most often the next one.
    if (traits == m_lastNonVector)
        return false;
    for (const BuiltinType t :
        { kBuiltinVectorInt, kBuiltinVectorUint, kBuiltinVectorDouble, kBuiltinVectorAny }) {
        const Traits* vector = m_core->builtinTraits(t);
        if (vector && traits->isSubtype(vector))
            return true;
    }
    m_lastNonVector = traits;
    return false;
}

// The first levels of the path are searched in place (most texts nest a
// few levels); the deeper ones are hashed as well, so a deep path costs no
// more per level than a shallow one.
void JSONTextWriter::enter(ScriptObject* object)
{
    const size_t shallow = std::min(m_path.size(), kShallowPath);
    for (size_t i = 0; i < shallow; ++i)
        if (m_path[i] == object)
            m_toplevel->throwTypeError(errors::kError1129);
    if (m_path.size() >= kShallowPath && !m_deepPath.insert(object).second)
        m_toplevel->throwTypeError(errors::kError1129);
    m_path.push_back(object);
}

void JSONTextWriter::leave(ScriptObject* object)
{
    m_path.pop_back();
    if (m_path.size() >= kShallowPath)
        m_deepPath.erase(object);
}

// --- Containers -----------------------------------------------------------------------

namespace {

// The pairs of a plain object's inline table, asked for ahead of their use.
void prefetchTableOf(Atom value)
{
    if (!atomIsObject(value) || atomIsNull(value))
        return;
    ScriptObject* object = objectOf(value);
    if (!hasExactType<ScriptObject>(*object) || !object->vtable())
        return;
    const Traits* traits = object->vtable()->traits();
    if (!traits || traits->hashTableOffset() == 0 || traits->hasFlag(Traits::kSeparateTable))
        return;
    const auto* table = reinterpret_cast<const AtomHashtable*>(
        reinterpret_cast<const uint8_t*>(object) + traits->hashTableOffset());
    if (table->isInitialized())
        __builtin_prefetch(table->array());
}

} // namespace

void JSONTextWriter::writeArray(ScriptObject* array, uint32_t length)
{
    enter(array);
    append('[');
    {
        Indentation level(*this);
        // An Array's dense storage, its tables and its delegates' tables, or
        // a vector's storage: reading an element runs no code. Any other
        // array-like may override the read.
        const bool readsStorage = hasExactType<ArrayObject>(*array) || isVector(array->traits());
        // The elements of a long Array are objects scattered over the heap:
        // the first lines of the one written eight steps on are asked for
        // now, and the table of the one four steps on (its object read by
        // then), so that their misses overlap this one's writing.
        ArrayObject* dense = hasExactType<ArrayObject>(*array) ? static_cast<ArrayObject*>(array) : nullptr;
        for (uint32_t i = 0; i < length; ++i) {
            if (dense && i + 8 < length) {
                const Atom far = dense->denseEntryOrZero(i + 8);
                if (atomIsObject(far) && !atomIsNull(far)) {
                    __builtin_prefetch(objectOf(far));
                    __builtin_prefetch(reinterpret_cast<const char*>(objectOf(far)) + 64);
                }
                prefetchTableOf(dense->denseEntryOrZero(i + 4));
            }
            const TextPiece* separator = level.separator();
            // An Array's dense entry inline; a hole or any other index
            // takes the general read.
            const Atom element = dense ? dense->element(i) : array->getUintProperty(i);
            if (!readsStorage)
                codeMayHaveRun();
            if (writeValue(element, uintToAtom(i), array->toAtom(), separator, false) == Result::Nothing) {
                append(*separator);
                append("null", 4);
            }
            level.written();
        }
        level.close();
    }
    append(']');
    leave(array);
}

void JSONTextWriter::writeObject(ScriptObject* object)
{
    enter(object);
    append('{');
    {
        Indentation level(*this);
        const Atom me = object->toAtom();
        VTable* vtable = object->vtable();
        auto member = [&](Atom key, Atom value) {
            if (writeValue(value, key, me, level.separator(), true) == Result::Written)
                level.written();
        };
        auto publicValue = [&](String* name) {
            // A getter, or a Proxy's trap, may run code.
            const Multiname m(m_toplevel->publicNamespace(), name);
            const Atom value = m_toplevel->getProperty(me, &m, vtable);
            codeMayHaveRun();
            return value;
        };
        if (m_propertyList) {
            for (uint32_t i = 0; i < m_propertyList->getLength(); ++i) {
                String* name = m_core->internString(m_core->atomToString(m_propertyList->getUintProperty(i)));
                member(name->toAtom(), publicValue(name));
            }
        } else {
            ArrayObject* names = readableMembers(object);
            for (uint32_t i = 0; i < names->getLength(); ++i) {
                String* name = String::fromAtom(names->getUintProperty(i));
                member(name->toAtom(), publicValue(name));
            }
            if (readsAsBase(object)) {
                // ScriptObject's enumeration, enumerability test and read,
                // taken from the table at once: a name it enumerates is an
                // unmarked (enumerable) key of this table, canonical as
                // stored, so the read finds its own pair. Code a member's
                // value runs may change the table; each step asks the table
                // again, as nextNameIndex does.
                if (AtomHashtable* table = object->isDynamic() ? object->getTable() : nullptr) {
                    enumerateTable(*table, [&](Atom name, Atom value) {
                        if ((atomKind(name) == kStringKind && !atomIsNull(name))
                            || (atomIsInt(name) && atomIntValue(name) >= 0
                                && atomIntValue(name) <= 0xFFFFFFFFll))
                            member(name, value);
                    });
                }
            } else {
                for (int32_t i = object->nextNameIndex(0); i > 0; i = object->nextNameIndex(i)) {
                    const Atom name = object->nextName(i);
                    if (atomKind(name) == kStringKind && !atomIsNull(name)) {
                        const bool enumerable = object->getPropertyIsEnumerable(name);
                        const Atom value = enumerable ? object->getAtomProperty(name) : kUndefinedAtom;
                        codeMayHaveRun();
                        if (enumerable)
                            member(name, value);
                    } else if (atomIsInt(name) && atomIntValue(name) >= 0
                        && atomIntValue(name) <= 0xFFFFFFFFll) {
                        const Atom value = object->getAtomProperty(name);
                        codeMayHaveRun();
                        member(name, value);
                    } else {
                        codeMayHaveRun();
                    }
                }
                codeMayHaveRun(); // the last nextNameIndex
            }
        }
        level.close();
    }
    append('}');
    leave(object);
}

// The names of the variables and accessors of the description that read
// ("readonly", "readwrite") and carry no "Transient" metadata, once per
// class for the call.
ArrayObject* JSONTextWriter::readableMembers(ScriptObject* object)
{
    const Traits* traits = object->traits();
    // Most objects of a text are of the class written last.
    if (traits == m_lastMembersClass && m_lastMembers)
        return m_lastMembers;
    auto found = m_membersByClass.find(traits);
    if (found != m_membersByClass.end()) {
        m_lastMembersClass = traits;
        m_lastMembers = found->second;
        return found->second;
    }
    ArrayObject* names = arrayClassOf(m_toplevel)->newArray();
    m_keepAlive->push(names->toAtom());
    TypeDescriptionBuilder builder(m_toplevel);
    ScriptObject* description = describeTypeDescription(builder, object->toAtom(), kMemberFlags);
    auto field = [&](Atom o, TypeDescriptionBuilder::Key k) {
        return objectOf(o)->getAtomProperty(builder.key(k)->toAtom());
    };
    const Atom traitsObject
        = description ? field(description->toAtom(), TypeDescriptionBuilder::kTraits) : kNullObjectAtom;
    for (const auto list : { TypeDescriptionBuilder::kVariables, TypeDescriptionBuilder::kAccessors }) {
        const Atom records = atomIsObject(traitsObject) && !atomIsNull(traitsObject)
            ? field(traitsObject, list)
            : kNullObjectAtom;
        if (!atomIsObject(records) || atomIsNull(records))
            continue;
        ArrayObject* recordArray = objectOf(records)->asArray();
        for (uint32_t i = 0; i < recordArray->getLength(); ++i) {
            const Atom record = recordArray->getUintProperty(i);
            String* access = String::fromAtom(field(record, TypeDescriptionBuilder::kAccess));
            if (access->isEmpty() || access->charCodeAt(0) != 'r')
                continue;
            bool transient = false;
            const Atom metadata = field(record, TypeDescriptionBuilder::kMetadata);
            if (atomIsObject(metadata) && !atomIsNull(metadata)) {
                ArrayObject* entries = objectOf(metadata)->asArray();
                for (uint32_t k = 0; k < entries->getLength() && !transient; ++k) {
                    const Atom name = field(entries->getUintProperty(k), TypeDescriptionBuilder::kName);
                    transient = String::fromAtom(name)->equalsLatin1("Transient");
                }
            }
            if (!transient)
                names->push(field(record, TypeDescriptionBuilder::kName));
        }
    }
    m_membersByClass.emplace(traits, names);
    codeMayHaveRun(); // only table reads, but a once-per-class step need not prove it
    return names;
}

// --- Text -------------------------------------------------------------------------------

void JSONTextWriter::quote(String* text)
{
    const TextView v = text->view();
    // Most texts are short, 8-bit and need no escape: quoted in one copy
    // into the last block, as the general path would write them.
    if (!v.wide && !m_wide && m_last && uint64_t(v.length) + 2 <= Block::kCapacity - m_last->used
        && uint64_t(m_total) + uint64_t(v.length) + 2 < kOutputLimit) {
        const uint8_t* units = v.narrowUnits();
        char* out = m_last->text + m_last->used;
        uint32_t seen = 0;
        int32_t i = 0;
        for (; i < v.length && kUnescapedInQuotes[units[i]]; ++i) {
            seen |= units[i];
            out[i + 1] = char(units[i]);
        }
        if (i == v.length) {
            out[0] = '"';
            out[i + 1] = '"';
            m_last->used += uint32_t(i) + 2;
            m_total += uint32_t(i) + 2;
            if (seen >= 0x80)
                m_allAscii = false;
            return;
        }
    }
    append('"');
    if (v.wide)
        quoteUnits(v.wideUnits(), v.length);
    else
        quoteUnits(v.narrowUnits(), v.length);
    append('"');
}

// Runs of units that need no escape go out as they stand; the others are
// escaped, and a surrogate without its partner becomes U+FFFD.
template <class Unit> void JSONTextWriter::quoteUnits(const Unit* units, int32_t length)
{
    // Escapes of the control characters: a letter, or 0 for the \u form.
    static constexpr char kShort[32] = { 0, 0, 0, 0, 0, 0, 0, 0, 'b', 't', 'n', 0, 'f', 'r' };
    static constexpr char kHex[] = "0123456789abcdef";
    uint32_t seen = 0; // every unit or'ed: at least 0x80 when one is
    int32_t from = 0; // the first unit not yet written
    for (int32_t i = 0; i < length; ++i) {
        const uint32_t u = units[i];
        seen |= u;
        const bool plain = u >= 0x20 && u != '"' && u != '\\';
        if constexpr (sizeof(Unit) == 1) {
            if (plain)
                continue;
        } else {
            if (plain && !isSurrogate(u))
                continue;
            if (plain && isHighSurrogate(u) && i + 1 < length && isLowSurrogate(units[i + 1])) {
                ++i;
                continue;
            }
        }
        appendUnits(units + from, size_t(i - from));
        from = i + 1;
        if (plain) {
            const char16_t replacement = u'\uFFFD';
            appendUnits(&replacement, 1);
            continue;
        }
        char escape[6] = { '\\', char(u), 0, 0, 0, 0 };
        size_t n = 2;
        if (u < 0x20) {
            if (kShort[u]) {
                escape[1] = kShort[u];
            } else {
                escape[1] = 'u';
                escape[2] = '0';
                escape[3] = '0';
                escape[4] = kHex[u >> 4];
                escape[5] = kHex[u & 15];
                n = 6;
            }
        }
        append(escape, n);
    }
    appendUnits(units + from, size_t(length - from));
    if (seen >= 0x80)
        m_allAscii = false;
}

void JSONTextWriter::countUnits(size_t length)
{
    if (uint64_t(m_total) + length >= kOutputLimit)
        VHgc::abortTooLargeAllocation();
    m_total += uint32_t(length);
}

void JSONTextWriter::appendUnitsSlow(const uint8_t* latin1, size_t length)
{
    countUnits(length);
    copyUnits(latin1, length);
}

void JSONTextWriter::appendUnits(const char16_t* units, size_t length)
{
    if (!m_wide) {
        size_t fits = 0;
        while (fits < length && units[fits] <= 0xFF)
            ++fits;
        countUnits(fits);
        copyUnits(units, fits);
        if (fits == length)
            return;
        widen();
        units += fits;
        length -= fits;
    }
    countUnits(length);
    copyUnits(units, length);
}

JSONTextWriter::Block* JSONTextWriter::blockWithRoom()
{
    if (!m_last || m_last->used == Block::kCapacity) {
        auto* block = static_cast<Block*>(VHgc::FixedMalloc::instance()->largeAlloc(Block::kSize, 0));
        block->next = nullptr;
        block->used = 0;
        if (m_last)
            m_last->next = block;
        else
            m_first = block;
        m_last = block;
    }
    return m_last;
}

// Copies units into the blocks at the blocks' width; while they are 8-bit
// every unit given is at most 0xFF.
template <class Unit> void JSONTextWriter::copyUnits(const Unit* units, size_t length)
{
    const size_t width = m_wide ? sizeof(char16_t) : 1;
    while (length > 0) {
        Block* b = blockWithRoom();
        const size_t n = std::min<size_t>(length, (Block::kCapacity - b->used) / width);
        char* out = b->text + b->used;
        if (sizeof(Unit) == width) {
            std::memcpy(out, units, n * width);
        } else if (m_wide) {
            for (size_t i = 0; i < n; ++i) {
                const char16_t u = char16_t(units[i]);
                std::memcpy(out + i * sizeof u, &u, sizeof u);
            }
        } else {
            for (size_t i = 0; i < n; ++i)
                out[i] = char(uint8_t(units[i]));
        }
        b->used += uint32_t(n * width);
        units += n;
        length -= n;
    }
}

// The first unit above 0xFF: the 8-bit blocks are copied into 16-bit ones
// and freed one by one.
void JSONTextWriter::widen()
{
    m_narrowLeft = m_first;
    m_first = m_last = nullptr;
    m_wide = true;
    while (Block* b = m_narrowLeft) {
        copyUnits(reinterpret_cast<const uint8_t*>(b->text), b->used);
        m_narrowLeft = b->next;
        VHgc::FixedMalloc::instance()->largeFree(b);
    }
}

// The blocks copied straight into the String: its units are theirs.
String* JSONTextWriter::result()
{
    if (m_total <= 1 && !m_wide) // one unit or none: the core's canonical String
        return String::createLatin1(m_core, m_first ? m_first->text : "", int32_t(m_total), String::kWidth8);
    String* s = String::createDynamic(
        m_core->gc(), nullptr, int32_t(m_total), m_wide ? String::kWidth16 : String::kWidth8, m_allAscii);
    char* out = static_cast<char*>(const_cast<void*>(s->chars()));
    for (const Block* b = m_first; b; b = b->next) {
        std::memcpy(out, b->text, b->used);
        out += b->used;
    }
    return s;
}

} // namespace tvmplus
