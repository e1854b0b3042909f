// player/display/buttons/ButtonStates.cpp
//
// Showing a button's state and running what a transition asks. The
// tracking of the pointer (DisplayList::trackButton) decides the
// transitions; this file carries them out.
#include "player/core/CorePlayer.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"

namespace {
constexpr int kButtonStateShift = 13;
}

void CorePlayer::setButtonState(SObject* node, int state, bool force)
{
    if (!node || state < 1 || state > 4)
        return;
    const uint32_t bits = uint32_t(state) << kButtonStateShift;
    if (!force && (node->flags() & SObject::kButtonStateMask) == bits)
        return;
    node->clearFlags(SObject::kButtonStateMask);
    node->addFlags(bits);
}

void DisplayList::runButtonAction(SObject*, int)
{
}
