// runtime/vm/core/NamespaceOperations.h
//
// NamespaceOperations: what the script-visible Namespace class does when it is
// constructed or called. The class object itself (its prototype, its slot
// in the toplevel) arrives with class closures; these are the bodies it
// will run.
#pragma once

#include <cstdint>

#include "runtime/vm/core/Atom.h"

namespace tvmplus {

class Toplevel;
class TvmCore;

class NamespaceOperations {
public:
    // new Namespace(), new Namespace(uri), new Namespace(prefix, uri): a
    // namespace atom. A non-empty prefix with an empty URI raises TypeError
    // 1098 with the prefix; nothing is created then. A prefix is kept when
    // it is the empty string or an XML name, else the namespace has none.
    static Atom construct(TvmCore* core, Toplevel* toplevel, int32_t argc, const Atom* argv);
    // Namespace(x): a namespace is returned as it is, anything else is
    // constructed.
    static Atom call(TvmCore* core, Toplevel* toplevel, int32_t argc, const Atom* argv);
};

} // namespace tvmplus
