// game/catalog/ClothingThumbs.cpp: the small pictures of clothing the shop,
// the character editor and the prize screens show. A thumbnail is no stored
// art: the garment's own avatar layers are laid on a grey dress form of the
// right kind, coloured as the SKU says, scaled to fill its box along the
// longer side and pushed just inside the box. The editor's face options are
// drawn the same way on a bare head. Nothing is cached: the caller owns
// what it gets.
#include "game/catalog/CatalogueScan.h"
#include "game/core/GameLog.h"
#include "gen/game/ClothingData.h"
#include "gen/game/ClothingItem.h"
#include "gen/game/GameMembers.h"
#include "player/display/natives/BitmapObject.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/ScriptObject.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace tvmplus {

using game::call;
using game::construct;
using game::definition;
using game::get;
using game::join;
using game::number;
using game::objectOf;
using game::set;
using game::textAtom;

namespace clothingthumbs {

// A caller that passes exactly this tint gets the worker's hairColor instead, so pure red can't
// itself be asked for as a hair colour.
constexpr uint32_t kWorkerHairColour = 0xFF0000; // stands for the current worker's hair

// One layer of a garment: the suffix after "worker_" + its artwork name, the
// dress form's child that holds it ("." between names), the options that call
// for it (every one named must be set; none: always), the decal laid on it,
// and whether it goes behind the holder's other layers without the usual
// frame step.
struct Layer {
    const char* suffix;
    const char* holder;
    std::vector<const char*> needs;
    // Null leaves the layer without a decal; otherwise this is the part name handed to
    // handleDecal.
    const char* decal = nullptr;
    // drawForm takes three choices from this flag: the layer goes in at child index 0, is not sent
    // to frame 1 and is not tinted from the SKU.
    bool behind = false;
};

// A dress form and the layers of the garments drawn on it, in order.
struct Form {
    const char* symbol;
    // When set, drawForm shows the male or the female body skin by the gender asked for; when
    // clear, the form's skins keep the visibility they came with.
    bool bodyGender;
    std::vector<Layer> layers;
    // Paths from the form's root to the clips painted in the mannequin colour once the layers are
    // on.
    std::vector<const char*> skins;
};

// Must stay above the forms that use it. They copy it during static initialisation, which follows
// the order of definition in a source file, so a form placed higher could copy a vector that is
// not yet built. Both body skins are listed because painting does not depend on which of them is
// visible.
const std::vector<const char*> kTorsoSkins = { "body.male_skin", "body.female_skin", "neck.skin",
    "front_forearm.skin", "front_bicep.skin", "back_forearm.skin", "back_bicep.skin" };

// Arm artwork appears in two rows because each row makes its own clip: a display object has one
// parent, so a single clip could not sit in both the front and the back arm.
const Form kShirtForm = { "worker_mannequin_torso", true,
    { { "_body", "body", {}, "body" },
        { "_upperarm", "front_bicep", { gamelib::members::ClothingItem::OPTIONS_HAS_BICEP }, "upperarm" },
        { "_upperarm", "back_bicep", { gamelib::members::ClothingItem::OPTIONS_HAS_BICEP }, "upperarm" },
        { "_forearm", "front_forearm", { gamelib::members::ClothingItem::OPTIONS_HAS_FOREARM } },
        { "_forearm", "back_forearm", { gamelib::members::ClothingItem::OPTIONS_HAS_FOREARM } },
        { "_cuff", "front_cuff", { gamelib::members::ClothingItem::OPTIONS_HAS_CUFF } },
        { "_cuff", "back_cuff", { gamelib::members::ClothingItem::OPTIONS_HAS_CUFF } },
        { "_neck", "neck", { gamelib::members::ClothingItem::OPTIONS_HAS_NECK } } },
    kTorsoSkins };
// The empty suffix makes the artwork name just "worker_" and the tag, and the empty needs list
// means the layer is always drawn.
const Form kPantsForm
    = { "worker_mannequin_pants", true, { { "", "body", {} } }, { "body.male_skin", "body.female_skin" } };
// The last row asks for two options and both must be set, so an item with OPTIONS_HAS_NECK alone
// gets the "_neck" layer and no "_neck_behind". Though it comes later in the list, the behind
// layer lands under the other one, as it is inserted at index 0 of the same holder.
const Form kNecklaceForm = { "worker_mannequin_bust", false,
    { { "_front", "body", { gamelib::members::ClothingItem::OPTIONS_HAS_FRONTBODY } },
        { "_neck", "neck", { gamelib::members::ClothingItem::OPTIONS_HAS_NECK } },
        { "_neck_behind", "neck",
            { gamelib::members::ClothingItem::OPTIONS_HAS_NECK,
                gamelib::members::ClothingItem::OPTIONS_ACC_NECKHASBEHIND },
            nullptr, true } },
    { "body.male_skin", "neck.skin" } };
const Form kBodyAccessoryForm = { "worker_mannequin_torso", true,
    { { "_front", "body", { gamelib::members::ClothingItem::OPTIONS_HAS_FRONTBODY } },
        { "_back", "back_acca", { gamelib::members::ClothingItem::OPTIONS_HAS_BACKBODY } },
        { "_neck", "neck", { gamelib::members::ClothingItem::OPTIONS_HAS_NECK } },
        { "_neck_behind", "neck",
            { gamelib::members::ClothingItem::OPTIONS_HAS_NECK,
                gamelib::members::ClothingItem::OPTIONS_ACC_NECKHASBEHIND },
            nullptr, true } },
    kTorsoSkins };

// A hat with any of these sits over the head; any other behind it.
constexpr const char* kHatsOnTop[] = { gamelib::members::ClothingItem::OPTIONS_HAT_CAP,
    gamelib::members::ClothingItem::OPTIONS_HAT_HELMET, gamelib::members::ClothingItem::OPTIONS_HAT_JOY,
    gamelib::members::ClothingItem::OPTIONS_HAT_HAIRCLIP,
    gamelib::members::ClothingItem::OPTIONS_HAT_FULLMASK,
    gamelib::members::ClothingItem::OPTIONS_HAT_PARTIALMASK };

// Where the face parts sit on the head.
constexpr double kEyesX = -18, kEyesY = -23, kMouthX = -26, kMouthY = -9;

// One call's working values.
struct Thumb {
    // The first five fields are filled by position where the Thumb is made. Keep their order: sku
    // and gender have the same type, so swapping them would still compile.
    Toplevel* t;
    ScriptObject* data;
    MethodEnv* env;
    String* sku;
    String* gender;
    // Stays null when the SKU matches no item; tag, tinting and options then keep their defaults
    // too, and no garment is drawn.
    Atom item = kNullAtom;
    Atom tag = kNullAtom; // the item's artwork name for the gender
    bool tinting = false;
    double hairColour = 0;
    uint32_t options = 0; // the item's
    Atom itemClass = kNullAtom;
    // The dress form being built. at() starts its walk here, so newForm has to run before anything
    // is laid, painted or removed.
    Atom model = kNullAtom;

