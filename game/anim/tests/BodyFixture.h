// game/anim/tests/BodyFixture.h: a timeline body (customerMC, the parade's
// figure, the host model) made by script in the game's movie as the game
// makes it, with stand-in part art in its six posed holders, played frame
// by frame through the host as the main program plays it.
//
// A test names the posed holders in the order its rows list them, and the
// part art each holder gets; poses are read and compared in that order.
#pragma once

#include "game/anim/tests/CustomerRows.h"
#include "game/core/ScriptCalls.h"
#include "platform/ios/player/CTPlayer.h"
#include "platform/linux/HostSession.h"
#include "platform/linux/app/ProgramBlocks.h"
#include "player/core/PlayerEntry.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/gc/GCRoot.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/TextWriter.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/CompiledBlockRegistry.h"
#include "runtime/vm/exec/MethodFrame.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace tvmplus::animtest {

using customer_rows::F;
using customer_rows::kHolders;
using customer_rows::Row;
using Pose = std::array<int, kHolders>;
using RowAt = std::function<const Row*(int frame)>;

// The six holders after a row runs on pose, with the flag's truth.
inline Pose afterRow(const Row& row, Pose pose, bool flag)
{
    for (int i = 0; i < kHolders; ++i)
        if (row.poses[size_t(i)] == F)
            pose[size_t(i)] = flag ? 6 : 1;
        else if (row.poses[size_t(i)] != 0)
            pose[size_t(i)] = row.poses[size_t(i)];
    return pose;
}

// The script console, a line an entry.
class Console : public TextOutputStream {
public:
    void write(const char* bytes, size_t length) override { m_text.append(bytes, length); }
    std::string take()
    {
        size_t at;
        while ((at = m_text.find('\n')) != std::string::npos) {
            m_lines.push_back(m_text.substr(0, at));
            m_text.erase(0, at + 1);
        }
        std::string all;
        for (const std::string& line : m_lines)
            all += line + "\n";
        return all;
    }

private:
    std::string m_text;
    std::vector<std::string> m_lines;
};

// A suite's tests share one game: the first test starts it (some two thirds
// of a second under the sanitizers), the suite's end closes it. Each body is
// made by its own test, and a test's end takes the bodies it put on the
// stage off again, so no later test's frames run their scripts or print to
// its console.
class BodyFixture : public ::testing::Test {
protected:
    BodyFixture(std::span<const char* const> posed, std::span<const char* const> art)
        : m_session(sharedSession())
        , m_posed(posed)
        , m_art(art)
    {
    }
    static void TearDownTestSuite()
    {
        sharedMain() = nullptr;
        ownedSession().reset();
    }

    void SetUp() override
    {
        installCompiledBlockTable(programBlocks());
        if (sharedMain()) {
            m_main = sharedMain();
        } else {
            ASSERT_TRUE(m_session.open(VH_GAME_MOVIE, nullptr)) << m_session.error();
            for (int i = 0; i < 2; ++i)
                m_session.runFrame();
            SObject* root = m_session.player()->mainDisplayList()->top()->firstChild();
            ASSERT_NE(root, nullptr);
            m_main = root->scriptObject();
            ASSERT_NE(m_main, nullptr);
            sharedMain() = m_main;
        }
        m_main->core()->setConsoleStream(&m_console);
    }
    void TearDown() override
    {
        if (m_main) {
            EXPECT_EQ(inGame([&](Toplevel* t) {
                for (const Atom clip : m_made)
                    if (!atomIsNullOrUndefined(game::get(t, clip, "parent")))
                        game::call(t, m_main->toAtom(), "removeChild", { clip });
            }),
                "");
            m_main->core()->setConsoleStream(nullptr);
        }
        m_madeRoot.reset();
        m_made.clear();
        installCompiledBlockTable(nullptr);
    }

    // Runs work inside the player, in the movie's code context, as an
    // event's listener runs; a script error it raises comes back as text.
    template <class Work> std::string inGame(Work work)
    {
        std::string error;
        enterPlayer(m_session.player(), [&] {
            Toplevel* t = m_main->toplevel();
            CodeContextFrameGuard context(t->core(), static_cast<PlayerToplevel*>(t)->codeContext());
            try {
                work(t);
            } catch (const ScriptException& e) {
                const StringUtf8Copy text(t->core()->atomToString(e.atom()));
                error = text.c_str();
            }
        });
        return error;
    }

    // new cls(), each posed holder given its part art, on the stage.
    MovieClipObject* makeBody(const char* cls, bool withArt = true)
    {
        MovieClipObject* made = nullptr;
        EXPECT_EQ(inGame([&](Toplevel* t) {
            const Atom clip = game::construct(t, cls);
            if (withArt)
                for (int i = 0; i < kHolders; ++i)
                    game::call(t, game::get(t, clip, m_posed[size_t(i)]), "addChild",
                        { game::construct(t, m_art[size_t(i)]) });
            game::call(t, m_main->toAtom(), "addChild", { clip });
            m_made.push_back(clip);
            m_madeRoot = std::make_unique<VHgc::GCStackMemoryRoot>(
                t->core()->gc(), m_made.data(), m_made.size() * sizeof(Atom));
            made = dynamic_cast<MovieClipObject*>(game::objectOf(clip));
        }),
            "");
        return made;
    }

