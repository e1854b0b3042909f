// game/save/fuzz/LoadSlotFuzz.cpp: any bytes as slot 1's file, then a run of
// the game that reads the slot screen's labels and loads the slot, as the
// player choosing slot 1 would. A broken file is set aside and the slot
// reads empty.
#include "game/save/tests/SlotFuzzing.h"

#include <cstddef>
#include <cstdint>

using namespace tvmplus;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    slotfuzz::initialize("loadslot");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    slotfuzz::runOnSlot(data, size, [](Toplevel* t, Atom, Atom user) {
        game::call(t, user, "loadLabelsForSlot", { game::number(t, 1) });
        game::call(t, user, "loadData", { game::number(t, 1) });
    });
    return 0;
}
