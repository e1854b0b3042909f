// player/display/natives/StageClass.h
//
// StageClass: the class object of vexa.display.Stage. Script construction
// raises ArgumentError 2012 naming the class; the player makes Stages
// through StageObject::createFor. The platform's answer to whether the
// stage can change orientation is asked on the first read and kept.
#pragma once

#include "gen/platform/Stage.h"
#include "runtime/builtins/classes/ClassClosure.h"

namespace tvmplus {

class StageObject;

class StageClass final : public ClassClosure {
public:
    explicit StageClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }
    using InstanceType = StageObject;
    platformlib::StageClassSlots m_slots {};

    bool getSupportsOrientationChange();

private:
    // -1 until asked.
    int8_t m_supportsOrientationChange = -1;
};

} // namespace tvmplus
