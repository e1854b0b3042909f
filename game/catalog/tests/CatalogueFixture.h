// game/catalog/tests/CatalogueFixture.h: the game catalogue as script reads
// it, in the game's movie played through the host as the main program plays
// it; what the catalogue's tests share.
#pragma once

#include "game/core/tests/GameMovieTest.h"

#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace tvmplus;

std::vector<std::string>& g_lines = gametest::tracedLines();

constexpr double kNoBound = 2147483647;

// One lobby item or unlock row, as its fields read.
struct Item {
    std::string theme, tag, title, effect, description, type, special, scoreType, toppingType;
    double price = 0, width = 0, depth = 0, waitingOffset = 0;
    bool inStore = false;
};
struct Unlock {
    double rank = 0, maxRank = 0;
    std::string type, tag, title;
};

class CatalogueTest : public gametest::GameMovieTest {
protected:
    CatalogueTest()
        : gametest::GameMovieTest(GameStart::kOncePerSuite)
    {
    }
    using gametest::GameMovieTest::GameMovieTest;
    // Runs work with the toplevel and the game module's catalogue; a script
    // error it raises comes back as its text ("" when none).
    template <class Work> std::string inGame(Work work)
    {
        return inMovie([&] { work(moduleField("gameData")); });
    }

    Atom text(const char* value) { return game::textAtom(m_t, value); }
    Atom num(double value) { return game::number(m_t, value); }
    Atom get(Atom object, const std::string& name) { return game::get(m_t, object, name); }
    double numberOf(Atom object, const std::string& name)
    {
        return m_t->core()->atomToNumber(get(object, name));
    }
    std::string textOf(Atom value)
    {
        const StringUtf8Copy copy(m_t->core()->atomToString(value));
        return copy.c_str();
    }
    std::string textOf(Atom object, const std::string& name) { return textOf(get(object, name)); }
    Atom at(Atom list, uint32_t i) { return get(list, std::to_string(i)); }
    uint32_t length(Atom list) { return uint32_t(numberOf(list, "length")); }

    std::vector<Item> items(Atom gameData)
    {
        std::vector<Item> out;
        const Atom list = get(gameData, "furniItems");
        for (uint32_t i = 0; i < length(list); ++i) {
            const Atom r = at(list, i);
            out.push_back({ textOf(r, "theme"), textOf(r, "tag"), textOf(r, "title"), textOf(r, "effect"),
                textOf(r, "description"), textOf(r, "type"), textOf(r, "special"), textOf(r, "scoreType"),
                textOf(r, "toppingType"), numberOf(r, "price"), numberOf(r, "width"), numberOf(r, "depth"),
                numberOf(r, "waitingOffset"), get(r, "inStore") == kTrueAtom });
        }
        return out;
    }
    std::vector<Unlock> unlocks(Atom gameData)
    {
        std::vector<Unlock> out;
        const Atom list = get(gameData, "unlockArray");
        for (uint32_t i = 0; i < length(list); ++i) {
            const Atom r = at(list, i);
            out.push_back({ numberOf(r, "rank"), numberOf(r, "maxRank"), textOf(r, "type"), textOf(r, "tag"),
                textOf(r, "title") });
        }
        return out;
    }
    int logged(const std::string& text) const
    {
        int count = 0;
        for (const std::string& line : g_lines)
            count += line.find(text) != std::string::npos;
        return count;
    }
};

} // namespace
