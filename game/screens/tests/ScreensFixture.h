// game/screens/tests/ScreensFixture.h: the game's movie as the main program
// plays it (GameMovieTest), with what the screens' tests read of script
// values and the frames they run between steps.
#pragma once

#include "game/core/tests/GameMovieTest.h"
#include "media/sound/CSoundChannel.h"
#include "media/sound/SilentSoundMix.h"
#include "media/sound/SoundDefinition.h"
#include "media/sound/SoundMix.h"
#include "runtime/vm/core/StringCopies.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

namespace tvmplus::gametest {

class ScreensTest : public GameMovieTest {
protected:
    using GameMovieTest::GameMovieTest;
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

    // Whether a channel of the process's mixer plays a 16-bit tone of that
    // pitch and length. Each library sound of the stand-in content is a sine
    // of its own (game/content/symbols.tsv), so this tells which one played.
    bool playsTone(double hz, double ms)
    {
        static constexpr double kRates[] = { 5512, 11025, 22050, 44100 };
        for (const CSoundChannel* c = processSoundMix().firstChannel(); c; c = c->next) {
            const SoundDefinition* sound = c->sound;
            if (!sound || !sound->data || !(sound->format & 2) || sound->sampleCount <= 0)
                continue;
            const double seconds = sound->sampleCount / kRates[(sound->format >> 2) & 3];
            const int step = (sound->format & 1) ? 4 : 2;
            int crossings = 0;
            int16_t last = 0;
            for (int32_t at = 0; at + 1 < sound->dataLength; at += step) {
                const auto sample = int16_t(uint16_t(sound->data[at]) | uint16_t(sound->data[at + 1]) << 8);
                crossings += (sample < 0) != (last < 0);
                last = sample;
            }
            if (std::abs(seconds * 1000 - ms) < 2 && std::abs(crossings / 2.0 / seconds - hz) < hz * 0.05)
                return true;
        }
        return false;
    }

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
