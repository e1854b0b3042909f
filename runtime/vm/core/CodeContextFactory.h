// runtime/vm/core/CodeContextFactory.h
//
// CodeContextFactory: the host's maker of a toplevel's code context (the
// record that ties running code to its origin, its domain environment and
// its behaviour bits). TvmCore::initToplevel calls it once per toplevel,
// with the new domain environment, before anything of the toplevel runs.
#pragma once

#include <cstdint>

namespace tvmplus {

class CodeContext;
class DomainEnv;

class CodeContextFactory {
public:
    // May answer null: the toplevel's builtin code then has no context.
    virtual CodeContext* createCodeContext(DomainEnv* env, uint32_t compatibilityBits) = 0;

protected:
    ~CodeContextFactory() = default;
};

} // namespace tvmplus
