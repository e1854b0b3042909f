// game/workers/tests/WorkerAvatarTest.cpp: the avatar in the game's movie:
// its model, face parts, tints and layout built from a record, its body
// weight, its per-frame step with the blink count, and the animation calls.
#include "game/core/tests/GameMovieTest.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/StringCopies.h"

#include <cmath>
#include <string>
#include <string_view>

namespace {

using namespace tvmplus;
using gametest::tracedLines;

// Each test builds a script-side worker record, has the game's own Worker class make an avatar
// from it, changes fields or calls methods by name, and reads the resulting clips back as atoms.
// Nothing is mocked, so the art symbols, the clothing catalogue and the display list all take
// part. The small helpers wrap the lookups, while avatar, step, expectTint and treeOf carry the
// repeated set-up and comparisons. Changes to the record or to the model's frame numbers show only
// after an update call, a change event or a step, so the tests keep that order.
class WorkerAvatarTest : public gametest::GameMovieTest {
protected:
    WorkerAvatarTest()
        : gametest::GameMovieTest(GameStart::kOncePerSuite)
    {
    }
    Atom text(const char* value) { return game::textAtom(m_t, value); }
    Atom num(double value) { return game::number(m_t, value); }
    Atom get(Atom object, const char* name) { return game::get(m_t, object, name); }
    double numberOf(Atom object, const char* name) { return m_t->core()->atomToNumber(get(object, name)); }
    double frameOf(Atom clip) { return numberOf(clip, "currentFrame"); }
    // Fields are set on top of what the record's own constructor gives, so a test names just the
    // values it depends on and the rest stay at their defaults.
    Atom record(std::initializer_list<std::pair<const char*, Atom>> fields = {})
    {
        const Atom look = game::construct(m_t, "verodIred.data.WorkerData");
        for (const auto& [name, value] : fields)
            game::set(m_t, look, name, value);
        return look;
    }
    // A worker in a holder on the stage, as a screen makes one.
    Atom avatar(Atom look, bool backwards = false, bool flipped = false, bool mannequin = false)
    {
        const Atom holder = game::construct(m_t, "vexa.display.MovieClip");
        game::call(m_t, m_main->toAtom(), "addChild", { holder });
        // The fixed arguments are place 10, 20 and scale 0.5, which the layout test reads back
        // from the model. The holder goes under the main clip first, so the worker is built into a
        // clip that already has a parent. No helper takes the holder out again.
        return game::construct(m_t, "verodIred.models.Worker",
            { game::get(m_t, m_main->toAtom(), "gameModule"), holder, look, num(10), num(20), num(0.5),
                backwards ? kTrueAtom : kFalseAtom, flipped ? kTrueAtom : kFalseAtom, kFalseAtom,
                mannequin ? kTrueAtom : kFalseAtom });
    }
    bool isSymbol(Atom clip, const std::string& name)
    {
        // This compares the class object itself, so an instance of a subclass does not count as
        // the symbol.
        return get(clip, "constructor") == game::definition(m_t, name);
    }
    Atom model(Atom worker) { return get(worker, "clip"); }
    Atom part(Atom worker, const char* name) { return get(model(worker), name); }
    Atom inside(Atom worker) { return get(part(worker, "head"), "inside"); }
    void step(Atom worker, int times = 1)
    {
        // The step is called directly with null in place of an event, so a test decides the exact
        // number of steps and does not depend on the frame rate.
        for (int i = 0; i < times; ++i)
            game::call(m_t, worker, "animateModel", { kNullAtom });
    }
    // The tint's colour, as the offsets of a full tint carry it.
    std::vector<double> tintOf(Atom clip)
    {
        const Atom c = get(get(clip, "transform"), "colorTransform");
        // The order of these four numbers must match the list in expectTint, which compares them
        // by position. Just the red multiplier is read, together with the three offsets.
        return { numberOf(c, "redMultiplier"), numberOf(c, "redOffset"), numberOf(c, "greenOffset"),
            numberOf(c, "blueOffset") };
    }
    // The clip's tint is the catalogue's for that colour, as far as a
    // display transform holds it (multipliers in 256ths).
    void expectTint(Atom clip, double colour, bool hair)
    {
        const Atom c = game::call(m_t, moduleField("clothingData"), "createColorTransform",
            { num(colour), hair ? kTrueAtom : kFalseAtom });
        const std::vector<double> want = { numberOf(c, "redMultiplier"), numberOf(c, "redOffset"),
            numberOf(c, "greenOffset"), numberOf(c, "blueOffset") };
        const std::vector<double> got = tintOf(clip);
        // The margin of 1/128 is two steps of 1/256, enough for the rounding of a multiplier. The
        // same margin applies to the offsets, so an offset wrong by one whole unit still fails.
        for (size_t i = 0; i < want.size(); ++i)
            EXPECT_NEAR(got[i], want[i], 1.0 / 128) << std::hex << colour << " channel " << i;
    }
    std::string textOf(Atom value) { return StringUtf8Copy(m_t->core()->atomToString(value)).c_str(); }
    // A member as text, "-" for a node that has none (a shape's frame).
    std::string fieldOf(Atom node, const char* name)
    {
        try {
            return textOf(get(node, name));
        } catch (const ScriptException&) {
            return "-";
        }
    }
    // The display tree under a clip, one line a node: its depth, name,
    // class, frame, visibility, place, scale and tint.
    std::string treeOf(Atom node, int depth = 0)
    {
        // Names the player makes up ("instance" and a count) differ between two models.
        std::string name = fieldOf(node, "name");
        // rfind with position 0 tests for a prefix only, so a name with "instance" further along
        // is kept. Without the replacement, two equal models would differ in these running counts.
        if (name.rfind("instance", 0) == 0)
            name = "*";
        // The indent is one space per level, so a clip that moved to another parent changes the
        // text even when its own values stay the same.
        std::string out = std::string(size_t(depth), ' ') + name + " " + textOf(node);
        for (const char* field : { "currentFrame", "visible", "x", "y", "scaleX", "scaleY" })
            out += " " + fieldOf(node, field);
        for (const double value : tintOf(node))
            out += " " + std::to_string(value);
        out += "\n";
        auto* containers = static_cast<ClassClosure*>(
            game::objectOf(game::definition(m_t, "vexa.display.DisplayObjectContainer")));
        // Bitmaps and shapes are display nodes but not containers and have no child list to read,
        // so the class is asked before numChildren. Children are visited in index order, which
        // makes a changed stacking order show as a difference too.
        if (containers->isInstance(node))
            for (int i = 0, n = int(numberOf(node, "numChildren")); i < n; ++i)
                out += treeOf(game::call(m_t, node, "getChildAt", { num(i) }), depth + 1);
        return out;
    }
};

TEST_F(WorkerAvatarTest, FacePartsAreTheSymbolsOfTheSkinToneClass)
{
    // Eyes and mouths group the skin tones differently: for men 0xDD9C71 takes the "med" eyes but
    // shares the "light" mouth with 0xF3CDAB. The style number is not the symbol's suffix either,
    // as 84 ends in 12 and 14 in 2.
    const struct {
        const char* gender;
        double skin;
        double eyeStyle;
        const char* eyes;
        const char* mouth;
        double eyeColour;
    } cases[] = {
        { "female", 0x6B4D36, 3, "worker_eyes_verydark_L_3", "worker_mouth_darkerfemale_1", 0x5E4029 },
        { "female", 0xDD9C71, 14, "worker_eyes_med_L_2", "worker_mouth_female_1", 0x92A997 },
        { "male", 0xDD9C71, 1, "worker_eyes_med_L_1", "worker_mouth_light_1", 0xA76C38 },
        { "male", 0xA16B45, 84, "worker_eyes_dark_L_12", "worker_mouth_dark_1", 0x463E3B },
        { "male", 0xF3CDAB, 25, "worker_eyes_light_L_1", "worker_mouth_light_1", 0xC4CF30 },
    };
    // inMovie hands back the text of an error raised while the body runs, so comparing with an
    // empty string is what makes a script error fail the test. An ASSERT inside leaves only the
    // lambda, not the whole test.
    EXPECT_EQ(inMovie([&] {
        for (const auto& c : cases) {
            const Atom worker = avatar(record({ { "gender", text(c.gender) }, { "skinTone", num(c.skin) },
                { "eyeStyle", num(c.eyeStyle) } }));
            EXPECT_TRUE(isSymbol(get(worker, "eyeLeftClip"), c.eyes)) << c.eyes;
            std::string right = c.eyes;
            // The right eye's name is made from the left one, "worker_eyes_dark_L_12" giving
            // "worker_eyes_dark_R_12". A new case must keep "_L_" in its eye name, because replace
            // throws when find comes back with nothing.
            right.replace(right.find("_L_"), 3, "_R_");
            EXPECT_TRUE(isSymbol(get(worker, "eyeRightClip"), right)) << right;
            EXPECT_TRUE(isSymbol(get(worker, "mouthClip"), c.mouth)) << c.mouth;
            EXPECT_TRUE(isSymbol(get(worker, "eyeBaseLeftClip"), "worker_eyes_L_base"));
            // The case gives the record no eye colour, so the tint has to come out of what is set.
            // Skin alone does not decide it: the two 0xDD9C71 cases expect 0x92A997 and 0xA76C38.
            expectTint(get(worker, "eyeBaseRightClip"), c.eyeColour, false);
            expectTint(get(part(worker, "neck"), "skin"), c.skin, false);
            // Eye whites, eyes, then the mouth, in a run among the head's
            // contents (the hair and hat lie above them).
            const auto index = [&](const char* field) {
                return m_t->core()->atomToNumber(
                    game::call(m_t, inside(worker), "getChildIndex", { get(worker, field) }));
            };
            // Positions are taken relative to the left base because other contents may lie below
            // it. With that base at k, the right eye is at k+3 and the mouth at k+4, which leaves
            // exactly two places between for the right base and the left eye.
            EXPECT_EQ(index("mouthClip"), index("eyeBaseLeftClip") + 4);
            EXPECT_EQ(index("eyeRightClip"), index("eyeBaseLeftClip") + 3);
        }
    }),
        "");
}

TEST_F(WorkerAvatarTest, LayoutFollowsTheRecord)
{
    EXPECT_EQ(inMovie([&] {
        const Atom look = record({ { "mouthScale", num(0.8) }, { "eyeSpacing", num(2) },
            { "eyeNudge", num(-6) }, { "eyeHeight", num(4) }, { "headHeight", num(3) },
            { "headForward", num(5) }, { "headScale", num(0.95) }, { "eyeDefaultExpression", num(13) },
            { "mouthDefaultExpression", num(4) } });
        const Atom worker = avatar(look);
        const Atom mouth = get(worker, "mouthClip");
        EXPECT_DOUBLE_EQ(numberOf(mouth, "x"), -22.8);
        EXPECT_DOUBLE_EQ(numberOf(mouth, "y"), -7);
        EXPECT_DOUBLE_EQ(numberOf(mouth, "scaleX"), 0.8);
        EXPECT_EQ(frameOf(mouth), 4);
        // Spacing pushes the two sides apart while the nudge moves both the same way: from -18, a
        // spacing of 2 and a nudge of -6 put the left eye at -26 and the right base at -22.
        EXPECT_DOUBLE_EQ(numberOf(get(worker, "eyeLeftClip"), "x"), -18 - 2 - 6);
        EXPECT_DOUBLE_EQ(numberOf(get(worker, "eyeBaseRightClip"), "x"), -18 + 2 - 6);
        EXPECT_DOUBLE_EQ(numberOf(get(worker, "eyeRightClip"), "y"), -19);
        EXPECT_EQ(frameOf(get(worker, "eyeBaseLeftClip")), 13);
        // The pieces behind the head must take the same offset and scale as the head itself, or
        // the back of the hair, beard or hat would come away from it when the record moves the
        // head.
        for (const char* name : { "head", "back_hair", "back_beard", "back_hat" }) {
            const Atom contents = get(part(worker, name), "inside");
            EXPECT_DOUBLE_EQ(numberOf(contents, "x"), 5) << name;
            EXPECT_DOUBLE_EQ(numberOf(contents, "y"), 3) << name;
            EXPECT_NEAR(numberOf(contents, "scaleY"), 0.95, 1e-9) << name;
        }
        // The model stands where it was placed, and a flipped one faces left.
        EXPECT_DOUBLE_EQ(numberOf(model(worker), "x"), 10);
        EXPECT_DOUBLE_EQ(numberOf(model(worker), "scaleX"), 0.5);
        EXPECT_DOUBLE_EQ(numberOf(model(avatar(look, false, true)), "scaleX"), -0.5);
        // Everything from the colon on is dropped, however many parts follow it, and a code
        // without a colon comes back unchanged.
        for (const auto& [code, bare] : { std::pair { "tint_pants_1:L", "tint_pants_1" },
                 { "tint_shoes_wingtips2:LW-BR-W-L", "tint_shoes_wingtips2" },
                 { "hair_vidur", "hair_vidur" } })
            EXPECT_TRUE(m_t->core()
                            ->atomToString(game::call(m_t, worker, "stripColor", { text(code) }))
                            ->equalsLatin1(bare))
                << code;
        // Freckles come and go with a rebuild.
        game::set(m_t, look, "freckles", num(5));
        // The record was changed without any event, so the rebuild is asked for by hand here.
        game::call(m_t, worker, "updateFacialParts");
        // The clip is held on to so that, after the freckles go back to 0, the old clip itself can
        // be seen to have left its parent. A cleared field alone would not show that.
        const Atom freckles = get(worker, "frecklesClip");
        EXPECT_TRUE(isSymbol(freckles, "worker_freckles_5"));
        EXPECT_EQ(get(freckles, "parent"), get(inside(worker), "skin"));
        game::set(m_t, look, "freckles", num(0));
        game::call(m_t, worker, "updateFacialParts");
        EXPECT_TRUE(atomIsNullOrUndefined(get(worker, "frecklesClip")));
        EXPECT_TRUE(atomIsNullOrUndefined(get(freckles, "parent")));
    }),
        "");
}

TEST_F(WorkerAvatarTest, WeightWidensTheBodyAndShiftsTheNeck)
{
    const struct {
        double weight, neck, skinX;
    } cases[] = { { 1.35, 1.1, -2.1 }, { 0.85, 1.1, 0.7 - 2.8 * (0.935 - 0.9) / 0.45 }, { 0.8, 1, 0.7 } };
    EXPECT_EQ(inMovie([&] {
        for (const auto& c : cases) {
            const Atom worker
                = avatar(record({ { "weightScale", num(c.weight) }, { "neckScale", num(c.neck) },
                    { "bodyStretch", num(1.05) }, { "neckStretchOffset", num(-5) } }));
            game::call(m_t, worker, "updateWeight");
            const Atom skin = get(part(worker, "neck"), "skin");
            // Positions are held in whole twentieths of a pixel.
            EXPECT_NEAR(numberOf(skin, "x"), c.skinX, 0.051) << c.weight;
            EXPECT_DOUBLE_EQ(numberOf(skin, "y"), -5);
            // The neck takes both scales, 1.35 times 1.1 or 1.485 in the first case, while the
            // body below takes the weight alone across and the stretch alone in height.
            EXPECT_NEAR(numberOf(skin, "scaleX"), c.weight * c.neck, 1e-9);
            const Atom body = get(part(worker, "body"), "male_skin");
            EXPECT_NEAR(numberOf(body, "scaleX"), c.weight, 1e-9);
            EXPECT_NEAR(numberOf(body, "scaleY"), 1.05, 1e-9);
        }
    }),
        "");
}

TEST_F(WorkerAvatarTest, FromBehindAndAsAMannequin)
{
    EXPECT_EQ(inMovie([&] {
        const Atom look
            = record({ { "headForward", num(6) }, { "headHeight", num(2) }, { "gender", text("female") } });
        const Atom back = avatar(look, true);
        // The two hands are read at different levels: the front hand by the frame of its own clip,
        // the back hand by the frame of the skin inside it.
        EXPECT_EQ(frameOf(part(back, "front_hand")), 3);
        EXPECT_EQ(frameOf(get(part(back, "back_hand"), "skin")), 4);
        EXPECT_EQ(frameOf(get(part(back, "body"), "female_skin")), 2);
        EXPECT_EQ(get(get(part(back, "body"), "male_skin"), "visible"), kFalseAtom);
        // From behind the face parts still exist and are merely hidden, unlike on the mannequin
        // further down, where the fields hold nothing at all.
        EXPECT_EQ(get(get(back, "eyeLeftClip"), "visible"), kFalseAtom);
        EXPECT_EQ(get(get(back, "mouthClip"), "visible"), kFalseAtom);
        // Forward is to the other side when seen from behind, so a headForward of 6 becomes an x
        // of -6.
        EXPECT_DOUBLE_EQ(numberOf(inside(back), "x"), -6);
        EXPECT_EQ(frameOf(model(back)), 81); // "turnaround"
        const Atom form = avatar(look, false, false, true);
        EXPECT_TRUE(isSymbol(model(form), "workerMannequin"));
        for (const char* face : { "eyeLeftClip", "mouthClip", "skinToneTransform", "hairColorTransform" })
            EXPECT_TRUE(atomIsNullOrUndefined(get(form, face))) << face;
        // The layout call has to cope with the missing eyes and mouth and still move the head's
        // contents, here down by the headHeight of 2.
        game::call(m_t, form, "updateFacialLayout");
        EXPECT_DOUBLE_EQ(numberOf(inside(form), "y"), 2);
        // A dress form never moves.
        game::set(m_t, model(form), "frontShoeFrame", num(3));
        // A normal worker's blink count starts again after 104 steps, so 200 steps would leave it
        // at 96. The 0 expected below therefore shows that it never counted, not that it happened
        // to wrap.
        step(form, 200);
        EXPECT_EQ(numberOf(form, "blinkTimer"), 0);
    }),
        "");
}

// The whole look makes the head once; the longer order (skin tone with its
// head, hair colour, face, body, head again, shoes) ends in the same model,
// from the front and from behind, for a dressed worker with a glasses mask
// and for the default look.
TEST_F(WorkerAvatarTest, AWholeLookEndsInTheModelTheLongerOrderMakes)
{
    EXPECT_EQ(inMovie([&] {
        for (const bool backwards : { false, true })
            for (const char* setup : { "setupPremadeFemale", "setupDefaults" }) {
                // Each call makes a fresh record and a fresh worker, so the steps run on one model
                // cannot reach the other through shared data.
                const auto dressed = [&] {
                    const Atom look = record();
                    game::call(m_t, look, setup);
                    // The glasses code is set after the set-up call, so the set-up cannot
                    // overwrite it, and before the worker is made, so that the first build already
                    // includes it.
                    if (std::string_view(setup) == "setupDefaults")
                        game::set(m_t, look, "accd", text("tint_glasses03:DG"));
                    return avatar(look, backwards);
                };
                const Atom longer = dressed(), whole = dressed();
                for (const char* step : { "updateSkinTone", "updateHairColor", "updateFacialParts" })
                    game::call(m_t, longer, step);
                for (const char* type : { "shirt", "hair", "shoes" })
                    game::call(m_t, longer, "redoClothing", { text(type) });
                game::call(m_t, whole, "updateModelLook", { kNullAtom });
                // The comparison is of whole trees as text, so a clip left over from an earlier
                // build, or one stacked in another order, fails just as a wrong tint does, and the
                // failure prints both trees.
                EXPECT_EQ(treeOf(model(whole)), treeOf(model(longer))) << setup << " " << backwards;
            }
    }),
        "");
}

TEST_F(WorkerAvatarTest, TheAvatarsArtStaysWithinItsShapes)
{
    // Body parts, hair pieces, face parts and clothing layers span their
    // shapes alone (a shape's bounds take a unit either side for its line;
    // the head holds its skin, which reaches 14 units left of it): a caption
    // ran some 200 units past each, over the avatars beside it, was drawn
    // again wherever a part changed and widened the bitmap a layer is drawn
    // into.
    const struct {
        const char* symbol;
        double width;
    } cases[] = { { "worker_part_headskin", 36 }, { "worker_part_head", 38 }, { "worker_part_body", 24 },
        { "worker_part_limb", 10 }, { "worker_part_hand", 10 }, { "worker_part_foot", 12 },
        { "worker_hair_pixie_bg", 48 }, { "worker_hairpart_hair", 48 }, { "worker_mouth_light_1", 16 },
        { "worker_freckles_3", 20 }, { "worker_stubble_base", 32 } };
    EXPECT_EQ(inMovie([&] {
        for (const auto& c : cases) {
            const Atom art = game::construct(m_t, c.symbol);
            // The bounds are asked for in the art's own coordinates, so no parent's scale or place
            // enters the width.
            const Atom bounds = game::call(m_t, art, "getBounds", { art });
            // The added 2 is the one unit either side for the line. A limb may thus measure up to
            // 12, and the widest limit in the list is 50, far less than a caption of 200 units.
            EXPECT_LE(numberOf(bounds, "width"), c.width + 2) << c.symbol;
        }
    }),
        "");
}

TEST_F(WorkerAvatarTest, EyesBlinkEvery104StepsAtRest)
{
    EXPECT_EQ(inMovie([&] {
        const Atom worker = avatar(record({ { "eyeDefaultExpression", num(13) } }));
        const Atom eyes[] = { get(worker, "eyeLeftClip"), get(worker, "eyeRightClip"),
            get(worker, "eyeBaseLeftClip"), get(worker, "eyeBaseRightClip") };
        // The eyes and their bases must change frame together, or an open base would show behind a
        // closed lid. The first clip's frame is returned once all four have been compared with it.
        const auto shown = [&] {
            const double frame = frameOf(eyes[0]);
            for (const Atom eye : eyes)
                EXPECT_EQ(frameOf(eye), frame);
            return frame;
        };
        // The second round proves that the count really starts over: steps 1 to 99 rest, steps 100
        // to 103 show the closing and opening frames, and step 104 is back at 13 with the timer at
        // 0.
        for (int round = 0; round < 2; ++round) {
            for (int i = 1; i <= 99; ++i) {
                step(worker);
                ASSERT_EQ(shown(), 13) << i;
            }
            const double blink[] = { 2, 3, 3, 2, 13 };
            for (const double frame : blink) {
                step(worker);
                EXPECT_EQ(shown(), frame);
            }
            EXPECT_EQ(numberOf(worker, "blinkTimer"), 0);
        }
        // Held at another frame by the timeline, the count waits.
        step(worker, 60);
        // A number other than 0 overrides the resting frame of the eyes. The 30 steps that follow
        // show frame 8 and leave the timer at 60, so a pose held by the timeline uses up none of
        // the wait for the next blink.
        game::set(m_t, model(worker), "eyeFrame", num(8));
        step(worker, 30);
        EXPECT_EQ(shown(), 8);
        EXPECT_EQ(numberOf(worker, "blinkTimer"), 60);
        game::set(m_t, model(worker), "eyeFrame", num(0));
        step(worker);
        EXPECT_EQ(shown(), 13);
        EXPECT_EQ(numberOf(worker, "blinkTimer"), 61);
        // The timer stands at 61, so 39 more steps bring it to 100, the first frame of the blink.
        // Had the held steps been counted, the blink would have come at another step.
        step(worker, 39);
        EXPECT_EQ(shown(), 2);
    }),
        "");
}

TEST_F(WorkerAvatarTest, TimelineNumbersMoveFaceHandsAndFeet)
{
    EXPECT_EQ(inMovie([&] {
        for (const bool backwards : { false, true }) {
            const Atom worker = avatar(record({ { "mouthDefaultExpression", num(3) } }), backwards);
            const Atom clips = game::definition(m_t, "quillane.api.utils.ClipUtility");
            const Atom beard = game::call(m_t, clips, "getNewMovieClip", { text("worker_goatee2_mouth") });
            // From behind, the beard starts at 23, a frame that neither the mouth number 12 nor
            // the resting 3 would give, so a beard that wrongly followed the mouth would be
            // noticed.
            game::call(m_t, beard, "gotoAndStop", { num(backwards ? 23 : 1) });
            game::set(m_t, worker, "facialHairMouthClip", beard);
            // A glove layer whose inner clip follows the hand, and two shoe
            // layers whose inner clips follow the foot.
            const Atom glove = game::call(m_t, clips, "getNewMovieClip", { text("worker_part_hand") });
            // The glove goes into the hand's gloveholder, while the shoe layers below are added to
            // the foot directly. These are the places where the step has to find the layers it
            // moves along.
            game::call(m_t, get(part(worker, "front_hand"), "gloveholder"), "addChild", { glove });
            const Atom foot = part(worker, "front_foot");
            Atom shoes[2];
            for (Atom& shoe : shoes) {
                shoe = game::call(m_t, clips, "getNewMovieClip", { text("worker_part_hand") });
                game::call(m_t, foot, "addChild", { shoe });
            }
            const Atom m = model(worker);
            game::set(m_t, m, "mouthFrame", num(12));
            game::set(m_t, m, "frontHandFrame", num(7));
            game::set(m_t, m, "frontShoeFrame", num(4));
            step(worker);
            EXPECT_EQ(frameOf(get(worker, "mouthClip")), 12);
            EXPECT_EQ(frameOf(beard), backwards ? 23 : 12);
            EXPECT_EQ(frameOf(part(worker, "front_hand")), 7);
            EXPECT_EQ(frameOf(get(part(worker, "front_hand"), "skin")), 7);
            EXPECT_EQ(frameOf(glove), 1);
            // The glove's outer clip stays at frame 1 and only its inner skin follows the hand. A
            // shoe layer differs: facing front, both its outer clip and its skin go to frame 4.
            EXPECT_EQ(frameOf(get(glove, "skin")), 7);
            EXPECT_EQ(frameOf(get(foot, "skin")), backwards ? 1 : 4);
            for (const Atom shoe : shoes) {
                EXPECT_EQ(frameOf(shoe), backwards ? 1 : 4);
                EXPECT_EQ(frameOf(get(shoe, "skin")), backwards ? 1 : 4);
            }
            // The last shoe frame is remembered as 4 from the front and stays at 1 from behind,
            // where the shoe number is not applied.
            EXPECT_EQ(numberOf(worker, "lastFrontShoeFrame"), 1 + (backwards ? 0 : 3));
            // 0 is the record's resting mouth.
            game::set(m_t, m, "mouthFrame", num(0));
            step(worker);
            EXPECT_EQ(frameOf(get(worker, "mouthClip")), 3);
            EXPECT_EQ(frameOf(beard), backwards ? 23 : 3);
        }
    }),
        "");
}

TEST_F(WorkerAvatarTest, FrameScriptsSetTheNumbersAndEndTheirRuns)
{
    EXPECT_EQ(inMovie([&] {
        const Atom worker = avatar(record());
        auto* clip = static_cast<MovieClipObject*>(game::objectOf(model(worker)));
        const char* names[] = { "eyeFrame", "mouthFrame", "frontHandFrame", "backHandFrame", "frontShoeFrame",
            "backShoeFrame" };
        const auto numbers = [&] {
            std::vector<double> values;
            for (const char* name : names)
                values.push_back(numberOf(model(worker), name));
            return values;
        };
        // Scripts are indexed from 0 and timeline frames from 1, hence the minus 1 on each frame
        // number.
        clip->runFrameScript(1023 - 1); // a still pose sets all six
        EXPECT_EQ(numbers(), (std::vector<double> { 9, 9, 2, 13, 1, 1 }));
        clip->runFrameScript(372 - 1); // sets two, keeps the rest
        EXPECT_EQ(numbers(), (std::vector<double> { 9, 9, 2, 13, 1, 1 }));
        clip->runFrameScript(1212 - 1);
        EXPECT_EQ(numbers(), (std::vector<double> { 9, 20, 2, 13, 1, 1 }));
        // The last frame of a run that stops sets its number, then stops.
        game::call(m_t, model(worker), "gotoAndPlay", { num(407) });
        clip->runFrameScript(408 - 1);
        EXPECT_EQ(numberOf(model(worker), "eyeFrame"), 9);
        EXPECT_EQ(get(model(worker), "isPlaying"), kFalseAtom);
    }),
        "");
}

TEST_F(WorkerAvatarTest, PlayingStoppingAndMovingTheModel)
{
    EXPECT_EQ(inMovie([&] {
        const Atom worker = avatar(record());
        const Atom m = model(worker);
        game::call(m_t, worker, "playAnimation", { text("startday") });
        EXPECT_EQ(frameOf(m), 273);
        // Earlier lines are dropped so that the count of one below covers the failed call alone.
        tracedLines().clear();
        game::call(m_t, worker, "playAnimation", { text("x") });
        EXPECT_EQ(frameOf(m), 273);
        // The name is recorded even though no such animation exists and the playhead has stayed at
        // 273, so lastAnimation tells what was last asked for, not what is showing.
        EXPECT_EQ(m_t->core()->atomToString(get(worker, "lastAnimation"))->equalsLatin1("x"), true);
        ASSERT_EQ(tracedLines().size(), 1u);
        EXPECT_NE(tracedLines()[0].find("Error playing worker animation 'x': "), std::string::npos)
            << tracedLines()[0];
        // The index plus 3 is where the error's own text begins, so this fails when the message
        // ends right after the quoted name and gives no reason.
        EXPECT_GT(tracedLines()[0].size(), tracedLines()[0].find("': ") + 3);
        game::call(m_t, worker, "stopAnimation");
        EXPECT_EQ(get(m, "isPlaying"), kFalseAtom);
        // One enter-frame listener however often it is asked for.
        game::call(m_t, worker, "runOwnAnimations");
        game::call(m_t, worker, "runOwnAnimations");
        // A single removal must leave no listener. A second registration left behind would run the
        // step twice a frame and double the blink's pace.
        game::call(m_t, m, "removeEventListener", { text("enterFrame"), get(worker, "animateModel") });
        EXPECT_EQ(game::call(m_t, m, "hasEventListener", { text("enterFrame") }), kFalseAtom);
        // Attaching to the holder it is in keeps its place among the children.
        const Atom holder = get(worker, "holder");
        const Atom other = game::construct(m_t, "vexa.display.MovieClip");
        game::call(m_t, holder, "addChild", { other });
        game::call(m_t, worker, "attachClip", { holder });
        // Adding a child again to its own parent moves it to the top, which would put the model at
        // 1, above the other clip. Staying at 0 shows that attachClip leaves a model alone when it
        // is already in the holder.
        EXPECT_EQ(game::call(m_t, holder, "getChildIndex", { m }), game::number(m_t, 0));
        const Atom place = game::construct(m_t, "vexa.display.MovieClip");
        game::call(m_t, worker, "attachClip", { place });
        EXPECT_EQ(get(m, "parent"), place);
        game::call(m_t, worker, "detachClip");
        EXPECT_TRUE(atomIsNullOrUndefined(get(m, "parent")));
        // Detaching takes the model off the display list but keeps the holder on record. Attaching
        // to null, as below, clears both.
        EXPECT_EQ(get(worker, "holder"), place);
        game::call(m_t, worker, "attachClip", { kNullAtom });
        EXPECT_TRUE(atomIsNullOrUndefined(get(worker, "holder")));
        EXPECT_TRUE(atomIsNullOrUndefined(get(m, "parent")));
    }),
        "");
}

TEST_F(WorkerAvatarTest, DestroyTakesTheModelAwayAndAChangeNoLongerReachesIt)
{
    EXPECT_EQ(inMovie([&] {
        const Atom look = record();
        const Atom worker = avatar(look);
        const Atom holder = get(worker, "holder");
        const Atom m = model(worker);
        const Atom api = get(moduleField("apiHelper"), "api");
        // A "workerChange" rebuilds the face from the record.
        game::set(m_t, look, "skinTone", num(0x6B4D36));
        game::call(m_t, api, "dispatchEvent",
            { game::construct(m_t, "vexa.events.Event", { text("workerChange") }) });
        EXPECT_TRUE(isSymbol(get(worker, "eyeLeftClip"), "worker_eyes_verydark_L_1"));
        const Atom eye = get(worker, "eyeLeftClip");
        // A flattened clothing layer, as the clothing layering keeps one.
        const Atom bitmap = game::construct(m_t, "vexa.display.Bitmap",
            { game::construct(m_t, "vexa.display.BitmapData", { num(4), num(4) }) });
        game::call(m_t, part(worker, "body"), "addChild", { bitmap });
        // The bitmap has to be both a child of the body and an entry in the list, since the checks
        // after destroy cover its parent, its pixel data and the list itself.
        game::call(m_t, get(worker, "clothingBitmaps"), "push", { bitmap });
        game::call(m_t, worker, "destroy");
        EXPECT_TRUE(atomIsNullOrUndefined(get(bitmap, "parent")));
        EXPECT_TRUE(atomIsNullOrUndefined(get(bitmap, "bitmapData")));
        EXPECT_TRUE(atomIsNullOrUndefined(get(worker, "clothingBitmaps")));
        EXPECT_EQ(numberOf(holder, "numChildren"), 0);
        // The model, the holder and the eye were fetched before destroy because the worker's own
        // fields are empty afterwards. The model is also left at frame 1, not at the pose it was
        // in.
        EXPECT_EQ(frameOf(m), 1);
        EXPECT_TRUE(atomIsNullOrUndefined(get(eye, "parent")));
        for (const char* field :
            { "clip", "holder", "gameObj", "eyeLeftClip", "mouthClip", "skinToneTransform" })
            EXPECT_TRUE(atomIsNullOrUndefined(get(worker, field))) << field;
        // The same event that rebuilt the face earlier is sent once more. A listener still
        // registered would now work on emptied fields, so the body has to finish without an error.
        game::call(m_t, api, "dispatchEvent",
            { game::construct(m_t, "vexa.events.Event", { text("workerChange") }) });
    }),
        "");
}

} // namespace
