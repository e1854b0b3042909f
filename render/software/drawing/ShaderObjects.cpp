// render/software/drawing/ShaderObjects.cpp: the stored members of the
// shader classes and the compile step that makes no program.
#include "render/software/drawing/ShaderObjects.h"

#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerToplevel.h"
#include "render/software/drawing/ShaderPrograms.h"
#include "runtime/gc/GC.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/TvmCore.h"

#include <atomic>

namespace tvmplus {

void ShaderDataObject::_setByteCode(ByteArrayObject* byteCode)
{
    static_cast<PlayerToplevel*>(toplevel())->checkNull(byteCode, "byteCode");
}

ShaderObject::~ShaderObject()
{
    releaseFieldOfDying(this, &m_data);
}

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

ShaderJobObject::~ShaderJobObject()
{
    releaseFieldOfDying(this, &m_shader);
    releaseAtomOfDying(this, &m_target);
}

bool ShaderJobObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    EventDispatcherObject::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_shader);
    gc->traceAtom(m_target);
    return false;
}

void ShaderJobObject::setShader(ShaderObject* value)
{
    storeCountedField(gc(), this, &m_shader, value);
}

void ShaderJobObject::setTarget(Atom value)
{
    TvmCore::atomWriteBarrier(gc(), this, &m_target, value);
}

namespace {

std::atomic<ShaderCompiler> g_shaderCompiler { nullptr };

} // namespace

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
    const ShaderCompiler compiler = g_shaderCompiler.load();
    return compiler && byteCode ? compiler(byteCode, use, precision) : nullptr;
}

} // namespace tvmplus