    // The frame each posed holder's art shows (0: no art to read).
    Pose pose(MovieClipObject* clip)
    {
        Pose out {};
        inGame([&](Toplevel* t) {
            for (int i = 0; i < kHolders; ++i) {
                auto* holder = dynamic_cast<MovieClipObject*>(
                    game::objectOf(game::get(t, clip->toAtom(), m_posed[size_t(i)])));
                auto* art = holder && holder->getNumChildren() > 0
                    ? dynamic_cast<MovieClipObject*>(holder->getChildAt(0))
                    : nullptr;
                out[size_t(i)] = art ? art->getCurrentFrame() : 0;
            }
        });
        return out;
    }
    // Puts every posed holder's art on frame.
    void poseAll(MovieClipObject* clip, const Pose& frames)
    {
        inGame([&](Toplevel* t) {
            for (int i = 0; i < kHolders; ++i) {
                const Atom holder = game::get(t, clip->toAtom(), m_posed[size_t(i)]);
                game::call(t, game::call(t, holder, "getChildAt", { intToAtom(0) }), "gotoAndStop",
                    { intToAtom(frames[size_t(i)]) });
            }
        });
    }
    // Takes holder's art away (its first child), or the holder itself.
    void takeAway(MovieClipObject* clip, const char* holder, bool wholeHolder = false)
    {
        EXPECT_EQ(inGame([&](Toplevel* t) {
            if (wholeHolder)
                game::set(t, clip->toAtom(), holder, kNullAtom);
            else
                game::call(t, game::get(t, clip->toAtom(), holder), "removeChildAt", { intToAtom(0) });
        }),
            "");
    }
    // Puts the art of the posed holders that have some on frame.
    void poseWhatHasArt(MovieClipObject* clip, int frame)
    {
        inGame([&](Toplevel* t) {
            for (int i = 0; i < kHolders; ++i) {
                auto* holder = dynamic_cast<MovieClipObject*>(
                    game::objectOf(game::get(t, clip->toAtom(), m_posed[size_t(i)])));
                if (holder && holder->getNumChildren() > 0)
                    game::call(t, game::call(t, holder->toAtom(), "getChildAt", { intToAtom(0) }),
                        "gotoAndStop", { intToAtom(frame) });
            }
        });
    }
    // Enters frame from the one before it, stopped, as the timeline enters it.
    void enter(MovieClipObject* clip, int frame)
    {
        call(clip, "gotoAndStop", { intToAtom(frame > 1 ? frame - 1 : 2) });
        call(clip, "gotoAndStop", { intToAtom(frame) });
    }
    void setFlag(MovieClipObject* clip, Atom value)
    {
        inGame([&](Toplevel* t) { game::set(t, clip->toAtom(), "frontHandClosed", value); });
    }
    void call(MovieClipObject* clip, const char* method, std::initializer_list<Atom> args)
    {
        EXPECT_EQ(inGame([&](Toplevel* t) { game::call(t, clip->toAtom(), method, args); }), "");
    }
    Atom label(const char* text)
    {
        Atom out = kNullAtom;
        inGame([&](Toplevel*) { out = m_main->core()->internStringLatin1(text)->toAtom(); });
        return out;
    }

    // Plays from frame at, sent there by target (its label or number), for
    // frames frames and checks each holder on every frame against the rows:
    // the playhead moves as the rows' jumps say, to the labels' frames.
    void playRows(MovieClipObject* clip, Atom target, int at, int frames, bool flag, Pose expected,
        const RowAt& rowAt, const std::map<std::string, int>& labels)
    {
        // From frame 1, so that the target's frame is entered (a body whose
        // frame 1 has a script runs it here and again if it loops there).
        call(clip, "gotoAndStop", { intToAtom(1) });
        if (const Row* first = rowAt(1))
            expected = afterRow(*first, expected, flag);
        call(clip, "gotoAndPlay", { target });
        if (const Row* row = rowAt(at))
            expected = afterRow(*row, expected, flag);
        bool stopped = rowAt(at) && rowAt(at)->stop;
        for (int i = 0; i < frames; ++i) {
            SCOPED_TRACE(testing::Message() << "frame " << at);
            ASSERT_EQ(clip->getCurrentFrame(), at);
            ASSERT_EQ(clip->getIsPlaying(), !stopped);
            ASSERT_EQ(pose(clip), expected);
            m_session.runFrame();
            if (stopped)
                continue;
            ++at;
            // A jump's row runs, then the playhead lands on its label,
            // whose own row runs too.
            if (const Row* row = rowAt(at)) {
                expected = afterRow(*row, expected, flag);
                stopped = row->stop;
                if (row->jump) {
                    at = labels.at(row->jump);
                    if (const Row* landed = rowAt(at))
                        expected = afterRow(*landed, expected, flag);
                }
            }
        }
    }
    std::string console() { return m_console.take(); }

    HostSession& m_session;
    ScriptObject* m_main = nullptr;
    Console m_console;

private:
    static std::unique_ptr<HostSession>& ownedSession()
    {
        static std::unique_ptr<HostSession> session;
        return session;
    }
    static HostSession& sharedSession()
    {
        if (!ownedSession())
            ownedSession() = std::make_unique<HostSession>();
        return *ownedSession();
    }
    static ScriptObject*& sharedMain()
    {
        static ScriptObject* main = nullptr;
        return main;
    }

    std::span<const char*const> m_posed, m_art;
    // The bodies this test put on the stage, held where the collector looks
    // (a test may take one off the stage itself).
    std::vector<Atom> m_made;
    std::unique_ptr<VHgc::GCStackMemoryRoot> m_madeRoot;
};

} // namespace tvmplus::animtest
