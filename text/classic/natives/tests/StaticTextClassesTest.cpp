// text/classic/natives/tests/StaticTextClassesTest.cpp: a timeline's static
// texts seen from script: StaticText's text and a container's TextSnapshot.
#include <gtest/gtest.h>

#include "player/display/natives/ContainerObject.h"
#include "player/display/natives/TextSnapshotObject.h"
#include "player/display/tests/StaticTextMovie.h"
#include "player/movie/tests/TimelineSupport.h"
#include "runtime/vm/core/StringCopies.h"
#include "text/classic/natives/tests/TextClassFixture.h"

namespace tvmplus::player_vm_test {
namespace {

using namespace statictextmovie;
using namespace timelinetest;

// "ABCAB|CA" at depth 1 and "CA" at depth 3 of a TX3 movie's root, each
// with the object the player makes for it.
class StaticTextClassesTest : public TextClassFixture {
protected:
    // Loads a movie of the given version, runs it to its first frame and fills movie, root and
    // text. A second call in one test replaces all three, so atoms fetched from the earlier movie
    // should not be used after it.
    void play(uint32_t version)
    {
        qmvwriter::TagStream tags;
        // The definitions come before the placements that refer to them: id 2 goes to depth 1 and
        // id 3 to depth 3, leaving depth 2 empty.
        defineTwoTexts(tags);
        place(tags, 2, 1);
        place(tags, 3, 3);
        tags.showFrame();
        movie = loadMovie(player(), movieBytes(tags, version, true));
        core()->setMovieToplevel(movie.get(), toplevel);
        movie->advanceFrame();
        // The root comes first because its constructor makes the children's objects; objectOf then
        // finds the text's object already on its node instead of constructing one.
        root = objectOf(movie->rootObject());
        text = objectOf(childAtDepth(movie->rootObject(), 1));
    }
    // The destructor body runs before the members are destroyed, so the movie is still alive while
    // its toplevel entry is cleared. movie is null if play was never called.
    ~StaticTextClassesTest() override
    {
        if (movie)
            core()->setMovieToplevel(movie.get(), nullptr);
    }
    // The object of node: the root's is made as the player makes it, and
    // its constructor makes those of the children the timeline placed.
    Atom objectOf(SObject* node)
    {
        ScriptObject* made
            = node->scriptObject() ? node->scriptObject() : core()->constructTimelineObject(node, false);
        // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a
        // value; a failure goes on with the null atom.
        EXPECT_NE(made, nullptr);
        return made ? made->toAtom() : kNullObjectAtom;
    }
    // The temporary copy lives until the returned std::string has been built from its characters.
    std::string textOf(Atom value) { return StringUtf8Copy(core()->atomToString(value)).c_str(); }
    Atom snapshot() { return get(root, "textSnapshot"); }

