// game/core/tests/ScriptCallsTest.cpp: a body's call by name answers as the
// script call would, whether the member is a method of the receiver's class
// (run directly), a function held in a property (called with the receiver),
// a class's static method, or no function at all.
#include "game/core/tests/GameMovieTest.h"
#include "player/core/vm/PackageFunctions.h"
#include "runtime/vm/core/ScriptException.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace tvmplus::gametest {
namespace {

class ScriptCallsTest : public GameMovieTest {
protected:
    ScriptCallsTest()
        : GameMovieTest(GameStart::kOncePerSuite)
    {
    }
    std::string textOf(Atom value) { return StringUtf8Copy(m_t->core()->atomToString(value)).c_str(); }
};

TEST_F(ScriptCallsTest, EachKindOfMemberIsCalledAsScriptCallsIt)
{
    const std::string error = inMovie([&] {
        const Atom clip = game::construct(m_t, "vexa.display.MovieClip");
        const Atom list = game::construct(m_t, "Array");
        const Atom other = game::construct(m_t, "vexa.display.MovieClip");
        // A method bound to another clip, held in a dynamic property: the
        // call reaches the clip it is bound to.
        const Atom holder = game::construct(m_t, "Object");
        game::set(m_t, holder, "add", game::method(m_t, other, "addChild"));
        const Atom none = kUndefinedAtom;
        const struct {
            Atom receiver;
            const char* member;
            int argc;
            Atom first, second;
            const char* expected;
        } calls[] = {
            { clip, "toString", 0, none, none, "[object MovieClip]" },
            { list, "push", 2, game::number(m_t, 7), game::number(m_t, 8), "2" },
            { list, "join", 1, game::textAtom(m_t, "-"), none, "7-8" },
            { holder, "add", 1, game::construct(m_t, "vexa.display.Shape"), none, "[object Shape]" },
            { game::definition(m_t, "Math"), "max", 2, game::number(m_t, 1), game::number(m_t, 3), "3" },
            { clip, "getChildIndex", 1, game::construct(m_t, "vexa.display.Shape"), none, "" },
        };
        for (const auto& each : calls) {
            std::string got;
            try {
                const Atom result = each.argc == 0 ? game::call(m_t, each.receiver, each.member)
                    : each.argc == 1
                    ? game::call(m_t, each.receiver, each.member, { each.first })
                    : game::call(m_t, each.receiver, each.member, { each.first, each.second });
                got = textOf(result);
            } catch (const ScriptException& e) {
                got = textOf(e.atom());
            }
            if (*each.expected)
                EXPECT_EQ(got, each.expected) << each.member;
            else // a method's own argument error passes out of the call
                EXPECT_NE(got.find("Error #2025"), std::string::npos) << each.member << ": " << got;
        }
        EXPECT_EQ(textOf(game::get(m_t, other, "numChildren")), "1");
        // No such member, or one that holds no function: TypeError 1006
        // naming it.
        for (const char* member : { "noSuchMember", "currentFrame" }) {
            std::string got;
            try {
                game::call(m_t, clip, member);
            } catch (const ScriptException& e) {
                got = textOf(e.atom());
            }
            EXPECT_NE(got.find("Error #1006"), std::string::npos) << member << ": " << got;
            EXPECT_NE(got.find(member), std::string::npos) << got;
        }
    });
    EXPECT_EQ(error, "");
}

// One name read, written and called on objects of several classes, in turn
// and again: each answers its own class's member (a slot, an accessor, a
// method) or, where its class binds none, its dynamic property.
TEST_F(ScriptCallsTest, OneNameOnObjectsOfDifferentClassesReachesEachClasssOwnMember)
{
    const std::string error = inMovie([&] {
        const auto n = [&](double value) { return game::number(m_t, value); };
        const Atom point = game::construct(m_t, "vexa.geom.Point", { n(3), n(4) });
        const Atom area = game::construct(m_t, "vexa.geom.Rectangle", { n(1), n(2), n(5), n(6) });
        const Atom clip = game::construct(m_t, "vexa.display.MovieClip");
        const Atom holder = game::construct(m_t, "Object");
        game::set(m_t, clip, "x", n(7));
        game::set(m_t, holder, "x", n(9));
        game::set(m_t, clip, "heldByTheClipAlone", n(2));
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(textOf(game::get(m_t, point, "x")), round == 0 ? "3" : "11") << round;
            EXPECT_EQ(textOf(game::get(m_t, area, "x")), "1") << round;
            EXPECT_EQ(textOf(game::get(m_t, clip, "x")), "7") << round;
            EXPECT_EQ(textOf(game::get(m_t, holder, "x")), "9") << round;
            EXPECT_EQ(textOf(game::get(m_t, area, "right")), "6") << round;
            EXPECT_EQ(textOf(game::get(m_t, clip, "heldByTheClipAlone")), "2") << round;
            EXPECT_EQ(textOf(game::get(m_t, holder, "heldByTheClipAlone")), "undefined") << round;
            EXPECT_EQ(textOf(game::call(m_t, point, "toString")), round == 0 ? "(x=3, y=4)" : "(x=11, y=4)");
            EXPECT_EQ(textOf(game::call(m_t, holder, "toString")), "[object Object]") << round;
            game::set(m_t, point, "x", n(11));
        }
    });
    EXPECT_EQ(error, "");
}

