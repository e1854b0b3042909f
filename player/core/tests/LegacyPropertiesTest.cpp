// player/core/tests/LegacyPropertiesTest.cpp: reading and writing legacy
// properties and variables: built-in clip properties, version gates,
// prototype walks, getters, the quality setting and the scope chain.
#include "player/core/tests/LegacyPlayerFixture.h"

#include "legacy/objects/LegacyNativeCall.h"
#include "legacy/objects/ScopeLink.h"
#include "player/display/DisplayList.h"
#include "tools/debug/PlayerDebugger.h"

#include <cmath>
#include <functional>

namespace {

class LegacyPropertiesTest : public LegacyPlayerFixture {
protected:
    bool read(LegacyScriptObject* o, const char* member, ScriptAtom* out)
    {
        return player()->getProperty(o, name(member), out, 0, nullptr);
    }
    static int s_getterCalls;
};

int LegacyPropertiesTest::s_getterCalls = 0;

TEST_F(LegacyPropertiesTest, BuiltInNamesMatchInAnyCaseAndRootOnlyBelowVersion7)
{
    SObject* a = addClip(level0(), "a");
    a->matrix.tx = 200;
    for (int version : { 5, 6, 7, 10 }) {
        SCOPED_TRACE(version);
        player()->setRootMovieVersion(version);
        ScriptAtom x;
        ASSERT_TRUE(player()->getPropertyByName(clip(a), "_X", &x));
        EXPECT_EQ(player()->toNumber(x, false), 10);
        ScriptAtom root;
        const bool found = player()->getPropertyByName(clip(a), "_ROOT", &root);
        if (version < 7) {
            ASSERT_TRUE(found);
            EXPECT_EQ(root, object(clip(level0())));
        } else {
            EXPECT_FALSE(found && root == object(clip(level0())));
        }
    }
    EXPECT_EQ(player()->propertyIndexOf(name("_Target")), 11);
    EXPECT_EQ(player()->propertyIndexOf(name("x")), -1);
    EXPECT_EQ(player()->propertyIndexOf(name("_z")), -1);
}

TEST_F(LegacyPropertiesTest, ByIndexReadsAndWrites)
{
    SObject* a = addClip(level0(), "a");
    SObject* b = addClip(a, "b");
    a->thread()->setTotalFrames(12);
    LegacyScriptObject* clipA = clip(a);
    struct Case {
        int index;
        const char* text;
    };
    const Case reads[] = {
        { 4, "0" }, // a timeline that has shown no frame yet
        { 5, "12" },
        { 7, "true" },
        { 11, "/a" },
        { 13, "a" },
        { 16, "0" },
        { 19, "MEDIUM" },
        { 6, "100" },
        { 10, "0" },
        { 2, "100" },
    };
    for (const Case& c : reads) {
        ScriptAtom value;
        EXPECT_TRUE(player()->getPropertyByIndex(clipA, c.index, &value)) << c.index;
        EXPECT_EQ(text(value), c.text) << c.index;
    }
    ScriptAtom missing;
    EXPECT_FALSE(player()->getPropertyByIndex(clipA, 22, &missing));

    player()->setPropertyByIndex(clipA, 0, number(12.5));
    EXPECT_EQ(a->matrix.tx, 250);
    player()->setPropertyByIndex(clipA, 0, number(std::nan("")));
    EXPECT_EQ(a->matrix.tx, 250) << "NaN is ignored";
    player()->setPropertyByIndex(clipA, 0, number(1e300));
    EXPECT_EQ(a->matrix.tx, INT32_MAX) << "twips saturate";
    player()->setPropertyByIndex(clipA, 6, number(50));
    EXPECT_EQ(a->colorTransform().alphaMultiplier, 128);
    EXPECT_EQ(a->colorTransform().flags, 1);
    player()->setPropertyByIndex(clipA, 7, ScriptAtom::integer(0));
    EXPECT_FALSE(a->hasFlag(SObject::kVisible));
    EXPECT_TRUE(a->hasFlag(SObject::kRefreshArea));
    player()->setPropertyByIndex(clipA, 11, string("/x")); // read-only
    player()->setPropertyByIndex(clipA, 13, ScriptAtom::null());
    EXPECT_EQ(nameOf(a), "a");
    player()->setPropertyByIndex(clipA, 13, string("renamed"));
    EXPECT_EQ(path(b, '/'), "/renamed/b");
    player()->setPropertyByIndex(clipA, 17, ScriptAtom::undefined());
    ScriptAtom focus;
    player()->getPropertyByIndex(clipA, 17, &focus);
    EXPECT_EQ(focus, ScriptAtom::null()) << "inherits the display list's";
    EXPECT_TRUE(a->hasFlag(SObject::kScriptTransform));
}

TEST_F(LegacyPropertiesTest, QualityNames)
{
    struct Case {
        const char* set;
        const char* read;
        bool best;
        bool linear;
    };
    for (const Case& c : { Case { "8x8linear", "8X8", true, true }, Case { "best", "BEST", true, false },
             Case { "AutoLow", "LOW", false, false }, Case { "16X16", "16X16", true, false } }) {
        SCOPED_TRACE(c.set);
        EXPECT_TRUE(player()->setQualityByName(c.set));
        EXPECT_STREQ(player()->qualityName(), c.read);
        EXPECT_EQ(player()->bestQuality(), c.best);
        EXPECT_EQ(player()->linearQuality(), c.linear);
    }
    EXPECT_FALSE(player()->setQualityByName("ultra"));
    EXPECT_STREQ(player()->qualityName(), "16X16");
    EXPECT_TRUE(player()->setQualityByName("AUTOHIGH"));
    EXPECT_TRUE(player()->autoQuality());
    // _highquality writes clear the auto bit.
    player()->setNumericProperty(level0(), 16, 2);
    EXPECT_STREQ(player()->qualityName(), "BEST");
    EXPECT_FALSE(player()->autoQuality());
}

TEST_F(LegacyPropertiesTest, QualityChangesReEvaluateTheViewsAndFocusRectRedraws)
{
    DisplayList* list = player()->mainDisplayList();
    const struct {
        const char* what;
        std::function<void()> change;
        int32_t quality; // the view's afterwards
        int resizes; // the views evaluated again
    } cases[] = {
        { "a quality name", [&] { player()->setQualityByName("low"); }, CorePlayer::kQualityLow, 1 },
        { "the same name", [&] { player()->setQualityByName("LOW"); }, CorePlayer::kQualityLow, 0 },
        { "_highquality 1", [&] { player()->setNumericProperty(level0(), 16, 1); }, CorePlayer::kQualityHigh,
            1 },
        { "_highquality 2 sets the best bit", [&] { player()->setNumericProperty(level0(), 16, 2); },
            CorePlayer::kQualityHigh, 1 },
        { "_highquality 2 again", [&] { player()->setNumericProperty(level0(), 16, 2); },
            CorePlayer::kQualityHigh, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t before = list->redrawsScheduled;
        c.change();
        EXPECT_EQ(list->redrawsScheduled - before, c.resizes);
        if (c.resizes) {
            EXPECT_EQ(list->viewQuality, c.quality);
        }
    }
    const int32_t before = list->redrawsScheduled;
    player()->setNumericProperty(level0(), 17, 0);
    EXPECT_FALSE(player()->displayTop()->focusRect);
    EXPECT_EQ(list->redrawsScheduled, before + 1) << "the focus rectangle is drawn again";
}

TEST_F(LegacyPropertiesTest, HidingAClipTakesTheFocusFromWhatIsInsideIt)
{
    SObject* outer = addClip(level0(), "outer");
    SObject* inner = addClip(outer, "inner");
    SObject* other = addClip(level0(), "other");
    DisplayList* list = player()->mainDisplayList();
    list->setFocus(other, false);
    player()->setNumericProperty(outer, 7, 0);
    EXPECT_EQ(list->focusNode(), other) << "the focus was elsewhere";
    player()->setNumericProperty(outer, 7, 1);
    list->setFocus(inner, false);
    player()->setNumericProperty(outer, 7, 0);
    EXPECT_EQ(list->focusNode(), nullptr);
    EXPECT_TRUE(list->focusRect.isEmpty());
}

TEST_F(LegacyPropertiesTest, VersionGatesHideMembers)
{
    LegacyScriptObject* o = newObject();
    o->setMember(name("gated"), ScriptAtom::integer(1), 0x400);
    LegacyMemberRecord* old = o->setMember(name("old"), ScriptAtom::integer(2), 0);
    old->addAttributes(gc(), o->memberArray(), 0x100);
    ScriptAtom value;
    {
        RunningCode code(player(), 6);
        EXPECT_FALSE(read(o, "gated", &value));
        EXPECT_FALSE(read(o, "old", &value));
    }
    {
        RunningCode code(player(), 7);
        EXPECT_TRUE(read(o, "gated", &value));
        EXPECT_EQ(value, ScriptAtom::integer(1));
    }
    {
        RunningCode code(player(), 5);
        EXPECT_TRUE(read(o, "old", &value));
    }
    // The exact reader knows only the gates of versions 8 to 10.
    RunningCode code(player(), 6);
    EXPECT_TRUE(player()->getPropertyExact(o, name("gated"), &value, 0, nullptr));
}

TEST_F(LegacyPropertiesTest, ALongPrototypeChainStopsAfter256Steps)
{
    std::vector<LegacyScriptObject*> chain;
    for (int i = 0; i < 300; ++i)
        chain.push_back(newObject());
    for (int i = 0; i + 1 < 300; ++i)
        chain[size_t(i)]->setProto(object(chain[size_t(i) + 1]), 0);
    chain.back()->setMemberByName("deep", ScriptAtom::integer(1), 0);
    chain[200]->setMemberByName("near", ScriptAtom::integer(2), 0);
    ScriptAtom value;
    EXPECT_TRUE(read(chain[0], "near", &value));
    EXPECT_FALSE(player()->depthExceeded());
    EXPECT_FALSE(read(chain[0], "deep", &value));
    EXPECT_TRUE(player()->depthExceeded());
    EXPECT_EQ(player()->debugger().lastLimitReported(), 3);
}

TEST_F(LegacyPropertiesTest, AGetterReadingItsOwnPropertyStopsAfter64NestedCalls)
{
    s_getterCalls = 0;
    LegacyScriptObject* getter = nativeFunction([](LegacyNativeCall& call) {
        ++s_getterCalls;
        ScriptAtom inner;
        call.player->getPropertyByName(call.thisValue.objectValue(), "value", &inner);
        call.result = ScriptAtom::integer(s_getterCalls);
    });
    LegacyScriptObject* o = newObject();
    ASSERT_TRUE(o->addProperty(name("value"), object(getter), ScriptAtom::undefined(), 0));
    ScriptAtom value;
    {
        RunningCode code(player(), 7);
        EXPECT_TRUE(read(o, "value", &value));
        EXPECT_EQ(s_getterCalls, 65) << "the outer call and 64 nested ones";
    }
    s_getterCalls = 0;
    RunningCode code(player(), 6);
    EXPECT_TRUE(read(o, "value", &value));
    EXPECT_EQ(s_getterCalls, 1) << "older code marks the getter busy";
}

TEST_F(LegacyPropertiesTest, ResolveHandlersAnswerMissingNames)
{
    LegacyScriptObject* handler
        = nativeFunction([](LegacyNativeCall& call) { call.result = call.arguments[0]; });
    LegacyScriptObject* o = newObject();
    o->setMember(name("__resolve"), object(handler), 0);
    ScriptAtom value;
    EXPECT_FALSE(read(o, "anything", &value));
    EXPECT_TRUE(player()->getProperty(o, name("anything"), &value, CorePlayer::kGetAllowResolve, nullptr));
    EXPECT_EQ(value, name("anything"));
}

TEST_F(LegacyPropertiesTest, VariablesFollowTheScopeChain)
{
    SObject* a = addClip(level0(), "a");
    LegacyScriptObject* clipA = clip(a);
    LegacyScriptObject* activation = newObject();
    LegacyScriptObject* global = player()->getGlobalObject(true);
    ScopeLink* scope = ScopeLink::make(global, nullptr, nullptr, 0);
    scope = ScopeLink::make(clipA, scope, nullptr, 0);
    scope = ScopeLink::make(activation, scope, nullptr, 0);
    RunningCode code(player(), 7, 0, scope);

    // No entry owns "v": the entry before _global receives it.
    player()->setVariable(clipA, name("v"), ScriptAtom::integer(1));
    EXPECT_EQ(get(clipA, "v"), ScriptAtom::integer(1));
    EXPECT_TRUE(get(activation, "v").isUndefined());
    // The owner receives later writes.
    activation->setMemberByName("local", ScriptAtom::integer(0), 0);
    player()->setVariable(clipA, name("local"), ScriptAtom::integer(5));
    EXPECT_EQ(get(activation, "local"), ScriptAtom::integer(5));
    // Built-in names go to the clip.
    player()->setVariable(clipA, name("_x"), ScriptAtom::integer(3));
    EXPECT_EQ(a->matrix.tx, 60);
    // Paths.
    SObject* b = addClip(a, "b");
    player()->setVariable(clipA, name("_level0.a.b:w"), ScriptAtom::integer(9));
    EXPECT_EQ(get(clip(b), "w"), ScriptAtom::integer(9));
    ScriptAtom value;
    LegacyScriptObject* holder = nullptr;
    EXPECT_TRUE(player()->getVariable(clipA, name("b.w"), &value, &holder, 0));
    EXPECT_EQ(value, ScriptAtom::integer(9));
    EXPECT_EQ(holder, clip(b));
    EXPECT_TRUE(player()->getVariable(clipA, name("/a/b"), &value, nullptr, 0));
    EXPECT_EQ(value, object(clip(b)));
    EXPECT_FALSE(player()->getVariable(clipA, name("nowhere"), &value, nullptr, 0));

    struct Split {
        const char* text;
        int32_t at;
    };
    for (const Split& c :
        { Split { "a.b.c", 3 }, Split { "/a/b:c", 4 }, Split { "plain", -1 }, Split { "../x", -1 } })
        EXPECT_EQ(player()->splitVariablePath(c.text), c.at) << c.text;
}

TEST_F(LegacyPropertiesTest, FrameReferences)
{
    SObject* a = addClip(level0(), "a");
    int32_t frame = -1;
    EXPECT_EQ(player()->parseFrameTarget("3", player()->rootMovie(), &frame), player()->rootMovie());
    EXPECT_EQ(frame, 2);
    EXPECT_EQ(player()->parseFrameTarget("a:intro", player()->rootMovie(), &frame), a->thread());
    EXPECT_EQ(frame, 7);
    EXPECT_EQ(player()->parseFrameTarget("a:nolabel", player()->rootMovie(), &frame), nullptr);
    EXPECT_EQ(player()->parseFrameTarget("0", player()->rootMovie(), &frame), nullptr);
    EXPECT_EQ(player()->parseFrameTarget("zz:2", player()->rootMovie(), &frame), nullptr);
}

} // namespace
