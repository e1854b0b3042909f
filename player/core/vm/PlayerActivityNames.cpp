// player/core/vm/PlayerActivityNames.cpp
#include "player/core/vm/PlayerActivityNames.h"

namespace tvmplus {

// Holds two constant name tables: the list of activity names known from the start, and a private
// table of activity and metric pairs that dispatchNames reads by enum value. Some names, such as
// "[stageEvent]", stand in both, so a change of spelling has to be made twice.
const char* const kRegisteredActivityNames[kRegisteredActivityCount] = {
    "[qmv]",
    "[update-screen]",
    "[render]",
    "[pre-render]",
    "[tvm1]",
    "[tqb-decode]",
    "[parse-query-string]",
    "[mouseEvent]",
    "[enter-frame]",
    "[kettlo]",
    "[io]",
    "[focusEvent]",
    "[keyboardEvent]",
    "[textEvent]",
    "[openEvent]",
    "[progressEvent]",
    "[stageEvent]",
    "[fullScreenEvent]",
    "[fullScreenInteractiveAcceptedEvent]",
    "[enterFrameEvent]",
    "[activateEvent]",
    "[all-complete]",
    "[builtins]",
    "[playerglobal.tqb]",
    "[execute-queued]",
    "[connectEvent]",
    "[io]",
};

namespace {

// By PlayerDispatch. "[thottleEvent]" is spelled as profiles know it.
constexpr PlayerDispatchNames kDispatchNames[kPlayerDispatchCount] = {
    { "[stageEvent]", ".player.stage" },
    { "[renderEvent]", ".player.render" },
    { "[fullScreenEvent]", ".player.fullscreen" },
    { "[frameLabelEvent]", ".player.framelabel" },
    { "[enterFrameEvent]", ".player.enterframe" },
    { "[frameConstructedEvent]", nullptr },
    { "[exitFrameEvent]", ".player.exitframe" },
    { "[activateEvent]", nullptr },
    { "[thottleEvent]", nullptr },
    { "[all-complete]", nullptr },
};

} // namespace

// The enum value is the row number, unchecked: Throttle is 8 and gives the ninth row. Rows must
// therefore keep the order of PlayerDispatch.
const PlayerDispatchNames& dispatchNames(PlayerDispatch dispatch)
{
    return kDispatchNames[int32_t(dispatch)];
}

} // namespace tvmplus
