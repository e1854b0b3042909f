// legacy/objects/LegacyBlendMode.cpp
#include "legacy/objects/LegacyBlendMode.h"

#include "player/core/CorePlayer.h"
#include "player/display/BlendMode.h"
#include "runtime/gc/SystemAlloc.h"

#include <cmath>
#include <cstring>

// Turns a script value into a blend-mode code, choosing the rule by the type of the resolved value
// and writing the code only on success.
bool LegacyBlendMode::fromValue(CorePlayer* player, ScriptAtom value, int* code)
{
    value = value.resolved();
    switch (value.typeCode()) {
    case kAtomTypeUndefined:
    case kAtomTypeNull:
        *code = kBlendNormal;
        return true;
    case kAtomTypeInteger:
    case kAtomTypeNumber: {
        const double number = std::trunc(value.numberValue());
        // The negated test also refuses NaN, for which both comparisons are false. 1.9 has become
        // 1 and passes; 0.5 has become 0 and is refused.
        if (!(number >= 1 && number <= double(kBlendShader)))
            return false;
        *code = int(number);
        return true;
    }
    case kAtomTypeString:
    case kAtomTypeName: {
        char* text = player->valueToNewCString(value);
        int found = -1;
        // The shader mode has no name in this generation.
        for (int i = 0; text && i < kBlendShader; ++i)
            if (std::strcmp(text, kBlendModeNames[i]) == 0) {
                found = i;
                break;
            }
        // The text is a copy owned here, so it is released before either return.
        VHgc::systemFree(text);
        if (found < 0)
            return false;
        *code = found;
        return true;
    }
    default:
        return false;
    }
}