// A member's name may come from a buffer the caller reuses: the name made
// for it keeps its own text.
TEST_F(ScriptCallsTest, ANameKeepsItsTextWhenTheCallersBufferChanges)
{
    const std::string error = inMovie([&] {
        const Atom holder = game::construct(m_t, "Object");
        std::string buffer = "memberNamedOnce";
        game::set(m_t, holder, buffer, game::number(m_t, 5));
        buffer.assign(buffer.size(), 'x');
        EXPECT_EQ(textOf(game::get(m_t, holder, "memberNamedOnce")), "5");
        EXPECT_EQ(textOf(game::get(m_t, holder, buffer)), "undefined");
    });
    EXPECT_EQ(error, "");
}

// A name nothing else refers to leaves the core's table at a collection; a
// property stored under that name afterwards is stored under a new string,
// which a later read of the same text, from the same place, must find.
TEST_F(ScriptCallsTest, ANameReadAgainAfterACollectionFindsWhatWasStoredUnderIt)
{
    const std::string error = inMovie([&] {
        const Atom holder = game::construct(m_t, "Object");
        const auto read = [&] { return textOf(game::get(m_t, holder, "namedOnlyHereBeforeCollecting")); };
        EXPECT_EQ(read(), "undefined");
        m_t->core()->gc()->collect();
        game::set(m_t, holder, std::string("namedOnlyHereBeforeCollecting"), game::number(m_t, 3));
        EXPECT_EQ(read(), "3");
    });
    EXPECT_EQ(error, "");
}

// A definition asked for by name is what the lookup itself finds, however
// the name is made, asked for again and after a collection: a class, a
// function, and a name nothing defines, which raises its error every time.
TEST_F(ScriptCallsTest, ADefinitionByNameIsWhatTheLookupFindsEachTime)
{
    const std::string error = inMovie([&] {
        const auto found = [&](auto lookUp) -> std::string {
            try {
                const Atom value = lookUp();
                return textOf(value) + (atomIsObject(value) ? " @" + std::to_string(value) : std::string());
            } catch (const ScriptException& e) {
                return "raised " + textOf(e.atom());
            }
        };
        for (const char* name : { "vexa.geom.Point", "vexa.geom::Rectangle", "Math", "trace",
                 "verodIred.data.Challenge", "no.such.Definition", "vexa.geom.NoSuchClass" }) {
            const std::string expected = found([&] {
                return PackageFunctions::getDefinitionByName(m_t, m_t->core()->internStringLatin1(name));
            });
            EXPECT_NE(expected, "") << name;
            for (int round = 0; round < 3; ++round) {
                EXPECT_EQ(found([&] { return game::definition(m_t, std::string_view(name)); }), expected)
                    << name << " " << round;
                // The same text in a string of its own, not interned.
                String* made = m_t->core()->newStringUTF8(
                    reinterpret_cast<const uint8_t*>(name), int32_t(std::strlen(name)));
                EXPECT_EQ(found([&] { return game::definition(m_t, made); }), expected)
                    << name << " " << round;
                if (round == 1)
                    m_t->core()->gc()->collect();
            }
        }
        // The class found serves as the class.
        const Atom point = game::construct(
            game::definition(m_t, "vexa.geom.Point"), { game::number(m_t, 1), game::number(m_t, 2) });
        EXPECT_EQ(textOf(point), "(x=1, y=2)");
    });
    EXPECT_EQ(error, "");
}

// Games played one after another in one process, each on a core of its own
// (often where the last one stood): each reads its own members by name.
TEST(ScriptCallsCoresTest, EachCoreInTurnReadsItsOwnMembers)
{
    for (int run = 0; run < 2; ++run) {
        const std::string error = inGameOver("", [&](Toplevel* t, Atom module) {
            EXPECT_NE(game::objectOf(module), nullptr) << run;
            const Atom holder = game::construct(t, "Object");
            game::set(t, holder, "readInEachGame", game::number(t, run));
            EXPECT_EQ(t->core()->atomToNumber(game::get(t, holder, "readInEachGame")), run);
        });
        EXPECT_EQ(error, "") << run;
    }
}

} // namespace
} // namespace tvmplus::gametest
