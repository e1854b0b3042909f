// game/workers/tests/HireWaiterScreenTest.cpp: the hiring scene in the
// game's movie: the candidates by the player's worker, their panels' places,
// a premade choice recorded before the fade, and custom handing over to the
// custom editor without recording a waiter.
#include "game/core/tests/GameMovieTest.h"

#include <string>

namespace hirescreentest {

using namespace tvmplus;
using gametest::tracedLines;

class HireWaiterScreenTest : public gametest::GameMovieTest {
protected:
    HireWaiterScreenTest()
        : gametest::GameMovieTest(GameStart::kOncePerSuite)
    {
    }
    Atom text(const char* value) { return game::textAtom(m_t, value); }
    Atom num(double value) { return game::number(m_t, value); }
    Atom get(Atom object, const char* name) { return game::get(m_t, object, name); }
    double numberOf(Atom object, const char* name) { return m_t->core()->atomToNumber(get(object, name)); }
    std::string textOf(Atom value) { return StringUtf8Copy(m_t->core()->atomToString(value)).c_str(); }
    Atom module() { return game::get(m_t, m_main->toAtom(), "gameModule"); }
    // The hiring comes up in a day the game set up, so the day's customer
    // manager is there for the unlock screen that follows to read.
    Atom screen(const char* player)
    {
        game::set(m_t, module(), "customerManager",
            game::construct(m_t, "verodIred.managers.CustomerManager", { module() }));
        game::set(m_t, moduleField("userData"), "whichCharacter", text(player));
        game::call(m_t, module(), "showNewHireScreen");
        return moduleField("hireWaiterScreen");
    }
    Atom panel(Atom hire, int i)
    {
        return get(get(get(get(hire, "clip"), "characters"), ("slot" + std::to_string(i)).c_str()), "inside");
    }
    double layoutX(double a, double b, double c)
    {
        return m_t->core()->atomToNumber(game::call(m_t,
            game::definition(m_t, "quillane.api.utils.CoordUtility"), "getX", { num(a), num(b), num(c) }));
    }
    // Frames of the fader until the screen closes (or a limit), as the
    // scene's frame events run them: the error of the screen that follows,
    // when its body is not written yet, comes back as text.
    std::string fadeOut(Atom hire)
    {
        return inMovie([&] {
            for (int i = 0; i < 20 && !atomIsNullOrUndefined(get(hire, "clip")); ++i)
                game::call(m_t, hire, "animateScreen", { kNullAtom });
        });
    }
    // The next screen opened, or its constructor named in the error it raised.
    bool opened(const std::string& error, const char* field, const char* screen)
    {
        bool made = false;
        inMovie([&] { made = !atomIsNullOrUndefined(moduleField(field)); });
        return made || error.find(screen) != std::string::npos;
    }
    bool logged(const std::string& what)
    {
        for (const std::string& line : tracedLines())
            if (line.find(what) != std::string::npos)
                return true;
        return false;
    }
};

TEST_F(HireWaiterScreenTest, APremadePlayerSeesTheOtherPremadeAndCustom)
{
    Atom hireScreen = kNullAtom;
    EXPECT_EQ(inMovie([&] {
        const Atom hire = screen("zorev");
        const Atom names = get(hire, "panelNames");
        ASSERT_EQ(numberOf(names, "length"), 2);
        EXPECT_EQ(textOf(get(names, "0")), "female");
        EXPECT_EQ(textOf(get(names, "1")), "custom");
        EXPECT_EQ(numberOf(panel(hire, 1), "x"), layoutX(70, 60, 50));
        EXPECT_EQ(numberOf(panel(hire, 2), "x"), layoutX(90, 100, 110));
        EXPECT_EQ(get(get(get(get(hire, "clip"), "characters"), "slot3"), "visible"), kFalseAtom);
        EXPECT_EQ(textOf(get(get(panel(hire, 1), "name_txt"), "text")), "Zevivu");
        EXPECT_FALSE(atomIsNullOrUndefined(get(hire, "workerFemale")));
        EXPECT_FALSE(atomIsNullOrUndefined(get(hire, "workerCustom2")));
        EXPECT_TRUE(atomIsNullOrUndefined(get(hire, "workerMale")));
        // The avatars are still pictures that let presses through.
        EXPECT_EQ(get(get(get(hire, "workerFemale"), "clip"), "mouseChildren"), kFalseAtom);

        // The third panel does nothing with two candidates.
        game::call(m_t, hire, "clickPanelThree", { kNullAtom });
        EXPECT_EQ(get(hire, "isClosing"), kFalseAtom);
        game::call(m_t, hire, "clickContinue", { kNullAtom });
        EXPECT_EQ(textOf(get(hire, "currentMode")), "character");
        tracedLines().clear();
        game::call(m_t, hire, "clickPanelOne", { kNullAtom });
        // Recorded before the fade starts.
        const Atom user = moduleField("userData");
        EXPECT_EQ(get(hire, "isClosing"), kTrueAtom);
        EXPECT_FALSE(atomIsNullOrUndefined(get(hire, "clip")));
        EXPECT_EQ(textOf(get(hire, "selectedCharacter")), "zaro");
        EXPECT_EQ(textOf(get(moduleField("waiterData"), "gender")), "female");
        EXPECT_EQ(textOf(get(user, "whichWaiter")), "zaro");
        EXPECT_EQ(textOf(get(user, "waiterName")), "Zevivu");
        EXPECT_EQ(get(user, "didCreateWaiter"), kTrueAtom);
        const Atom skus = game::call(m_t, moduleField("clothingData"), "getSKUsForInventory",
            { text("zaro"), text("female"), kTrueAtom });
        const Atom owned = get(user, "clothingInventory");
        for (double i = 0; i < numberOf(skus, "length"); ++i)
            EXPECT_GE(m_t->core()->atomToNumber(
                          game::call(m_t, owned, "indexOf", { get(skus, std::to_string(int(i)).c_str()) })),
                0);
        EXPECT_TRUE(logged("Set new clothing flags: zaro"));
        // A second press during the fade counts for nothing.
        game::call(m_t, hire, "clickPanelTwo", { kNullAtom });
        EXPECT_EQ(textOf(get(hire, "selectedCharacter")), "zaro");
        hireScreen = hire;
    }),
        "");
    // At full fade the unlock screen follows.
    const std::string closing = fadeOut(hireScreen);
    EXPECT_TRUE(opened(closing, "unlockScreen", "UnlockScreen")) << closing;
    EXPECT_EQ(closing.find("NewCustomWorkerScreen"), std::string::npos) << closing;
}

TEST_F(HireWaiterScreenTest, CustomOpensTheEditorAndRecordsNoWaiter)
{
    Atom hireScreen = kNullAtom;
    EXPECT_EQ(inMovie([&] {
        const Atom hire = screen("custom");
        ASSERT_EQ(numberOf(get(hire, "panelNames"), "length"), 3);
        EXPECT_EQ(numberOf(panel(hire, 1), "x"), layoutX(0, -20, -40));
        EXPECT_EQ(numberOf(panel(hire, 3), "x"), layoutX(0, 20, 40));
        EXPECT_EQ(textOf(get(get(panel(hire, 3), "name_txt"), "text")), "Custom");
        game::call(m_t, hire, "clickContinue", { kNullAtom });
        game::call(m_t, hire, "clickPanelThree", { kNullAtom });
        EXPECT_EQ(textOf(get(hire, "selectedCharacter")), "custom");
        EXPECT_EQ(get(moduleField("userData"), "didCreateWaiter"), kFalseAtom);
        hireScreen = hire;
    }),
        "");
    // The custom editor follows, not the unlock screen.
    const std::string closing = fadeOut(hireScreen);
    EXPECT_TRUE(opened(closing, "newCustomWorkerScreen", "NewCustomWorkerScreen")) << closing;
    EXPECT_EQ(closing.find("UnlockScreen"), std::string::npos) << closing;
}

} // namespace hirescreentest
