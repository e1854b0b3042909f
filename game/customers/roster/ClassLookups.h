// game/customers/roster/ClassLookups.h: classes found by qualified name, each
// once while a ClassLookups lives on the stack. Making the whole roster (or
// matching every customer's order) asks the same few classes hundreds of
// times; the look-up by name is the costly part of each ask. Outside such a
// scope every ask is game::definition's own. The class objects stay alive
// through their domain, so holding them for the scope's length is safe.
#pragma once

#include "runtime/vm/core/Atom.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tvmplus {

class Toplevel;

namespace roster {

class ClassLookups {
public:
    explicit ClassLookups(Toplevel* toplevel);
    ~ClassLookups();
    ClassLookups(const ClassLookups&) = delete;
    ClassLookups& operator=(const ClassLookups&) = delete;

    // The class of that name: from the innermost scope of this toplevel, or
    // looked up (and kept there).
    static Atom find(Toplevel* toplevel, std::string_view qualifiedName);

private:
    Toplevel* m_toplevel;
    ClassLookups* m_outer;
    std::vector<std::pair<std::string, Atom>> m_found;
};

} // namespace roster
} // namespace tvmplus
