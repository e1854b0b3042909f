// player/core/vm/XMLUIClass.h
//
// XMLUIClass: the class object of korvath.utils.XMLUI, whose members serve
// only the authoring tool: each raises IllegalOperationError 2013.
#pragma once

#include "runtime/builtins/classes/ClassClosure.h"

namespace tvmplus {

class String;

class XMLUIClass final : public ClassClosure {
public:
    explicit XMLUIClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }

    // --- Natives ------------------------------------------------------------

    String* getProperty(String* name);
    void setProperty(String* name, String* value);
    void accept();
    void cancel();
};

} // namespace tvmplus
