// game/workers/tests/WorkerClothingTest.cpp: the avatar's clothing in the
// game's movie: one layer's frame, tints, decal and failure line; the head
// rebuilt by kind of hat and hair; the body's defaults, replacement pants,
// one-arm gloves, sandals and the layer behind the neck; the stops of a
// layer's art and the decals a look reads once a SKU.
#include "game/core/tests/GameMovieTest.h"
#include "game/workers/WorkerDressing.h"
#include "player/display/natives/MovieClipObject.h"

#include <cmath>
#include <string>

namespace workerclothingtest {

using namespace tvmplus;
using gametest::tracedLines;

class WorkerClothingTest : public gametest::GameMovieTest {
protected:
    WorkerClothingTest()
        : gametest::GameMovieTest(GameStart::kOncePerSuite)
    {
    }
    Atom text(const char* value) { return game::textAtom(m_t, value); }
    Atom num(double value) { return game::number(m_t, value); }
    Atom get(Atom object, const char* name) { return game::get(m_t, object, name); }
    double numberOf(Atom object, const char* name) { return m_t->core()->atomToNumber(get(object, name)); }
    double frameOf(Atom clip) { return numberOf(clip, "currentFrame"); }
    std::string textOf(Atom value) { return StringUtf8Copy(m_t->core()->atomToString(value)).c_str(); }
    Atom record(std::initializer_list<std::pair<const char*, const char*>> slots = {})
    {
        const Atom look = game::construct(m_t, "verodIred.data.WorkerData");
        for (const auto& [name, value] : slots)
            game::set(m_t, look, name, text(value));
        return look;
    }
    Atom avatar(Atom look, bool backwards = false, bool flipped = false, bool mannequin = false)
    {
        const Atom holder = game::construct(m_t, "vexa.display.MovieClip");
        game::call(m_t, m_main->toAtom(), "addChild", { holder });
        return game::construct(m_t, "verodIred.models.Worker",
            { game::get(m_t, m_main->toAtom(), "gameModule"), holder, look, num(10), num(20), num(0.5),
                backwards ? kTrueAtom : kFalseAtom, flipped ? kTrueAtom : kFalseAtom, kFalseAtom,
                mannequin ? kTrueAtom : kFalseAtom });
    }
    bool isSymbol(Atom clip, const std::string& name)
    {
        return !atomIsNullOrUndefined(clip) && get(clip, "constructor") == game::definition(m_t, name);
    }
    Atom part(Atom worker, const char* name) { return get(get(worker, "clip"), name); }
    Atom inside(Atom worker, const char* name) { return get(part(worker, name), "inside"); }
    Atom childAt(Atom clip, double i) { return game::call(m_t, clip, "getChildAt", { num(i) }); }
    double count(Atom clip) { return numberOf(clip, "numChildren"); }
    bool holds(Atom clip, const std::string& symbol)
    {
        for (double i = 0; i < count(clip); ++i)
            if (isSymbol(childAt(clip, i), symbol))
                return true;
        return false;
    }
    // A catalogue item the tests add (tag, type, options, art, the three
    // zone flags, decal): the art names a symbol the movie has.
    Atom addItem(const char* tag, const char* type, double options, const char* art, bool zones,
        const char* decal = nullptr)
    {
        const Atom item = game::construct(m_t, "verodIred.data.ClothingItem",
            { text(tag), text(tag), text(""), text(type), num(0), text("all"), num(options), kFalseAtom,
                kFalseAtom, num(0), text(art), zones ? kTrueAtom : kFalseAtom, zones ? kTrueAtom : kFalseAtom,
                zones ? kTrueAtom : kFalseAtom, decal ? text(decal) : kNullAtom, kFalseAtom });
        game::call(m_t, get(moduleField("clothingData"), "clothing"), "push", { item });
        return item;
    }
    double option(const char* name)
    {
        return numberOf(game::definition(m_t, "verodIred.data.ClothingItem"), name);
    }
    bool logged(const std::string& what)
    {
        for (const std::string& line : tracedLines())
            if (line.find(what) != std::string::npos)
                return true;
        return false;
    }
    void addClothing(Atom worker, Atom where, const char* tag, double frame, const char* sku)
    {
        game::call(
            m_t, worker, "addClothing", { where, text(tag), num(frame), text(sku), kFalseAtom, kFalseAtom });
    }
    Atom top(Atom clip) { return childAt(clip, count(clip) - 1); }
};

TEST_F(WorkerClothingTest, ALayerTakesItsFrameTintsAndDecal)
{
    EXPECT_EQ(inMovie([&] {
        addItem("test_threezones", "pants", 0, "tintclothes_pants_1_M", true);
        addItem("test_decal4", "hat", 0, "part_skin", true, "worker_part_footskin");
        addItem("test_decal2", "hat", 0, "part_skin", true, "worker_part_skin");
        for (const bool backwards : { false, true }) {
            const Atom worker = avatar(record(), backwards, true);
            const Atom body = part(worker, "body");
            // -1, anything below and NaN take the view's frame.
            for (const double forced : { -1.0, -7.0, std::nan("") }) {
                addClothing(worker, body, "tintclothes_pants_1_M", forced, "test_threezones:R-G-B");
                EXPECT_EQ(frameOf(top(body)), backwards ? 2 : 1) << forced;
            }
            // A zone the art lacks (colour 2 and 3) is left; the first is tinted.
            const Atom zone = get(top(body), "color1");
            const Atom want = game::call(m_t, worker, "createColorTransform",
                { game::call(m_t, moduleField("clothingData"), "getColorFromCode", { text("R") }),
                    kTrueAtom });
            EXPECT_EQ(numberOf(get(get(zone, "transform"), "colorTransform"), "redOffset"),
                numberOf(want, "redOffset"));
            // A flipped avatar shows the mirrored view of a four-frame decal.
            tracedLines().clear();
            const Atom head = part(worker, "head");
            addClothing(worker, head, "part_skin", -1, "test_decal4:R");
            const Atom decal = top(top(head));
            EXPECT_TRUE(isSymbol(decal, "worker_part_footskin"));
            EXPECT_EQ(frameOf(decal), backwards ? 4 : 3);
            EXPECT_TRUE(logged("[FLIP DECAL]"));
            tracedLines().clear();
            addClothing(worker, head, "part_skin", -1, "test_decal2:R");
            EXPECT_EQ(frameOf(top(top(head))), backwards ? 2 : 1);
            EXPECT_FALSE(logged("[FLIP DECAL]"));
        }
        // A female jacket's decal on the upper arm.
        const Atom woman
            = avatar(record({ { "gender", "female" }, { "jacket", "tint_valentinejacket:R-W-K" } }));
        bool found = false;
        const Atom bicep = part(woman, "front_bicep");
        for (double i = 0; i < count(bicep); ++i)
            found = found || holds(childAt(bicep, i), "heartjacket_F_upperarm");
        EXPECT_TRUE(found);
    }),
        "");
}

TEST_F(WorkerClothingTest, AMissingLayerIsLoggedAndTheRebuildGoesOn)
{
    EXPECT_EQ(inMovie([&] {
        const Atom worker = avatar(record());
        tracedLines().clear();
        const Atom plain = game::construct(m_t, "vexa.display.MovieClip");
        addClothing(worker, plain, "nosuch", -1, "tint_pants_1:B");
        EXPECT_TRUE(logged("Error adding clothing worker_nosuch to [object MovieClip]: Error: "))
            << tracedLines().size();
        EXPECT_EQ(count(plain), 0);
        // Shoes naming no art: both feet report it, and the skins still hide.
        const Atom look = get(worker, "workerData");
        game::set(m_t, look, "shoes", text("tint_nosuch:R"));
        tracedLines().clear();
        game::call(m_t, worker, "redoClothing", { text("shoes") });
        int errors = 0;
        for (const std::string& line : tracedLines())
            errors += line.find("Error adding clothing worker_") != std::string::npos;
        EXPECT_EQ(errors, 2);
        EXPECT_EQ(get(get(part(worker, "back_foot"), "skin"), "visible"), kFalseAtom);
        // Removal keeps the part's own drawing.
        const Atom neck = part(worker, "neck");
        game::call(m_t, worker, "removeExistingClothing", { neck });
        ASSERT_EQ(count(neck), 1);
        EXPECT_EQ(textOf(get(childAt(neck, 0), "name")), "skin");
    }),
        "");
}

TEST_F(WorkerClothingTest, TheHeadIsRebuiltByKindOfHat)
{
    const char* kHeadItems[] = { "hairClip", "backHairClip", "bangsClip", "backBangsClip",
        "facialHairBaseClip", "facialHairMouthClip", "faceAccClip", "faceAccBackClip", "hatClip" };
    EXPECT_EQ(inMovie([&] {
        const Atom look = record({ { "hair", "hair_zevivu" }, { "bangs", "hairparts_b_zevivu" },
            { "facialhair", "goatee2" }, { "accd", "tint_glasses03:DG" }, { "hat", "tint_fez:R" } });
        const Atom worker = avatar(look);
        std::vector<Atom> before;
        for (const char* field : kHeadItems) {
            before.push_back(get(worker, field));
            EXPECT_FALSE(atomIsNullOrUndefined(before.back())) << field;
        }
        game::call(m_t, worker, "redoClothing", { text("shoes") });
        for (size_t i = 0; i < std::size(kHeadItems); ++i)
            EXPECT_EQ(get(worker, kHeadItems[i]), before[i]) << kHeadItems[i];
        game::call(m_t, worker, "redoClothing", { text("bangs") });
        for (size_t i = 0; i < std::size(kHeadItems); ++i) {
            EXPECT_NE(get(worker, kHeadItems[i]), before[i]) << kHeadItems[i];
            EXPECT_TRUE(atomIsNullOrUndefined(get(before[i], "parent"))) << kHeadItems[i];
        }
        // A plain hat sits behind the head from the front, over it from behind.
        EXPECT_EQ(get(get(worker, "hatClip"), "parent"), inside(worker, "back_hat"));
        EXPECT_EQ(frameOf(get(worker, "hatClip")), 1);
        const Atom back = avatar(look, true);
        EXPECT_EQ(get(get(back, "hatClip"), "parent"), inside(back, "head"));
        EXPECT_EQ(frameOf(get(back, "hatClip")), 2);
        // From behind the beard's mouth piece is in back_beard at frame 23.
        EXPECT_EQ(get(get(back, "facialHairMouthClip"), "parent"), inside(back, "back_beard"));
        EXPECT_EQ(frameOf(get(back, "facialHairMouthClip")), 23);
        // A full mask hides the hair pieces and drops the beard and glasses.
        game::set(m_t, look, "hat", text("tint_spacehelmet:R-W-K"));
        game::call(m_t, worker, "redoClothing", { text("hat") });
        for (const char* field :
            { "facialHairBaseClip", "facialHairMouthClip", "faceAccClip", "faceAccBackClip" })
            EXPECT_TRUE(atomIsNullOrUndefined(get(worker, field))) << field;
        for (const char* field : { "hairClip", "backHairClip", "bangsClip", "backBangsClip" }) {
            EXPECT_EQ(get(get(worker, field), "visible"), kFalseAtom) << field;
            EXPECT_EQ(frameOf(get(get(worker, field), "hair")), 3) << field;
        }
        // The hat variants drawn with one hair only.
        const struct {
            const char* hat;
            const char* hair;
            const char* symbol;
        } variants[] = {
            { "hat_onionjenny", "hair_vidur", "worker_hat_onionjenny_vidur" },
            { "hat_onionjenny", "hair_zevivu", "worker_hat_onionjenny" },
            { "tint_earmuffs:R-W", "hair_vidur", "worker_tintclothes_earmuffs_vidur" },
            { "tint_earmuffs:R-W", "hair_zevivu", "worker_tintclothes_earmuffs" },
        };
        for (const auto& v : variants) {
            game::set(m_t, look, "hat", text(v.hat));
            game::set(m_t, look, "hair", text(v.hair));
            game::call(m_t, worker, "redoClothing", { text("hat") });
            EXPECT_TRUE(isSymbol(get(worker, "hatClip"), v.symbol)) << v.hat << " " << v.hair;
        }
        EXPECT_EQ(textOf(get(look, "hat")), "tint_earmuffs:R-W");
    }),
        "");
}

TEST_F(WorkerClothingTest, TheBodyFollowsItsStackingRules)
{
    EXPECT_EQ(inMovie([&] {
        // Empty or unknown slots take the defaults; a dress form keeps them.
        for (const char* pants : { "", "tint_nosuch:R" }) {
            const Atom look = record({ { "pants", pants }, { "shirt", pants } });
            avatar(look);
            EXPECT_EQ(textOf(get(look, "pants")), "tint_pants_1:B");
            EXPECT_EQ(textOf(get(look, "shirt")), "tint_tshirt_solid:W");
            const Atom form = record({ { "pants", pants }, { "shirt", pants } });
            avatar(form, false, false, true);
            EXPECT_EQ(textOf(get(form, "pants")), pants);
        }
        const Atom data = moduleField("clothingData");
        // A high skirt under a dress is drawn as plain pants in its first colour.
        const struct {
            const char* skirt;
            const char* code;
        } skirts[] = { { "tint_longskirt:R", "R" }, { "tint_longskirt", "K" } };
        for (const auto& c : skirts) {
            const Atom worker = avatar(
                record({ { "gender", "female" }, { "pants", c.skirt }, { "shirt", "tint_dress_1:W" } }));
            const Atom body = part(worker, "body");
            EXPECT_FALSE(holds(body, "worker_tintclothes_longskirt_F")) << c.skirt;
            EXPECT_TRUE(holds(body, "worker_tintclothes_pants_1_F")) << c.skirt;
            Atom pants = kNullAtom;
            for (double i = 0; i < count(body); ++i)
                if (isSymbol(childAt(body, i), "worker_tintclothes_pants_1_F"))
                    pants = childAt(body, i);
            const Atom want = game::call(m_t, worker, "createColorTransform",
                { game::call(m_t, data, "getColorFromCode", { text(c.code) }), kTrueAtom });
            EXPECT_EQ(numberOf(get(get(get(pants, "color1"), "transform"), "colorTransform"), "greenOffset"),
                numberOf(want, "greenOffset"))
                << c.skirt;
        }
        // One-arm gloves leave the back arm bare (over the sleeves, and with
        // no jacket sleeve, the plain forearm art).
        const Atom gloved = avatar(record({ { "accc", "tint_powerglove:R-W-K" } }));
        EXPECT_TRUE(holds(part(gloved, "front_forearm"), "worker_tintclothes_powerglove"));
        EXPECT_EQ(count(part(gloved, "back_forearm")), 1);
        EXPECT_EQ(count(get(part(gloved, "back_hand"), "cuffholder")), 0);
        EXPECT_EQ(count(get(part(gloved, "front_hand"), "cuffholder")), 1);
        // Sandals leave the foot skins showing; other shoes hide them; from
        // behind shoes take frame 4.
        addItem("test_sandals", "shoes", option("OPTIONS_IS_SANDALS"), "tintclothes_shoes1", true);
        for (const auto& [shoes, shows] :
            { std::pair { "test_sandals:R", true }, { "tint_shoes1:R", false } }) {
            const Atom worker = avatar(record({ { "shoes", shoes } }), true);
            const Atom foot = part(worker, "front_foot");
            EXPECT_EQ(get(get(foot, "skin"), "visible"), shows ? kTrueAtom : kFalseAtom) << shoes;
            EXPECT_EQ(frameOf(top(foot)), 4) << shoes;
        }
        // The neck piece behind goes under the neck's skin.
        const Atom phones = avatar(record({ { "acca", "tint_neckheadphones:R-W-K" } }));
        const Atom neck = part(phones, "neck");
        EXPECT_TRUE(isSymbol(childAt(neck, 0), "worker_tintclothes_neckheadphones_neck_behind"));
        EXPECT_TRUE(holds(neck, "worker_tintclothes_neckheadphones_neck"));
    }),
        "");
}

TEST_F(WorkerClothingTest, HeadPiecesFollowTheirOptions)
{
    EXPECT_EQ(inMovie([&] {
        const struct {
            const char* hair;
            const char* bangs;
            const char* beard;
            bool hairShown, backHair, bangsShown, base, mouth;
        } cases[] = {
            { "", "hairparts_b_zevivu", "", false, false, false, false, false },
            { "hair_pixie", "", "", true, false, false, false, false },
            { "hair_prudence", "hairparts_b_zevivu", "stubble", true, true, false, true, false },
            { "hair_zevivu", "hairparts_b_zevivu", "mitchee", true, true, true, false, true },
        };
        for (const auto& c : cases) {
            const Atom look = record({ { "hair", c.hair }, { "bangs", c.bangs }, { "facialhair", c.beard } });
            game::set(m_t, look, "mouthDefaultExpression", num(12));
            const Atom worker = avatar(look);
            const auto shown = [&](const char* field) { return !atomIsNullOrUndefined(get(worker, field)); };
            EXPECT_EQ(shown("hairClip"), c.hairShown) << c.hair;
            EXPECT_EQ(shown("backHairClip"), c.backHair) << c.hair;
            EXPECT_EQ(shown("bangsClip"), c.bangsShown) << c.hair;
            EXPECT_EQ(shown("facialHairBaseClip"), c.base) << c.beard;
            EXPECT_EQ(shown("facialHairMouthClip"), c.mouth) << c.beard;
            if (c.mouth) {
                EXPECT_EQ(frameOf(get(worker, "facialHairMouthClip")), 12);
            }
            if (!c.hairShown)
                continue;
            // The hair colour tints the `hair` part and never `notint`.
            const Atom hair = get(worker, "hairClip");
            const Atom want = get(worker, "hairColorTransform");
            const Atom tinted = get(get(get(hair, "hair"), "transform"), "colorTransform");
            EXPECT_EQ(numberOf(tinted, "redOffset"), numberOf(want, "redOffset")) << c.hair;
            const Atom plain = get(get(get(hair, "notint"), "transform"), "colorTransform");
            EXPECT_EQ(numberOf(plain, "redOffset"), 0) << c.hair;
            EXPECT_EQ(numberOf(plain, "redMultiplier"), 1) << c.hair;
        }
        // A mask lifts the eyes over it.
        const Atom masked = avatar(record({ { "accd", "tint_ninjamask:K" } }));
        const Atom head = inside(masked, "head");
        const auto index = [&](Atom clip) {
            return m_t->core()->atomToNumber(game::call(m_t, head, "getChildIndex", { clip }));
        };
        EXPECT_GT(index(get(masked, "eyeLeftClip")), index(get(masked, "faceAccClip")));
        EXPECT_GT(index(get(masked, "eyeRightClip")), index(get(masked, "faceAccClip")));
    }),
        "");
}

TEST_F(WorkerClothingTest, GarmentsHideAndCarryWhatTheirOptionsSay)
{
    EXPECT_EQ(inMovie([&] {
        // A short tee: its body and both upper arms, nothing on the forearms
        // or the neck.
        const Atom tee = avatar(record({ { "gender", "male" }, { "shirt", "tint_tshirt_solid:W" },
            { "jacket", "" }, { "acca", "" }, { "accc", "" } }));
        EXPECT_TRUE(holds(part(tee, "body"), "worker_tintclothes_tshirt_2_M_body"));
        for (const char* arm : { "front_bicep", "back_bicep" }) {
            EXPECT_TRUE(holds(part(tee, arm), "worker_tintclothes_tshirt_2_M_upperarm")) << arm;
            EXPECT_EQ(count(part(tee, arm)), 2) << arm;
        }
        for (const char* bare : { "front_forearm", "back_forearm", "neck" })
            EXPECT_EQ(count(part(tee, bare)), 1) << bare;
        // The ninja suit hides the shirt, the pants and the belt.
        const Atom ninja = avatar(record({ { "gender", "male" }, { "shirt", "tint_tshirt_solid:W" },
            { "pants", "tint_pants_1:B" }, { "accb", "tint_belt_1:K" }, { "jacket", "tint_ninjasuit:K" },
            { "acca", "" }, { "accc", "" } }));
        const Atom body = part(ninja, "body");
        EXPECT_TRUE(holds(body, "worker_tintclothes_ninjasuit_M_body")
            || holds(body, "worker_tintclothes_ninjasuit_body"));
        EXPECT_FALSE(holds(body, "worker_tintclothes_tshirt_2_M_body"));
        EXPECT_FALSE(holds(body, "worker_tintclothes_pants_1_M"));
        EXPECT_FALSE(holds(body, "worker_tintclothes_belt_1_M"));
        EXPECT_EQ(count(body), 3); // the two skins and the suit
        // Back layers: the backpack behind the avatar (in front of it from
        // behind), the messenger bag at the back of the body.
        const Atom pack = avatar(record({ { "acca", "tint_backpack:R-W-K" } }));
        EXPECT_TRUE(holds(part(pack, "back_acca"), "worker_tintclothes_backpack_back"));
        const Atom packBack = avatar(record({ { "acca", "tint_backpack:R-W-K" } }), true);
        EXPECT_TRUE(holds(part(packBack, "front_acca"), "worker_tintclothes_backpack_back"));
        const Atom bag = avatar(record({ { "acca", "tint_messengerbag:R-W-K" } }));
        EXPECT_TRUE(isSymbol(childAt(part(bag, "body"), 0), "worker_tintclothes_messengerbag_back"));
    }),
        "");
}

TEST_F(WorkerClothingTest, FlattenedLayersAreBitmapsReleasedWithTheirPart)
{
    EXPECT_EQ(inMovie([&] {
        const Atom module = game::get(m_t, m_main->toAtom(), "gameModule");
        game::set(m_t, module, "isSmallScreen", kTrueAtom);
        game::set(m_t, module, "isIOS", kFalseAtom);
        const Atom worker = avatar(record());
        const Atom bitmaps = get(worker, "clothingBitmaps");
        const double before = numberOf(bitmaps, "length");
        EXPECT_GT(before, 0); // the record's own garments
        const Atom body = part(worker, "body");
        game::call(m_t, worker, "addClothing",
            { body, text("tintclothes_pants_1_M"), num(-1), text("tint_pants_1:B"), kTrueAtom, kFalseAtom });
        ASSERT_EQ(numberOf(bitmaps, "length"), before + 1);
        const Atom bitmap = get(bitmaps, std::to_string(int(before)).c_str());
        EXPECT_EQ(get(top(body), "constructor"), game::definition(m_t, "vexa.display.MovieClip"));
        EXPECT_EQ(childAt(top(body), 0), bitmap);
        EXPECT_EQ(
            textOf(get(get(worker, "clothingBitmapParts"), std::to_string(int(before)).c_str())), "body");
        // Drawn at the screen's scale and scaled back to the vector parts.
        const double scaler = 0.5 * numberOf(module, "upscaleAmount");
        EXPECT_NEAR(numberOf(bitmap, "scaleX"), 1 / scaler, 1e-3);
        const Atom layer = game::construct(m_t, "worker_tintclothes_pants_1_M");
        const double width = numberOf(game::call(m_t, layer, "getBounds", { layer }), "width");
        EXPECT_EQ(numberOf(get(bitmap, "bitmapData"), "width"), std::round(width * scaler));
        // Emptying the part releases its bitmaps and their names.
        game::call(m_t, worker, "removeExistingClothing", { body });
        EXPECT_TRUE(atomIsNullOrUndefined(get(bitmap, "bitmapData")));
        EXPECT_TRUE(atomIsNullOrUndefined(get(bitmap, "parent")));
        EXPECT_EQ(numberOf(get(worker, "clothingBitmapParts"), "length"), numberOf(bitmaps, "length"));
        for (double i = 0; i < numberOf(bitmaps, "length"); ++i)
            EXPECT_NE(
                textOf(get(get(worker, "clothingBitmapParts"), std::to_string(int(i)).c_str())), "body");
        game::set(m_t, module, "isIOS", kTrueAtom);
    }),
        "");
}

TEST_F(WorkerClothingTest, EveryCatalogueItemIsDrawnWithoutAMissingLayer)
{
    EXPECT_EQ(inMovie([&] {
        // Each gender and each facing, on an avatar and on a dress form,
        // re-dressed item by item (bangs over a hair that takes them).
        struct Figure {
            Atom look;
            Atom worker;
        };
        const struct {
            const char* gender;
            bool backwards, mannequin;
        } kinds[] = { { "male", false, false }, { "male", true, true }, { "female", false, true },
            { "female", true, false } };
        std::vector<Figure> figures;
        for (const auto& k : kinds) {
            const Atom look = record({ { "gender", k.gender }, { "hair", "hair_zevivu" } });
            figures.push_back({ look, avatar(look, k.backwards, false, k.mannequin) });
        }
        const Atom items = get(moduleField("clothingData"), "clothing");
        tracedLines().clear();
        int drawn = 0;
        for (double i = 0; i < numberOf(items, "length"); ++i) {
            const Atom item = get(items, std::to_string(int(i)).c_str());
            const std::string type = textOf(get(item, "type"));
            const std::string tag = textOf(get(item, "tag"));
            for (const Figure& f : figures) {
                const Atom before = get(f.look, type.c_str());
                game::set(m_t, f.look, type.c_str(), text(tag.c_str()));
                game::call(m_t, f.worker, "redoClothing", { text(type.c_str()) });
                game::set(m_t, f.look, type.c_str(), before);
            }
            ++drawn;
            for (const std::string& line : tracedLines())
                if (line.find("Error") != std::string::npos)
                    ADD_FAILURE() << tag << ": " << line;
            tracedLines().clear();
        }
        EXPECT_GT(drawn, 600);
    }),
        "");
}

// A layer's art stops on each of its frames as its own stop would, and a
// later addFrameScript changes only that clip: its class's stops, which
// every clip of that list of frames shares, stay as they were for others.
TEST_F(WorkerClothingTest, LayerArtStopsOnItsFramesAndALaterChangeStaysWithItsClip)
{
    // Both classes stop on frames 1 to 4 and have at least four.
    Atom clips[3] = {};
    EXPECT_EQ(inMovie([&] {
        const char* names[] = { "worker_part_footskin", "worker_part_footskin", "hud_switch_left" };
        for (int i = 0; i < 3; ++i) {
            clips[i] = game::call(m_t, game::definition(m_t, "quillane.api.utils.ClipUtility"),
                "getNewMovieClip", { text(names[i]), kFalseAtom, kFalseAtom });
            game::call(m_t, m_main->toAtom(), "addChild", { clips[i] });
            EXPECT_GE(numberOf(clips[i], "totalFrames"), 4) << names[i];
        }
    }),
        "");
    const auto state = [&](Atom clip) {
        std::string out;
        inMovie([&] {
            out = std::to_string(int(frameOf(clip))) + (get(clip, "isPlaying") == kTrueAtom ? "+" : "-");
        });
        return out;
    };
    // The first frame the host plays enters frame 2, whose stop holds it.
    m_session.runFrame();
    for (const Atom clip : clips)
        EXPECT_EQ(state(clip), "2-");
    // The first clip loses its stop on frame 3 (index 2); the others keep theirs.
    EXPECT_EQ(inMovie([&] {
        game::call(m_t, clips[0], "addFrameScript", { num(2), kNullAtom });
        for (const Atom clip : clips)
            game::call(m_t, clip, "play");
    }),
        "");
    m_session.runFrame();
    EXPECT_EQ(state(clips[0]), "3+");
    EXPECT_EQ(state(clips[1]), "3-");
    EXPECT_EQ(state(clips[2]), "3-");
    m_session.runFrame();
    EXPECT_EQ(state(clips[0]), "4-");
    EXPECT_EQ(state(clips[1]), "3-");
}

// Within one look a decal is read once a SKU: two SKUs of one item whose
// colours swap its decal each get their own.
TEST_F(WorkerClothingTest, ALooksDecalsFollowEachSkusColours)
{
    EXPECT_EQ(inMovie([&] {
        const Atom item = addItem("test_swap", "hat", 0, "part_skin", true, "worker_part_skin");
        // White as the first colour swaps the decal for the foot's skin.
        const Atom swap = game::construct(m_t, "Array");
        const Atom white = game::call(m_t, moduleField("clothingData"), "getColorFromCode", { text("W") });
        for (const Atom value : { white, num(-1), num(-1), num(-1), text("worker_part_footskin") })
            game::call(m_t, swap, "push", { value });
        const Atom swaps = game::construct(m_t, "Array");
        game::call(m_t, swaps, "push", { swap });
        game::set(m_t, item, "decalSwap", swaps);
        const Atom worker = avatar(record());
        const Atom head = part(worker, "head");
        const workerdress::LookScope look(worker);
        const struct {
            const char* sku;
            const char* decal;
        } cases[] = { { "test_swap:R", "worker_part_skin" }, { "test_swap:W", "worker_part_footskin" },
            { "test_swap:R", "worker_part_skin" }, { "test_swap:W", "worker_part_footskin" } };
        for (const auto& c : cases) {
            addClothing(worker, head, "part_skin", -1, c.sku);
            EXPECT_TRUE(isSymbol(top(top(head)), c.decal)) << c.sku;
        }
    }),
        "");
}

} // namespace workerclothingtest