    Atom text(std::string_view value) const { return textAtom(t, value); }
    Atom skuAtom() const { return sku ? sku->toAtom() : kNullAtom; }

    // The option bits by their constants' names, read from the class once a call.
    uint32_t option(const char* name)
    {
        // The lookup by name runs on first use and the class is kept in itemClass for the rest of
        // this thumbnail.
        if (!atomIsObject(itemClass))
            itemClass = definition(t, "verodIred.data.ClothingItem");
        return uint32_t(catalog::numberOf(t, itemClass, name));
    }
    bool has(const std::vector<const char*>& names)
    {
        // The names' bits are merged and all must be present. With constants 4 and 8 the mask is
        // 12: options 13 passes (13 & 12 is 12), options 4 fails (4 & 12 is 4). An empty list
        // gives mask 0, which counts as met. For "any of these", call it once per name, as drawHat
        // does.
        uint32_t mask = 0;
        for (const char* name : names)
            mask |= option(name);
        return mask == 0 || (options & mask) == mask;
    }

    // A child of the model by a path of names ("head.inside.skin").
    Atom at(std::string_view path) const
    {
        // For "head.inside" the first pass finds the dot at 4, reads "head" and moves to 5. The
        // second finds no dot, so the minimum caps the end at 11, reads "inside" and moves to 12,
        // past the size, which ends the loop.
        Atom node = model;
        for (size_t from = 0; from <= path.size();) {
            const size_t dot = std::min(path.find('.', from), path.size());
            node = get(t, node, path.substr(from, dot - from));
            from = dot + 1;
        }
        return node;
    }

