// game/catalog/tests/ClothingThumbsTest.cpp: clothing thumbnails as the shop
// and the editor ask for them, in the game's movie played through the host:
// which dress form and layers an item gets, where they sit, how the picture
// is fitted to its box, and the whole catalogue drawn without a fault.
#include "game/catalog/tests/ClothingFixture.h"
#include "platform/linux/PngWriter.h"
#include "runtime/builtins/classes/DescribeTypeClass.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// Named, since the folder's tests compile as one unit.
namespace clothingthumbs {
namespace {

using namespace tvmplus;

struct Garment {
    std::string tag, type, gender;
    uint32_t options = 0;
};

class ClothingThumbsTest : public clothingtests::ClothingMovieTest {
protected:
    ClothingThumbsTest()
        : clothingtests::ClothingMovieTest(GameStart::kOncePerSuite)
    {
    }
    uint32_t option(const char* name)
    {
        return uint32_t(numberOf(game::definition(m_t, "verodIred.data.ClothingItem"), name));
    }
    std::vector<Garment> catalogue()
    {
        std::vector<Garment> out;
        const Atom list = get(m_clothing, "clothing");
        for (uint32_t i = 0, n = uint32_t(numberOf(list, "length")); i < n; ++i) {
            const Atom item = get(list, std::to_string(i));
            out.push_back({ textOf(get(item, "tag")), textOf(get(item, "type")), textOf(get(item, "gender")),
                uint32_t(numberOf(item, "options")) });
        }
        return out;
    }
    // The first item of a type whose options have every bit of `with` and none of `without`.
    Garment first(const std::string& type, uint32_t with, uint32_t without = 0)
    {
        for (const Garment& g : catalogue())
            if (g.type == type && (g.options & with) == with && (g.options & without) == 0)
                return g;
        ADD_FAILURE() << "no " << type << " item with options " << with << " and without " << without;
        return {};
    }
    Atom thumb(const std::string& sku, const char* gender = "male", double tint = 0xFF0000)
    {
        return ask("generateClothingThumb",
            { text(sku), text(gender), num(32), num(32), num(64), num(64), num(tint) });
    }
    std::string className(Atom object)
    {
        return textOf(DescribeTypeClass::getQualifiedClassName(m_t, object)->toAtom());
    }
    Atom at(Atom clip, const std::string& path)
    {
        Atom node = clip;
        for (size_t from = 0; from <= path.size();) {
            const size_t dot = std::min(path.find('.', from), path.size());
            node = get(node, path.substr(from, dot - from));
            from = dot + 1;
        }
        return node;
    }
    // The classes of a holder's children, back to front.
    std::vector<std::string> layers(Atom holder)
    {
        std::vector<std::string> out;
        for (double i = 0, n = numberOf(holder, "numChildren"); i < n; ++i)
            out.push_back(className(game::call(m_t, holder, "getChildAt", { num(i) })));
        return out;
    }
    double redMultiplier(Atom clip)
    {
        return numberOf(get(get(clip, "transform"), "colorTransform"), "redMultiplier");
    }
    std::string art(const Garment& g, const std::string& gender, const std::string& suffix)
    {
        return "worker_" + textOf(ask("formatTag", { text(g.tag), text(gender) })) + suffix;
    }
};

TEST_F(ClothingThumbsTest, EachKindOfItemIsLaidOnItsDressForm)
{
    ASSERT_EQ(inGame([&] {
        const uint32_t bicep = option("OPTIONS_HAS_BICEP"), forearm = option("OPTIONS_HAS_FOREARM"),
                       neck = option("OPTIONS_HAS_NECK"), necklace = option("OPTIONS_IS_NECKLACE"),
                       cuff = option("OPTIONS_HAS_CUFF"), longArm = option("SHIRT_LONG"),
                       back = option("OPTIONS_HAT_INCLUDESBACK");
        uint32_t onTop = 0;
        for (const char* o : { "OPTIONS_HAT_CAP", "OPTIONS_HAT_HELMET", "OPTIONS_HAT_JOY",
                 "OPTIONS_HAT_HAIRCLIP", "OPTIONS_HAT_FULLMASK", "OPTIONS_HAT_PARTIALMASK" })
            onTop |= option(o);

        // A shirt with upper arms only: both arms, no forearms, and the
        // form's own neck, bare and skin-coloured.
        const Garment shirt = first("shirt", bicep, forearm | neck | cuff);
        const Atom torso = thumb(shirt.tag, "female");
        EXPECT_EQ(className(torso), "worker_mannequin_torso");
        for (const char* arm : { "front_bicep", "back_bicep" })
            EXPECT_EQ(layers(at(torso, arm)).back(), art(shirt, "female", "_upperarm")) << arm;
        EXPECT_EQ(layers(at(torso, "front_forearm")).back(), "worker_mannequin_skin");
        EXPECT_EQ(layers(at(torso, "neck")).back(), "worker_mannequin_skin");
        EXPECT_NEAR(redMultiplier(at(torso, "neck.skin")), 221 / 255.0, 1 / 256.0);
        EXPECT_EQ(get(at(torso, "body.female_skin"), "visible"), kTrueAtom);
        EXPECT_EQ(get(at(torso, "body.male_skin"), "visible"), kFalseAtom);

        // A necklace on the bust, any other body accessory on the torso.
        EXPECT_EQ(className(thumb(first("acca", necklace).tag)), "worker_mannequin_bust");
        EXPECT_EQ(className(thumb(first("acca", 0, necklace).tag)), "worker_mannequin_torso");

        // An arm accessory's "_forearm" art only with both arm bits.
        const Garment longGlove = first("accc", longArm);
        EXPECT_EQ(
            layers(at(thumb(longGlove.tag), "front_forearm")).back(), art(longGlove, "male", "_forearm"));
        for (const Garment& g : catalogue())
            if (g.type == "accc" && (g.options & longArm) != longArm) {
                EXPECT_EQ(layers(at(thumb(g.tag), "front_forearm")).back(), art(g, "male", "")) << g.tag;
                break;
            }

        // A hat behind the head unless it is worn on top; its back part behind that.
        for (const Garment& hat : { first("hat", back), first("hat", 0, onTop | back) }) {
            const std::vector<std::string> order = layers(at(thumb(hat.tag), "head.inside"));
            if ((hat.options & back) != 0) {
                EXPECT_EQ(order.front(), art(hat, "male", "_back")) << hat.tag;
            }
            const size_t front = (hat.options & back) != 0 ? 1 : 0;
            if ((hat.options & onTop) == 0) {
                EXPECT_EQ(order.at(front), art(hat, "male", "")) << hat.tag;
            } else {
                EXPECT_EQ(order.back(), art(hat, "male", "")) << hat.tag;
            }
        }
        const Garment cap = first("hat", option("OPTIONS_HAT_CAP"));
        EXPECT_EQ(layers(at(thumb(cap.tag), "head.inside")).back(), art(cap, "male", ""));
        EXPECT_TRUE(
            atomIsNullOrUndefined(game::call(m_t, thumb(cap.tag), "getChildByName", { text("back_hair") })))
            << "the back hair is taken off";

        // Shoes stand on the foot; a SKU of no item shows the empty picture.
        EXPECT_EQ(className(thumb(first("shoes", 0).tag)), "worker_mannequin_foot");
        EXPECT_EQ(className(thumb("tint_no_such_item:R")), "clothesthumb_none");
    }),
        "");
}

TEST_F(ClothingThumbsTest, HairTakesTheWorkersColourUnlessAnotherIsGiven)
{
    ASSERT_EQ(inGame([&] {
        const double workerHair = numberOf(moduleField("workerData"), "hairColor");
        const Garment hair = first("hair", 0);
        const auto frontHair = [&](double tint) {
            const Atom inside = at(thumb(hair.tag, "male", tint), "head.inside");
            // The front hair is laid over the head's skin.
            const Atom front
                = game::call(m_t, inside, "getChildAt", { num(numberOf(inside, "numChildren") - 1) });
            return get(get(get(front, "hair"), "transform"), "colorTransform");
        };
        const Atom asWorker = ask("createColorTransform", { num(workerHair), kTrueAtom });
        const Atom asGiven = ask("createColorTransform", { num(0xFF0001), kTrueAtom });
        for (const char* field : { "redMultiplier", "greenMultiplier", "blueMultiplier", "redOffset" }) {
            EXPECT_NEAR(numberOf(frontHair(0xFF0000), field), numberOf(asWorker, field), 1 / 256.0) << field;
            EXPECT_NEAR(numberOf(frontHair(0xFF0001), field), numberOf(asGiven, field), 1 / 256.0) << field;
        }
    }),
        "");
}

constexpr double kTwoTwips = 0.1 + 1e-9;

TEST_F(ClothingThumbsTest, APictureFillsItsBoxAlongTheLongerSideAndTheBitmapIsCentred)
{
    ASSERT_EQ(inGame([&] {
        // The longer side fills the box (a square one its height).
        const Garment shirt = first("shirt", 0);
        for (const Garment& g : { shirt, first("hair", 0), first("shoes", 0), first("hat", 0) }) {
            const Atom fitted = ask(
                "generateClothingThumb", { text(g.tag), text("male"), num(0), num(0), num(64), num(48) });
            const double w = numberOf(fitted, "width"), h = numberOf(fitted, "height");
            // Bounds are whole twips at each nested level of the form, so
            // the measured side may round two twips past the box.
            EXPECT_NEAR(w > h ? w : h, w > h ? 64 : 48, kTwoTwips) << g.tag;
        }

        // Pushed inside the box about the form's origin, then the centre added.
        const Atom placed = ask(
            "generateClothingThumb", { text(shirt.tag), text("male"), num(100), num(50), num(64), num(64) });
        const Atom b = game::call(m_t, placed, "getBounds", { get(m_clothing, "gameObj") });
        EXPECT_GE(numberOf(b, "x"), 100 - 32 - kTwoTwips);
        EXPECT_LE(numberOf(b, "x") + numberOf(b, "width"), 100 + 32 + kTwoTwips);
        EXPECT_GE(numberOf(b, "y"), 50 - 32 - kTwoTwips);
        EXPECT_LE(numberOf(b, "y") + numberOf(b, "height"), 50 + 32 + kTwoTwips);

        // At upscale 1.6 the bitmap has the fitted size times 1.6, rounded,
        // shown at the fitted size about the centre.
        game::set(m_t, get(m_clothing, "gameObj"), "upscaleAmount", num(1.6));
        const Atom clip = ask(
            "generateClothingThumb", { text(shirt.tag), text("male"), num(30), num(30), num(56), num(56) });
        const Atom r = game::call(m_t, clip, "getBounds", { clip });
        const double w = std::round(1.6 * numberOf(clip, "scaleX") * numberOf(r, "width"));
        const double h = std::round(1.6 * numberOf(clip, "scaleY") * numberOf(r, "height"));
        const Atom bitmap = ask("generateClothingThumbBitmap",
            { text(shirt.tag), text("male"), num(30), num(30), num(56), num(56) });
        const Atom pixels = get(bitmap, "bitmapData");
        EXPECT_EQ(numberOf(pixels, "width"), w);
        EXPECT_EQ(numberOf(pixels, "height"), h);
        EXPECT_NEAR(numberOf(bitmap, "width"), w / 1.6, 1e-6);
        // A position is held in twentieths.
        EXPECT_NEAR(numberOf(bitmap, "x") + numberOf(bitmap, "width") / 2, 30, 0.05);
        EXPECT_NEAR(numberOf(bitmap, "y") + numberOf(bitmap, "height") / 2, 30, 0.05);
        EXPECT_EQ(get(bitmap, "smoothing"), kTrueAtom);
    }),
        "");
}

// Every item of the catalogue for both genders, as the shop and the editor
// rows draw them: no exception and nothing traced.
TEST_F(ClothingThumbsTest, TheWholeCatalogueDrawsForBothGenders)
{
    ASSERT_EQ(inGame([&] {
        const size_t said = gametest::tracedLines().size();
        size_t drawn = 0;
        for (const Garment& g : catalogue())
            for (const char* gender : { "male", "female" }) {
                const std::string error = [&] {
                    try {
                        const Atom bitmap = ask("generateClothingThumbBitmap",
                            { text(g.tag), text(gender), num(30), num(30), num(56), num(56) });
                        EXPECT_GT(numberOf(get(bitmap, "bitmapData"), "width"), 0) << g.tag;
                        ++drawn;
                        return std::string();
                    } catch (const ScriptException& e) {
                        return textOf(e.atom());
                    }
                }();
                EXPECT_EQ(error, "") << g.tag << " " << gender;
            }
        EXPECT_EQ(drawn, 2 * catalogue().size());
        EXPECT_EQ(gametest::tracedLines().size(), said);
    }),
        "");
}

// A bitmap's pixels as a PNG; the pixel at (x, y) read back from it.
uint32_t writeAndRead(Toplevel* t, Atom pixels, const std::string& path, int x, int y)
{
    const int w = int(t->core()->atomToNumber(game::get(t, pixels, "width")));
    const int h = int(t->core()->atomToNumber(game::get(t, pixels, "height")));
    std::vector<uint32_t> image(size_t(w) * size_t(h));
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            image[size_t(j) * size_t(w) + size_t(i)] = uint32_t(t->core()->atomToNumber(
                game::call(t, pixels, "getPixel32", { game::number(t, i), game::number(t, j) })));
    EXPECT_TRUE(writeImagePng(image, w, h, path)) << path;
    PngImage back;
    if (!readPng(path, back) || back.width != w || x >= w || y >= h)
        return 0xFFFFFFFF;
    const size_t at = (size_t(y) * size_t(w) + size_t(x)) * size_t(back.channels);
    return uint32_t(back.pixels[at]) << 16 | uint32_t(back.pixels[at + 1]) << 8 | back.pixels[at + 2];
}

// A sample of the catalogue's thumbnails written as PNGs (clothing-thumbs/
// beside the tests), every one read back whole; and a mid-grey stand-in
// layer tinted white with shading reads 0.7 x 128 + 70 = 159.6 in its PNG,
// which the renderer rounds down to 159.
TEST_F(ClothingThumbsTest, ASampleOfThumbnailsIsWrittenAsPictures)
{
    const std::string dir = std::filesystem::current_path().string() + "/clothing-thumbs";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    ASSERT_EQ(inGame([&] {
        const std::vector<Garment> items = catalogue();
        int written = 0;
        for (size_t i = 0; i < items.size(); i += 40)
            for (const char* gender : { "male", "female" }) {
                const Atom bitmap = ask("generateClothingThumbBitmap",
                    { text(items[i].tag), text(gender), num(30), num(30), num(56), num(56) });
                const std::string path = dir + "/" + items[i].tag + "-" + gender + ".png";
                EXPECT_NE(writeAndRead(m_t, get(bitmap, "bitmapData"), path, 0, 0), 0xFFFFFFFFu) << path;
                ++written;
            }
        EXPECT_EQ(written, 2 * int((items.size() + 39) / 40));
        const Atom part = game::construct(m_t, "worker_mannequin_skin");
        game::set(m_t, get(part, "transform"), "colorTransform",
            ask("createColorTransform", { num(0xFFFFFF), kTrueAtom }));
        const Atom pixels
            = game::construct(m_t, "vexa.display.BitmapData", { num(20), num(20), kFalseAtom, num(0) });
        // Drawn in a holder: a drawn object's own transform is left out.
        const Atom holder = game::construct(m_t, "vexa.display.MovieClip");
        game::call(m_t, holder, "addChild", { part });
        game::call(m_t, pixels, "draw", { holder });
        EXPECT_EQ(writeAndRead(m_t, pixels, dir + "/tinted-grey.png", 10, 2), 0x9F9F9Fu);
    }),
        "");
}

// The character editor's face options on the bare head: eye styles, a
// style's expressions, mouth shapes and freckles, each from its own art.
TEST_F(ClothingThumbsTest, EveryFaceOptionDrawsOnTheHead)
{
    ASSERT_EQ(inGame([&] {
        const size_t said = gametest::tracedLines().size();
        struct Option {
            std::string sku;
            double frame;
            bool eyeStyle, freckles, eyeExpression, mouth;
            std::string part; // the face part laid on the head, by class
        };
        std::vector<Option> options;
        for (int shape = 1; shape <= 12; ++shape) {
            options.push_back({ std::to_string(shape), 1, true, false, false, false,
                "worker_eyes_light_L_" + std::to_string(shape) });
            options.push_back({ std::to_string(shape), -1, false, true, false, false,
                "worker_freckles_" + std::to_string(shape) });
        }
        for (int expression = 1; expression <= 16; ++expression)
            options.push_back(
                { std::to_string(expression), 3, false, false, true, false, "worker_eyes_light_L_3" });
        for (const char* mouth : { "light", "dark", "verydark", "female", "darkerfemale" })
            options.push_back(
                { mouth, 7, false, false, false, true, std::string("worker_mouth_") + mouth + "_1" });
        for (const Option& o : options) {
            const Atom head = ask("generateClothingThumbBitmap",
                { text(o.sku), text("male"), num(30), num(30), num(56), num(56), num(0x8F4F17),
                    o.eyeStyle ? kTrueAtom : kFalseAtom, num(o.frame), o.freckles ? kTrueAtom : kFalseAtom,
                    o.eyeExpression ? kTrueAtom : kFalseAtom, o.mouth ? kTrueAtom : kFalseAtom });
            EXPECT_GT(numberOf(get(head, "bitmapData"), "width"), 1) << o.part;
            const Atom clip = ask("generateClothingThumb",
                { text(o.sku), text("male"), num(30), num(30), num(56), num(56), num(0x8F4F17),
                    o.eyeStyle ? kTrueAtom : kFalseAtom, num(o.frame), o.freckles ? kTrueAtom : kFalseAtom,
                    o.eyeExpression ? kTrueAtom : kFalseAtom, o.mouth ? kTrueAtom : kFalseAtom });
            EXPECT_EQ(className(clip), "worker_mannequin_head");
            const std::vector<std::string> laid
                = layers(at(clip, o.freckles ? "head.inside.skin" : "head.inside"));
            EXPECT_NE(std::find(laid.begin(), laid.end(), o.part), laid.end()) << o.part;
        }
        // An eye expression shows the style's art at the expression's frame.
        const Atom eyes = ask("generateClothingThumb",
            { text("5"), text("male"), num(30), num(30), num(56), num(56), num(0x8F4F17), kFalseAtom, num(3),
                kFalseAtom, kTrueAtom, kFalseAtom });
        const Atom inside = at(eyes, "head.inside");
        const Atom left = game::call(m_t, inside, "getChildAt", { num(numberOf(inside, "numChildren") - 2) });
        EXPECT_EQ(className(left), "worker_eyes_light_L_3");
        EXPECT_EQ(numberOf(left, "currentFrame"), 5);
        EXPECT_EQ(gametest::tracedLines().size(), said);
    }),
        "");
}

} // namespace
} // namespace clothingthumbs
