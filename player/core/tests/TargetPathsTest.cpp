// player/core/tests/TargetPathsTest.cpp: resolving target paths over a clip
// tree, building a clip's path, level names and levels.
#include "player/core/tests/LegacyPlayerFixture.h"

#include "legacy/objects/LegacyNativeCall.h"
#include "legacy/objects/LegacyValueServices.h"

#include <string>

namespace {

class TargetPathsTest : public LegacyPlayerFixture {
protected:
    LegacyScriptObject* resolve(SObject* from, const char* text, uint32_t flags = 0)
    {
        return player()->resolveTargetPath(clip(from), text, flags);
    }
};

TEST_F(TargetPathsTest, PathsNameClipsLevelsAndProperties)
{
    SObject* menu = addClip(level0(), "menu");
    SObject* button = addClip(menu, "button");
    SObject* other = addClip(level0(), "other");
    // A kind path segments skip, found then as the clip's property.
    SObject* shape = addClip(menu, "shape", CharacterDefinition::kMovieRoot);
    ScriptPlayer* level2 = player()->getOrCreateLevel(2, false);
    SObject* inLevel2 = addClip(level2->rootObject(), "x");
    LegacyScriptObject* settings = newObject();
    player()->getGlobalObject(true)->setMemberByName("settings", object(settings), 0);
    LegacyScriptObject* data = newObject();
    clip(menu)->setMemberByName("data", object(data), 0);

    struct Case {
        const char* path;
        SObject* from;
        SObject* expectedNode; // or, when null, expectedObject
        LegacyScriptObject* expectedObject;
    };
    const Case cases[] = {
        { "_level0", other, level0(), nullptr },
        { "_level0abc", other, level0(), nullptr }, // lenient: letters after the number
        { "_level0.menu.button", other, button, nullptr },
        { "_root.menu", button, menu, nullptr },
        { "/", button, level0(), nullptr },
        { "/menu/button", other, button, nullptr },
        { "../other", menu, other, nullptr },
        { "_parent._parent", button, level0(), nullptr },
        { "_level2.x", menu, inLevel2, nullptr },
        { "_level2/x", menu, inLevel2, nullptr },
        { "menu:button", level0(), button, nullptr },
        { "_global.settings", menu, nullptr, settings },
        { "menu.data", level0(), nullptr, data },
        { "menu.shape", level0(), shape, nullptr },
        { "_level5", level0(), nullptr, nullptr },
        { "nothing", level0(), nullptr, nullptr },
        { "", level0(), nullptr, nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        LegacyScriptObject* got = resolve(c.from, c.path);
        if (c.expectedNode) {
            ASSERT_NE(got, nullptr);
            EXPECT_EQ(nodeOf(got), c.expectedNode);
        } else {
            EXPECT_EQ(got, c.expectedObject);
        }
    }
    EXPECT_TRUE(player()->notices.empty());
}

TEST_F(TargetPathsTest, LevelNamesInCapitalsMatchOnlyBelowVersion7)
{
    player()->setRootMovieVersion(6);
    EXPECT_EQ(nodeOf(resolve(level0(), "_LEVEL0")), level0());
    player()->setRootMovieVersion(7);
    EXPECT_EQ(resolve(level0(), "_LEVEL0"), nullptr);
    EXPECT_EQ(nodeOf(resolve(level0(), "_level0")), level0());
}

TEST_F(TargetPathsTest, OldestRulesReadDotsAndNamesLiterally)
{
    SObject* dotted = addClip(level0(), "a.b");
    SObject* parentNamed = addClip(level0(), "_parent");
    RunningCode code(player(), 4, ActionContext::kOldestRules);
    EXPECT_EQ(nodeOf(resolve(level0(), "a.b")), dotted);
    EXPECT_EQ(nodeOf(resolve(level0(), "_parent")), parentNamed);
}

TEST_F(TargetPathsTest, TheCodeRootStopsUpwardSteps)
{
    SObject* a = addClip(level0(), "a");
    player()->codeRoot = level0();
    EXPECT_EQ(resolve(level0(), ".."), nullptr);
    EXPECT_EQ(resolve(a, "../.."), nullptr);
    EXPECT_EQ(nodeOf(resolve(a, "..")), level0());
    // A lock-root clip of a version-7 movie is the root of the paths below it.
    player()->codeRoot = nullptr;
    SObject* locked = addClip(a, "locked");
    SObject* inner = addClip(locked, "inner");
    locked->setFlag(SObject::kLockRoot, true);
    EXPECT_EQ(nodeOf(resolve(inner, "/")), locked);
    player()->rootMovie()->setVersion(6);
    EXPECT_EQ(nodeOf(resolve(inner, "/")), level0());
}

TEST_F(TargetPathsTest, LongSegmentsSplitAfter127Bytes)
{
    const std::string head(127, 'h');
    const std::string tail(73, 't');
    SObject* first = addClip(level0(), head.c_str());
    SObject* second = addClip(first, tail.c_str());
    EXPECT_EQ(nodeOf(resolve(level0(), (head + tail).c_str())), second);
}

TEST_F(TargetPathsTest, AChildWinsOverAPropertyOfItsName)
{
    SObject* menu = addClip(level0(), "menu");
    clip(level0())->setMemberByName("menu", object(newObject()), 0);
    EXPECT_EQ(nodeOf(resolve(level0(), "menu")), menu);
    EXPECT_EQ(resolve(level0(), "data", CorePlayer::kPathNoPropertyLookup), nullptr);
}

TEST_F(TargetPathsTest, AStepOntoAPrimitivePrintsTheNotice)
{
    clip(level0())->setMemberByName("count", ScriptAtom::integer(3), 0);
    clip(level0())->setMemberByName("nothing", ScriptAtom::undefined(), 0);
    EXPECT_EQ(resolve(level0(), "count.x"), nullptr);
    ASSERT_EQ(player()->notices.size(), 1u);
    EXPECT_EQ(player()->notices[0],
        "Parameters of primitive types are no longer coerced into the required type - Object.\n");
    EXPECT_EQ(resolve(level0(), "nothing.x"), nullptr);
    EXPECT_EQ(player()->notices.size(), 1u) << "undefined fails silently";
}

TEST_F(TargetPathsTest, BuiltPathsAndTheirCache)
{
    SObject* a = addClip(level0(), "a");
    SObject* b = addClip(a, "b");
    SObject* level3 = player()->getOrCreateLevel(3, false)->rootObject();
    SObject* unnamed = addClip(a, nullptr);
    struct Case {
        SObject* node;
        const char* slash;
        const char* dot;
    };
    for (const Case& c : { Case { b, "/a/b", "_level0.a.b" }, Case { level3, "_level3", "_level3" },
             Case { level0(), "/", "_level0" }, Case { unnamed, "/a/?", "_level0.a.?" } }) {
        EXPECT_EQ(path(c.node, '/'), c.slash);
        EXPECT_EQ(path(c.node, '.'), c.dot);
    }
    // A rename drops the cached paths below it.
    ScriptAtom renamed = string("z");
    player()->setPropertyByIndex(clip(a), 13, renamed);
    EXPECT_EQ(path(b, '.'), "_level0.z.b");
    // Below the code root the path starts at "_root".
    player()->codeRoot = a;
    a->dropCachedPaths();
    EXPECT_EQ(path(b, '.'), "_root.b");
}

TEST_F(TargetPathsTest, ADeepClipPrintsItsInnermost256Names)
{
    SObject* node = level0();
    for (int i = 0; i < 300; ++i)
        node = addClip(node, ("c" + std::to_string(i)).c_str());
    // The walk stops at the 257th node, which is no level root: no level name.
    std::string slash;
    std::string dotted = "_root";
    for (int i = 44; i < 300; ++i) {
        slash += "/c" + std::to_string(i);
        dotted += ".c" + std::to_string(i);
    }
    EXPECT_EQ(path(node, '/'), slash);
    EXPECT_EQ(path(node, '.'), dotted);
}

TEST_F(TargetPathsTest, LevelsAndTheirNames)
{
    EXPECT_EQ(player()->getOrCreateLevel(2130706429, false), nullptr) << "protected";
    EXPECT_NE(player()->getOrCreateLevel(2130706429, true), nullptr);
    EXPECT_EQ(resolve(level0(), "_level2130706429"), nullptr) << "without the grant";
    ScriptPlayer* four = player()->getOrCreateLevel(4, false);
    SObject* child = addClip(four->rootObject(), "c");
    EXPECT_EQ(nodeOf(player()->findAccessibleTarget(four, "c", false)), child);
    player()->unloadLevel(4);
    EXPECT_EQ(player()->levelMovie(4), nullptr);
    EXPECT_EQ(resolve(level0(), "_level4"), nullptr);

    VexaString names;
    CorePlayer::appendLevelName(names, 15999);
    CorePlayer::appendLevelName(names, 7);
    EXPECT_STREQ(names.c_str(), "_global_level7");

    SObject* auto1 = addClip(level0(), nullptr);
    SObject* auto2 = addClip(level0(), nullptr);
    player()->nameNewInstance(auto1);
    player()->nameNewInstance(auto2);
    EXPECT_EQ(nameOf(auto1), "instance1");
    EXPECT_EQ(nameOf(auto2), "instance2");
    EXPECT_TRUE(auto2->autoNamed);
}

TEST_F(TargetPathsTest, RemovingAClipTakesItFromItsParentAndALevelRootUnloadsItsLevel)
{
    SObject* menu = addClip(level0(), "menu");
    SObject* item = addClip(menu, "item");
    player()->removeClip(clip(item));
    EXPECT_EQ(menu->firstChild(), nullptr);
    EXPECT_EQ(resolve(level0(), "menu.item"), nullptr);

    ScriptPlayer* three = player()->getOrCreateLevel(3, false);
    player()->removeClip(clip(three->rootObject()));
    EXPECT_EQ(player()->levelMovie(3), nullptr);
    EXPECT_EQ(resolve(level0(), "_level3"), nullptr);
    player()->removeClip(nullptr);
}

TEST_F(TargetPathsTest, TheTreeAndItsNamesOutliveACollectionAndALevelLeavesIt)
{
    // A string name (not interned) lives only through the node's trace.
    SObject* menu = addClip(level0(), nullptr);
    menu->setName(string("menu"));
    SObject* level2Root = player()->getOrCreateLevel(2, false)->rootObject();
    addClip(level2Root, "x");
    gc()->collect(false);
    EXPECT_EQ(nameOf(menu), "menu");
    EXPECT_EQ(resolve(level0(), "menu"), clip(menu));
    EXPECT_EQ(path(menu, '.'), "_level0.menu");

    player()->unloadLevel(2);
    EXPECT_EQ(player()->displayTop()->firstChild(), level0());
    EXPECT_EQ(level0()->nextSibling(), nullptr);
    gc()->collect(false);
    EXPECT_EQ(resolve(level0(), "_level2"), nullptr);
    EXPECT_EQ(path(menu, '/'), "/menu");
}

// What a legacy native's argument names: a path from the call's clip or a
// clip reference gives that clip (its display node); anything else, or a
// path to nothing, none.
TEST_F(TargetPathsTest, NativeArgumentsNameClipsByPathOrReference)
{
    SObject* menu = addClip(level0(), "menu");
    SObject* button = addClip(menu, "button");
    LegacyNativeCall call;
    call.player = player();
    call.clip = menu->thread();
    ScriptAtom reference = ScriptAtom::undefined();
    reference.makeClipReference(player(), button->thread());
    const struct {
        ScriptAtom value;
        SObject* node;
    } cases[] = { { string("button"), button }, { name("_parent"), level0() },
        { string("../menu/button"), button }, { reference, button }, { string("nothing"), nullptr },
        { string(""), nullptr }, { object(clip(button)), nullptr }, { number(3), nullptr },
        { ScriptAtom::undefined(), nullptr } };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(&c - cases));
        EXPECT_EQ(nativeDisplayNodeOfValue(call, c.value), c.node);
        ScriptAtom value = c.value;
        nativeTargetToClipReference(call, value);
        if (c.value.isText()) {
            EXPECT_EQ(value.typeCode(), c.node ? uint32_t(kAtomTypeClip) : uint32_t(kAtomTypeNull));
            EXPECT_EQ(c.node ? value.toScriptThread() : nullptr, c.node ? c.node->thread() : nullptr);
        } else {
            EXPECT_EQ(value, c.value) << "only text changes";
        }
    }
}

} // namespace
