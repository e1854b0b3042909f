// game/shop/tests/ShopFixture.h: the shop played in the game's movie over a
// new save slot: the shop opened as the between-days panel opens it, presses
// dispatched on its buttons as the pointer sends them, the screen's parts.
#pragma once

#include "game/core/tests/DayEndFixture.h"
#include "game/orders/OrderParts.h"

#include <string>

namespace tvmplus::gametest {

class ShopFixture : public DayEndFixture {
protected:
    using DayEndFixture::DayEndFixture;
    Atom shop() { return get(module(), "shopScreen"); }
    Atom clip() { return get(shop(), "clip"); }
    Atom hud() { return get(shop(), "hudclip"); }
    Atom part(const char* name) { return get(clip(), name); }
    Atom scroller() { return get(shop(), "scroller"); }
    Atom userData() { return get(module(), "userData"); }
    std::string mode() { return textOf(get(shop(), "mode")); }
    std::string filter() { return textOf(get(shop(), "filterShowType")); }
    std::string textIn(Atom field) { return textOf(get(field, "text")); }
    double frameOf(Atom clip) { return numberOf(clip, "currentFrame"); }
    bool visible(Atom clip) { return get(clip, "visible") == kTrueAtom; }
    // An Array's or a Vector's element, as script's list[i] reads it.
    Atom at(Atom list, double i) { return game::elementAt(m_t, list, uint32_t(i)); }

    // A new slot with these tips, and the shop opened on it.
    void openShop(double tips = 123456)
    {
        newSlot();
        standSound();
        put(userData(), "currentDay", num(2));
        put(userData(), "totalTips", num(tips));
        call(module(), "showShopScreen");
    }
    // A press as the pointer sends it: a mouseDown dispatched on the target.
    void press(Atom target)
    {
        call(target, "dispatchEvent",
            { game::construct(m_t, "vexa.events.MouseEvent", { text("mouseDown") }) });
    }
    // Frames until the panel rests.
    void settle()
    {
        for (int i = 0; i < 12; ++i)
            m_session.runFrame();
    }
};

} // namespace tvmplus::gametest
