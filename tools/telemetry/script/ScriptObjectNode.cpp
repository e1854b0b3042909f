// tools/telemetry/script/ScriptObjectNode.cpp
#include "tools/telemetry/script/ScriptObjectNode.h"
#include "tools/telemetry/script/ScriptTextCopy.h"

#include "gen/builtin/BuiltinBlock.h"
#include "runtime/builtins/bytes/ObjectEncodingClass.h"
#include "runtime/builtins/bytes/ObjectStreamHandles.h"
#include "runtime/builtins/bytes/SerialisedMembers.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/builtins/classes/FunctionObject.h"
#include "runtime/vm/core/AtomList.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TvmCore.h"
#include "tools/telemetry/script/ForwardConversionCache.h"
#include "tools/telemetry/script/ScriptValueConversion.h"

#include <cstring>

namespace tvmplus {

namespace {

// What a dynamic property writer outputs, stored as properties of one
// plain object, whose enumeration then gives the dynamic members.
class CollectingSink final : public DynamicPropertySink {
public:
    // Both pointers are borrowed. The sink lives on the stack of dynamicSource, which roots target
    // for the duration of the writer's call.
    CollectingSink(Toplevel* toplevel, ScriptObject* target)
        : m_toplevel(toplevel)
        , m_target(target)
    {
    }
    void writeDynamicProperty(String* name, Atom value) override
    {
        // The error rises into the script writer that made the call. If it is not handled there,
        // dynamicSource ends the writer and keeps what was collected.
        if (!name)
            m_toplevel->throwNullParameterError("name");
        // Storing by interned name means a name written twice keeps its later value and goes out
        // once.
        m_target->setAtomProperty(m_toplevel->core()->internString(name)->toAtom(), value);
    }

private:
    Toplevel* m_toplevel;
    ScriptObject* m_target;
};

} // namespace

ScriptClassDescriptor::ScriptClassDescriptor(std::string name, std::vector<std::string> members, bool dynamic)
    : m_name(std::move(name))
    , m_members(std::move(members))
    , m_dynamic(dynamic)
{
}

const char* ScriptClassDescriptor::memberName(int32_t index) const
{
    // The pointer stays valid as long as the descriptor, whose list does not change after
    // construction; an index outside the list gives null.
    return index >= 0 && index < memberCount() ? m_members[size_t(index)].c_str() : nullptr;
}

// start is the position to continue after, with 0 for the beginning. The object is a plain pointer
// here, so the creator must keep it alive while the iterator is in use.
DynamicPropertyIterator::DynamicPropertyIterator(Toplevel* toplevel, int32_t qmvVersion, ScriptObject* object,
    int32_t start, ForwardConversionCache* cache)
    : m_toplevel(toplevel)
    , m_qmvVersion(qmvVersion)
    , m_object(object)
    , m_index(start)
    , m_cache(cache)
{
}

const char* DynamicPropertyIterator::nextName()
{
    TvmCore* core = m_toplevel->core();
    while ((m_index = m_object->nextNameIndex(m_index)) > 0) {
        const Atom value = m_object->nextValue(m_index);
        if (isFunctionValue(value))
            continue;
        String* name = core->atomToString(m_object->nextName(m_index));
        if (name->length() == 0)
            continue;
        // Name and value are both kept: the returned pointer lives until the next call, and
        // writeValue sends the very value tested above instead of reading the property again.
        m_name = utf8Of(name);
        m_value = value;
        return m_name.c_str();
    }
    // The index goes back to 0, so a further call would enumerate from the first property whatever
    // start was. Callers stop at the first null.
    m_index = 0;
    return nullptr;
}

void DynamicPropertyIterator::writeValue(TlmOutput& output)
{
    // Sends the value of the name last returned, so a successful nextName must come first.
    writeScriptValue(output, m_toplevel, m_qmvVersion, m_value, m_cache);
}

// The order of the fields counts: m_roots is filled before m_root registers it, and both come
// before describe, so the object is rooted while its descriptor allocates.
ScriptObjectNode::ScriptObjectNode(
    Toplevel* toplevel, int32_t qmvVersion, ScriptObject* object, ForwardConversionCache* cache)
    : m_toplevel(toplevel)
    , m_qmvVersion(qmvVersion)
    , m_roots { object->toAtom(), 0 }
    , m_root(toplevel->core()->gc(), m_roots, sizeof m_roots)
    , m_cache(cache)
    , m_descriptor(describe(toplevel, object))
{
    if (cache)
        m_cacheLifetime = cache->lifetime();
}

ScriptObjectNode::~ScriptObjectNode()
{
    delete m_iterator;
}

ScriptClassDescriptor ScriptObjectNode::describe(Toplevel* toplevel, ScriptObject* object)
{
    Traits* traits = object->mutableTraits();
    String* alias = toplevel->getAliasByTraits(traits);
    std::string name;
    Traits* membersOf = traits;
    // Without an alias the name stays empty and the object's own traits supply the members. With
    // one, the members come from the class the alias resolves to.
    if (alias && alias->length() > 0) {
        name = utf8Of(alias);
        try {
            membersOf = const_cast<Traits*>(toplevel->getClassByAlias(alias)->instanceTraits());
        } catch (const ScriptException&) {
            // An alias that no longer resolves keeps its name on the wire, with the members of
            // Object in place of the class's.
            membersOf
                = const_cast<Traits*>(toplevel->builtinClass(builtinlib::classes::Object)->instanceTraits());
        }
    }
    AtomList names(toplevel->core()->gc());
    appendSerialisedMembers(toplevel, membersOf, names, true);
    std::vector<std::string> members;
    for (uint32_t i = 0; i < names.length(); ++i)
        members.push_back(utf8Of(atomPointer<String>(names.get(i))));
    // Whether dynamic members follow is decided by the object's own traits, even where the member
    // list came from another class.
    return ScriptClassDescriptor(std::move(name), std::move(members), traits->hashTableOffset() != 0);
}

void ScriptObjectNode::writeSealedMembers(TlmOutput& output)
{
    TvmCore* core = m_toplevel->core();
    // Values go out without names, in descriptor order, so position is what ties each to its
    // member. They are read from the object now, not when the node was made.
    for (int32_t i = 0; i < m_descriptor.memberCount(); ++i) {
        const char* name = m_descriptor.memberName(i);
        String* key
            = core->internStringUTF8(reinterpret_cast<const uint8_t*>(name), int32_t(std::strlen(name)));
        writeScriptValue(
            output, m_toplevel, m_qmvVersion, m_toplevel->getPublicProperty(m_roots[0], key), cache());
    }
}

ScriptObject* ScriptObjectNode::dynamicSource()
{
    auto* object = atomPointer<ScriptObject>(m_roots[0]);
    ObjectEncodingClass* encoding = ObjectEncodingClass::of(m_toplevel);
    ScriptObject* writer = encoding ? encoding->getDynamicPropertyWriter() : nullptr;
    // With no writer set, the object's own enumerable properties are the dynamic members.
    if (!writer)
        return object;
    Atom none[1] = { kNullObjectAtom };
    auto* collected = atomPointer<ScriptObject>(
        m_toplevel->builtinClass(builtinlib::classes::Object)->construct(0, none));
    // Rooted before any script runs; the iterator later holds this object by a plain pointer and
    // relies on the root.
    m_roots[1] = collected->toAtom();
    try {
        TvmCore* core = m_toplevel->core();
        const Atom method = m_toplevel->getPublicProperty(
            writer->toAtom(), core->internStringLatin1("writeDynamicProperties"));
        // A writer whose method is missing or no function leaves collected empty: no dynamic
        // members are sent, and the object's own are not used instead.
        if (isFunctionValue(method)) {
            DynamicPropertyOutputObject* output = newDynamicPropertyOutput(m_toplevel);
            CollectingSink sink(m_toplevel, collected);
            // Declared after sink and so destroyed before it, which keeps the binding from
            // outliving what it points to.
            HandleBinding<DynamicPropertyOutputObject, DynamicPropertySink> binding(output, &sink);
            // Slot 0 is the receiver; the count of 2 in the call covers the object and the output
            // that follow it.
            Atom argv[3] = { writer->toAtom(), object->toAtom(), output->toAtom() };
            atomPointer<ScriptObject>(method)->call(2, argv);
        }
    } catch (const ScriptException&) {
        // A failing writer ends its call; what it output so far is sent.
    }
    return collected;
}

const char* ScriptObjectNode::nextDynamicMemberName()
{
    if (!m_descriptor.isDynamic())
        return nullptr;
    // Made at the first request and kept, so a dynamic property writer runs once per node and
    // later calls go on through the same enumeration.
    if (!m_iterator)
        m_iterator = new DynamicPropertyIterator(m_toplevel, m_qmvVersion, dynamicSource(), 0, cache());
    return m_iterator->nextName();
}

void ScriptObjectNode::writeDynamicMemberValue(TlmOutput& output)
{
    if (m_iterator)
        m_iterator->writeValue(output);
}

} // namespace tvmplus
