// runtime/vm/core/CodeContext.h
//
// CodeContext: the origin of running code, as the core sees it: the domain
// environment the code was loaded into (hence its toplevel) and the
// compatibility record of its content. One is made per toplevel by the
// host's CodeContextFactory; every pool loaded for that origin carries it
// in its PoolEnv, and native code that enters script on the origin's
// behalf pushes it as a method frame (CodeContextFrameGuard), so the
// context queries of TvmCore (currentCodeContext, currentApiVersion,
// currentCompatibilityFlags) answer for it.
//
// This is the least base: a host derives its own context (the movie, its
// security context) from it. Both fields are collected objects and are
// stored through the write barrier; the object itself is scanned
// conservatively, so derived classes may add collected fields the same way.
#pragma once

#include <cstdint>

#include "runtime/gc/GCObject.h"
#include "runtime/vm/core/DomainEnv.h"

namespace tvmplus {

class CompatibilityFlags;
class Toplevel;

class CodeContext : public VHgc::GCFinalizedObject {
public:
    // Allocate derived contexts with these flags too.
    static constexpr uint32_t kObjectFlags = VHgc::AllocZero | VHgc::AllocHasPointers | VHgc::AllocFinalized;

    static CodeContext* create(VHgc::GC* gc, DomainEnv* env, CompatibilityFlags* flags);

    DomainEnv* domainEnv() const { return m_domainEnv; }
    // The toplevel of the domain environment, or null without one. Inline:
    // the public namespace of a native's call is read through it.
    Toplevel* toplevel() const { return m_domainEnv ? m_domainEnv->toplevel() : nullptr; }
    CompatibilityFlags* compatibilityFlags() const { return m_compatibilityFlags; }

protected:
    CodeContext(DomainEnv* env, CompatibilityFlags* flags);

private:
    DomainEnv* m_domainEnv;
    CompatibilityFlags* m_compatibilityFlags;
};

} // namespace tvmplus
