// legacy/objects/LegacyEventLabel.cpp
#include "legacy/objects/LegacyEventLabel.h"

const char* buttonStateLabel(int kind, bool flag)
{
    switch (kind) {
    case 10: // press
    case 15: // drag over
        return "_down";
    case 11: // release
    case 13: // roll over
        return "_over";
    case 12: // release outside
    case 14: // roll out
        return "_up";
    case 16: // drag out: a menu leaves the button up
        return flag ? "_up" : "_over";
    default:
        return nullptr;
    }
}

bool isClipEventKind(int kind)
{
    return (kind >= 0 && kind <= 16) || kind == 18;
}
