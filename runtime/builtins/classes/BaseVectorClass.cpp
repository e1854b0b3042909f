// runtime/builtins/classes/BaseVectorClass.cpp: what the typed vector
// class objects share: the element type, calling (conversion) and
// constructing.
#include "runtime/builtins/classes/BaseVectorClass.h"

#include "gen/errors/ErrorIds.h"
#include "runtime/vm/core/StringBuffer.h"
#include "runtime/vm/core/TextWriter.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

BaseVectorClass::BaseVectorClass(VTable* cvtable, const Traits* elementType)
    : ClassClosure(cvtable)
{
    setElementType(elementType);
}

BaseVectorClass::~BaseVectorClass()
{
    m_elementType = nullptr;
}

bool BaseVectorClass::gcTrace(VHgc::GC* gc, size_t cursor)
{
    ClassClosure::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_elementType);
    return false;
}

void BaseVectorClass::setElementType(const Traits* type)
{
    storeField(core()->gc(), this, &m_elementType, type);
}

Atom BaseVectorClass::coerce(int32_t argc, Atom* argv)
{
    // 1. A conversion takes one argument.
    if (argc != 1)
        toplevel()->throwArgumentError(errors::kError1112, core()->internInt(argc));
    // 2. Already a vector of this class: the object itself, not a copy.
    const Atom value = argv[1];
    if (isInstance(value))
        return value;
    // 3. Anything but an object cannot convert.
    if (!atomIsObject(value) || atomIsNull(value))
        toplevel()->throwTypeError2(
            errors::kError1034, core()->formatAtom(value), toplevel()->traitsText(instanceTraits()));
    // 4. Any array-like object, element by element.
    ScriptObject* source = atomPointer<ScriptObject>(value);
    return newFromArrayLike(source, source->getLengthProperty())->toAtom();
}

Atom BaseVectorClass::construct(int32_t argc, Atom* argv)
{
    // 4. The name is that of the element type without its package: Object
    // for Vector.<*>.
    if (argc > 2) {
        StringBuffer buffer(gc());
        TextWriter writer(&buffer, core());
        writer.writeCString("Vector.<");
        if (const Traits* e = m_elementType; e && e->name())
            writer.writeString(e->name());
        writer.writeCString(">()");
        toplevel()->raiseBuiltinError(kClassArgumentError, errors::kError1063,
            core()->newStringUTF8(buffer.bytes(), buffer.length()), core()->internInt(0),
            core()->internInt(argc));
    }
    // 1-3. The length and fixed flag from the arguments.
    const uint32_t length = argc >= 1 ? uint32_t(core()->atomToInt32(argv[1])) : 0;
    const bool fixed = argc >= 2 && core()->atomToBoolean(argv[2]);
    // 5. A new vector of the length, fixed or not.
    return newVectorObject(length, fixed)->toAtom();
}

BaseVectorObject* BaseVectorClass::castToThisType(Atom value)
{
    const Atom v = coerceToType(toplevel(), value, instanceTraits());
    return atomIsObject(v) && !atomIsNull(v) ? atomPointer<BaseVectorObject>(v) : nullptr;
}

} // namespace tvmplus
