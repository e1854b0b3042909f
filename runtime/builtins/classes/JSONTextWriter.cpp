// runtime/builtins/classes/JSONTextWriter.cpp
#include "runtime/builtins/classes/JSONTextWriter.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "gen/errors/ErrorIds.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/FunctionObject.h"
#include "runtime/builtins/classes/TypeDescription.h"
#include "runtime/gc/FatalErrors.h"
#include "runtime/gc/FixedMalloc.h"
#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/core/TypeDescriptionBuilder.h"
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

} // namespace

// A block of output: a next link, a used count and the text, 4096 bytes
// in all.
struct JSONTextWriter::Block {
    static constexpr uint32_t kSize = 4096;
    static constexpr uint32_t kCapacity = 4080;
    Block* next;
    uint32_t used;
    char text[kCapacity];
};

// One container level: the indentation grows by the gap for its members
// and returns to the step back when the level ends.
class JSONTextWriter::Indentation {
public:
    explicit Indentation(JSONTextWriter& w)
        : m_w(w)
        , m_stepBack(w.m_indent)
    {
        w.m_indent += w.m_gap;
        if (w.m_gap.empty()) {
            m_later = ",";
        } else {
            m_first = "\n" + w.m_indent;
            m_later = ",\n" + w.m_indent;
            m_closing = "\n" + m_stepBack;
        }
    }
    ~Indentation() { m_w.m_indent = m_stepBack; }
    Indentation(const Indentation&) = delete;
    Indentation& operator=(const Indentation&) = delete;

    // The separator before the next member: the first form until a member
    // has been written.
    const std::string* separator() const { return m_anyWritten ? &m_later : &m_first; }
    void written() { m_anyWritten = true; }
    // The closing text, written only when some member was.
    void close()
    {
        if (m_anyWritten)
            m_w.append(m_closing);
    }

private:
    JSONTextWriter& m_w;
    std::string m_stepBack;
    std::string m_first;
    std::string m_later;
    std::string m_closing;
    bool m_anyWritten = false;
};

JSONTextWriter::JSONTextWriter(
    Toplevel* toplevel, Namespace* tx3, ArrayObject* propertyList, FunctionObject* replacer, String* gap)
    : m_toplevel(toplevel)
    , m_core(toplevel->core())
    , m_tx3(tx3)
    , m_propertyList(propertyList)
    , m_replacer(replacer)
{
    if (gap && !gap->isEmpty()) {
        StringUtf8Copy text(gap);
        m_gap.assign(text.c_str(), size_t(text.length()));
        for (const char c : m_gap)
            m_allAscii = m_allAscii && uint8_t(c) < 0x80;
    }
    // The TX3 namespace as the calling code's API version sees it, so that
    // a toJSON a class of that version declares in it is found.
    String* toJSON = m_core->internStringLatin1("toJSON");
    m_toJSONTx3 = Multiname(namespaceAtVersion(m_core, tx3, m_core->currentApiVersion()), toJSON);
    m_toJSONPublic = Multiname(toplevel->publicNamespace(), toJSON);
    m_keepAlive = arrayClassOf(toplevel)->newArray();
}

