// render/software/drawing/ShaderObjects.cpp: the stored members of the
// shader classes, the precision hint, and the installable compile step and
// bitmap targets.
#include "render/software/drawing/ShaderObjects.h"

#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerConstantTexts.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/events/natives/EventClassNumbers.h"
#include "render/software/drawing/ShaderBitmapTargets.h"
#include "render/software/drawing/ShaderErrors.h"
#include "render/software/drawing/ShaderPrograms.h"
#include "runtime/builtins/bytes/ByteArrayObject.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/TypedVectorObjects.h"
#include "runtime/gc/GC.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/TvmCore.h"

#include <atomic>

namespace tvmplus {

// Stores what scripts set on the shader objects and holds the two installable hooks, for compiling
// and for bitmap access. Object references are stored through counted writes, given up in the
// destructors and reported to the collector by gcTrace after the base class has traced its own. A
// starting job gets its program through createShaderProgram, which answers null without byte code
// or an installed compiler.
void ShaderDataObject::_setByteCode(ByteArrayObject* byteCode)
{
    static_cast<PlayerToplevel*>(toplevel())->checkNull(byteCode, "byteCode");
}

ShaderObject::~ShaderObject()
{
    releaseFieldOfDying(this, &m_data);
}

// A new reference field needs three things: a trace here, a release in the destructor and a
// counted store in its setter.
bool ShaderObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    ScriptObject::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_data);
    return false;
}

void ShaderObject::setData(ShaderDataObject* value)
{
    storeCountedField(gc(), this, &m_data, value);
}

String* ShaderObject::getPrecisionHint()
{
    const auto* core = static_cast<PlayerTvmCore*>(this->core());
    // Any precision other than 0 reads as fast, though the setter stores only 0 and 1.
    return core->constantString(m_precision == 0 ? kConstShaderFull : kConstShaderFast);
}

void ShaderObject::setPrecisionHint(String* value)
{
    const auto* core = static_cast<PlayerTvmCore*>(this->core());
    // The precision changes only on a match, so a refused hint leaves the earlier one in force.
    if (value && value == core->constantString(kConstShaderFull))
        m_precision = 0;
    else if (value && value == core->constantString(kConstShaderFast))
        m_precision = 1;
    else
        toplevel()->throwArgumentError(shadererrors::kInvalidParameter);
}

ShaderInputObject::~ShaderInputObject()
{
    releaseAtomOfDying(this, &m_input);
}

bool ShaderInputObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    ScriptObject::gcTrace(gc, cursor);
    gc->traceAtom(m_input);
    return false;
}

void ShaderInputObject::setInput(Atom value)
{
    ScriptObject* object = atomIsObject(value) ? atomPointer<ScriptObject>(value) : nullptr;
    // A non-object atom has become null by now and fails the first test, before the class checks
    // look at it.
    const bool accepted = object
        && (isInstanceOfPlatformClass(object, shadererrors::kBitmapDataClass)
            || dynamic_cast<ByteArrayObject*>(object) || dynamic_cast<DoubleVectorObject*>(object));
    // Raised ahead of the store, so the previous input stays.
    if (!accepted)
        toplevel()->throwArgumentError(shadererrors::kInvalidParameter);
    TvmCore::atomWriteBarrier(gc(), this, &m_input, value);
}

ShaderParameterObject::~ShaderParameterObject()
{
    releaseFieldOfDying(this, &m_value);
    releaseFieldOfDying(this, &m_type);
}

bool ShaderParameterObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    ScriptObject::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_value);
    gc->traceObjectPointer(m_type);
    return false;
}

void ShaderParameterObject::setValue(ArrayObject* value)
{
    storeCountedField(gc(), this, &m_value, value);
}

// Both targets are traced because they can differ: setTarget may replace m_target while the bound
// one still awaits its output.
bool ShaderJobObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    EventDispatcherObject::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_shader);
    gc->traceAtom(m_target);
    gc->traceAtom(m_boundTarget);
    return false;
}

// Null is accepted here; start is where a missing shader is refused.
void ShaderJobObject::setShader(ShaderObject* value)
{
    storeCountedField(gc(), this, &m_shader, value);
}

// Unlike setInput this takes any value; its kind is checked only when the job starts.
void ShaderJobObject::setTarget(Atom value)
{
    TvmCore::atomWriteBarrier(gc(), this, &m_target, value);
}

namespace {

std::atomic<ShaderCompiler> g_shaderCompiler { nullptr };
ShaderBitmapTargets g_bitmapTargets;

} // namespace

void setShaderBitmapTargets(const ShaderBitmapTargets& targets)
{
    g_bitmapTargets = targets;
}

// Returns the shared record itself, so a later install shows through. Its hooks may be null, which
// start and complete test before calling them.
const ShaderBitmapTargets& shaderBitmapTargets()
{
    return g_bitmapTargets;
}

void setShaderCompiler(ShaderCompiler compiler)
{
    g_shaderCompiler.store(compiler);
}

void prepareShaderByteCode(ShaderDataObject*)
{
}

std::shared_ptr<const ShaderCode> createShaderProgram(
    ShaderDataObject* byteCode, int32_t use, uint8_t precision)
{
    // Loaded once, so the null test and the call use the same pointer even if another compiler is
    // installed in between.
    const ShaderCompiler compiler = g_shaderCompiler.load();
    return compiler && byteCode ? compiler(byteCode, use, precision) : nullptr;
}

} // namespace tvmplus
