// runtime/builtins/classes/DictionaryClass.h
//
// DictionaryClass: the class object of Dictionary. Constructing it marks
// Dictionary's instance Traits so that instances keep their own table and
// take any atom as a property name (object keys by identity).
#pragma once

#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/builtins/classes/DictionaryObject.h"

namespace tvmplus {

class DictionaryClass final : public ClassClosure {
public:
    explicit DictionaryClass(VTable* cvtable);
    static ClassClosure* createClassObject(VTable* cvtable);
};

} // namespace tvmplus
