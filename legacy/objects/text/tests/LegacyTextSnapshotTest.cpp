// legacy/objects/text/tests/LegacyTextSnapshotTest.cpp: the legacy
// TextSnapshot over a movie's static texts: construction from a clip
// handle, the argument counts, the exclusive script ranges and run
// information.
#include "legacy/objects/text/tests/LegacyTextFixture.h"

#include "player/display/tests/StaticTextMovie.h"

#include <string>

namespace legacytexttest::snapshotnatives {

namespace {

// Drives the native TextSnapshot methods directly from C++, by table id and method number, instead
// of running script. Each test first plays the two-text movie, because a snapshot is built from a
// handle to its root clip, and then makes native calls on the object that results. The first test
// takes one snapshot through counting, selecting, searching and run information; the second checks
// what stays unset when construction is refused.
constexpr uint32_t kSnapshot = kNativeClassTextSnapshot;

enum : uint64_t {
    kCharCount = 1,
    kSetSelected = 2,
    kGetSelected = 3,
    kGetText = 4,
    kGetSelectedText = 5,
    kFindText = 7,
    kGetTextRunInfo = 9,
};

class LegacyTextSnapshotTest : public LegacyTextFixture {
protected:
    // "ABCAB|CA" at depth 1 and "CA" at depth 3 of a version-8 movie.
    void playTexts()
    {
        qmvwriter::TagStream tags;
        statictextmovie::defineTwoTexts(tags);
        timelinetest::place(tags, 2, 1);
        timelinetest::place(tags, 3, 3);
        tags.showFrame();
        movie = timelinetest::playMovie(player(), tags, 1, 8);
        runAs(8);
    }
    ScriptAtom clipHandle(ScriptThread* clip)
    {
        ScriptAtom handle = ScriptAtom::undefined();
        handle.makeClipReference(player(), clip);
        return handle;
    }
    // new TextSnapshot(arguments...) called from the movie's timeline.
    LegacyScriptObject* snapshot(std::vector<ScriptAtom> arguments)
    {
        LegacyScriptObject* made = newInstance();
        // Method number 0 is the constructor and true is the construct flag. The call's result is
        // dropped, so success shows only in the object's kind and native data.
        call(kSnapshot, 0, std::move(arguments), object(made), true, movieRoot()->thread());
        return made;
    }
    double numberOf(ScriptAtom value) { return player()->valueToNumber(value, false); }
};

TEST_F(LegacyTextSnapshotTest, CountsSelectsAndReadsWithExclusiveEnds)
{
    playTexts();
    LegacyScriptObject* snap = snapshot({ clipHandle(movieRoot()->thread()) });
    ASSERT_EQ(snap->kind(), 26);
    ASSERT_NE(snap->nativeData(), nullptr);

    // Seven letters at depth 1 and two at depth 3; the bar in the comment on playTexts is not a
    // character.
    EXPECT_EQ(numberOf(method(kSnapshot, kCharCount, object(snap))), 9);
    const ScriptAtom untouched = method(kSnapshot, kCharCount, object(snap), { number(1) });
    EXPECT_TRUE(untouched.isUndefined()) << "an argument too many leaves the result";

    // The end is exclusive: 0 to 3 selects indexes 0, 1 and 2, so the one-character probes below
    // turn false from 3 on.
    method(kSnapshot, kSetSelected, object(snap), { number(0), number(3), ScriptAtom::boolean(true) });
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(player()->valueToBoolean(
                      method(kSnapshot, kGetSelected, object(snap), { number(i), number(i + 1) })),
            i < 3)
            << i;
    EXPECT_EQ(text(method(kSnapshot, kGetSelectedText, object(snap))), "ABC");
    EXPECT_EQ(text(method(kSnapshot, kGetText, object(snap), { number(0), number(5) })), "ABCAB");
    // The joined text is ABCABCACA. The match at 2 lies before the start index 3, so the one at 5
    // is found; false lets lower-case "ca" match.
    EXPECT_EQ(text(method(kSnapshot, kFindText, object(snap),
                  { number(3), string("ca"), ScriptAtom::boolean(false) })),
        "5");
    EXPECT_TRUE(method(kSnapshot, kFindText, object(snap), { number(3), string("ca") }).isUndefined());

    // Indexes 2, 3 and 4 give one entry each, hence the length of 3.
    const ScriptAtom runs = method(kSnapshot, kGetTextRunInfo, object(snap), { number(2), number(5) });
    ASSERT_TRUE(runs.isObject());
    EXPECT_EQ(runs.objectValue()->getLength(), 3);
    EXPECT_EQ(method(kSnapshot, kGetTextRunInfo, object(snap), { number(40), number(50) }).typeCode(),
        kAtomTypeNull)
        << "out of range";
}

TEST_F(LegacyTextSnapshotTest, AConstructorThatCannotSnapLeavesThisPlain)
{
    playTexts();
    const struct {
        const char* why;
        std::vector<ScriptAtom> arguments;
    } cases[] = {
        { "no argument", {} },
        { "not a clip", { number(1) } },
        { "two arguments", { clipHandle(movieRoot()->thread()), number(1) } },
    };
    for (const auto& c : cases) {
        LegacyScriptObject* made = snapshot(c.arguments);
        EXPECT_EQ(made->kind(), 0) << c.why;
        EXPECT_EQ(made->nativeData(), nullptr) << c.why;
        EXPECT_TRUE(method(kSnapshot, kCharCount, object(made)).isUndefined()) << c.why;
    }
    LegacyScriptObject* plain = newInstance();
    // The argument is the one that succeeds in the first test, so only the false construct flag
    // can account for the object staying plain.
    call(kSnapshot, 0, { clipHandle(movieRoot()->thread()) }, object(plain), false, movieRoot()->thread());
    EXPECT_EQ(plain->kind(), 0) << "without the construct flag";
}

} // namespace

} // namespace legacytexttest::snapshotnatives