JSONTextWriter::~JSONTextWriter()
{
    static_assert(sizeof(Block) <= Block::kSize);
    VHgc::FixedMalloc* allocator = VHgc::FixedMalloc::instance();
    for (Block* b = m_first; b;) {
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

// value.toJSON(key) when value has a toJSON that is a function (the TX3
// one first), else value.
Atom JSONTextWriter::applyToJSON(Atom value, Atom key)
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
    Atom value, Atom key, Atom holder, const std::string* separator, bool writeKey)
{
    m_core->stackCheck(nullptr);
    if (!atomIsNull(value) && value != kUndefinedAtom)
        value = applyToJSON(value, key);
    if (m_replacer) {
        Atom argv[3] = { holder, m_core->atomToString(key)->toAtom(), value };
        value = m_replacer->call(2, argv);
    }
    if (value == kUndefinedAtom || (atomKind(value) == kNamespaceKind && !atomIsNull(value)))
        return Result::Nothing;
    if (atomIsObject(value) && isFunctionObject(objectOf(value)))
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
    quote(m_core->atomToString(key));
    append(':');
    if (!m_gap.empty())
        append(' ');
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
    // ToString of a finite number is ASCII, normally in an 8-bit String.
    String* text = m_core->numberToString(value);
    if (!text->isWide()) {
        append(static_cast<const char*>(text->chars()), size_t(text->length()));
        return;
    }
    StringUtf8Copy utf8(text);
    append(utf8.c_str(), size_t(utf8.length()));
}

bool JSONTextWriter::isVector(const Traits* traits) const
{
    for (const BuiltinType t :
        { kBuiltinVectorInt, kBuiltinVectorUint, kBuiltinVectorDouble, kBuiltinVectorAny }) {
        const Traits* vector = m_core->builtinTraits(t);
        if (vector && traits->isSubtype(vector))
            return true;
    }
    return false;
}

void JSONTextWriter::enter(ScriptObject* object)
{
    if (!m_onPath.insert(object).second)
        m_toplevel->throwTypeError(errors::kError1129);
}

// --- Containers -----------------------------------------------------------------------

void JSONTextWriter::writeArray(ScriptObject* array, uint32_t length)
{
    enter(array);
    append('[');
    {
        Indentation level(*this);
        for (uint32_t i = 0; i < length; ++i) {
            const std::string* separator = level.separator();
            if (writeValue(array->getUintProperty(i), uintToAtom(i), array->toAtom(), separator, false)
                == Result::Nothing) {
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
            const Multiname m(m_toplevel->publicNamespace(), name);
            return m_toplevel->getProperty(me, &m, vtable);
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
            for (int32_t i = object->nextNameIndex(0); i > 0; i = object->nextNameIndex(i)) {
                const Atom name = object->nextName(i);
                if (atomKind(name) == kStringKind && !atomIsNull(name)) {
                    if (object->getPropertyIsEnumerable(name))
                        member(name, object->getAtomProperty(name));
                } else if (atomIsInt(name) && atomIntValue(name) >= 0 && atomIntValue(name) <= 0xFFFFFFFFll) {
                    member(name, object->getAtomProperty(name));
                }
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
    auto found = m_membersByClass.find(traits);
    if (found != m_membersByClass.end())
        return found->second;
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
    return names;
}

// --- Text -------------------------------------------------------------------------------

void JSONTextWriter::quote(String* text)
{
    // Escapes of the control characters: a letter, or 0 for the \u form.
    static constexpr char kShort[32] = { 0, 0, 0, 0, 0, 0, 0, 0, 'b', 't', 'n', 0, 'f', 'r' };
    static constexpr char kHex[] = "0123456789abcdef";
    char buffer[256];
    size_t used = 0;
    auto flush = [&] {
        append(buffer, used);
        used = 0;
    };
    auto put = [&](uint8_t byte) {
        if (used + 6 > sizeof buffer)
            flush();
        if (byte >= 0x80)
            m_allAscii = false;
        if (byte == '"' || byte == '\\') {
            buffer[used++] = '\\';
            buffer[used++] = char(byte);
        } else if (byte < 0x20) {
            buffer[used++] = '\\';
            if (kShort[byte]) {
                buffer[used++] = kShort[byte];
            } else {
                buffer[used++] = 'u';
                buffer[used++] = '0';
                buffer[used++] = '0';
                buffer[used++] = kHex[byte >> 4];
                buffer[used++] = kHex[byte & 15];
            }
        } else {
            buffer[used++] = char(byte);
        }
    };
    append('"');
    if (!text->isWide()) {
        // Latin-1: bytes from 0x80 take two bytes of UTF-8.
        const auto* chars = static_cast<const uint8_t*>(text->chars());
        for (int32_t i = 0; i < text->length(); ++i) {
            const uint8_t c = chars[i];
            if (c < 0x80) {
                put(c);
            } else {
                put(uint8_t(0xC0 | (c >> 6)));
                put(uint8_t(0x80 | (c & 0x3F)));
            }
        }
    } else {
        StringUtf8Copy utf8(text);
        const auto* bytes = reinterpret_cast<const uint8_t*>(utf8.c_str());
        for (int32_t i = 0; i < utf8.length(); ++i)
            put(bytes[i]);
    }
    flush();
    append('"');
}

void JSONTextWriter::append(const char* bytes, size_t length)
{
    if (uint64_t(m_total) + length >= kOutputLimit)
        VHgc::abortTooLargeAllocation();
    m_total += uint32_t(length);
    while (length > 0) {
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
        const size_t n = std::min<size_t>(length, Block::kCapacity - m_last->used);
        std::memcpy(m_last->text + m_last->used, bytes, n);
        m_last->used += uint32_t(n);
        bytes += n;
        length -= n;
    }
}

// The blocks decoded from UTF-8. ASCII text (the common case) is copied
// straight from the blocks into the String.
String* JSONTextWriter::result()
{
    if (m_allAscii && m_total > 1) { // one character: the core's canonical String
        String* s = String::createDynamic(m_core->gc(), nullptr, int32_t(m_total), String::kWidth8, true);
        char* out = static_cast<char*>(const_cast<void*>(s->chars()));
        for (const Block* b = m_first; b; b = b->next) {
            std::memcpy(out, b->text, b->used);
            out += b->used;
        }
        return s;
    }
    std::string flat;
    flat.reserve(m_total);
    for (const Block* b = m_first; b; b = b->next)
        flat.append(b->text, b->used);
    return String::createUTF8(m_core, reinterpret_cast<const uint8_t*>(flat.data()), int32_t(flat.size()));
}

} // namespace tvmplus
