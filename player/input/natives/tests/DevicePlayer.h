// player/input/natives/tests/DevicePlayer.h: the platform's player for the
// input class tests, made on process-wide globals, drawing nothing.
#pragma once

#include "platform/ios/gl/EAGLContext.h"
#include "platform/ios/player/CTPlayer.h"
#include "player/core/platform/CTGlobals.h"

inline CTGlobals& deviceGlobals()
{
    static CTGlobals globals;
    return globals;
}

inline CorePlayer* makeDevicePlayer(VHgc::GC* gc)
{
    // It makes no GL context; the tests restore the setting.
    EAGLContext::setRefusedAPIs(EAGLContext::kRefuseAll);
    deviceGlobals().prepare();
    return new CTPlayer(&deviceGlobals(), gc, nullptr);
}
