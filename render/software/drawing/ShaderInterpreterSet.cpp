// render/software/drawing/ShaderInterpreterSet.cpp: the sets of
// interpreters that painting threads share out, one per thread.
#include "render/software/drawing/ShaderInterpreter.h"

#include <memory>

namespace tvmplus {

// Builds interpreters for one program and frees them as a group through the first. That one is
// also stored as clone 0, the others are made only on request, and a program it does not accept
// yields null.
ShaderInterpreter* createShaderInterpreters(void*, const ShaderInstruction* program, size_t count,
    const ShaderImageDescriptor* descriptors, bool allClones)
{
    auto first = std::make_unique<ShaderInterpreter>(program, count, descriptors);
    if (!first->hasProgram())
        return nullptr;
    first->m_clones[0] = first.get();
    if (allClones)
        for (int i = 1; i < kShaderCloneCount; ++i)
            first->m_clones[i] = new ShaderInterpreter(program, count, descriptors);
    return first.release();
}

void destroyShaderCache(ShaderInterpreter* first)
{
    if (!first)
        return;
    // Stops above slot 0, which is first itself; first goes last because the array lives inside
    // it.
    for (int i = kShaderCloneCount - 1; i > 0; --i)
        delete first->m_clones[i];
    delete first;
}

} // namespace tvmplus
