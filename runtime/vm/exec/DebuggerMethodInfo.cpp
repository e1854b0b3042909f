// runtime/vm/exec/DebuggerMethodInfo.cpp
#include "runtime/vm/exec/DebuggerMethodInfo.h"

#include "runtime/gc/GC.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

// Keeps one method's line range and register names in a single collected object, with the names in
// an array that runs past the object's end. Creation fills each slot with the shared "undefined"
// string, and setRegisterName takes a slot still holding that very string as unnamed.
DebuggerMethodInfo* DebuggerMethodInfo::create(TvmCore* core, int32_t registerCount, int32_t furtherCount)
{
    if (registerCount < 0)
        registerCount = 0;
    VHgc::GC* gc = core->gc();
    // The class already has room for one name, so 5 registers need 4 further pointers.
    const size_t extra = registerCount > 1 ? size_t(registerCount - 1) * sizeof(String*) : 0;
    String* undefinedName = core->constant(ConstantString::undefined);
    auto* info = new (gc, VHgc::AllocFinalized | VHgc::AllocHasPointers | VHgc::AllocZero, extra)
        DebuggerMethodInfo(undefinedName, registerCount, furtherCount);
    for (int32_t i = 0; i < registerCount; ++i)
        storeCountedField(gc, info, &info->m_names[i], undefinedName);
    return info;
}

DebuggerMethodInfo::~DebuggerMethodInfo()
{
    // Each slot holds its own counted reference, the default name included, so each is released.
    for (int32_t i = 0; i < m_registerCount; ++i)
        releaseFieldOfDying(this, &m_names[i]);
}

void DebuggerMethodInfo::setFile(void* file)
{
    gc()->writeBarrier(this, &m_file, file);
}

void DebuggerMethodInfo::seeLine(int32_t line)
{
    // A negative bound means that no line was seen yet.
    if (m_firstLine < 0 || line < m_firstLine)
        m_firstLine = line;
    if (m_lastLine < 0 || line > m_lastLine)
        m_lastLine = line;
}

String* DebuggerMethodInfo::registerName(int32_t i) const
{
    return i >= 0 && i < m_registerCount ? m_names[i] : m_undefined;
}

void DebuggerMethodInfo::setRegisterName(int32_t i, String* name)
{
    if (i < 0 || i >= m_registerCount || m_names[i] != m_undefined || !name)
        return;
    storeCountedField(gc(), this, &m_names[i], name);
}

String* DebuggerMethodInfo::localName(int32_t i, int32_t paramCount) const
{
    // Added in 64 bits, so a huge i cannot wrap round to a valid register.
    const int64_t reg = int64_t(i) + paramCount + 1;
    return reg < m_registerCount ? registerName(int32_t(reg)) : m_undefined;
}

} // namespace tvmplus