    Atom newClip(Atom name) const
    {
        return call(t, definition(t, "quillane.api.utils.ClipUtility"),
            gamelib::members::ClipUtility::getNewMovieClip, { name, kFalseAtom, kFalseAtom });
    }
    // Replaces the current model, so every later path lookup refers to the new form and anything
    // laid on an earlier one is left behind with it.
    Atom newForm(const char* symbol)
    {
        model = newClip(text(symbol));
        return model;
    }

    // A garment layer made as every layer is: to frame 1, tinted as the SKU
    // says, then laid into its holder (on top, or at the back).
    Atom layer(Atom name, const char* holder, bool behind = false, bool frameStep = true, bool tint = true)
    {
        // The part is handed back after it has been laid, so a decal the caller adds goes onto a
        // part already in place. Code that needs a step between tint and laying, such as drawHat,
        // builds its part by hand.
        const Atom part = newClip(name);
        if (frameStep)
            call(t, part, "gotoAndStop", { number(t, 1) });
        if (tint)
            ClothingData_tintThumbnailPart(data, tinting, asClip(part), asObject(item), sku, env);
        lay(part, holder, behind);
        return part;
    }
    Atom garment(const char* suffix) const
    {
        // With tag "cap" the suffix "_back" gives "worker_cap_back" and an empty suffix gives
        // "worker_cap". The tag is already resolved for the gender, so a suffix need not carry it.
        return join(t, { text("worker_"), tag, text(suffix) })->toAtom();
    }
    void lay(Atom part, const char* holder, bool behind = false) const
    {
        // Index 0 is beneath everything the holder already contains, its own skin included, and a
        // second part laid behind goes beneath the first. The other branch puts the part on top,
        // so there the call order is the stacking order.
        if (behind)
            call(t, at(holder), "addChildAt", { part, number(t, 0) });
        else
            call(t, at(holder), "addChild", { part });
    }
    void decal(Atom part, const char* partName) const
    {
        ClothingData_handleDecal(
            data, asClip(part), asObject(item), gender, game::text(t, partName), -1, sku, false, env);
    }

    void skin(const std::vector<const char*>& clips) const
    {
        // One transform is built from the mannequin colour and assigned to every clip in the list.
        // The flag is false here and true for hair, so the two are not interchangeable.
        const Atom form = ClothingData_createColorTransform(
            data, catalog::numberOf(t, data->toAtom(), gamelib::members::any::mannequinColor), false, env)
                              ->toAtom();
        for (const char* clip : clips)
            set(t, get(t, at(clip), "transform"), "colorTransform", form);
    }
    void bodyGender() const
    {
        // Any gender other than "female", null included, shows the male body. Both skins are set
        // each time, so exactly one of them ends up visible.
        const bool female = gender && gender->equalsLatin1("female");
        set(t, at("body.male_skin"), "visible", female ? kFalseAtom : kTrueAtom);
        set(t, at("body.female_skin"), "visible", female ? kTrueAtom : kFalseAtom);
    }
    Atom hairTransform() const
    {
        return ClothingData_createColorTransform(data, hairColour, true, env)->toAtom();
    }
    // Hair colour on a part's "hair" layer; a part without one stays as it is.
    void colourHair(Atom part, bool logged) const
    {
        // The whole chain sits inside the try, so a script error from building the hair transform
        // is swallowed just like a missing "hair" child.
        try {
            set(t, get(t, get(t, part, "hair"), "transform"), "colorTransform", hairTransform());
        } catch (const ScriptException& e) {
            // Uncatchable exceptions must go on up; swallowing one here would let the drawing
            // continue after the runtime meant to end the script.
            if (e.isUncatchable())
                throw;
            if (logged)
                game::logDebug(t, game::text(t, "Error coloring hair."));
        }
    }
    // Unlike colourHair this has no catch, so a script error raised here ends the whole thumbnail.
    void hairToFrame1(Atom part) const { call(t, get(t, part, "hair"), "gotoAndStop", { number(t, 1) }); }
    // Run this at most once per form and after the last use of "back_hair", since the holder is
    // looked up by name and is gone afterwards.
    void removeBackHair() const { call(t, model, "removeChild", { at("back_hair") }); }

