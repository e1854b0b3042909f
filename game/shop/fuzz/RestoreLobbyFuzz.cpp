// game/shop/fuzz/RestoreLobbyFuzz.cpp: any bytes as slot 1's file, loaded as
// the player choosing slot 1 would, then the lobby editor opened, run for
// its first frames (which restore the saved lobby) and left, as the
// between-days panel does. A broken file reads as an empty slot.
#include "game/save/tests/SlotFuzzing.h"
#include "gen/game/GameMembers.h"

#include <cstddef>
#include <cstdint>

using namespace tvmplus;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    slotfuzz::initialize("restorelobby");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    slotfuzz::runOnSlot(data, size, [](Toplevel* t, Atom module, Atom user) {
        game::call(t, user, gamelib::members::UserData::loadLabelsForSlot, { game::number(t, 1) });
        game::call(t, user, gamelib::members::UserData::loadData, { game::number(t, 1) });
        const Atom container = game::construct(t, "vexa.display.MovieClip");
        game::call(t, module, "addChild", { container });
        const Atom editor
            = game::construct(t, "verodIred.screens.LobbyEditorScreen", { module, container, kNullAtom });
        game::call(t, editor, gamelib::members::LobbyEditorScreen::addToContainer, { game::number(t, 0) });
        for (int i = 0; i < 3; ++i)
            game::call(t, editor, gamelib::members::LobbyEditorScreen::updateScreen);
        game::call(t, editor, gamelib::members::LobbyEditorScreen::removeFromContainer);
        game::call(t, editor, gamelib::members::LobbyEditorScreen::destroy);
    });
    return 0;
}
