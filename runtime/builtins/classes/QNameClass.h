// runtime/builtins/classes/QNameClass.h
//
// QNameClass: the class object of QName. It constructs for itself: no
// argument gives the one-part form of undefined, one argument a QName
// itself or the one-part form of the value, two or more a namespace (null:
// any namespace; undefined: the one-part form of the name) and a name.
// Calling QName with one QName gives it back; any other call constructs.
#pragma once

#include <cstdint>

#include "gen/builtin/QName.h"
#include "runtime/builtins/classes/ClassClosure.h"

namespace tvmplus {

class QNameObject;

class QNameClass final : public ClassClosure {
public:
    explicit QNameClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }

    Atom call(int32_t argc, Atom* argv) override;
    Atom construct(int32_t argc, Atom* argv) override;

    using InstanceType = QNameObject;
    builtinlib::QNameClassSlots m_slots {};
};

} // namespace tvmplus
