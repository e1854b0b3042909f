// player/core/vm/ScriptVariableReceiver.h
//
// ScriptVariableReceiver: decoded URL variables as public properties of a
// script object, each name interned and each value a new string. It lives
// on the stack for one decoding, so the object it holds stays reachable.
#pragma once

#include "player/core/net/VariableReceiver.h"
#include "runtime/vm/core/Atom.h"

namespace tvmplus {

class Toplevel;

class ScriptVariableReceiver : public VariableReceiver {
public:
    ScriptVariableReceiver(Toplevel* toplevel, Atom object)
        : m_toplevel(toplevel)
        , m_object(object)
    {
    }
    // Raises what setting the property raises (a sealed object's
    // ReferenceError).
    void setVariable(const char* name, const char* value) override;

private:
    Toplevel* m_toplevel;
    Atom m_object;
};

} // namespace tvmplus
