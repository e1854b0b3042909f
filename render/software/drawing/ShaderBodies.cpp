// render/software/drawing/ShaderBodies.cpp: the compiled members of the
// shader classes and of ShaderEvent. Properties are assigned through their
// setters, as script code assigns them, so a subclass's override runs.
#include "gen/platform/Event.h"
#include "gen/platform/Shader.h"
#include "gen/platform/ShaderEvent.h"
#include "gen/platform/ShaderJob.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

namespace tvmplus {

using platformlib::EventDispatch;

// --- Shader -------------------------------------------------------------------------------

void Shader_construct(ShaderObject* self, ByteArrayObject* p_byteCode, MethodEnv* env)
{
    BodyScope s(env);
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    // A null byteCode skips the setter altogether, so plain construction builds no ShaderData.
    // Assigning null to byteCode afterwards does build one, from null.
    if (p_byteCode)
        callByDispatchId(
            s.toplevel(), self, platformlib::ShaderDispatch::byteCode_set, s.atom(p_byteCode->toAtom()));
}

// Keeps no copy of the byte array here: the array is wrapped in a new ShaderData, which then goes
// through the data setter, so each assignment replaces the shader's data as a whole.
void Shader_set_byteCode(ShaderObject* self, ByteArrayObject* p_code, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* toplevel = s.toplevel();
    // Slot 0 is the receiver's place and is not counted, which is why an array of two goes with a
    // count of 1.
    Atom argv[2] = { kNullObjectAtom, p_code ? p_code->toAtom() : kNullObjectAtom };
    const Atom data = platformlib::ShaderData_new(toplevel, 1, argv);
    callByDispatchId(toplevel, self, platformlib::ShaderDispatch::data_set, data);
}

// --- ShaderData, ShaderInput, ShaderParameter ------------------------------------------------

void ShaderData_construct(ShaderDataObject* self, ByteArrayObject* p_byteCode, MethodEnv* env)
{
    BodyScope s(env);
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    // Null is passed on as it is, since Shader_set_byteCode may construct this class with a null
    // array.
    self->_setByteCode(p_byteCode);
}

void ShaderInput_construct(ShaderInputObject* self, MethodEnv* env)
{
    BodyScope s(env);
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
}

void ShaderParameter_construct(ShaderParameterObject* self, MethodEnv* env)
{
    BodyScope s(env);
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
}

// --- ShaderJob ----------------------------------------------------------------------------

void ShaderJob_construct(ShaderJobObject* self, ShaderObject* p_shader, Atom p_target, int32_t p_width,
    int32_t p_height, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* toplevel = s.toplevel();
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    using platformlib::ShaderJobDispatch;
    // The setters run in the order shader, target, width, height, and an override can observe that
    // order. A null shader leaves its property untouched.
    if (p_shader)
        callByDispatchId(toplevel, self, ShaderJobDispatch::shader_set, p_shader->toAtom());
    // The target is untyped, so it is tested by script truthiness: undefined, null, false and 0
    // all skip the setter.
    if (s.core()->atomToBoolean(p_target))
        callByDispatchId(toplevel, self, ShaderJobDispatch::target_set, p_target);
    // Width and height have no such test; their setters run even for 0.
    callByDispatchId(toplevel, self, ShaderJobDispatch::width_set, s.atom(p_width));
    callByDispatchId(toplevel, self, ShaderJobDispatch::height_set, s.atom(p_height));
}

// --- ShaderEvent --------------------------------------------------------------------------

void ShaderEvent_construct(EventObject* self, String* p_type, bool p_bubbles, bool p_cancelable,
    BitmapDataObject* p_bitmapData, ByteArrayObject* p_byteArray, ScriptObject* p_vector, MethodEnv* env)
{
    BodyScope s(env);
    // The superclass takes three arguments; self in argv[0] is the receiver and is not counted.
    Atom argv[4] = { self->toAtom(), s.atom(p_type), s.atom(p_bubbles), s.atom(p_cancelable) };
    callSuperConstructor(env, self->toAtom(), 3, argv);
    // These values go straight into the slots, so no setter override runs here, whereas
    // ShaderEvent_clone reads them back through the getters.
    platformlib::ShaderEventSlotsAccess<> fields(self);
    fields.setM_bitmapData(p_bitmapData);
    fields.setM_byteArray(p_byteArray);
    fields.setM_vector(p_vector);
}

// The copy is built from the ShaderEvent class itself, so cloning a subclass instance through this
// body gives a plain ShaderEvent.
EventObject* ShaderEvent_clone(EventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* toplevel = s.toplevel();
    using platformlib::ShaderEventDispatch;
    ClassClosure* type = platformlib::ShaderEvent_class(toplevel);
    // The values must stay in the order of the constructor's parameters. The braces evaluate left
    // to right, so the getters, overridden or not, also run in that order.
    Atom argv[7] = { type->toAtom(), callByDispatchId(toplevel, self, EventDispatch::type_get),
        callByDispatchId(toplevel, self, EventDispatch::bubbles_get),
        callByDispatchId(toplevel, self, EventDispatch::cancelable_get),
        callByDispatchId(toplevel, self, ShaderEventDispatch::bitmapData_get),
        callByDispatchId(toplevel, self, ShaderEventDispatch::byteArray_get),
        callByDispatchId(toplevel, self, ShaderEventDispatch::vector_get) };
    return static_cast<EventObject*>(atomPointer<ScriptObject>(type->construct(6, argv)));
}

String* ShaderEvent_toString(EventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    Atom argv[9]
        = { self->toAtom(), s.atom("ShaderEvent"), s.atom("type"), s.atom("bubbles"), s.atom("cancelable"),
              s.atom("eventPhase"), s.atom("bitmapData"), s.atom("byteArray"), s.atom("vector") };
    // The 8 counts the class name and seven property names, without the receiver. Adding a
    // property means changing both the array size and this count.
    const Atom result = callDispatchedMethod(self->vtable(), EventDispatch::formatToString, 8, argv);
    // The call is dispatched, so an override may return something other than a string; that
    // becomes null instead of a wrongly cast pointer.
    return atomIsString(result) ? atomPointer<String>(result) : nullptr;
}

} // namespace tvmplus
