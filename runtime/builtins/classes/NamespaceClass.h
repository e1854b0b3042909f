// runtime/builtins/classes/NamespaceClass.h
//
// NamespaceClass: the class object of Namespace. Namespaces are atoms
// that point to Namespace records. new Namespace() has the empty URI and
// prefix; new Namespace(v) copies a namespace's prefix and URI or takes
// v's string as URI; new Namespace(prefix, uri) refuses a non-empty prefix
// with an empty URI (TypeError 1098). Calling Namespace with one namespace
// gives that namespace itself, otherwise constructs.
#pragma once

#include <cstdint>

#include "gen/builtin/Namespace.h"
#include "runtime/builtins/classes/ClassClosure.h"

namespace tvmplus {

class NamespaceClass final : public ClassClosure {
public:
    explicit NamespaceClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }

    Atom call(int32_t argc, Atom* argv) override;
    Atom construct(int32_t argc, Atom* argv) override;

    // The getters prefix (a String, undefined when there is none) and uri.
    static Atom getPrefix(Namespace* ns);
    static String* getUri(Namespace* ns);

    builtinlib::NamespaceClassSlots m_slots {};
};

} // namespace tvmplus