    // Gives null when the value is not a movie clip, so a result of another kind is not passed on
    // under the wrong type.
    static MovieClipObject* asClip(Atom part) { return dynamic_cast<MovieClipObject*>(objectOf(part)); }
    static ScriptObject* asObject(Atom value) { return objectOf(value); }
};

void drawForm(Thumb& th, const Form& form)
{
    th.newForm(form.symbol);
    if (form.bodyGender)
        th.bodyGender();
    for (const Layer& l : form.layers) {
        if (!th.has(l.needs))
            continue;
        // A behind layer switches off both the frame step and the tint, hence the flag passed
        // three times, twice negated.
        const Atom part = th.layer(th.garment(l.suffix), l.holder, l.behind, !l.behind, !l.behind);
        if (l.decal)
            th.decal(part, l.decal);
    }
    th.skin(form.skins);
}

// Eyes of a style, or of a style's expression frame.
void drawEyes(Thumb& th, Atom style, Atom frame)
{
    th.newForm("worker_mannequin_head");
    // On the stack, where the collector sees them: each eye is held only
    // here until it is laid on the head.
    Atom eyes[2];
    // Both eyes get the same x and y below, so the distance between them has to come from the two
    // artworks.
    const char* const sides[2] = { "worker_eyes_light_L_", "worker_eyes_light_R_" };
    for (int i = 0; i < 2; ++i) {
        // Style "3" names "worker_eyes_light_L_3" and "worker_eyes_light_R_3"; the frame then
        // selects the picture within each.
        const Atom eye = th.newClip(join(th.t, { th.text(sides[i]), style })->toAtom());
        eyes[i] = eye;
        call(th.t, eye, "gotoAndStop", { frame });
        set(th.t, eye, "x", number(th.t, kEyesX));
        set(th.t, eye, "y", number(th.t, kEyesY));
    }
    // The hair colour goes on the eye's own "hair" layer; an eye without one is left as it is and
    // nothing is logged.
    for (const Atom eye : eyes)
        th.colourHair(eye, false);
    for (const Atom eye : eyes)
        th.lay(eye, "head.inside");
    th.skin({ "head.inside.skin" });
}

void drawMouth(Thumb& th, double frame)
{
    th.newForm("worker_mannequin_head");
    // The SKU is part of the artwork name and the frame picks the expression: SKU "2" with frame 5
    // shows "worker_mouth_2_1" at frame 5.
    const Atom mouth
        = th.newClip(join(th.t, { th.text("worker_mouth_"), th.skuAtom(), th.text("_1") })->toAtom());
    call(th.t, mouth, "gotoAndStop", { number(th.t, frame) });
    set(th.t, mouth, "x", number(th.t, kMouthX));
    set(th.t, mouth, "y", number(th.t, kMouthY));
    th.lay(mouth, "head.inside");
    th.skin({ "head.inside.skin" });
}

void drawFreckles(Thumb& th)
{
    th.newForm("worker_mannequin_head");
    // Laid inside the skin clip rather than beside it. A display object's colour transform also
    // applies to its children, so the mannequin colour set below reaches the freckles as well.
    th.lay(
        th.newClip(join(th.t, { th.text("worker_freckles_"), th.skuAtom() })->toAtom()), "head.inside.skin");
    th.skin({ "head.inside.skin" });
}

void drawArmAccessory(Thumb& th)
{
    th.newForm("worker_mannequin_forearm");
    // This layer is always drawn and the option only picks its artwork: "_forearm" with SHIRT_LONG
    // set, the bare name without. The cuff and hand layers below are extras, each with its own
    // bit.
    th.layer(th.garment(th.has({ gamelib::members::ClothingItem::SHIRT_LONG }) ? "_forearm" : ""),
        "front_forearm");
    th.skin({ "front_forearm.skin", "front_hand.skin" });
    if (th.has({ gamelib::members::ClothingItem::OPTIONS_HAS_CUFF }))
        th.layer(th.garment("_cuff"), "front_hand.cuffholder");
    if (th.has({ gamelib::members::ClothingItem::OPTIONS_HAS_HAND }))
        th.layer(th.garment("_hand"), "front_hand.gloveholder");
}

// Front hair, and the back hair where the piece has some; bangs are drawn
// over the bun they are shown with.
void drawHair(Thumb& th, bool bangs)
{
    th.newForm("worker_mannequin_head");
    if (bangs) {
        // The bun is fixed artwork, not the item's, so the SKU tint is turned off and it takes the
        // hair colour instead. It goes in first because the bangs share its holder and must end up
        // above it.
        const Atom bun = th.layer(th.text("worker_hair_bun_fg"), "head.inside", false, true, false);
        th.hairToFrame1(bun);
        th.colourHair(bun, true);
    }
    // Built by hand instead of through layer(), because the inner "hair" clip is also sent to
    // frame 1 before the tint is applied.
    const Atom front = th.newClip(th.garment("_fg"));
    call(th.t, front, "gotoAndStop", { number(th.t, 1) });
    th.hairToFrame1(front);
    ClothingData_tintThumbnailPart(
        th.data, th.tinting, Thumb::asClip(front), Thumb::asObject(th.item), th.sku, th.env);
    th.lay(front, "head.inside");
    if (th.has({ gamelib::members::ClothingItem::OPTIONS_HAS_BACK_HAIR })) {
        const Atom back = th.newClip(th.garment("_bg"));
        call(th.t, back, "gotoAndStop", { number(th.t, 1) });
        th.hairToFrame1(back);
        ClothingData_tintThumbnailPart(
            th.data, th.tinting, Thumb::asClip(back), Thumb::asObject(th.item), th.sku, th.env);
        th.lay(back, "back_hair");
        // Comes after the tint, so on the "hair" layer the hair colour replaces whatever transform
        // the tint may have set there.
        th.colourHair(back, false);
    } else {
        // With no back piece the holder is taken off the form, so whatever it holds neither shows
        // nor counts in the bounds that fit() measures.
        th.removeBackHair();
    }
    th.skin({ "head.inside.skin" });
    // Also runs after the tint, for the same reason as the back piece; here a failure is logged.
    th.colourHair(front, true);
}

void drawFacialHair(Thumb& th)
{
    th.newForm("worker_mannequin_head");
    struct Piece {
        const char* option;
        const char* suffix;
        bool onMouth;
    };
    // The two pieces are independent: an item may have either, both or neither, and with neither
    // the result is the bare head. The base goes in first, so the mouth piece lies over it.
    for (const Piece& p :
        { Piece { gamelib::members::ClothingItem::OPTIONS_HAS_BASE_FACIALHAIR, "_base", false },
            Piece { gamelib::members::ClothingItem::OPTIONS_HAS_MOUTH_FACIALHAIR, "_mouth", true } }) {
        if (!th.has({ p.option }))
            continue;
        const Atom part = th.newClip(th.garment(p.suffix));
        call(th.t, part, "gotoAndStop", { number(th.t, 1) });
        // The mouth piece uses the same offset as drawMouth, which keeps it lined up with a mouth;
        // the base piece stays at the holder's origin. The hair colour then goes on the whole
        // part, not on a "hair" child, and no SKU tint is applied.
        if (p.onMouth) {
            set(th.t, part, "x", number(th.t, kMouthX));
            set(th.t, part, "y", number(th.t, kMouthY));
        }
        set(th.t, get(th.t, part, "transform"), "colorTransform", th.hairTransform());
        th.lay(part, "head.inside");
    }
    th.skin({ "head.inside.skin" });
}

void drawFaceAccessory(Thumb& th)
{
    th.newForm("worker_mannequin_head");
    th.layer(th.garment(""), "head.inside");
    th.skin({ "head.inside.skin" });
    th.removeBackHair();
}

void drawHat(Thumb& th)
{
    th.newForm("worker_mannequin_head");
    bool onTop = false;
    // Each option is tested alone because has() with the full list would demand every one of them.
    // Once one matches, the rest are not looked up.
    for (const char* option : kHatsOnTop)
        onTop = onTop || th.has({ option });
    const Atom hat = th.newClip(th.garment(""));
    call(th.t, hat, "gotoAndStop", { number(th.t, 1) });
    ClothingData_tintThumbnailPart(
        th.data, th.tinting, Thumb::asClip(hat), Thumb::asObject(th.item), th.sku, th.env);
    // The decal is applied while the hat is still off the form, whereas drawForm adds its decals
    // after laying.
    th.decal(hat, "hat");
    th.lay(hat, "head.inside", !onTop);
    // The back goes in after the hat and at index 0, so it is lowest in either case. For a hat
    // that itself went behind the head, this pushes the hat up to index 1, above its own back.
    if (th.has({ gamelib::members::ClothingItem::OPTIONS_HAT_INCLUDESBACK })) {
        const Atom back = th.newClip(th.garment("_back"));
        call(th.t, back, "gotoAndStop", { number(th.t, 1) });
        ClothingData_tintThumbnailPart(
            th.data, th.tinting, Thumb::asClip(back), Thumb::asObject(th.item), th.sku, th.env);
        th.lay(back, "head.inside", true);
    }
    th.skin({ "head.inside.skin" });
    th.removeBackHair();
}

void drawShoes(Thumb& th)
{
    th.newForm("worker_mannequin_foot");
    th.layer(th.garment(""), "front_foot");
    // The foot's skin is set to its first frame and, unlike on the other forms, is not painted in
    // the mannequin colour.
    call(th.t, th.at("front_foot.skin"), "gotoAndStop", { number(th.t, 1) });
}

void drawGarment(Thumb& th)
{
    // The item must be an object by now; the caller checks this. A new type needs a branch here,
    // or it falls through to the placeholder form at the end.
    const Atom type = get(th.t, th.item, "type");
    const auto is = [&](const char* name) { return catalog::isText(type, name); };
    if (is("shirt") || is("jacket"))
        drawForm(th, kShirtForm);
    else if (is("pants") || is("accb"))
        drawForm(th, kPantsForm);
    else if (is("acca"))
        drawForm(th,
            th.has({ gamelib::members::ClothingItem::OPTIONS_IS_NECKLACE }) ? kNecklaceForm
                                                                            : kBodyAccessoryForm);
    else if (is("accc"))
        drawArmAccessory(th);
    else if (is("hair"))
        drawHair(th, false);
    else if (is("facialhair"))
        drawFacialHair(th);
    else if (is("bangs"))
        drawHair(th, true);
    else if (is("accd"))
        drawFaceAccessory(th);
    else if (is("hat"))
        drawHat(th);
    else if (is("shoes"))
        drawShoes(th);
    else
        th.newForm("clothesthumb_none"); // a kind the catalogue never holds
}

// Fills the box along the longer side, then moves the picture only as far as
// it takes to lie inside the box about the form's own origin.
void fit(Thumb& th, double centerX, double centerY, double maxWidth, double maxHeight)
{
    Toplevel* t = th.t;
    const Atom space = get(t, th.data->toAtom(), gamelib::members::any::gameObj);
    // Returns x, y, width and height at indexes 0 to 3, measured in the space of the game object,
    // not the form's own, so the form's scale shows in the numbers.
    const auto bounds = [&] {
        const Atom b = call(t, th.model, "getBounds", { space });
        return std::vector<double> { catalog::numberOf(t, b, "x"), catalog::numberOf(t, b, "y"),
            catalog::numberOf(t, b, "width"), catalog::numberOf(t, b, "height") };
    };
    std::vector<double> b = bounds();
    const auto sizeTo = [&](double w, double h) {
        set(t, th.model, "width", number(t, w));
        set(t, th.model, "height", number(t, h));
    };
    // The longer side takes the box's size and the other follows in proportion. In a 100 by 100
    // box a 50 by 25 picture becomes 100 by 50 and a 20 by 40 one becomes 50 by 100. Equal sides
    // take the second branch.
    if (b[2] > b[3])
        sizeTo(maxWidth, maxWidth * (b[3] / b[2]));
    else
        sizeTo(maxHeight * (b[2] / b[3]), maxHeight);
    // Measured again because scaling about the form's origin moves the edges as well as the size;
    // the first numbers would give the wrong shift.
    b = bounds();
    double x = 0, y = 0;
    // With a box height of 100, a top at -20 and a height of 100 put the bottom at 80, past 50, so
    // y is -30 and the bottom lands on the edge. A top at -70 with the bottom at 30 gives y = 20.
    // A picture already within the limits keeps y = 0 and is not centred.
    if (b[1] + b[3] > maxHeight / 2)
        y = maxHeight / 2 - (b[1] + b[3]);
    else if (b[1] < -maxHeight / 2)
        y = -maxHeight / 2 - b[1];
    // The same rule for left and right, worked out on its own, so a picture may be moved along one
    // axis and not the other.
    if (b[0] + b[2] > maxWidth / 2)
        x = maxWidth / 2 - (b[0] + b[2]);
    else if (b[0] < -maxWidth / 2)
        x = -maxWidth / 2 - b[0];
    set(t, th.model, "x", number(t, x + centerX));
    set(t, th.model, "y", number(t, y + centerY));
    set(t, th.model, "mouseEnabled", kFalseAtom);
    set(t, th.model, "mouseChildren", kFalseAtom);
    // Holds the form's own timeline; stopping a clip does not stop its children, which is why
    // parts are sent to their frames separately.
    call(t, th.model, "stop");
}

} // namespace clothingthumbs

