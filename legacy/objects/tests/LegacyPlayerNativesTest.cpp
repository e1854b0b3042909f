// legacy/objects/tests/LegacyPlayerNativesTest.cpp: the keyboard, pointer,
// stage, input method and redraw-region classes of older content, called
// through the dispatcher table as content calls them.
#include "legacy/objects/tests/LegacyFixture.h"

#include "legacy/objects/NativeDispatcherTable.h"
#include "player/core/platform/CTGlobals.h"
#include "player/display/DisplayList.h"
#include "player/input/VexaKey.h"
#include "player/input/View.h"
#include "player/input/ViewClient.h"
#include "player/movie/ScriptPlayer.h"

#include <string>
#include <vector>

namespace {

// method() packs its arguments into a LegacyNativeCall, looks up the dispatcher by class number
// and returns the record's result, so each test names a class and a method only by their numbers.
class LegacyPlayerNativesTest : public LegacyFixture {
protected:
    ScriptAtom method(
        uint32_t classNumber, uint32_t id, std::vector<ScriptAtom> arguments = {}, CorePlayer* on = nullptr)
    {
        // The record points into arguments, a by-value parameter that lives until method()
        // returns. The looked-up dispatcher is called without a null check, so the class number
        // must be one the table holds.
        LegacyNativeCall record;
        record.player = on ? on : player();
        record.argumentCount = int32_t(arguments.size());
        record.arguments = arguments.data();
        record.methodId = id;
        findNativeDispatcher(classNumber)(record);
        return record.result;
    }
    // Code of the root movie's domain runs: the stage may be set.
    void runAsRootDomain(bool same)
    {
        // The address of a fixture member stands for a domain, so two ints are enough for two
        // distinct domains. The root movie gets the root context in both cases, and only the
        // current target's context depends on same.
        SecurityContext* root = SecurityContext::create(gc(), &m_rootDomain, 8);
        player()->clipObject(player()->rootMovie())->setSecurityContext(root);
        player()->setCurrentTargetSecurityContext(
            same ? root : SecurityContext::create(gc(), &m_otherDomain, 8));
    }
    DisplayList& stage() { return *player()->mainDisplayList(); }
    double numberOf(ScriptAtom value) { return player()->valueToNumber(value, false); }
    // Takes a position and a size, while the stage answers with edges: x 10 and width 30 read back
    // as xMax 40.
    LegacyScriptObject* rect(double x, double y, double width, double height)
    {
        LegacyScriptObject* r = newObject();
        r->setMemberByName("x", number(x), 0);
        r->setMemberByName("y", number(y), 0);
        r->setMemberByName("width", number(width), 0);
        r->setMemberByName("height", number(height), 0);
        return r;
    }
    int m_rootDomain = 0;
    int m_otherDomain = 0;
};

TEST_F(LegacyPlayerNativesTest, KeyReadsTheLastKeyForContentThatMayReachIt)
{
    struct Case {
        const char* what;
        VexaKey key;
        double ascii;
    };
    // Keys that produce a character code give that code, such as 97 for 'a', and the arrow key
    // gives 0.
    const Case cases[] = {
        { "tab", VexaKey::special(VexaKey::kTab), 9 },
        { "escape", VexaKey::special(VexaKey::kEscape), 27 },
        { "an arrow", VexaKey::special(VexaKey::kLeft), 0 },
        { "a character", VexaKey::character('a'), 97 },
    };
    for (const Case& c : cases) {
        player()->currentKey() = c.key;
        EXPECT_EQ(numberOf(method(800, 0)), c.ascii) << c.what;
    }
    EXPECT_EQ(method(800, 2, { number(65) }).word, kAtomFalse) << "no key is ever down";
    EXPECT_EQ(method(800, 4).word, kAtomTrue);

    // The key went to another domain's field: zeros and false.
    player()->currentKey() = VexaKey::character('a');
    // The key now carries a context of one domain while the current context belongs to another, so
    // the same key that gave 97 above gives 0.
    player()->currentKey().securityContext = SecurityContext::create(gc(), &m_otherDomain, 8);
    player()->setCurrentSecurityContext(SecurityContext::create(gc(), &m_rootDomain, 8));
    EXPECT_EQ(numberOf(method(800, 0)), 0);
    EXPECT_EQ(numberOf(method(800, 1)), 0);
    EXPECT_EQ(method(800, 4).word, kAtomFalse);
    // Clears the context and then the key, so neither the foreign domain nor the pending 'a'
    // remains set on the player.
    player()->setCurrentSecurityContext(nullptr);
    player()->currentKey() = VexaKey();
}

TEST_F(LegacyPlayerNativesTest, MouseUpdateAfterEventAndConstructorCall)
{
    // Both calls return the visibility from before the call, which is why the second show in a row
    // gives 1.
    EXPECT_EQ(numberOf(method(5, 1)), 1) << "hide: it showed";
    EXPECT_EQ(numberOf(method(5, 0)), 0) << "show: it was hidden";
    EXPECT_EQ(numberOf(method(5, 0)), 1);
    // Cleared first, so that a true flag afterwards can only come from the call.
    player()->setRenderAfterEvent(false);
    method(9, 0);
    EXPECT_TRUE(player()->renderAfterEvent());
    EXPECT_EQ(method(2, 0).word, kAtomFalse) << "no function runs";
}

TEST_F(LegacyPlayerNativesTest, StageModesAlignAndAccess)
{
    runAsRootDomain(true);
    struct Case {
        uint32_t set, get;
        const char* value;
        const char* readBack;
        uint32_t flags; // bits 0-7 after the set
    };
    // The rows share one stage and depend on their order. "fill" clears the 0x3 that "NOSCALE"
    // left and reads back as "showAll"; "exactfit" then leaves 0x2, which the align rows must
    // keep. So "tl" gives 0x50 | 0x2 = 0x52, and the empty string clears only the align bits, back
    // to 0x2. Input matches in either case, but the getters answer in one fixed spelling and
    // order, "LT" for "tl".
    const Case cases[] = {
        { 2, 1, "NOSCALE", "noScale", 0x3 },
        { 2, 1, "fill", "showAll", 0x0 },
        { 2, 1, "exactfit", "exactFit", 0x2 },
        { 4, 3, "tl", "LT", 0x50 | 0x2 },
        { 4, 3, "BR", "RB", 0xA0 | 0x2 },
        { 4, 3, "", "", 0x2 },
    };
    for (const Case& c : cases) {
        method(666, c.set, { string(c.value) });
        EXPECT_EQ(text(method(666, c.get)), c.readBack) << c.value;
        EXPECT_EQ(stage().viewFlags & 0xFF, c.flags) << c.value;
    }

    // Content of another domain reads but cannot set.
    method(666, 4, { string("TL") });
    // Stored while the root domain is still the target, so there is a rectangle the refused null
    // below could have wiped out.
    method(666, 101, { ScriptAtom::object(rect(10, 20, 30, 40)) });
    runAsRootDomain(false);
    // The opposite of the present value is passed below, so a set that got through would show
    // whatever the default is.
    const bool menu = stage().showDefaultContextMenu;
    method(666, 2, { string("noScale") });
    method(666, 4, { string("B") });
    method(666, 10, { ScriptAtom::boolean(!menu) });
    method(666, 12, { string("fullScreen") });
    method(666, 101, { ScriptAtom::null() });
    EXPECT_EQ(text(method(666, 1)), "exactFit");
    EXPECT_EQ(text(method(666, 3)), "LT");
    EXPECT_EQ(stage().showDefaultContextMenu, menu);
    EXPECT_EQ(text(method(666, 11)), "normal");
    ASSERT_TRUE(method(666, 100).isObject());
    // Left edge 10 plus width 30: the rectangle set by the root domain survived.
    EXPECT_EQ(numberOf(get(method(666, 100).objectValue(), "xMax")), 40);

    // A negative width is stored as no rectangle.
    runAsRootDomain(true);
    // A rectangle is still stored at this point, so the null read back shows that the negative
    // width replaced it and was not merely ignored.
    method(666, 101, { ScriptAtom::object(rect(10, 20, -30, 40)) });
    EXPECT_EQ(method(666, 100).word, kAtomNull);
    player()->setCurrentTargetSecurityContext(nullptr);
}

TEST_F(LegacyPlayerNativesTest, FullScreenSidesFollowTheOrientationMode)
{
    View& view = stage().view();
    SRECT fit;
    // The rectangle starts at 0 on both axes, so its maxima are also its width and height.
    fit.xmin = 0;
    fit.xmax = 1024;
    fit.ymin = 0;
    fit.ymax = 768;
    view.client().setFitRect(fit);
    struct Case {
        int32_t mode;
        double width, height;
    };
    // Only mode 1 swaps the sides, turning 1024 by 768 into 768 by 1024; modes 0 and 2 report the
    // fit rectangle as it is.
    const Case cases[] = { { 0, 1024, 768 }, { 1, 768, 1024 }, { 2, 1024, 768 } };
    for (const Case& c : cases) {
        view.orientationMode = c.mode;
        EXPECT_EQ(numberOf(method(666, 104)), c.width) << c.mode;
        EXPECT_EQ(numberOf(method(666, 102)), c.height) << c.mode;
    }
    view.orientationMode = 0;
}

TEST_F(LegacyPlayerNativesTest, RedrawRegionsOnlyInADebuggerPlayer)
{
    // The fixture's own player is not a debugging one, so the call must leave both the colour and
    // the shown flag alone.
    const uint32_t before = player()->redrawRegionColor();
    method(1021, 1, { ScriptAtom::boolean(true), number(0x00FF00) });
    EXPECT_EQ(player()->redrawRegionColor(), before);
    EXPECT_FALSE(player()->redrawRegionsShown());

    // Declared before the player that points to it, so it is destroyed after that player.
    CTGlobals globals;
    globals.setDebuggingPlayer(true);
    CorePlayer debugging(&globals, gc());
    method(1021, 1, { ScriptAtom::boolean(true), number(0x00FF00) }, &debugging);
    // The colour is given as 0x00FF00 and stored with the top byte filled: 0xFF00FF00. The player
    // and its main display list must hold the same value.
    EXPECT_EQ(debugging.redrawRegionColor(), 0xFF00FF00u);
    EXPECT_EQ(debugging.mainDisplayList()->redrawRegionColor, 0xFF00FF00u);
    EXPECT_TRUE(debugging.redrawRegionsShown());
}

TEST_F(LegacyPlayerNativesTest, InputMethodWithoutAViewClient)
{
    // The getter still answers with a string, and the two calls below answer false, not undefined.
    EXPECT_EQ(text(method(13, 2)), "UNKNOWN");
    EXPECT_EQ(method(13, 1, { ScriptAtom::boolean(true) }).word, kAtomFalse);
    EXPECT_EQ(method(13, 5).word, kAtomFalse);
}

} // namespace
