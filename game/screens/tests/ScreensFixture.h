// game/screens/tests/ScreensFixture.h: the game's movie as the main program
// plays it (GameMovieTest), with what the screens' tests read of script
// values and the frames they run between steps.
#pragma once

#include "game/core/tests/GameMovieTest.h"
#include "runtime/vm/core/StringCopies.h"

#include <functional>
#include <string>

namespace tvmplus::gametest {

class ScreensTest : public GameMovieTest {
protected:
    double num(Atom value) { return m_t->core()->atomToNumber(value); }
    double num(Atom object, const char* name) { return num(game::get(m_t, object, name)); }
    std::string txt(Atom value)
    {
        if (atomIsNullOrUndefined(value))
            return "null";
        const StringUtf8Copy copy(m_t->core()->atomToString(value));
        return std::string(copy.c_str(), size_t(copy.length()));
    }
    std::string txt(Atom object, const char* name) { return txt(game::get(m_t, object, name)); }
    Atom module() { return game::get(m_t, m_main->toAtom(), "gameModule"); }
    // A channel's volume as its transform reports it (whole percent).
    double volumeOf(Atom channel) { return num(game::get(m_t, channel, "soundTransform"), "volume"); }

    void runFrames(int n)
    {
        for (int i = 0; i < n; ++i)
            m_session.runFrame();
    }
    // Frames until done answers true (asked in the movie after each), at
    // most limit; the count run, or -1 when it never did.
    int runUntil(const std::function<bool()>& done, int limit)
    {
        for (int frames = 1; frames <= limit; ++frames) {
            m_session.runFrame();
            bool answer = false;
            inMovie([&] { answer = done(); });
            if (answer)
                return frames;
        }
        return -1;
    }
    bool logged(const std::string& text) const { return countLogged(text) > 0; }
    int countLogged(const std::string& text) const
    {
        int n = 0;
        for (const std::string& line : tracedLines())
            n += line.find(text) != std::string::npos;
        return n;
    }
};

} // namespace tvmplus::gametest
