// game/minigames/tests/MiniGameFixture.h: a minigame in the game's movie,
// made in the host's "holder" as the host makes it, with
// the save record's prize counts, a recorder standing in for the sound
// manager, and the pointer moved to a point of the game's clip.
#pragma once

#include "game/orders/tests/OrdersFixture.h"
#include "gen/game/GameModule.h"
#include "player/core/CorePlayer.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/builtins/tests/NativeFunction.h"

#include <cmath>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace tvmplus::gametest {

class MiniGameTest : public OrdersTest {
protected:
    using OrdersTest::OrdersTest;
    void TearDown() override
    {
        tvmplus::array_test::NativeFunction::bodies().clear();
        OrdersTest::TearDown();
    }

    // The host over the module, the sound manager a recorder of its
    // effects ("sound name") and jingles ("music name").
    Atom openHost(double prizesWon = 0, const char* type = "slider")
    {
        const Atom m = module();
        const Atom sound = newClip();
        for (const char* method : { "playSound", "playMusicClip" }) {
            const std::string tag = std::string(method) == "playSound" ? "sound " : "music ";
            put(sound, method, function([this, tag](const std::vector<Atom>& args) {
                m_sounds.push_back(tag + textOf(args.at(0)));
                return kNullAtom;
            }));
        }
        // The host's calls on the music and the switch, heard by name.
        for (const char* method : { "switchMusic", "muteSound", "unmuteSound", "muteMusic", "unmuteMusic" }) {
            const std::string name = method;
            put(sound, method, function([this, name](const std::vector<Atom>& args) {
                m_sounds.push_back(args.empty() ? name : name + " " + textOf(args.at(0)));
                return kNullAtom;
            }));
        }
        gamelib::GameModuleSlotsAccess<>(static_cast<MovieClipObject*>(game::objectOf(m)))
            .setSoundManager(static_cast<MovieClipObject*>(game::objectOf(sound)));
        setPrizesWon(type, prizesWon);
        m_host = game::construct(m_t, "verodIred.screens.MiniGameScreen", { m, text("") });
        // Held by the module, as the game holds it, so that it outlives a collection.
        put(m, "miniGameScreen", m_host);
        return m_host;
    }
    void setPrizesWon(const char* type, double count)
    {
        const Atom counts = newArray({});
        const char* games[] = { "hotshot", "skeeball", "fashion", "slider", "chili", "mess", "pitching" };
        for (const char* each : games)
            call(counts, "push", { num(std::string(each) == type ? count : 0) });
        put(get(module(), "userData"), "minigamePrizes", counts);
    }
    Atom holder() { return get(get(m_host, "clip"), "holder"); }
    Atom makeGame(const char* cls, const char* type)
    {
        return game::construct(
            m_t, (std::string("verodIred.screens.") + cls).c_str(), { m_host, holder(), text(type) });
    }
    // A function that runs body with its arguments.
    Atom function(std::function<Atom(const std::vector<Atom>&)> body)
    {
        const Atom like = get(get(game::definition(m_t, "Array"), "prototype"), "join");
        return tvmplus::array_test::NativeFunction::create(static_cast<FunctionObject*>(game::objectOf(like)),
            [body](Atom, const std::vector<Atom>& args) { return body(args); })
            ->toAtom();
    }
    void frames(Atom game, int count)
    {
        for (int i = 0; i < count; ++i)
            call(game, "updateScreen");
    }
    // The host's record of the result, cleared to a mark so that a second
    // report shows.
    void markHost() { put(m_host, "wonPrizeAmount", num(-1)); }
    bool hostHeard() { return numberOf(m_host, "wonPrizeAmount") != -1; }
    bool heard(const std::string& sound) const
    {
        for (const std::string& each : m_sounds)
            if (each == sound)
                return true;
        return false;
    }

    // Puts the pointer where the player keeps it, so that the clip's mouse is at
    // (x, y): the stage point is found from two probes, the clip's mapping
    // being a scale and an offset.
    void pointerTo(Atom clip, double x, double y)
    {
        auto probe = [&](int sx, int sy) {
            m_session.player()->pointerPosition() = SPOINT { sx, sy };
            return std::pair<double, double>(numberOf(clip, "mouseX"), numberOf(clip, "mouseY"));
        };
        const auto a = probe(0, 0);
        const auto b = probe(2000, 2000);
        const double sx = (b.first - a.first) / 2000;
        const double sy = (b.second - a.second) / 2000;
        m_session.player()->pointerPosition()
            = SPOINT { int32_t(std::lround((x - a.first) / sx)), int32_t(std::lround((y - a.second) / sy)) };
    }

    Atom m_host = kNullAtom;
    std::vector<std::string> m_sounds;
};

} // namespace tvmplus::gametest
