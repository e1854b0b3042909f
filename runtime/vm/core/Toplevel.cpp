// runtime/vm/core/Toplevel.cpp: construction, tracing, the builtin class
// table and the base forms of the host's virtual operations.
#include "runtime/vm/core/Toplevel.h"

#include <cstdlib>

#include "runtime/vm/core/ClassIndexTable.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

Toplevel::Toplevel(TvmCore* core)
    : m_core(core)
    , m_apiVersion(core->getDefaultApiVersion())
{
}

Toplevel::~Toplevel() = default;

// Everything is reported in one call, so the size argument is ignored. The primitive Traits are
// left out because their pool keeps them. A new field holding a collected object needs its own
// line here.
bool Toplevel::gcTrace(VHgc::GC* gc, size_t)
{
    // Slots of classes not yet resolved are still null and are passed along as they are.
    for (ClassClosure* c : m_classes)
        gc->traceObjectPointer(c);
    gc->traceObjectPointer(m_builtinManifest);
    gc->traceObjectPointer(m_aliases);
    gc->traceObjectPointer(m_aliasOfTraits);
    gc->traceObjectPointer(m_sharedObjects);
    gc->traceObjectPointer(m_transferredObjects);
    return false;
}

// Answers from the table first and asks the class source only on a miss. Number 17 is resolved
// once and then read from its slot; number 70 lies beyond the 64 slots, so the source is asked on
// every call.
ClassClosure* Toplevel::builtinClass(uint32_t classNumber)
{
    if (classNumber < kClassTableSize && m_classes[classNumber])
        return m_classes[classNumber];
    ClassClosure* resolved
        = m_classSource ? m_classSource->resolveClassClosureByIndex(this, classNumber) : nullptr;
    // A null answer is not recorded, so a later call asks again and can find a class the domain
    // has gained since.
    if (resolved && classNumber < kClassTableSize)
        setBuiltinClass(classNumber, resolved);
    return resolved;
}

void Toplevel::setBuiltinClass(uint32_t classNumber, ClassClosure* classObject)
{
    // A number beyond the table is ignored without an error, and the class object is not kept.
    if (classNumber >= kClassTableSize)
        return;
    storeField(gc(), this, &m_classes[classNumber], classObject);
}

void Toplevel::setBuiltinManifest(ClassIndexTable* manifest)
{
    storeField(gc(), this, &m_builtinManifest, manifest);
}

void Toplevel::setPrimitiveTraits(
    const Traits* string, const Traits* ns, const Traits* boolean, const Traits* number)
{
    // Traits live as long as their pool, which the builtin library keeps.
    m_stringTraits = string;
    m_namespaceTraits = ns;
    m_booleanTraits = boolean;
    m_numberTraits = number;
}

Namespace* Toplevel::publicNamespace() const
{
    return m_core->currentPublicNamespace();
}

// --- Base forms of the host's operations ---------------------------------------------

double Toplevel::numberForText(String*)
{
    return 0;
}

// No decoder: null, so that readMultiByte consumes nothing.
String* Toplevel::decodeCharSet(const uint8_t*, uint32_t, String*)
{
    return nullptr;
}

void Toplevel::encodeCharSet(String*, String*, ObjectValueOutput&)
{
}

String* Toplevel::hostText(int32_t)
{
    return nullptr;
}

Atom Toplevel::readObjectValue(ObjectValueInput& input, uint32_t objectEncoding)
{
    // Encodings 0 to 2 raise here; 3 and every higher number are read as encoding 3. The throw
    // does not return, so no else is needed.
    if (objectEncoding < 3)
        throwArgumentErrorName(1508, "objectEncoding");
    return input.readEncoding3Value();
}

void Toplevel::writeObjectValue(ObjectValueOutput& output, uint32_t objectEncoding, Atom value)
{
    // The check comes before any output, so a rejected encoding leaves nothing half written.
    if (objectEncoding < 3)
        throwArgumentErrorName(1508, "objectEncoding");
    output.writeEncoding3Value(value);
}

void Toplevel::byteArrayHook(ScriptObject*)
{
}

String* Toplevel::decodeByteArrayText(const uint8_t*, uint32_t)
{
    return nullptr;
}

Atom Toplevel::poolEnvironmentValue(Atom value)
{
    return value;
}

ClassIndexTable* Toplevel::libraryManifest(const CompiledBlockDescriptor*)
{
    return nullptr;
}

} // namespace tvmplus
