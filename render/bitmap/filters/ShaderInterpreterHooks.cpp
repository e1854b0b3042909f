// render/bitmap/filters/ShaderInterpreterHooks.cpp: the registered
// interpreter table.
#include "render/bitmap/filters/ShaderInterpreterHooks.h"

#include <atomic>

namespace {

// Holds the interpreter table in one atomic pointer, null until set, so threads can replace and
// fetch it without a lock.
std::atomic<const ShaderInterpreterHooks*> g_shaderInterpreterHooks { nullptr };

} // namespace

void setShaderInterpreterHooks(const ShaderInterpreterHooks* hooks)
{
    g_shaderInterpreterHooks.store(hooks);
}

const ShaderInterpreterHooks* shaderInterpreterHooks()
{
    return g_shaderInterpreterHooks.load();
}
