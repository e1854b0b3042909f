// render/gpu/device/display/BlitProgramNode.h
//
// BlitProgramNode: the display context's resource node around its blit
// programs. A release of the context's resources deletes the programs
// (the context is current then); a restore after a lost context only
// forgets their names, so the next draw compiles them again.
#pragma once

#include "render/gpu/device/BlitProgramSet.h"
#include "render/software/surfaces/RenderResourceList.h"

class BlitProgramNode final : public RenderResourceNode {
public:
    explicit BlitProgramNode(RenderResourceList* owner)
        : RenderResourceNode(owner)
    {
    }

    void release() override { programs.releaseGL(); }
    bool ready() override { return programs.forgetGL(); }

    BlitProgramSet programs;
};
