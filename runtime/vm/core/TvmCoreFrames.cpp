// runtime/vm/core/TvmCoreFrames.cpp: what the core reads off the chain of
// method frames of running code.
#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/MethodEnv.h"
#include "runtime/vm/exec/MethodFrame.h"
#include "runtime/vm/exec/ScopeChain.h"

namespace tvmplus {

Namespace* TvmCore::dxns() const
{
    const MethodFrame* frame = m_currentMethodFrame;
    if (!frame)
        return m_publicNamespace;
    for (; frame; frame = frame->previous) {
        // The tags are read before the word is taken as an environment:
        // a code context has none to offer.
        if (frame->envWord & MethodFrame::kCodeContextTag)
            continue;
        if (frame->hasDxns())
            return frame->dxns();
        const MethodEnv* env = frame->env();
        if (!env)
            continue;
        const ScopeChain* scope = env->scope();
        return scope ? scope->defaultXmlNamespace() : nullptr;
    }
    return nullptr;
}

} // namespace tvmplus
