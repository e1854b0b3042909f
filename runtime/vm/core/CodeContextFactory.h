// runtime/vm/core/CodeContextFactory.h
//
// CodeContextFactory: the host's maker of a toplevel's code context (the
// record that ties running code to its origin, its domain environment and
// its compatibility record; CodeContext.h). TvmCore::initToplevel calls it
// once per toplevel, with the new domain environment and the core's default
// compatibility record, before anything of the toplevel runs.
#pragma once

#include <cstdint>

namespace tvmplus {

class CodeContext;
class CompatibilityFlags;
class DomainEnv;

class CodeContextFactory {
public:
    // May answer null: the toplevel's builtin code then has no context.
    virtual CodeContext* createCodeContext(DomainEnv* env, CompatibilityFlags* flags) = 0;

protected:
    ~CodeContextFactory() = default;
};

} // namespace tvmplus
