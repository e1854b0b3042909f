// game/workers/tests/CharacterRowsTest.cpp: the character editor's rows of
// thumbnails and its two panels in the game's movie: the cell pool and the
// bounds, the drag, flick and coasting, the taps and what they choose, the
// clothes panel's row of owned items, the body panel's rows and sliders.
#include "game/core/tests/DayEndFixture.h"

#include <cmath>
#include <string>
#include <vector>

namespace tvmplus::gametest::characterrowstest {

// The helpers reach the game's objects through Atoms by property and method name, so a renamed
// field in the game shows up here at run time, not when compiling. They are called from inside
// inMovie, whose result is "" when nothing went wrong.
class CharacterRowsTest : public DayEndFixture {
protected:
    // Builds the list "v0", "v1" and so on, so a value's text tells its index; a count of 0 gives
    // an empty array.
    Atom texts(int count, const char* prefix = "v")
    {
        const Atom list = game::construct(m_t, "Array");
        for (int i = 0; i < count; ++i)
            call(list, "push", { text((prefix + std::to_string(i)).c_str()) });
        return list;
    }
    // A plain row over a list (its cells stay empty: the base fills none).
    Atom row(Atom list, double start, double width, double perColumn, double left = 0, double right = 0)
    {
        // The fourth argument, start, is an index into the list, and -1 means nothing is chosen.
        // The 141 is the view's height; left and right are paddings at the row's two ends.
        return game::construct(m_t, "verodIred.models.CharacterScrollingSet",
            { module(), game::construct(m_t, "vexa.display.MovieClip"), list, num(start), num(width),
                num(141), num(perColumn), num(left), num(right) });
    }
    Atom holder(Atom r) { return get(r, "holder"); }
    // The scroll position is the holder's x: 0 at the row's start and negative once the row has
    // moved left.
    double x(Atom r) { return numberOf(holder(r), "x"); }
    void moveTo(Atom r, double to) { put(holder(r), "x", num(to)); }
    void step(Atom r) { call(r, "updateScrolling", { kFalseAtom }); }
    // A press followed frame by frame to the given places, then let go.
    void drag(Atom r, const std::vector<double>& places)
    {
        // Sets the state of a press by hand instead of sending a mouse event. clickX and
        // lastScrollX must both start at the present x, or the first step would be measured from
        // an older place. The places are absolute holder positions, one per frame, so a repeated
        // place is a frame in which the finger is still.
        put(r, "isScrolling", kTrueAtom);
        put(r, "didMoveScroller", kFalseAtom);
        put(r, "clickX", num(x(r)));
        put(r, "lastScrollX", num(x(r)));
        for (double place : places) {
            moveTo(r, place);
            step(r);
        }
        call(r, "releaseScroller", { kNullAtom });
    }
    // The row's moves, frame by frame, until it rests (at most 200 frames).
    std::vector<double> coast(Atom r)
    {
        // Moves to the left come out negative. The loop ends at the first frame without a move,
        // whether friction or a bound stopped the row. The longest coast expected here takes 76
        // frames, well under the limit of 200.
        std::vector<double> moves;
        for (int i = 0; i < 200; ++i) {
            const double before = x(r);
            step(r);
            if (x(r) == before)
                break;
            moves.push_back(x(r) - before);
        }
        return moves;
    }
    // i is a place in the pool of cells, not in the list. Once the row has scrolled, a cell may
    // stand for another value, and shown() gives the index of that value through panelIndexes.
    Atom cell(Atom r, int i) { return get(get(r, "thumbs"), std::to_string(i).c_str()); }
    double shown(Atom r, int i) { return numberOf(get(r, "panelIndexes"), std::to_string(i).c_str()); }
    int cells(Atom r) { return int(numberOf(get(r, "thumbs"), "length")); }
    std::vector<std::string> list(Atom values)
    {
        std::vector<std::string> out;
        for (int i = 0, n = int(numberOf(values, "length")); i < n; ++i)
            out.push_back(textOf(get(values, std::to_string(i).c_str())));
        return out;
    }
    Atom editor()
    {
        return game::construct(m_t, "verodIred.screens.CharacterEditorScreen",
            { module(), game::construct(m_t, "vexa.display.MovieClip"), kNullAtom });
    }
    Atom record() { return get(module(), "workerData"); }
    Atom panel(const char* cls, Atom ed, const char* section)
    {
        // The clip is picked by class name: a name containing "Clothes" gets the editor's clothes
        // clip, any other its body clip. The gender comes from the module's worker record.
        return game::construct(m_t, cls,
            { module(), ed,
                get(get(ed, "clip"),
                    std::string(cls).find("Clothes") != std::string::npos ? "clothes" : "body"),
                text(section), get(record(), "gender") });
    }
    Atom choose(Atom r, int i)
    {
        // Taps 30 right of and below the cell's corner, which is its centre. The point is in the
        // cells' own coordinates: the holder's x is not added, so a scrolled row needs no
        // correction.
        const Atom clip = get(cell(r, i), "clip");
        return call(
            r, "selectNearestThumb", { num(numberOf(clip, "x") + 30), num(numberOf(clip, "y") + 30) });
    }
    // The events of one type the facade dispatches, as "value|value2".
    std::vector<std::string>& hear(const char* type)
    {
        // The listener stays registered and appends to the one shared list, whose reference is
        // returned. A test that wants just the events of its next action must clear that list
        // first. A null value2 is written as "null".
        call(get(module(), "apiHelper"), "addEventListener",
            { text(type), function([this](const std::vector<Atom>& args) {
                 m_heard.push_back(textOf(get(args[0], "value")) + "|" + textOf(get(args[0], "value2")));
                 return kUndefinedAtom;
             }) });
        return m_heard;
    }
    std::vector<std::string> m_heard;
};

TEST_F(CharacterRowsTest, ThePoolAndTheBoundsFollowTheViewNotTheList)
{
    ASSERT_EQ(inMovie([&] {
        struct Case {
            double width, perColumn;
            int length;
            double left, right;
            int pool;
            double boundsLeft, boundsRight;
        };
        // Columns are 70 wide, so 40 values in twos make 20 columns and a left bound of 300 - 1400
        // - 4 + 10 = -1094; a left padding of 30 moves it to -1124. The pool is one column more
        // than covers the view: five columns cover 300, so 6 x 2 = 12 cells, for 40 values or 400.
        // Six values take 210, fit in 300, and leave both bounds at 0.
        const Case cases[] = {
            { 300, 2, 40, 0, 0, 12, 300 - 20 * 70 - 4 + 10, 0 },
            { 300, 2, 400, 0, 0, 12, 300 - 200 * 70 - 4 + 10, 0 },
            { 300, 2, 40, 30, 0, 12, 300 - 20 * 70 - 4 + 10 - 30, 0 },
            { 300, 2, 0, 30, 30, 12, 0, 0 }, // empty
            { 300, 2, 6, 30, 30, 12, 0, 0 }, // fits, paddings dropped
            { 141, 1, 9, 0, 0, 4, 141 - 9 * 70 - 4 + 10, 0 },
        };
        for (const Case& c : cases) {
            const Atom r = row(texts(c.length), 0, c.width, c.perColumn, c.left, c.right);
            EXPECT_EQ(cells(r), c.pool) << c.width << " " << c.length;
            EXPECT_EQ(numberOf(r, "boundsLeft"), c.boundsLeft) << c.length;
            EXPECT_EQ(numberOf(r, "boundsRight"), c.boundsRight) << c.length;
            // Value v at column floor(v / perColumn), line v mod perColumn.
            const Atom clip = get(cell(r, 3), "clip");
            // The row starts at 0, so cell 3 stands for value 3: at (72, 72) with two to a column,
            // at (212, 2) with one. The cell exists even when the list is empty.
            EXPECT_EQ(numberOf(clip, "x"), 2 + std::floor(3 / c.perColumn) * 70);
            EXPECT_EQ(numberOf(clip, "y"), 2 + std::fmod(3, c.perColumn) * 70);
        }
    }),
        "");
}

TEST_F(CharacterRowsTest, AFlickCoastsWithFrictionAndAFingerThatStopsDoesNot)
{
    ASSERT_EQ(inMovie([&] {
        // Capped at 50, then 0.95 of the step before, until a step would be 1 or less.
        std::vector<double> expected;
        // The first coasting step is 50 * 0.95 = 47.5, and the 76th, about 1.01, is the last one
        // above 1. Together they cover about 931, far less than the 400-value row's length, so no
        // bound cuts the coast short.
        for (double s = 50 * 0.95; std::fabs(s) > 1; s *= 0.95)
            expected.push_back(-s);
        struct Case {
            const char* what;
            std::vector<double> places;
            size_t moves;
            double first;
        };
        // A release at 3 a frame does not coast at all, though 3 * 0.95 is still above 1, while
        // one at 4 does, starting with 3.8. The last two cases fix how long a fast step is
        // remembered: after three still frames the step of 20 still gives a first move of 19,
        // after a fourth it is gone.
        const Case cases[] = {
            { "a flick of 60", { -60, -120 }, expected.size(), expected[0] },
            { "a release at 3", { -3, -6 }, 0, 0 },
            { "a release at 4", { -4, -8 }, 1 + size_t(std::log(1 / 3.8) / std::log(0.95)), -3.8 },
            { "three still frames", { -20, -20, -20, -20 }, 1, -19 },
            { "four still frames", { -20, -20, -20, -20, -20 }, 0, 0 },
        };
        for (const Case& c : cases) {
            const Atom r = row(texts(400), 0, 300, 2);
            drag(r, c.places);
            const std::vector<double> moves = coast(r);
            // Makes sure there is a first move before moves[0] is read below.
            ASSERT_GE(moves.size(), std::min<size_t>(c.moves, 1)) << c.what;
            if (c.moves == 0) {
                EXPECT_TRUE(moves.empty()) << c.what;
                continue;
            }
            EXPECT_NEAR(moves[0], c.first, 1e-9) << c.what;
            if (c.places.size() == 2 && c.places[0] == -60) {
                ASSERT_EQ(moves.size(), expected.size());
                for (size_t i = 0; i < moves.size(); ++i)
                    EXPECT_NEAR(moves[i], expected[i], 0.05) << i; // positions are twips
            } else if (c.first == -3.8) {
                // The 27th step works out at about 1.001, so close to the limit of 1 that rounding
                // may drop it; hence the tolerance of one frame.
                EXPECT_NEAR(double(moves.size()), double(c.moves), 1) << c.what;
            } else {
                EXPECT_GE(moves.size(), 1u) << c.what;
            }
        }
        // The row stops hard at its left end.
        const Atom r = row(texts(20), 0, 300, 2);
        drag(r, { -60, -120 });
        coast(r);
        // Twenty values make ten columns and a left bound of -394. The coast from -120 would run
        // past it, so the row must end exactly on the bound with its speed cleared.
        EXPECT_EQ(x(r), numberOf(r, "boundsLeft"));
        EXPECT_EQ(numberOf(r, "scrollSpeed"), 0);
        // Cells that left the left edge came back at the right with the values after.
        for (int i = 0; i < cells(r); ++i) {
            // Adding the holder's x turns the cell's place into a place in the view. No cell may
            // lie wholly off the left edge, nor a full column beyond the right one.
            const double left = numberOf(get(cell(r, i), "clip"), "x") + x(r);
            EXPECT_GT(left, -70) << i;
            EXPECT_LT(left, 300 + 70) << i;
            // A recycled cell must have moved to the column of the value it now shows; if place
            // and value disagreed, a tap would choose something other than what is seen there.
            EXPECT_EQ(numberOf(get(cell(r, i), "clip"), "x"), 2 + std::floor(shown(r, i) / 2) * 70) << i;
        }
    }),
        "");
}

TEST_F(CharacterRowsTest, ATapChoosesTheNearestCellThatMayBeChosen)
{
    ASSERT_EQ(inMovie([&] {
        standSound();
        const Atom values = texts(10);
        // The word "disabled" in the list marks a place that cannot be chosen; it still takes up
        // its cell.
        put(values, "3", text("disabled"));
        const Atom r = row(values, -1, 300, 2);
        EXPECT_EQ(numberOf(r, "selectedPanelIndex"), -1);
        // A start of -1 opens the row at its start.
        EXPECT_EQ(x(r), 0);
        choose(r, 2);
        EXPECT_EQ(numberOf(r, "selectedPanelIndex"), 2);
        EXPECT_EQ(get(cell(r, 2), "isSelected"), kTrueAtom);
        // Frame 3 of the cell's clip is the chosen look.
        EXPECT_EQ(numberOf(get(cell(r, 2), "clip"), "currentFrame"), 3);
        EXPECT_EQ(numberOf(get(cell(r, 0), "clip"), "currentFrame"), 4); // empty: the base fills no cell
        EXPECT_TRUE(called("sound.playSound buttonclick.wav"));
        // Forgets the click just heard, so that the empty list checked below proves the refused
        // taps made no sound.
        m_calls.clear();
        // "disabled", a cell past the list, and a point 35 away from every centre choose nothing, silently.
        choose(r, 3);
        // The pool has 12 cells but the list 10 values, so cell 11 has a place on the row and no
        // value behind it.
        choose(r, 11);
        // The point (67, 32) lies halfway between the centres of cells 0 and 2, at 32 and 102,
        // exactly 35 from both. The distance has to be below 35, so neither is taken.
        call(r, "selectNearestThumb", { num(2 + 30 + 35), num(2 + 30) });
        EXPECT_EQ(numberOf(r, "selectedPanelIndex"), 2);
        EXPECT_TRUE(m_calls.empty());
        // At 34.9 from cell 0 and 35.1 from cell 2 the choice moves to cell 0, and the cell chosen
        // before must drop its mark.
        call(r, "selectNearestThumb", { num(2 + 30 + 34.9), num(2 + 30) });
        EXPECT_EQ(numberOf(r, "selectedPanelIndex"), 0);
        EXPECT_EQ(get(cell(r, 2), "isSelected"), kFalseAtom);
        // A drag of 5 that comes back is no tap.
        const Atom before = get(r, "selectedPanelIndex");
        // The row ends where it began, so comparing the start and end places would call this a
        // tap. didMoveScroller, set during the drag, is what tells them apart.
        drag(r, { -5, 0 });
        EXPECT_EQ(get(r, "selectedPanelIndex"), before);
        EXPECT_EQ(get(r, "didMoveScroller"), kTrueAtom);
        // An empty list chooses nothing.
        const Atom none = row(texts(0), 0, 300, 2);
        choose(none, 0);
        // The index was already 0 from the start argument, so it proves little alone; the cell's
        // isSelected shows that nothing was chosen.
        EXPECT_EQ(numberOf(none, "selectedPanelIndex"), 0);
        EXPECT_EQ(get(cell(none, 0), "isSelected"), kFalseAtom);
    }),
        "");
}

TEST_F(CharacterRowsTest, AStartOffScreenOpensOnItsColumnOrIsPulledBackNearTheEnd)
{
    ASSERT_EQ(inMovie([&] {
        const Atom middle = row(texts(40), 20, 300, 2);
        // Value 20 is in column 10, so the row opens at -700, which is inside the left bound of
        // -1094.
        EXPECT_EQ(x(middle), -10 * 70);
        EXPECT_EQ(numberOf(middle, "selectedPanelIndex"), 20);
        const Atom end = row(texts(40), 38, 300, 2);
        // Value 38 is in column 19, which would need -1330. That is past the bound, so the row
        // opens at -1094 instead.
        EXPECT_EQ(x(end), numberOf(end, "boundsLeft"));
        // Every cell in view shows the value of its place.
        for (int i = 0; i < cells(end); ++i) {
            const double v = shown(end, i);
            // At -1094 the view begins inside column 15, so a value below 20 would be a cell still
            // filled for the row's start.
            EXPECT_GE(v, 20) << i;
            EXPECT_EQ(numberOf(get(cell(end, i), "clip"), "x"), 2 + std::floor(v / 2) * 70) << i;
        }
    }),
        "");
}

TEST_F(CharacterRowsTest, TheClothesPanelOffersTheOwnedItemsOfItsSlot)
{
    ASSERT_EQ(inMovie([&] {
        newSlot();
        standSound();
        const Atom ed = editor();
        const Atom clothes = get(get(ed, "clip"), "clothes");
        std::vector<std::string>& heard = hear("eventClothing");
        for (const char* slot :
            { "shirt", "pants", "shoes", "jacket", "hat", "acca", "accb", "accc", "accd" }) {
            const Atom p = panel("verodIred.models.CharacterClothesPanel", ed, slot);
            const std::vector<std::string> offered = list(get(p, "workingArray"));
            // Shirt, pants and shoes must be worn, so their lists have no empty entry. The other
            // slots begin with one, the choice of wearing nothing, and so can never offer an empty
            // list.
            const bool required = std::string(slot) == "shirt" || std::string(slot) == "pants"
                || std::string(slot) == "shoes";
            ASSERT_FALSE(offered.empty() && !required) << slot;
            if (!offered.empty()) {
                EXPECT_EQ(offered[0].empty(), !required) << slot;
            }
            const Atom clip = get(p, "clip");
            EXPECT_EQ(numberOf(clip, "x"), 8);
            EXPECT_EQ(numberOf(clip, "y"), 29);
            const Atom r = get(p, "scroller");
            // The row reaches from the clothes clip's x to the screen's right edge, less 16, twice
            // the panel's own x of 8.
            const double width = numberOf(module(), "OFFSCREEN_RIGHT") - numberOf(clothes, "x") - 16;
            EXPECT_EQ(numberOf(r, "viewWidth"), width);
            EXPECT_EQ(numberOf(r, "viewHeight"), 141);
            EXPECT_EQ(numberOf(r, "panelsPerColumn"), 2);
            EXPECT_EQ(numberOf(get(clip, "scrollRect"), "width"), width);
            // Destroying a panel must take its clip off the editor, or the panels of the slots
            // before would stay behind the next one.
            call(p, "destroy");
            EXPECT_TRUE(atomIsNullOrUndefined(get(clip, "parent")));
        }
        // The worn shirt opens chosen; one not in the list opens the row at its start.
        const Atom shirts = panel("verodIred.models.CharacterClothesPanel", ed, "shirt");
        const std::vector<std::string> owned = list(get(shirts, "workingArray"));
        const std::string worn = textOf(get(record(), "shirt"));
        // If the worn shirt were missing from the list, find would give the list's size, which is
        // not the -1 a panel reports, so this also checks that the worn shirt is among the owned
        // ones.
        EXPECT_EQ(numberOf(shirts, "startingIndex"),
            double(std::find(owned.begin(), owned.end(), worn) - owned.begin()));
        call(shirts, "destroy");
        put(record(), "shirt", text("tint_nosuch:R"));
        const Atom other = panel("verodIred.models.CharacterClothesPanel", ed, "shirt");
        EXPECT_EQ(numberOf(other, "startingIndex"), -1);
        EXPECT_EQ(x(get(other, "scroller")), 0);
        // A tap dispatches the code, and the editor dresses the worker in it.
        heard.clear();
        choose(get(other, "scroller"), 0);
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(heard[0], owned[0] + "|null");
        // The panel just sends the event; the record changes because the editor built above
        // listens for it.
        EXPECT_EQ(textOf(get(record(), "shirt")), owned[0]);
        EXPECT_EQ(numberOf(get(cell(get(other, "scroller"), 0), "clip"), "currentFrame"), 3);
        // A fault while a tap is resolved is reported, and the game goes on.
        const Atom rowOfShirts = get(other, "scroller");
        // The place is read before the cell is destroyed, as the tap needs it afterwards.
        const Atom place = get(get(cell(rowOfShirts, 1), "clip"), "x");
        call(cell(rowOfShirts, 1), "destroy");
        tracedLines().clear();
        // The point (32, 32) is the centre of cell 0, not of the destroyed cell 1 below it:
        // looking for the nearest cell still meets the broken one. The fault has to end as a log
        // line, since one that escaped would make inMovie return an error.
        call(rowOfShirts, "selectNearestThumb", { num(m_t->core()->atomToNumber(place) + 30), num(32) });
        EXPECT_TRUE(logged("Error choosing a thumbnail: "));
        call(other, "destroy");
    }),
        "");
}

TEST_F(CharacterRowsTest, TheBodyRowsOfferTheirValuesAndStoreTheChoice)
{
    ASSERT_EQ(inMovie([&] {
        newSlot();
        standSound();
        const Atom ed = editor();
        const Atom look = get(ed, "workerData");
        std::vector<std::string>& heard = hear("eventBody");
        struct HairCase {
            const char* gender;
            int styles, second;
            const char* secondField;
            double icon;
        };
        // The second hair row depends on gender: facial hair for male, bangs for female, each list
        // opening with an empty entry and the icon on a matching frame. The gender goes both into
        // the record and to the panel, so the two agree.
        for (const HairCase& c :
            { HairCase { "male", 68, 40, "facialhair", 2 }, HairCase { "female", 44, 36, "bangs", 1 } }) {
            put(look, "gender", text(c.gender));
            const Atom p = game::construct(m_t, "verodIred.models.CharacterBodyPanel",
                { module(), ed, get(get(ed, "clip"), "body"), text("hair"), text(c.gender) });
            EXPECT_EQ(numberOf(get(p, "workingArray"), "length"), c.styles) << c.gender;
            const std::vector<std::string> second = list(get(p, "workingArray2"));
            ASSERT_EQ(int(second.size()), c.second) << c.gender;
            EXPECT_EQ(second[0], "");
            EXPECT_EQ(textOf(get(get(p, "scroller2"), "bodyType")), c.secondField);
            EXPECT_EQ(numberOf(get(get(p, "clip"), "bangs_icon"), "currentFrame"), c.icon);
            call(p, "destroy");
        }
        put(look, "gender", text("male"));
        const auto body = [&](const char* section) {
            return game::construct(m_t, "verodIred.models.CharacterBodyPanel",
                { module(), ed, get(get(ed, "clip"), "body"), text(section), text("male") });
        };
        // The first eye colour and the first freckle count show "none".
        put(look, "eyeStyle", num(3 + 12 * 2));
        const Atom eyes = body("eyestyle");
        // eyeStyle packs two choices into one number, style + 12 * colour, with styles counted
        // from 1 and colours from 0. So 3 + 12 * 2 = 27 opens the style row at index 2 and the
        // colour row at index 2.
        EXPECT_EQ(numberOf(eyes, "startingIndex"), 2);
        EXPECT_EQ(numberOf(eyes, "startingIndex2"), 2);
        const Atom colourRow = get(eyes, "scroller2");
        const Atom firstPicture = get(get(cell(colourRow, 0), "clip"), "thumb");
        EXPECT_EQ(numberOf(firstPicture, "numChildren"), 1);
        // Choices: the field and the value as text go out; the record takes the value.
        struct Choice {
            const char* field;
            const char* value;
            const char* stored;
            double expected;
        };
        const double lightColour1 = m_t->core()->atomToNumber(
            get(get(game::definition(m_t, "verodIred.data.WorkerData"), "eyeColorOptionsLight"), "1"));
        // Whole-number text, as a double would print with decimals. The string must outlive the
        // table below, which keeps a pointer into it.
        const std::string colourText = std::to_string(int64_t(lightColour1));
        // The order matters, since each event works on what the one before left: eyeStyle goes
        // from 27 to 15, then 19, then 7.
        const Choice choices[] = {
            { "eyeColor", colourText.c_str(), "eyeStyle", 3 + 12 * 1 }, // the style stays
            { "eyeStyle", "7", "eyeStyle", 7 + 12 * 1 }, // the colour stays
            { "eyeColor", "12345", "eyeStyle", 7 }, // not in the light palette: colour 0
            { "freckles", "0", "freckles", 0 },
            { "freckles", "5", "freckles", 5 },
            { "freckles", "", "freckles", 0 },
            { "hairColor", "4286023", "hairColor", 4286023 },
        };
        for (const Choice& c : choices) {
            const Atom event = game::construct(m_t, "verodIred.events.StringEvent",
                { text("eventBody"), kFalseAtom, kFalseAtom, text(c.field), text(c.value) });
            call(get(module(), "apiHelper"), "dispatchEvent", { event });
            EXPECT_EQ(numberOf(look, c.stored), c.expected) << c.field << " " << c.value;
            // With 12 styles and colours 0 to 6 the packed number must stay within 1 to 84,
            // whatever was sent, a colour outside the palette included.
            EXPECT_GE(numberOf(look, "eyeStyle"), 1);
            EXPECT_LE(numberOf(look, "eyeStyle"), 84);
        }
        // A row's tap dispatches its field and value.
        heard.clear();
        choose(get(eyes, "scroller"), 4);
        ASSERT_FALSE(heard.empty());
        // Cell 4 stands for index 4, which is style 5, as styles count from 1.
        EXPECT_EQ(heard[0], "eyeStyle|5");
        call(eyes, "destroy");
        const Atom freckles = body("body");
        EXPECT_EQ(list(get(freckles, "workingArray")).size(), 13u);
        EXPECT_EQ(numberOf(get(get(get(freckles, "scroller"), "thumbs"), "0"), "index"), 0);
        call(freckles, "destroy");
    }),
        "");
}

// Sliders: the knob follows the pointer along its track; the record takes
// whole steps or any value, reversed for the heights; each sixth of the
// track clicks once, and the first move after a press always does.
TEST_F(CharacterRowsTest, TheSlidersSetTheRecordAlongTheirTracks)
{
    // Both are kept outside the lambdas because the test runs over several inMovie calls, and drag
    // takes them by reference.
    Atom ed = kNullAtom, p = kNullAtom;
    ASSERT_EQ(inMovie([&] {
        newSlot();
        standSound();
        ed = editor();
        // The editor's clip goes on the stage because the sliders below are read through the
        // pointer's place within them.
        call(get(module(), "stage"), "addChild", { get(ed, "clip") });
        p = game::construct(m_t, "verodIred.models.CharacterBodyPanel",
            { module(), ed, get(get(ed, "clip"), "body"), text("body"), text("male") });
    }),
        "");
    // The pointer stays where it is; the slider is moved under it so that
    // the pointer lies knobX along its track.
    const auto drag = [&](const char* slider, double knobX) {
        std::string error = inMovie([&] {
            const Atom track = get(get(p, "clip"), slider);
            // Moving the track right by some amount lowers its mouseX by the same amount. With the
            // pointer at 200 along the track and 161 wanted, the track moves 39 to the right.
            put(track, "x", num(numberOf(track, "x") + numberOf(track, "mouseX") - knobX));
            EXPECT_NEAR(numberOf(track, "mouseX"), knobX, 0.05);
            const Atom knob = get(track, "slider_btn");
            const Atom press = game::construct(m_t, "vexa.events.MouseEvent", { text("mouseDown") });
            // Ends whatever drag an earlier call left open, as the weight slider's is never
            // released, so that this press counts as a new one.
            put(p, "draggingWhichSlider", kNullAtom);
            call(knob, "dispatchEvent", { press });
            // One update stands for one frame: it moves the knob to the pointer and writes the
            // record.
            call(p, "updateScreen");
        });
        EXPECT_EQ(error, "");
    };
    ASSERT_EQ(inMovie([&] { m_calls.clear(); }), "");
    // The knob runs from 10 to 111. A pointer 50 past the end must leave it at 111, giving the
    // greatest weight, 1.35, and the click of the last sixth.
    drag("slider_weight", 111 + 50);
    ASSERT_EQ(inMovie([&] {
        EXPECT_EQ(numberOf(get(get(get(p, "clip"), "slider_weight"), "slider_btn"), "x"), 111);
        EXPECT_NEAR(numberOf(get(ed, "workerData"), "weightScale"), 1.35, 1e-9);
        EXPECT_TRUE(called("sound.playSound altclick6.wav"));
        EXPECT_EQ(textOf(get(p, "draggingWhichSlider")), "weight");
        m_calls.clear();
    }),
        "");
    // Three tenths of the track is 1.8 sixths, so the knob is in the second sixth and altclick2
    // sounds.
    drag("slider_headforward", 10 + 101 * 0.3);
    ASSERT_EQ(inMovie([&] {
        const double forward = numberOf(get(ed, "workerData"), "headForward");
        // This slider stores whole steps, unlike the weight above, which takes fractions.
        EXPECT_EQ(forward, std::floor(forward));
        EXPECT_NEAR(forward, -4, 1);
        EXPECT_TRUE(called("sound.playSound altclick2.wav"));
        // A release anywhere ends the drag.
        call(module(), "dispatchEvent",
            { game::construct(m_t, "vexa.events.MouseEvent", { text("mouseUp") }) });
        EXPECT_TRUE(atomIsNullOrUndefined(get(p, "draggingWhichSlider")));
        tracedLines().clear();
    }),
        "");
    drag("slider_headheight", 111);
    ASSERT_EQ(inMovie([&] {
        const Atom heights = get(game::definition(m_t, "verodIred.data.WorkerData"), "headHeights");
        EXPECT_EQ(numberOf(heights, "length"), 41);
        // The head height is taken from a table of 41 entries, and the track's right end must
        // reach the last, index 40, without running past it.
        EXPECT_EQ(get(get(ed, "workerData"), "headHeight"), get(heights, "40"));
        EXPECT_TRUE(logged("Head Height: "));
        // The pointer leaving the window ends a drag too.
        EXPECT_EQ(textOf(get(p, "draggingWhichSlider")), "headheight");
        call(get(module(), "stage"), "dispatchEvent",
            { game::construct(m_t, "vexa.events.Event", { text("mouseLeave") }) });
        EXPECT_TRUE(atomIsNullOrUndefined(get(p, "draggingWhichSlider")));
        // The old panel goes before the new one is built on the same body clip. Since drag refers
        // to p itself, its next call works on the eyes panel.
        call(p, "destroy");
        // The eye height runs reversed: the far right is its least value.
        p = game::construct(m_t, "verodIred.models.CharacterBodyPanel",
            { module(), ed, get(get(ed, "clip"), "body"), text("eyes"), text("male") });
    }),
        "");
    drag("slider_eyeheight", 111);
    ASSERT_EQ(inMovie([&] {
        EXPECT_EQ(numberOf(get(ed, "workerData"), "eyeHeight"),
            numberOf(game::definition(m_t, "verodIred.data.WorkerData"), "EYE_HEIGHT_MIN"));
        call(p, "destroy");
    }),
        "");
}

} // namespace tvmplus::gametest::characterrowstest
