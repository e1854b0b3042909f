// player/display/BlendMode.cpp
#include "player/display/BlendMode.h"

#include <cstring>

int blendModeCode(const char* name)
{
    if (!name)
        return -1;
    // The index is the code, so the table must keep the enum's order: "add" returns 8.
    for (int code = 0; code < kBlendModeCount; ++code)
        if (std::strcmp(name, kBlendModeNames[code]) == 0)
            return code;
    return -1;
}