// Resolves the hair colour and the item, lets one draw function build th.model, then fits it to
// the box. Each branch has to call newForm, since fit() and the return value work on the model.
MovieClipObject* ClothingData_generateClothingThumb(ScriptObject* self, String* p_sku, String* p_gender,
    double p_centerX, double p_centerY, double p_maxWidth, double p_maxHeight, uint32_t p_tintColor,
    bool p_isEyeStyle, double p_eyeFrame, bool p_isFreckles, bool p_isEyeExpression, bool p_isMouthExpression,
    MethodEnv* env)
{
    using namespace clothingthumbs;
    Toplevel* t = self->toplevel();
    Thumb th { t, self, env, p_sku, p_gender };
    const Atom module = get(t, self->toAtom(), gamelib::members::ClothingData::gameObj);
    th.hairColour = p_tintColor == kWorkerHairColour
        ? catalog::numberOf(
            t, get(t, module, gamelib::members::GameModule::workerData), gamelib::members::any::hairColor)
        : double(p_tintColor);
    // Runs for eyes, mouths and freckles too, where the SKU is a style and need not match an item.
    // A miss is no error there, as those functions don't use the item's fields.
    if (ScriptObject* item = ClothingData_getItemFromSKU(self, p_sku, env)) {
        th.item = item->toAtom();
        th.tinting = ClothingItem_isTinting(item, env);
        th.options = uint32_t(catalog::numberOf(t, th.item, gamelib::members::ClothingItem::options));
    }
    if (objectOf(th.item))
        th.tag = ClothingData_formatTag(
            self, t->core()->atomToString(get(t, th.item, gamelib::members::any::tag)), p_gender, env)
                     ->toAtom();
    // The first flag that is set wins. p_eyeFrame changes meaning with it: with SKU "4" and
    // p_eyeFrame 2, an eye style shows style 4 at frame 2, while an eye expression shows style 2
    // at frame 4.
    if (p_isEyeStyle)
        drawEyes(th, th.skuAtom(), number(t, p_eyeFrame));
    else if (p_isEyeExpression)
        drawEyes(th, join(t, { number(t, p_eyeFrame) })->toAtom(),
            number(t, t->core()->atomToNumber(th.skuAtom())));
    else if (p_isMouthExpression)
        drawMouth(th, p_eyeFrame);
    else if (p_isFreckles)
        drawFreckles(th);
    else if (!objectOf(th.item))
        th.newForm("clothesthumb_none");
    else
        drawGarment(th);
    fit(th, p_centerX, p_centerY, p_maxWidth, p_maxHeight);
    return Thumb::asClip(th.model);
}

