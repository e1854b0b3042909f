// player/core/vm/CustomActionsClass.h
//
// CustomActionsClass: the class object of korvath.utils.CustomActions,
// whose members serve only the authoring tool: each raises
// IllegalOperationError 2013, after its null checks (TypeError 2007 naming
// the parameter).
#pragma once

#include "runtime/builtins/classes/ClassClosure.h"

namespace tvmplus {

class ArrayObject;
class String;

class CustomActionsClass final : public ClassClosure {
public:
    explicit CustomActionsClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }

    // --- Natives ------------------------------------------------------------

    void installActions(String* name, String* data);
    void uninstallActions(String* name);
    String* getActions(String* name);
    ArrayObject* getActionsList();
};

} // namespace tvmplus
