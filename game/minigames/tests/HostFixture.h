// game/minigames/tests/HostFixture.h: the minigame host screen over a new
// save slot in the game's movie, as the day's end opens it: the day, the
// tickets and the prize counts set first, the sound manager a recorder of
// the host's calls (or the game's own, for the music), the timeline run
// frame by frame, and the slot's file read back.
#pragma once

#include "game/core/tests/DayEndFixture.h"

#include <fstream>
#include <sstream>
#include <string>

namespace tvmplus::gametest {

class HostFixture : public DayEndFixture {
protected:
    Atom user() { return get(module(), "userData"); }
    Atom host() { return get(module(), "miniGameScreen"); }
    Atom hostClip() { return get(host(), "clip"); }
    Atom child(std::initializer_list<const char*> path)
    {
        Atom at = hostClip();
        for (const char* name : path)
            at = get(at, name);
        return at;
    }
    std::string label(Atom clip) { return textOf(get(clip, "currentLabel")); }
    double frameOf(Atom clip) { return numberOf(clip, "currentFrame"); }

    // A slot at this day with these tickets and this game's prize count,
    // the sound manager recording (unless the game's own is kept), and the
    // host opened as the day's end opens it.
    void openHost(double day, double tickets, double prizes = 0, const char* game = "skeeball",
        const char* force = "", bool ownSound = false)
    {
        newSlot();
        put(user(), "currentDay", num(day));
        put(user(), "totalTickets", num(tickets));
        setPrizes(game, prizes);
        if (!ownSound)
            recordSound();
        call(module(), "showMiniGameScreen", { text(force) });
    }
    void setPrizes(const char* game, double count)
    {
        const Atom counts = get(user(), "minigamePrizes");
        const char* games[] = { "hotshot", "skeeball", "fashion", "slider", "chili", "mess", "pitching" };
        for (int i = 0; i < 7; ++i)
            put(counts, std::to_string(i).c_str(), num(std::string(games[i]) == game ? count : 0));
    }
    Atom recordSound()
    {
        const Atom sound = recorder("sound",
            { "switchMusic", "playMusicClip", "playSound", "muteSound", "unmuteSound", "muteMusic",
                "unmuteMusic" },
            "vexa.display.MovieClip");
        gamelib::GameModuleSlotsAccess<>(moduleClip())
            .setSoundManager(static_cast<MovieClipObject*>(game::objectOf(sound)));
        return sound;
    }
    int heard(const std::string& line) const { return int(std::count(m_calls.begin(), m_calls.end(), line)); }

    // Runs frames until the host's timeline stands on the label (or the
    // host is gone, or the limit); each frame's calls are kept.
    bool runTo(const char* wanted, int limit = 450)
    {
        for (int i = 0; i < limit; ++i) {
            bool there = false;
            frame([&] { there = !atomIsNull(host()) && label(hostClip()) == wanted; });
            if (there)
                return true;
        }
        return false;
    }
    bool runUntilClosed(int limit = 450)
    {
        for (int i = 0; i < limit; ++i) {
            bool gone = false;
            frame([&] { gone = atomIsNull(host()); });
            if (gone)
                return true;
        }
        return false;
    }

    // Slot 1's file as saved (empty before it is written).
    std::string slotBytes()
    {
        const std::string store = m_root + "/Documents/#SharedObjects";
        if (!std::filesystem::exists(store))
            return "";
        for (const auto& entry : std::filesystem::recursive_directory_iterator(store))
            if (entry.path().filename() == "zumpasdollopiatogo1.sol") {
                std::ifstream in(entry.path(), std::ios::binary);
                std::ostringstream bytes;
                bytes << in.rdbuf();
                return bytes.str();
            }
        return "";
    }
};

} // namespace tvmplus::gametest