    std::unique_ptr<ScriptPlayer> movie;
    Atom root = kNullObjectAtom;
    Atom text = kNullObjectAtom;
};

TEST_F(StaticTextClassesTest, TextSeparatesLinesFromVersionTen)
{
    play(10);
    EXPECT_EQ(textOf(get(text, "text")), "ABCAB\nCA");
    movie.reset();
    play(9);
    EXPECT_EQ(textOf(get(text, "text")), "ABCABCA");
}

TEST_F(StaticTextClassesTest, SnapshotRangesEndBeforeTheirEndIndex)
{
    play(10);
    const Atom snap = snapshot();
    ASSERT_TRUE(atomIsObject(snap));
    // The two texts count as one run of indices, without line ends: A0 B1 C2 A3 B4 C5 A6, then C7
    // A8 from depth 3.
    EXPECT_EQ(numberOf(get(snap, "charCount")), 9);
    const struct {
        int32_t begin;
        int32_t end;
        bool lineEnds;
        // An end at or before begin still gives one character, and an end past the last character
        // stops there. With lineEnds, a newline separates the lines and also the two texts.
        const char* text;
    } ranges[] = {
        { 0, 5, false, "ABCAB" },
        { 3, 3, false, "A" }, // one character
        { 5, 2, false, "C" }, // the character at 5
        { 0, 99, true, "ABCAB\nCA\nCA" },
    };
    for (const auto& r : ranges)
        EXPECT_EQ(textOf(call(
                      snap, "getText", { intToAtom(r.begin), intToAtom(r.end), booleanToAtom(r.lineEnds) })),
            r.text)
            << r.begin << ", " << r.end;

    // Selects 6 and 7 but not 8: the last A of the first text and the C of the second, which is
    // why the line-end form below is "A\nC".
    call(snap, "setSelected", { intToAtom(6), intToAtom(8), kTrueAtom });
    EXPECT_EQ(call(snap, "getSelected", { intToAtom(7), intToAtom(8) }), kTrueAtom);
    EXPECT_EQ(call(snap, "getSelected", { intToAtom(8), intToAtom(9) }), kFalseAtom);
    EXPECT_EQ(textOf(call(snap, "getSelectedText")), "AC");
    EXPECT_EQ(textOf(call(snap, "getSelectedText", { kTrueAtom })), "A\nC");
    // The run information reports glyphs up to and including endIndex.
    const Atom runs = call(snap, "getTextRunInfo", { intToAtom(2), intToAtom(4) });
    ASSERT_TRUE(atomIsObject(runs));
    // Indices 2, 3 and 4 give three entries, where getText with the same arguments would stop
    // before 4.
    EXPECT_EQ(numberOf(get(runs, "length")), 3);
    const Atom first = get(runs, "0");
    EXPECT_EQ(textOf(get(first, "font")), "Blocks");
    EXPECT_EQ(numberOf(get(first, "indexInRun")), 2);
    EXPECT_EQ(numberOf(get(first, "height")), 20);
    EXPECT_EQ(get(first, "selected"), kFalseAtom);
}

TEST_F(StaticTextClassesTest, SnapshotSearchesAndRefusesANullText)
{
    play(10);
    const Atom snap = snapshot();
    const auto find = [&](int32_t begin, const char* wanted, bool caseSensitive) {
        return numberOf(
            call(snap, "findText", { intToAtom(begin), string(wanted), booleanToAtom(caseSensitive) }));
    };
    // Ignoring case, "ca" matches C2 A3 from 0 and C5 A6 from 3. An empty text or a negative begin
    // finds nothing and gives -1 without an error.
    EXPECT_EQ(find(0, "ca", false), 2);
    EXPECT_EQ(find(3, "ca", false), 5);
    EXPECT_EQ(find(0, "ca", true), -1);
    EXPECT_EQ(find(0, "", true), -1);
    EXPECT_EQ(find(-1, "A", true), -1);
    EXPECT_EQ(raised([&] { call(snap, "findText", { intToAtom(0), kNullObjectAtom, kTrueAtom }); }), 2007);
    EXPECT_NE(lastMessage.find("textToFind"), std::string::npos) << lastMessage;
}

TEST_F(StaticTextClassesTest, ASnapshotOfAContainerThatWentAwayIsEmpty)
{
    play(10);
    // The snapshot is taken while the root is still in place, so the calls below show that an
    // existing snapshot follows its container's removal.
    const Atom snap = snapshot();
    SObject* rootNode = movie->rootObject();
    rootNode->parent()->removeChild(rootNode);
    EXPECT_EQ(textOf(call(snap, "getText", { intToAtom(0), intToAtom(5) })), "");
    EXPECT_EQ(call(snap, "getTextRunInfo", { intToAtom(0), intToAtom(5) }), kNullObjectAtom);
    EXPECT_EQ(numberOf(call(snap, "hitTestTextNearPos", { number(1), number(1) })), -1);
    // A sprite made by script has no timeline whose static text it shows.
    const Atom sprite = make(platformlib::classes::Sprite);
    EXPECT_EQ(get(sprite, "textSnapshot"), kNullObjectAtom);
}

} // namespace
} // namespace tvmplus::player_vm_test
