// game/core/tests/DayEndFixture.h: what the tests of the day's end and the
// next day's start share: the day's fixture, objects whose methods record
// their calls in order (with a first text argument), the sound manager as
// such a recorder, and the trace lines read back.
#pragma once

#include "game/core/tests/GameDayFixture.h"
#include "gen/game/GameModule.h"
#include "platform/ios/CTFileManager.h"
#include "platform/linux/PngWriter.h"
#include "player/display/DisplayList.h"
#include "runtime/builtins/tests/NativeFunction.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace tvmplus::gametest {

class DayEndFixture : public GameDayFixture {
protected:
    using GameDayFixture::GameDayFixture;
    // The save slots the day's end writes go to a folder of the test's own.
    void SetUp() override
    {
        m_root = std::filesystem::temp_directory_path().string() + "/vh-day-end-" + std::to_string(getpid());
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root);
        CTFileManager::setHostRoot(m_root.c_str());
        GameDayFixture::SetUp();
    }
    void TearDown() override
    {
        GameDayFixture::TearDown();
        CTFileManager::setHostRoot(nullptr);
        std::filesystem::remove_all(m_root);
    }
    // A new save slot 1, as the slot screen makes it.
    void newSlot()
    {
        call(get(module(), "userData"), "createNewSlot", { num(1), text("Tester"), text("zorev") });
    }

    std::string textOf(Atom value) { return StringUtf8Copy(m_t->core()->atomToString(value)).c_str(); }
    bool logged(const std::string& line)
    {
        for (const std::string& each : tracedLines())
            if (each.find(line) != std::string::npos)
                return true;
        return false;
    }
    bool called(const std::string& line) const
    {
        return std::find(m_calls.begin(), m_calls.end(), line) != m_calls.end();
    }
    // The calls' positions, for their order; -1 when not made.
    int positionOf(const std::string& line) const
    {
        const auto found = std::find(m_calls.begin(), m_calls.end(), line);
        return found == m_calls.end() ? -1 : int(found - m_calls.begin());
    }

    // A function that runs body with its arguments.
    Atom function(std::function<Atom(const std::vector<Atom>&)> body)
    {
        const Atom like = get(get(game::definition(m_t, "Array"), "prototype"), "join");
        return array_test::NativeFunction::create(static_cast<FunctionObject*>(game::objectOf(like)),
            [body](Atom, const std::vector<Atom>& args) { return body(args); })
            ->toAtom();
    }
    // object.name records "prefix.name" (and its first text argument) and
    // answers answer.
    void recordOn(Atom object, const std::string& prefix, const char* name, Atom answer = kUndefinedAtom)
    {
        const std::string call = prefix + "." + name;
        put(object, name, function([this, call, answer](const std::vector<Atom>& args) {
            std::string line = call;
            if (!args.empty() && atomIsString(args[0]))
                line += " " + textOf(args[0]);
            m_calls.push_back(line);
            return answer;
        }));
    }
    Atom recorder(
        const std::string& name, std::initializer_list<const char*> methods, const char* cls = "Object")
    {
        const Atom object = game::construct(m_t, cls);
        for (const char* m : methods)
            recordOn(object, name, m);
        return object;
    }
    // The sound manager's stand-in is a dispatcher, as the field's type
    // asks: a MovieClip, which takes dynamic methods.
    Atom standSound()
    {
        const Atom sound
            = recorder("sound", { "switchMusic", "playMusicClip", "playSound" }, "vexa.display.MovieClip");
        gamelib::GameModuleSlotsAccess<>(moduleClip())
            .setSoundManager(static_cast<MovieClipObject*>(game::objectOf(sound)));
        return sound;
    }
    // The frame as painted from its dirty rectangles equals the stage
    // repainted whole.
    bool paintedAsWhole()
    {
        PngImage painted, whole;
        const std::string dir = m_root;
        if (!writeSurfacePng(*m_session.surface(), dir + "/painted.png")
            || !readPng(dir + "/painted.png", painted))
            return false;
        DisplayList* list = m_session.player()->mainDisplayList();
        list->invalidateAll();
        list->render();
        if (!writeSurfacePng(*m_session.surface(), dir + "/whole.png") || !readPng(dir + "/whole.png", whole))
            return false;
        return painted.pixels == whole.pixels;
    }
    // Runs a frame of the movie, then work in it.
    template <class Work> void frame(Work work)
    {
        m_session.runFrame();
        ASSERT_EQ(inMovie(work), "");
    }

    std::vector<std::string> m_calls;
    std::string m_root;
};

} // namespace tvmplus::gametest
