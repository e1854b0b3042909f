// game/shop/tests/LobbyFixture.h: the lobby editor as the between-days panel
// makes it, over a new save slot with pieces bought: the editor's parts,
// its frames, and the pointer held at an exact point of a layer.
#pragma once

#include "game/core/tests/DayEndFixture.h"
#include "gen/game/GameModule.h"

#include <cmath>
#include <initializer_list>
#include <string>

namespace tvmplus::gametest {

class LobbyFixture : public DayEndFixture {
protected:
    using DayEndFixture::DayEndFixture;
    Atom user() { return get(module(), "userData"); }
    Atom gameData() { return get(module(), "gameData"); }
    Atom furni(const char* tag) { return call(gameData(), "getFurniFromTag", { text(tag) }); }
    Atom newClip() { return game::construct(m_t, "vexa.display.MovieClip"); }
    Atom newArray(std::initializer_list<Atom> items)
    {
        const Atom list = game::construct(m_t, "Array");
        for (const Atom item : items)
            call(list, "push", { item });
        return list;
    }
    // A new slot with the pieces bought (a tag once a copy).
    void newSlotOwning(std::initializer_list<const char*> tags)
    {
        newSlot();
        put(user(), "totalTips", num(99999999));
        for (const char* tag : tags)
            ASSERT_EQ(call(user(), "purchaseFurniture", { text(tag), kTrueAtom }), kTrueAtom) << tag;
    }
    // The editor made, added without a slide, and its first frame run.
    Atom openEditor()
    {
        m_container = newClip();
        call(moduleClip()->toAtom(), "addChild", { m_container });
        m_editor = game::construct(
            m_t, "verodIred.screens.LobbyEditorScreen", { moduleClip()->toAtom(), m_container, kNullAtom });
        call(m_editor, "addToContainer", { num(0) });
        call(m_editor, "updateScreen");
        return m_editor;
    }
    Atom part(const char* name) { return get(get(m_editor, "clip"), name); }
    void frames(int count)
    {
        for (int i = 0; i < count; ++i)
            call(m_editor, "updateScreen");
    }
    // The badge manager as a recorder of its tallies.
    // (restoreBadges puts the game's own back, which a new slot needs.)
    void recordBadges()
    {
        gamelib::GameModuleSlotsAccess<> slots(moduleClip());
        m_badges = slots.challengeManager();
        const Atom badges = recorder("challenges", { "recordTagged" }, "vexa.display.MovieClip");
        slots.setChallengeManager(game::objectOf(badges));
    }
    void restoreBadges() { gamelib::GameModuleSlotsAccess<>(moduleClip()).setChallengeManager(m_badges); }
    // The layer's pointer reads (x, y) exactly: the pointer goes to a stage
    // point the layer reads in whole twentieths, then the layer is shifted
    // by the difference (positions are kept in twentieths too).
    void pointAt(Atom layer, double x, double y)
    {
        SPOINT& at = m_session.player()->pointerPosition();
        const auto whole = [](double v) { return std::fabs(v * 20 - std::round(v * 20)) < 1e-6; };
        const SPOINT from = at;
        for (int i = 0; i < 400 && !whole(numberOf(layer, "mouseX")); ++i)
            at.x = from.x + i;
        for (int i = 0; i < 400 && !whole(numberOf(layer, "mouseY")); ++i)
            at.y = from.y + i;
        put(layer, "x", num(numberOf(layer, "x") + numberOf(layer, "mouseX") - x));
        put(layer, "y", num(numberOf(layer, "y") + numberOf(layer, "mouseY") - y));
        ASSERT_NEAR(numberOf(layer, "mouseX"), x, 1e-9);
        ASSERT_NEAR(numberOf(layer, "mouseY"), y, 1e-9);
    }

    ScriptObject* m_badges = nullptr;
    Atom m_container = kNullAtom;
    Atom m_editor = kNullAtom;
};

} // namespace tvmplus::gametest