// Draws the clip made by generateClothingThumb into pixels at a raised resolution, then scales the
// bitmap back down, so it keeps the intended size with finer detail when upscaleAmount is above 1.
BitmapObject* ClothingData_generateClothingThumbBitmap(ScriptObject* self, String* p_sku, String* p_gender,
    double p_centerX, double p_centerY, double p_maxWidth, double p_maxHeight, uint32_t p_tintColor,
    bool p_isEyeStyle, double p_eyeFrame, bool p_isFreckles, bool p_isEyeExpression, bool p_isMouthExpression,
    MethodEnv* env)
{
    Toplevel* t = self->toplevel();
    const Atom clip = ClothingData_generateClothingThumb(self, p_sku, p_gender, p_centerX, p_centerY,
        p_maxWidth, p_maxHeight, p_tintColor, p_isEyeStyle, p_eyeFrame, p_isFreckles, p_isEyeExpression,
        p_isMouthExpression, env)
                          ->toAtom();
    // The bitmap's scale is later set to 1 / s, so the upscale amount must not be zero.
    const double s = catalog::numberOf(t, get(t, self->toAtom(), gamelib::members::ClothingData::gameObj),
        gamelib::members::any::upscaleAmount);
    // Measured in the clip's own space, which leaves out its scale and position; that is why the
    // scale is multiplied back in below. A width of 40 with scaleX 2 and s = 1.5 gives sx = 3 and
    // a bitmap 120 pixels wide.
    const Atom r = call(t, clip, "getBounds", { clip });
    const double sx = s * catalog::numberOf(t, clip, "scaleX"), sy = s * catalog::numberOf(t, clip, "scaleY");
    // An empty picture still makes a bitmap of one pixel, as a furniture
    // thumbnail does, where a zero-sized one would raise.
    const Atom pixels = construct(t, "vexa.display.BitmapData",
        { number(t, std::max(1.0, std::round(sx * catalog::numberOf(t, r, "width")))),
            number(t, std::max(1.0, std::round(sy * catalog::numberOf(t, r, "height")))), kTrueAtom,
            number(t, 0) });
    // The offsets bring the picture's top left corner to pixel 0,0. With sx = 3 and a left edge at
    // -10, the shift is +30; without it, whatever lies left of or above the clip's origin would be
    // cut off.
    const Atom matrix = construct(t, "vexa.geom.Matrix",
        { number(t, sx), number(t, 0), number(t, 0), number(t, sy),
            number(t, -(sx * catalog::numberOf(t, r, "x"))),
            number(t, -(sy * catalog::numberOf(t, r, "y"))) });
    // Drawing uses the matrix given and not the clip's own transform, so the position set by fit()
    // has no effect here and the scale counts once, through sx and sy.
    call(t, pixels, "draw", { clip, matrix, kNullAtom, kNullAtom, kNullAtom, kTrueAtom });
    // The scale is set before the position because centring reads the scaled width. The 120 pixel
    // bitmap at 1 / 1.5 is 80 wide, so with a centre of 100 its x is 60. The picture is thus
    // centred on its bounds, not on the form's origin as the clip is.
    const Atom shown = construct(t, "vexa.display.Bitmap", { pixels, textAtom(t, "auto"), kTrueAtom });
    set(t, shown, "scaleX", number(t, 1 / s));
    set(t, shown, "scaleY", number(t, 1 / s));
    set(t, shown, "x", number(t, p_centerX - catalog::numberOf(t, shown, "width") / 2));
    set(t, shown, "y", number(t, p_centerY - catalog::numberOf(t, shown, "height") / 2));
    return dynamic_cast<BitmapObject*>(objectOf(shown));
}

} // namespace tvmplus
