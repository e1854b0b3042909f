// game/workers/tests/CharacterEditorScreenTest.cpp: the character editor in
// the game's movie: its slide-in and layout, create mode, the reactions to
// a change, what closing tells and saves, the badges it records, the name
// checks; and the custom worker screen around it.
#include "game/core/tests/GameMovieTest.h"

#include <string>
#include <vector>

namespace chareditortest {

using namespace tvmplus;
using gametest::tracedLines;

// Drives the editor through the script-facing calls the game itself uses, reading its clips and
// fields back by name. The tests share one started game, so the user data, records and layout
// values that one test sets are still there for the next; each test therefore sets the character
// it needs and destroys the screens it opens. Bodies run inside inMovie, and what the editor told
// or saved is judged from the traced lines.
class CharacterEditorScreenTest : public gametest::GameMovieTest {
protected:
    // Asks for one game start for the whole suite. The inherited constructor below lets a derived
    // fixture pass its own choice.
    CharacterEditorScreenTest()
        : gametest::GameMovieTest(GameStart::kOncePerSuite)
    {
    }
    using gametest::GameMovieTest::GameMovieTest;
    Atom text(const char* value) { return game::textAtom(m_t, value); }
    Atom num(double value) { return game::number(m_t, value); }
    Atom get(Atom object, const char* name) { return game::get(m_t, object, name); }
    void set(Atom object, const char* name, Atom value) { game::set(m_t, object, name, value); }
    Atom call(Atom object, const char* name, std::initializer_list<Atom> args = {})
    {
        return game::call(m_t, object, name, args);
    }
    // An undefined value converts to NaN, which equals nothing, so an expectation on it fails
    // instead of passing as 0.
    double numberOf(Atom object, const char* name) { return m_t->core()->atomToNumber(get(object, name)); }
    // Null and undefined both read as the empty string, so a comparison with "" does not tell an
    // empty text from a missing one.
    std::string textOf(Atom value)
    {
        return atomIsNullOrUndefined(value) ? std::string()
                                            : StringUtf8Copy(m_t->core()->atomToString(value)).c_str();
    }
    Atom module() { return game::get(m_t, m_main->toAtom(), "gameModule"); }
    Atom user() { return moduleField("userData"); }
    // An editor in a fresh container, as a host makes it.
    Atom editor(Atom params = kNullAtom)
    {
        // Params may stay null, which opens the editor in its ordinary mode; flags() builds the
        // object for the other modes.
        return game::construct(m_t, "verodIred.screens.CharacterEditorScreen",
            { module(), game::construct(m_t, "vexa.display.MovieClip"), params });
    }
    // Builds a params object with each name set to true, such as firsttime for create mode or
    // inMenu for the pause menu.
    Atom flags(std::initializer_list<const char*> names)
    {
        const Atom params = game::construct(m_t, "Object");
        for (const char* name : names)
            set(params, name, kTrueAtom);
        return params;
    }
    // Follows a dotted path of properties: "body.tab_6.visible" reads body, then tab_6, and
    // returns the value of visible. A path without a dot is a single read.
    Atom at(Atom clip, const char* path)
    {
        Atom here = clip;
        std::string rest = path;
        for (std::string::size_type dot; (dot = rest.find('.')) != std::string::npos;
             rest = rest.substr(dot + 1))
            here = get(here, rest.substr(0, dot).c_str());
        return get(here, rest.c_str());
    }
    // Sets the visible width the layout reads.
    void width(double w)
    {
        set(module(), "OFFSCREEN_LEFT", num(0));
        set(module(), "OFFSCREEN_RIGHT", num(w));
    }
    // Looks for the text anywhere in a line, among the lines traced since the last clear. A test
    // that expects a line to be absent clears first, or an earlier editor's output could answer
    // for this one.
    bool logged(const std::string& what)
    {
        for (const std::string& line : tracedLines())
            if (line.find(what) != std::string::npos)
                return true;
        return false;
    }
    // Badges by tag whose tallies the editor's records add to.
    Atom badges(std::initializer_list<const char*> tags)
    {
        // The new list replaces the manager's own, so the tallies start afresh and an index in the
        // list is the position of its tag in the argument.
        const Atom list = game::construct(m_t, "Array");
        for (const char* tag : tags) {
            // A tagged badge out of reach, so that none is earned.
            const Atom params = game::construct(m_t, "Object");
            set(params, "tagName", text(tag));
            set(params, "targetAmount", num(1000));
            const Atom badge = game::construct(m_t, "verodIred.data.Challenge", { text("tagged"), params });
            call(list, "push", { badge });
        }
        set(moduleField("challengeManager"), "badges", list);
        return list;
    }
    // Array elements are read by their index as a property name, so the number is turned into text
    // first.
    double tally(Atom list, int i) { return numberOf(get(list, std::to_string(i).c_str()), "tally"); }
};

// Follows the editor from the right edge to its resting place, then lays it out at three widths.
TEST_F(CharacterEditorScreenTest, SlidesInUnderItsCoverAndLaysOutByWidth)
{
    // inMovie returns the text of a script error, so the empty string means that the body ran
    // through. An ASSERT inside leaves only the lambda, and the outer comparison still runs.
    EXPECT_EQ(inMovie([&] {
        set(user(), "whichCharacter", text("custom"));
        const Atom screen = editor();
        const Atom clip = get(screen, "clip");
        call(screen, "addToContainer", { num(1) });
        const double start = numberOf(module(), "maxScreenWidth");
        EXPECT_EQ(numberOf(clip, "x"), start);
        const Atom cover = get(screen, "coverPiece");
        ASSERT_FALSE(atomIsNullOrUndefined(cover));
        // The cover waits 200 beyond the left edge of the visible area.
        EXPECT_EQ(numberOf(cover, "x"), numberOf(module(), "OFFSCREEN_LEFT") - 200);
        int steps = 0;
        // The limit of 40 steps turns a slide that never arrives into a failed expectation instead
        // of an endless loop.
        while (numberOf(clip, "x") != 0 && steps < 40) {
            const double before = numberOf(clip, "x");
            call(screen, "updateScreen", { kNullAtom });
            ++steps;
            // While x is above 1 each update halves it, so 640 goes to 320 and then 160. Below
            // that the screen settles at 0 and may drop its cover, so the last step is left to the
            // checks after the loop.
            if (before > 1) {
                // Positions are kept in twips.
                EXPECT_NEAR(numberOf(clip, "x"), before / 2, 0.05);
                EXPECT_FALSE(atomIsNullOrUndefined(get(screen, "coverPiece")));
            }
        }
        EXPECT_EQ(numberOf(clip, "x"), 0);
        EXPECT_TRUE(atomIsNullOrUndefined(get(screen, "coverPiece")));
        // The reference taken before the slide shows that the cover left the display list as well,
        // not only the screen's field.
        EXPECT_TRUE(atomIsNullOrUndefined(get(cover, "parent")));

        struct Layout {
            double width, worker, step;
        };
        // Each row is a visible width, the worker's x and the distance between tabs. At 480 the
        // distance is 43, so tab 5 is at 215 and tab 8 at 344.
        for (const Layout& row :
            { Layout { 480, 3, 43 }, Layout { 568, -42, 45 }, Layout { 694, -56, 48 } }) {
            width(row.width);
            call(screen, "updateLayout", { kNullAtom });
            EXPECT_EQ(numberOf(get(get(screen, "worker"), "clip"), "x"), row.worker) << row.width;
            for (int i : { 0, 1, 5, 8 })
                EXPECT_EQ(numberOf(at(clip, ("clothes.tab_" + std::to_string(i)).c_str()), "x"), row.step * i)
                    << row.width << " tab " << i;
            // The body tabs share the clothes tabs' spacing: at 694 the fourth one is at 3 times
            // 48, which is 144.
            EXPECT_EQ(numberOf(at(clip, "body.tab_3"), "x"), row.step * 3) << row.width;
        }
        call(screen, "destroy");
    }),
        "");
}

// Compares the two ends of the editor: a premade character, who can change only clothes, and a
// first-time custom worker, who starts on the body with the usual controls hidden.
TEST_F(CharacterEditorScreenTest, APremadeHasNoBodyModeAndCreateModeOpensTheBody)
{
    EXPECT_EQ(inMovie([&] {
        set(user(), "whichCharacter", text("zaro"));
        const Atom premade = editor();
        const Atom tabs = get(get(premade, "clip"), "tabs");
        EXPECT_EQ(numberOf(tabs, "currentFrame"), 3);
        const Atom press = game::construct(m_t, "vexa.events.MouseEvent", { text("mouseDown") });
        // The press that would change the section has no effect for a premade: the mode stays on
        // clothes and the tabs stay on frame 3.
        call(premade, "clickChangeSection", { press });
        EXPECT_EQ(textOf(get(premade, "whichEditMode")), "clothes");
        EXPECT_EQ(numberOf(tabs, "currentFrame"), 3);
        // Outside create mode the seventh body tab is hidden.
        EXPECT_EQ(at(get(premade, "clip"), "body.tab_6.visible"), kFalseAtom);
        // Six sections go with the hidden seventh tab; create mode below has seven of both.
        EXPECT_EQ(numberOf(get(premade, "bodySections"), "length"), 6);
        EXPECT_FALSE(atomIsNullOrUndefined(get(premade, "clothesPanel")));
        EXPECT_EQ(textOf(get(premade, "currentClothesSection")), "shirt");
        call(premade, "destroy");

        set(user(), "whichCharacter", text("custom"));
        // The firsttime flag is what puts the editor into create mode.
        const Atom create = editor(flags({ "firsttime" }));
        const Atom clip = get(create, "clip");
        for (const char* hidden : { "switcher", "stats_btn", "tabs", "nameholder" })
            EXPECT_EQ(at(clip, (std::string(hidden) + ".visible").c_str()), kFalseAtom) << hidden;
        EXPECT_EQ(at(clip, "createpanel.visible"), kTrueAtom);
        EXPECT_EQ(textOf(at(clip, "createpanel.title_txt.text")), "CREATE YOUR CHEF!");
        EXPECT_EQ(textOf(at(clip, "createpanel.name_txt.text")), "Your Chef's Name...");
        const Atom sections = get(create, "bodySections");
        // Asserted rather than expected, because the next line reads the element at index 6.
        ASSERT_EQ(numberOf(sections, "length"), 7);
        EXPECT_EQ(textOf(get(sections, "6")), "accd");
        EXPECT_EQ(textOf(get(create, "whichEditMode")), "body");
        EXPECT_EQ(textOf(get(create, "currentBodySection")), "body");
        // Only the panel of the open mode exists, the reverse of the premade's state above.
        EXPECT_FALSE(atomIsNullOrUndefined(get(create, "bodyPanel")));
        EXPECT_TRUE(atomIsNullOrUndefined(get(create, "clothesPanel")));
        EXPECT_EQ(at(clip, "body.tab_6.visible"), kTrueAtom);
        // Opening create mode leaves the chef's record without a hat.
        EXPECT_EQ(textOf(at(moduleField("workerData"), "hat")), "");
        // The randomiser's tables name only items the catalogue has.
        EXPECT_FALSE(logged("ERROR - Could not find"));
        EXPECT_FALSE(logged("ERROR - There is no Hair Color"));
        call(create, "destroy");
    }),
        "");
}

// The rule under test is that closing broadcasts and saves only if something changed, with create
// mode as the exception that broadcasts without saving.
TEST_F(CharacterEditorScreenTest, ChangesReactAndClosingTellsAndSavesOnlyAfterOne)
{
    EXPECT_EQ(inMovie([&] {
        set(user(), "whichCharacter", text("custom"));
        // Browsing only: tabs and modes, no change.
        tracedLines().clear();
        Atom screen = editor();
        // Changing the tab and then the section counts as looking around, so neither message may
        // appear after the close.
        call(screen, "clickClothingTab", { kNullAtom, text("hat") });
        call(screen, "setSection", { text("body") });
        call(screen, "destroy");
        EXPECT_FALSE(logged("Broadcasting workerChange on API."));
        EXPECT_FALSE(logged("SAVE CHARACTER CHANGES"));

        struct Reaction {
            const char* slot;
            const char* sku;
            const char* front;
        };
        // Hair, hat and the two accessory slots play react2; shirt and shoes play react1. The rows
        // with an empty item take something off, which counts as a change just as putting
        // something on does.
        for (const Reaction& row :
            { Reaction { "hair", "hair_waveM", "react2" }, Reaction { "accd", "", "react2" },
                Reaction { "acca", "", "react2" }, Reaction { "hat", "", "react2" },
                Reaction { "shirt", "tint_tshirt_solid:W", "react1" }, Reaction { "shoes", "", "react1" } }) {
            // Cleared for each row, with a new editor, so that the two messages found below belong
            // to this row alone.
            tracedLines().clear();
            screen = editor();
            call(screen, "changeClothingItem", { text(row.sku), text(row.slot) });
            EXPECT_EQ(textOf(get(get(screen, "worker"), "lastAnimation")), row.front) << row.slot;
            // The reversed worker plays the same reaction under its mirrored name, such as
            // react1_mirror.
            EXPECT_EQ(textOf(get(get(screen, "workerReverse"), "lastAnimation")),
                std::string(row.front) + "_mirror")
                << row.slot;
            EXPECT_EQ(textOf(get(moduleField("workerData"), row.slot)), row.sku);
            call(screen, "destroy");
            EXPECT_TRUE(logged("Broadcasting workerChange on API.")) << row.slot;
            EXPECT_TRUE(logged("SAVE CHARACTER CHANGES")) << row.slot;
        }

        // A body row choice alone is a change that is told and saved.
        tracedLines().clear();
        screen = editor();
        call(screen, "changeBodyValue", { text("hairColor"), num(0x57422D) });
        // A body value sets the same flag as clothing, and closing relies on it.
        EXPECT_EQ(get(screen, "didChange"), kTrueAtom);
        call(screen, "destroy");
        EXPECT_TRUE(logged("Broadcasting workerChange on API."));
        EXPECT_TRUE(logged("SAVE CHARACTER CHANGES"));

        // In create mode the host saves, not the editor.
        tracedLines().clear();
        // The same shirt change as in the table, but with firsttime set: the broadcast is still
        // made and the save line must be missing.
        screen = editor(flags({ "firsttime" }));
        call(screen, "changeClothingItem", { text("tint_tshirt_solid:W"), text("shirt") });
        call(screen, "destroy");
        EXPECT_TRUE(logged("Broadcasting workerChange on API."));
        EXPECT_FALSE(logged("SAVE CHARACTER CHANGES"));
    }),
        "");
}

// Covers three layers in turn: the comparison of two items, the comparison of two whole workers,
// and the badge tally that a change adds to.
TEST_F(CharacterEditorScreenTest, BadgesForChangedAndCoordinatedClothes)
{
    EXPECT_EQ(inMovie([&] {
        set(user(), "whichCharacter", text("custom"));
        const Atom screen = editor();
        struct Match {
            const char* a;
            const char* b;
            bool bothEmpty;
            bool matches;
        };
        // Two codes match when the item is the same and the colours differ, so W against R passes,
        // while W against W and a shirt against pants do not. Two empty slots match only if the
        // last argument allows it.
        for (const Match& row : { Match { "tint_tshirt_solid:W", "tint_tshirt_solid:W", false, false },
                 Match { "tint_tshirt_solid:W", "tint_tshirt_solid:R", false, true },
                 Match { "", "", true, true }, Match { "", "", false, false },
                 Match { "tint_tshirt_solid:W", "tint_pants_1:W", false, false } })
            EXPECT_EQ(call(screen, "itemsMatchWithDifferentColors",
                          { text(row.a), text(row.b), row.bothEmpty ? kTrueAtom : kFalseAtom }),
                row.matches ? kTrueAtom : kFalseAtom)
                << row.a << " / " << row.b << " " << row.bothEmpty;

        // Both workers in the same items in other colours, with no hats.
        const Atom chef = moduleField("workerData");
        const Atom waiter = moduleField("waiterData");
        // Both records start from the defaults, and then the optional slots are emptied, so only
        // the shirt, pants and shoes set below can decide the result.
        call(chef, "setupDefaults");
        call(waiter, "setupDefaults");
        for (const Atom record : { chef, waiter }) {
            for (const char* slot : { "hat", "jacket", "acca", "accb", "accc", "accd" })
                set(record, slot, text(""));
        }
        set(chef, "shirt", text("tint_tshirt_solid:W"));
        set(waiter, "shirt", text("tint_tshirt_solid:R"));
        set(chef, "pants", text("tint_pants_1:B"));
        set(waiter, "pants", text("tint_pants_1:K"));
        set(waiter, "shoes", text("tint_shoes_wingtips2:LW-BR-W-L"));
        set(chef, "shoes", text("tint_shoes_wingtips2:K-BR-W-L"));
        set(user(), "didCreateWaiter", kFalseAtom);
        // The clothes already match here, so the false comes from the flag alone: without a
        // created waiter there is no pair to compare.
        EXPECT_EQ(call(screen, "checkForMatchingWorkers"), kFalseAtom);
        set(user(), "didCreateWaiter", kTrueAtom);
        // The shoes differ only in the first of their four colours, LW against K, and that is
        // enough to count as other colours. The slots that are empty on both sides do not prevent
        // the match.
        EXPECT_EQ(call(screen, "checkForMatchingWorkers"), kTrueAtom);
        set(waiter, "shirt", text("tint_tshirt_solid:W"));
        // A single pair in the same colour, here both shirts in W, undoes the match even though
        // pants and shoes still differ.
        EXPECT_EQ(call(screen, "checkForMatchingWorkers"), kFalseAtom);
        call(screen, "destroy");

        // A premade zaro keeps her cookie clip without the badge; anyone
        // else earns it once the starting items are gone.
        for (const char* who : { "zaro", "custom" }) {
            set(user(), "whichCharacter", text(who));
            // A fresh list for each character, so the count is 0 or 1 and not a running total.
            const Atom list = badges({ "changeclothes", "coordinated" });
            const Atom each = editor();
            set(chef, "shirt", text("tint_tshirt_solid:W"));
            call(each, "changeClothingItem", { text("hairclip_cookieclip"), text("hat") });
            // Index 0 is the changeclothes badge. The same hat change counts for the custom worker
            // and not for zaro.
            EXPECT_EQ(tally(list, 0), std::string(who) == "zaro" ? 0 : 1) << who;
            call(each, "destroy");
        }
    }),
        "");
}

// In the pause menu a change may still add to a badge, but it must not start the save that a
// record makes elsewhere.
TEST_F(CharacterEditorScreenTest, FromThePauseMenuABadgeRecordNeverSaves)
{
    EXPECT_EQ(inMovie([&] {
        set(user(), "whichCharacter", text("custom"));
        const Atom list = badges({ "changeclothes" });
        const Atom screen = editor(flags({ "inMenu" }));
        EXPECT_EQ(get(screen, "inMenu"), kTrueAtom);
        // Cleared after the editor is built, so that only the change below is judged.
        tracedLines().clear();
        const Atom chef = moduleField("workerData");
        set(chef, "shirt", text("tint_tshirt_solid:W"));
        set(chef, "pants", text("tint_pants_1:B"));
        set(chef, "shoes", text(""));
        call(screen, "changeClothingItem", { text("hairclip_cookieclip"), text("hat") });
        // The tally shows that the badge really was recorded; without it, the missing save line
        // would prove nothing.
        EXPECT_EQ(tally(list, 0), 1);
        // The leading spaces and dashes are part of the traced text being searched for.
        EXPECT_FALSE(logged(" --- NOT IN MENU, SHOULD SAVE"));
        call(screen, "destroy");
    }),
        "");
}

// Checks the name in both places it can be typed: the create panel, where a refusal restores the
// prompt and shows a warning, and the name tag, where a refusal keeps the old name.
TEST_F(CharacterEditorScreenTest, BlankAndDefaultNamesAreRefused)
{
    EXPECT_EQ(inMovie([&] {
        set(user(), "whichCharacter", text("custom"));
        const Atom screen = editor(flags({ "firsttime" }));
        const Atom panel = get(get(screen, "clip"), "createpanel");
        const Atom field = get(panel, "name_txt");
        const Atom warning = get(panel, "warning");
        // Both prompts are refused even though this editor is making a chef, along with an empty
        // name and one made only of spaces.
        for (const char* refused : { "   ", "Your Chef's Name...", "Your Driver's Name...", "" }) {
            // The warning is put back to hidden on frame 1 before each name, so each refusal has
            // to raise it by itself.
            call(warning, "gotoAndStop", { num(1) });
            set(warning, "visible", kFalseAtom);
            call(screen, "closeCreateTextInput", { text(refused) });
            EXPECT_EQ(numberOf(warning, "currentFrame"), 2) << '"' << refused << '"';
            EXPECT_EQ(get(warning, "visible"), kTrueAtom) << refused;
            EXPECT_EQ(textOf(get(field, "text")), "Your Chef's Name...") << refused;
            // The restored prompt is drawn in 0x959595, while an accepted name below is drawn in
            // 0.
            EXPECT_EQ(numberOf(field, "textColor"), 0x959595) << refused;
        }
        // One letter is enough, and the spaces around it are kept as typed. The last refusal left
        // the warning showing, so this also checks that a good name hides it and returns it to
        // frame 1.
        call(screen, "closeCreateTextInput", { text(" a ") });
        EXPECT_EQ(textOf(get(field, "text")), " a ");
        EXPECT_EQ(numberOf(field, "textColor"), 0);
        EXPECT_EQ(get(warning, "visible"), kFalseAtom);
        EXPECT_EQ(numberOf(warning, "currentFrame"), 1);
        call(screen, "destroy");

        // The name tag renames a custom worker only.
        set(user(), "myName", text("Bea"));
        // zorev is a premade, so the click opens no input screen; for the custom worker it does.
        for (const char* who : { "zorev", "custom" }) {
            set(user(), "whichCharacter", text(who));
            const Atom tagged = editor();
            call(tagged, "clickChangeName", { kNullAtom });
            const bool custom = std::string(who) == "custom";
            EXPECT_EQ(atomIsNullOrUndefined(get(tagged, "inputScreen")), !custom) << who;
            if (custom) {
                // A blank name changes nothing and leaves didClickChangeName false.
                call(tagged, "closeTextInput", { text("   ") });
                EXPECT_EQ(textOf(get(user(), "myName")), "Bea");
                EXPECT_EQ(get(tagged, "didClickChangeName"), kFalseAtom);
                // The tag is clicked again because the refused attempt has already closed its
                // input.
                call(tagged, "clickChangeName", { kNullAtom });
                call(tagged, "closeTextInput", { text("Cy") });
                EXPECT_EQ(textOf(get(user(), "myName")), "Cy");
                EXPECT_EQ(textOf(at(get(tagged, "clip"), "nameholder.name_txt.text")), "Cy");
                EXPECT_EQ(get(tagged, "didClickChangeName"), kTrueAtom);
                // An accepted name reaches the user data and the tag's own text, and the input
                // screen is gone.
                EXPECT_TRUE(atomIsNullOrUndefined(get(tagged, "inputScreen")));
            }
            call(tagged, "destroy");
        }
    }),
        "");
}

// Tests the screen that wraps the editor when a new worker is made. It reuses the editor fixture's
// helpers, but opens the screen through the module and looks it up in the module's field, so that
// leaving the screen can be seen from that field becoming empty.
class NewCustomWorkerScreenTest : public CharacterEditorScreenTest {
protected:
    NewCustomWorkerScreenTest()
        : CharacterEditorScreenTest(GameStart::kOncePerSuite)
    {
    }
    // The waiter test passes slot -1, since hiring a waiter makes no save slot; a chef start uses
    // the slot number given here.
    Atom open(double slot, bool waiter)
    {
        call(module(), "showNewCustomWorkerScreen", { num(slot), waiter ? kTrueAtom : kFalseAtom });
        return moduleField("newCustomWorkerScreen");
    }
    // The part of the screen that slides; the screen's clip around it stays in place.
    Atom inside(Atom screen) { return get(get(screen, "clip"), "inside"); }
    // The name is typed into the create panel of the editor that the screen holds, not into a
    // field of its own.
    Atom nameField(Atom screen) { return at(get(get(screen, "editor"), "clip"), "createpanel.name_txt"); }
};

// Goes through the screen without ever starting: the slide in, two refused names, the mute button,
// and the way back.
TEST_F(NewCustomWorkerScreenTest, SlidesInAndRefusesABlankName)
{
    EXPECT_EQ(inMovie([&] {
        set(module(), "maxScreenWidth", num(1000));
        const Atom screen = open(1, false);
        ASSERT_FALSE(atomIsNullOrUndefined(screen));
        const double left = numberOf(module(), "OFFSCREEN_LEFT");
        EXPECT_EQ(numberOf(inside(screen), "x"), 1000 + left);
        // The scroll rectangle is there only during the slide; the check after the loop finds it
        // removed.
        EXPECT_FALSE(atomIsNullOrUndefined(get(inside(screen), "scrollRect")));
        int steps = 0;
        while (get(screen, "isAnimatingIn") == kTrueAtom && steps < 40) {
            call(screen, "updateScreen", { kNullAtom });
            ++steps;
        }
        // A slide that starts near 1000 and halves each time is just under 1 after ten steps, 1000
        // / 1024, and comes to rest on the eleventh.
        EXPECT_EQ(steps, 11);
        EXPECT_EQ(numberOf(inside(screen), "x"), 0);
        EXPECT_TRUE(atomIsNullOrUndefined(get(inside(screen), "scrollRect")));

        tracedLines().clear();
        for (const char* blank : { "   ", "Your Chef's Name..." }) {
            set(nameField(screen), "text", text(blank));
            call(screen, "clickStart", { kNullAtom });
            // A refused start leaves the action at none, so the screen stays open, and the
            // editor's own warning is shown.
            EXPECT_EQ(textOf(get(screen, "action")), "none") << blank;
            EXPECT_EQ(at(get(get(screen, "editor"), "clip"), "createpanel.warning.visible"), kTrueAtom);
        }
        EXPECT_FALSE(logged("Create New Slot"));
        // Mute takes sound and music together and shows on frame 2.
        const Atom sounds = moduleField("soundManager");
        const Atom mute = get(get(screen, "clip"), "mute_btn");
        // The first press mutes and the second restores, so the button is checked in both
        // directions and the shared game is left with its sound on.
        for (bool muted : { true, false }) {
            call(screen, "clickMute", { kNullAtom });
            EXPECT_EQ(get(sounds, "isMute"), muted ? kTrueAtom : kFalseAtom);
            EXPECT_EQ(get(sounds, "isMusicMute"), muted ? kTrueAtom : kFalseAtom);
            EXPECT_EQ(numberOf(mute, "currentFrame"), muted ? 2 : 1);
        }
        // Back saves nothing and returns to the slot choice.
        call(screen, "clickBack", { kNullAtom });
        EXPECT_TRUE(atomIsNullOrUndefined(moduleField("newCustomWorkerScreen")));
        EXPECT_FALSE(atomIsNullOrUndefined(moduleField("slotSelectScreen")));
        // The lines were last cleared before the refused names, so this covers those as well as
        // the way back.
        EXPECT_FALSE(logged("Create New Slot"));
        EXPECT_FALSE(logged("SAVE CHARACTER CHANGES"));
    }),
        "");
}

// Starts a chef while the screen is still sliding in, then follows the slide out to the intro. The
// screen is held outside the lambdas because three separate runs of the movie are needed.
TEST_F(NewCustomWorkerScreenTest, AChefStartMakesTheSlotAsTypedAndSlidesOut)
{
    Atom screen = kNullAtom;
    EXPECT_EQ(inMovie([&] {
        set(module(), "maxScreenWidth", num(1000));
        set(module(), "OFFSCREEN_LEFT", num(-44));
        set(module(), "OFFSCREEN_RIGHT", num(524));
        call(moduleField("workerData"), "setupDefaults");
        screen = open(2, false);
        // One update only, so the frame is part of the way in when start is clicked.
        call(screen, "updateScreen", { kNullAtom });
        // A start while it still slides in keeps the frame where it is.
        const double before = numberOf(inside(screen), "x");
        tracedLines().clear();
        set(nameField(screen), "text", text(" a "));
        call(screen, "clickStart", { kNullAtom });
        // The click itself does not move the frame; only later updates carry it towards the new
        // target.
        EXPECT_EQ(numberOf(inside(screen), "x"), before);
        EXPECT_TRUE(logged("Create New Slot: 2"));
        // The spaces around the name are saved as they were typed.
        EXPECT_EQ(textOf(get(user(), "myName")), " a ");
        EXPECT_EQ(textOf(get(user(), "whichCharacter")), "custom");
        EXPECT_EQ(textOf(get(moduleField("workerData"), "hat")), "");
        EXPECT_EQ(textOf(get(screen, "action")), "continue");
        // With mouseChildren off, the buttons inside take no more clicks during the slide out.
        EXPECT_EQ(get(get(screen, "clip"), "mouseChildren"), kFalseAtom);
        // The target is one full screen width to the left, shifted by the left edge: -1000 and -44
        // give -1044.
        EXPECT_EQ(numberOf(screen, "targetX"), -1000 - 44);
    }),
        "");
    // The slide out ends in the intro.
    const std::string error = inMovie([&] {
        // The loop ends once the screen has dropped its clip, or after 40 steps. The error text is
        // kept instead of being compared with "", because building the next screen may raise here.
        for (int i = 0; i < 40 && !atomIsNullOrUndefined(get(screen, "clip")); ++i)
            call(screen, "updateScreen", { kNullAtom });
    });
    bool intro = false;
    // The result is read in a run of its own, since an error would have cut the previous one
    // short.
    inMovie([&] {
        intro = !atomIsNullOrUndefined(moduleField("introScreen"));
        EXPECT_TRUE(atomIsNullOrUndefined(moduleField("newCustomWorkerScreen")));
    });
    // Either the intro exists or the error names it; both show that the slide out led there.
    EXPECT_TRUE(intro || error.find("IntroScreen") != std::string::npos) << error;
}

// The waiter's path through the same screen: other titles, the waiter's fields in the user data,
// clothes added to the inventory, and no new slot. It ends at the unlock screen instead of the
// intro.
TEST_F(NewCustomWorkerScreenTest, AWaiterStartHiresTheCustomWaiter)
{
    Atom screen = kNullAtom;
    EXPECT_EQ(inMovie([&] {
        game::set(m_t, module(), "customerManager",
            game::construct(m_t, "verodIred.managers.CustomerManager", { module() }));
        call(moduleField("waiterData"), "setupDefaults");
        screen = open(-1, true);
        // The waiter argument changes both the title and the prompt in the editor's create panel.
        EXPECT_EQ(textOf(at(get(get(screen, "editor"), "clip"), "createpanel.title_txt.text")),
            "CREATE YOUR DRIVER!");
        EXPECT_EQ(textOf(get(nameField(screen), "text")), "Your Driver's Name...");
        tracedLines().clear();
        set(nameField(screen), "text", text("Dee"));
        call(screen, "clickStart", { kNullAtom });
        EXPECT_EQ(textOf(get(user(), "waiterName")), "Dee");
        EXPECT_EQ(textOf(get(user(), "whichWaiter")), "custom");
        EXPECT_EQ(get(user(), "didCreateWaiter"), kTrueAtom);
        EXPECT_TRUE(logged("Set new clothing flags: custom"));
        const Atom waiter = moduleField("waiterData");
        // Asks the catalogue which items this waiter brings, using the record's gender and
        // accessory, so that the expected list follows the data instead of being written out here.
        const Atom skus = call(moduleField("clothingData"), "getSKUsForInventory",
            { text("custom"), get(waiter, "gender"), kTrueAtom, get(waiter, "accd") });
        const Atom owned = get(user(), "clothingInventory");
        // indexOf gives -1 for an item that is not owned, so 0 or more means that the hire put it
        // in the inventory.
        for (int i = 0; i < numberOf(skus, "length"); ++i)
            EXPECT_GE(
                m_t->core()->atomToNumber(call(owned, "indexOf", { get(skus, std::to_string(i).c_str()) })),
                0);
        EXPECT_FALSE(logged("Create New Slot"));
    }),
        "");
    // The slide out is driven as for the chef, again keeping the error because the next screen may
    // raise while it is built.
    const std::string error = inMovie([&] {
        for (int i = 0; i < 40 && !atomIsNullOrUndefined(get(screen, "clip")); ++i)
            call(screen, "updateScreen", { kNullAtom });
    });
    bool unlock = false;
    inMovie([&] { unlock = !atomIsNullOrUndefined(moduleField("unlockScreen")); });
    // Passes if the unlock screen is there or if the error names it.
    EXPECT_TRUE(unlock || error.find("UnlockScreen") != std::string::npos) << error;
}

} // namespace chareditortest
