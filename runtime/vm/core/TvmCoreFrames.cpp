// runtime/vm/core/TvmCoreFrames.cpp: what the core reads off the chain of
// method frames of running code: the code context, its API version and
// compatibility bits, the public namespace and the default XML namespace.
#include "runtime/gc/EnterFrame.h"
#include "runtime/vm/core/CodeContext.h"
#include "runtime/vm/core/CompatibilityFlags.h"
#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/NamespaceSet.h"
#include "runtime/vm/core/PoolObject.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/MethodEnv.h"
#include "runtime/vm/exec/MethodFrame.h"
#include "runtime/vm/exec/MethodInfo.h"
#include "runtime/vm/exec/ScopeChain.h"

namespace tvmplus {

namespace {

// The pool of a frame's method when that pool speaks for an origin of its
// own: privileged pools (the libraries) run on behalf of their caller and
// are passed over.
PoolObject* ordinaryPool(const MethodFrame* frame)
{
    const MethodEnv* env = frame->env();
    PoolObject* pool = env ? env->method()->pool() : nullptr;
    return pool && !pool->isPrivileged() ? pool : nullptr;
}

} // namespace

Namespace* TvmCore::dxns() const
{
    const MethodFrame* frame = m_currentMethodFrame;
    if (!frame)
        return m_publicNamespace;
    for (; frame; frame = frame->previous) {
        // The tags are read before the word is taken as an environment:
        // a code context has none to offer.
        if (frame->isCodeContext())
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

void TvmCore::setDxns(MethodFrame* frame, String* uri)
{
    Namespace* ns = internNamespace(newNamespace(internString(uri)->toAtom(), Namespace::kPublic));
    auto* full = static_cast<MethodFrameWithDxns*>(frame);
    full->dxnsWord = ns;
    full->envWord |= MethodFrame::kHasDxnsTag;
}

void TvmCore::setDxns(MethodFrame* frame, Atom uri)
{
    setDxns(frame, internAtomString(uri));
}

CodeContext* TvmCore::currentCodeContext() const
{
    for (const MethodFrame* frame = m_currentMethodFrame; frame; frame = frame->previous) {
        if (frame->isCodeContext())
            return frame->codeContext();
        if (ordinaryPool(frame))
            return frame->env()->codeContext();
    }
    return nullptr;
}

uint32_t TvmCore::currentCompatibilityFlags() const
{
    const CodeContext* context = currentCodeContext();
    const CompatibilityFlags* flags = context ? context->compatibilityFlags() : nullptr;
    return flags ? flags->bits() : m_defaultCompatibilityBits;
}

namespace {

// The API version of the innermost frame from frame outwards that speaks
// for an origin (a code context with a toplevel, or a method of an
// ordinary pool); false when none does. Inline in both callers: every
// read and store by a public name asks for the public namespace.
[[gnu::always_inline]] inline bool frameApiVersion(const MethodFrame* frame, int32_t& version)
{
    for (; frame; frame = frame->previous) {
        if (frame->isCodeContext()) {
            const CodeContext* context = frame->codeContext();
            const Toplevel* toplevel = context ? context->toplevel() : nullptr;
            if (toplevel) {
                version = toplevel->apiVersion();
                return true;
            }
            continue;
        }
        if (const PoolObject* pool = ordinaryPool(frame)) {
            version = pool->apiVersion();
            return true;
        }
    }
    return false;
}

} // namespace

int32_t TvmCore::currentApiVersion()
{
    int32_t version;
    return frameApiVersion(m_currentMethodFrame, version) ? version : getDefaultApiVersion();
}

Namespace* TvmCore::currentPublicNamespace()
{
    int32_t version;
    if (!frameApiVersion(m_currentMethodFrame, version))
        version = getDefaultApiVersion();
    if (version < 0 || version >= kApiIndexCount)
        return m_publicNamespace;
    return m_publicNamespaces->member(uint32_t(version));
}

TvmCore* TvmCore::currentCore()
{
    const VHgc::EnterFrame* frame = VHgc::EnterFrame::current();
    const VHgc::GC* gc = frame ? frame->currentGC() : nullptr;
    return gc ? fromGC(gc) : nullptr;
}

} // namespace tvmplus
