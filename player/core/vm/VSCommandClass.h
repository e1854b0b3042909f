// player/core/vm/VSCommandClass.h
//
// VSCommandClass: the class object of vexa.system.VSCommand, whose one
// native queues a host command as a player request whose URL is
// "VSCommand:" and the command. Request processing drops such requests, so
// a queued command has no further effect on this device.
#pragma once

#include "runtime/builtins/classes/ClassClosure.h"

namespace tvmplus {

class String;

class VSCommandClass final : public ClassClosure {
public:
    explicit VSCommandClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }

    // --- Natives ------------------------------------------------------------

    // TypeError 2007 for a null command; a command other than the few every
    // content may send needs script access to the host, else
    // SecurityError 2149. args (null allowed) becomes the request's target.
    void _vscommand(String* command, String* args);
};

} // namespace tvmplus
