// game/workers/WorkerHead.cpp: the clothing rebuild's entry and its head
// half: the beard pieces, the face parts, the hat's back piece, the face
// accessory, hair, bangs and the hat placed by its kind, each kept in a
// field of the avatar so that hair colour, the face and removal reach it.
// The shoes and body halves are WorkerBody.cpp; both end in the neck and
// weight finish here.
#include "game/core/GameLog.h"
#include "game/core/ScriptCalls.h"
#include "game/workers/WorkerDressing.h"
#include "gen/game/GameMembers.h"
#include "gen/game/verodIred_models_Worker.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/exec/BodyScope.h"

#include <string>
#include <string_view>

namespace tvmplus {

namespace workerhead {

using game::call;
using game::get;
using game::number;
using game::set;
using workerdress::Dressing;

// The four hair pieces, in the order their children are sent to a frame.
constexpr const char* kHairPieces[] = { gamelib::members::verodIred_models_Worker::hairClip,
    gamelib::members::verodIred_models_Worker::backHairClip,
    gamelib::members::verodIred_models_Worker::bangsClip,
    gamelib::members::verodIred_models_Worker::backBangsClip };

// One head rebuild's working state, made and used inside a single redoClothing call, since it only
// borrows the scope and the dressing by reference. The methods share a pattern: read a slot of the
// record, make a clip named after its art, keep the clip in an avatar field and add it to a
// container. Clips are mostly added on top, so the order of the calls is the drawing order, and
// hat() has to come last because it works on the hair and bangs kept before it.
struct Head {
    BodyScope& s;
    Dressing& d;
    Atom matrix; // the cached layers' matrix

    Toplevel* t() const { return d.t; }
    Atom inside(const char* name) const { return d.part(name, "inside"); }
    void keep(const char* field, Atom clip) const { set(t(), d.me, field, clip); }
    Atom kept(const char* field) const { return get(t(), d.me, field); }
    // Frame 1 is the view from the front, frame 2 the view from behind.
    void viewFrame(Atom clip) const { call(t(), clip, "gotoAndStop", { number(t(), d.backwards ? 2 : 1) }); }
    void onTop(Atom container, Atom clip) const { call(t(), container, "addChild", { clip }); }
    void cache(Atom clip) const
    {
        // Only the boolean true turns caching on; any other value leaves the clip as it is. The
        // matrix is set before the switch, so it is in place when caching starts.
        if (get(t(), d.me, gamelib::members::verodIred_models_Worker::shouldCAB) != kTrueAtom)
            return;
        set(t(), clip, "cacheAsBitmapMatrix", matrix);
        set(t(), clip, "cacheAsBitmap", kTrueAtom);
    }
    // A piece's child to a frame; a piece without that child skips it.
    void childFrame(Atom piece, const char* child, double frame) const
    {
        // The lookup runs inside the catch too, so a missing child ends this one step and the
        // rebuild goes on.
        s.tryCatch([&] { call(t(), get(t(), piece, child), "gotoAndStop", { number(t(), frame) }); });
    }
    // The hair pieces' children to the frame that fits the hat; a mask hides
    // a piece once its `hair` child has taken the frame.
    void hairFrames(double hairFrame, double bangsFrame, int hiddenPieces = 0) const
    {
        // A field that holds no piece, as when no bangs are worn, raises inside the catches below,
        // and the loop moves on to the next piece.
        for (int i = 0; i < 4; ++i) {
            // Pieces 0 and 1 are the hair and its back, 2 and 3 the bangs and their back. A call
            // with (4, 3) puts the first two on frame 4 and the last two on frame 3.
            const double frame = i < 2 ? hairFrame : bangsFrame;
            s.tryCatch([&] {
                const Atom piece = kept(kHairPieces[i]);
                call(
                    t(), get(t(), piece, gamelib::members::any::hair), "gotoAndStop", { number(t(), frame) });
                // The count runs from the start of the list: 2 hides the hair and its back but
                // leaves the bangs, 4 hides all the pieces, 0 hides none.
                if (i < hiddenPieces)
                    set(t(), piece, "visible", kFalseAtom);
            });
            // This has its own catch so that a piece without a `hair` child still gets its
            // `notint` child moved.
            s.tryCatch([&] {
                call(t(), get(t(), kept(kHairPieces[i]), "notint"), "gotoAndStop", { number(t(), frame) });
            });
        }
    }
    // A hair or bangs piece ("_fg" in the head, "_bg" behind it).
    Atom hairPiece(const std::string& tag, const char* field, const char* suffix, const char* container) const
    {
        // The clip's name joins the slot's code and the suffix: hair_waveM with "_fg" gives
        // worker_hair_waveM_fg.
        const Atom piece = d.newClip("worker_" + tag + suffix);
        keep(field, piece);
        onTop(inside(container), piece);
        viewFrame(piece);
        // Both children start on frame 1. hat() runs later and moves them where the hat's kind
        // needs another frame; with no hat, or with a hair clip, they stay here.
        childFrame(piece, "hair", 1);
        childFrame(piece, "notint", 1);
        return piece;
    }
    void tintThumbnail(Atom clip, Atom sku) const
    {
        // An item without tinting returns before the catalogue lookup, so its clip is not touched.
        if (!d.facts(sku).tinting)
            return;
        call(t(), d.data, gamelib::members::ClothingData::tintThumbnailPart,
            { kTrueAtom, clip, call(t(), d.data, gamelib::members::ClothingData::getItemFromSKU, { sku }),
                sku });
    }

    void facialHair(bool base);
    void hatBack();
    void faceAccessory();
    void hair();
    void bangs();
    void hat();
};

// Runs twice in a rebuild, with true before updateFacialParts and with false after it, so that
// from the front the mouth half is added to the head later than the base. Each half needs its own
// option on the beard, and a full mask leaves out both.
void Head::facialHair(bool base)
{
    const std::string beard = d.textOf(d.slot(gamelib::members::WorkerData::facialhair));
    if (beard.empty()
        || !d.has(gamelib::members::WorkerData::facialhair,
            base ? gamelib::members::ClothingItem::OPTIONS_HAS_BASE_FACIALHAIR
                 : gamelib::members::ClothingItem::OPTIONS_HAS_MOUTH_FACIALHAIR)
        || d.has(gamelib::members::WorkerData::hat, gamelib::members::ClothingItem::OPTIONS_HAT_FULLMASK))
        return;
    // The base half keeps the position its art has; only the mouth half below is moved.
    if (base) {
        const Atom clip = d.newClip("worker_" + beard + "_base");
        keep(gamelib::members::verodIred_models_Worker::facialHairBaseClip, clip);
        onTop(inside("head"), clip);
        viewFrame(clip);
        return;
    }
    // The mouth half follows the mouth: its x is the avatar's mouth offset, and its y adds the
    // record's mouth height to the offset, so an offset of 10 and a height of 3 give 13.
    const Atom clip = d.newClip("worker_" + beard + "_mouth");
    keep(gamelib::members::verodIred_models_Worker::facialHairMouthClip, clip);
    // From behind the piece takes a fixed frame in its own container; from the front its frame is
    // the record's default mouth expression.
    if (d.backwards) {
        call(t(), clip, "gotoAndStop", { number(t(), 23) });
        onTop(inside("back_beard"), clip);
    } else {
        call(t(), clip, "gotoAndStop", { d.slot(gamelib::members::WorkerData::mouthDefaultExpression) });
        onTop(inside("head"), clip);
    }
    set(t(), clip, "x", get(t(), d.me, gamelib::members::verodIred_models_Worker::mouthOffsetX));
    set(t(), clip, "y",
        number(t(),
            d.numberOf(d.me, gamelib::members::verodIred_models_Worker::mouthOffsetY)
                + d.numberOf(d.record, gamelib::members::WorkerData::mouthHeight)));
}

// Runs before hat(), so a plain hat seen from the front, which goes into the same container, lands
// above this piece. The art name comes from the slot itself, ahead of the replacements hat() makes
// for certain hairs.
void Head::hatBack()
{
    const Atom hat = d.slot(gamelib::members::WorkerData::hat);
    if (!d.isSet(gamelib::members::WorkerData::hat)
        || !d.hasSku(hat, gamelib::members::ClothingItem::OPTIONS_HAT_INCLUDESBACK))
        return;
    const Atom clip = d.newClip("worker_" + d.fmt(hat) + "_back");
    keep(gamelib::members::verodIred_models_Worker::hatClip2, clip);
    viewFrame(clip);
    tintThumbnail(clip, hat);
    cache(clip);
    onTop(inside("back_hat"), clip);
}

// The accessory is two clips in the head, one on top and one at the bottom, with the face between
// them. It runs before hair(), so hair and bangs are added over the front clip. A full mask leaves
// both out.
void Head::faceAccessory()
{
    const Atom acc = d.slot(gamelib::members::WorkerData::accd);
    if (!d.isSet(gamelib::members::WorkerData::accd)
        || d.has(gamelib::members::WorkerData::hat, gamelib::members::ClothingItem::OPTIONS_HAT_FULLMASK))
        return;
    const Atom head = inside("head");
    const std::string art = d.fmt(acc);
    const Atom front = d.newClip("worker_" + art);
    keep(gamelib::members::verodIred_models_Worker::faceAccClip, front);
    onTop(head, front);
    const Atom back = d.newClip("worker_" + art + "_back");
    keep(gamelib::members::verodIred_models_Worker::faceAccBackClip, back);
    // Index 0 is the bottom of the head; the children already there move up by one.
    call(t(), head, "addChildAt", { back, number(t(), 0) });
    viewFrame(front);
    viewFrame(back);
    const bool mask = d.hasSku(acc, gamelib::members::ClothingItem::OPTIONS_GLASSES_MASK);
    // An accessory that tracks the eyes takes the record's eye height on both clips, so front and
    // back stay aligned.
    if (d.hasSku(acc, gamelib::members::ClothingItem::OPTIONS_TRACKEYES)) {
        for (const Atom clip : { front, back }) {
            set(t(), clip, "y", d.slot(gamelib::members::WorkerData::eyeHeight));
            // A mask follows the eyes up and down only and keeps its own x.
            if (!mask)
                set(t(), clip, "x", d.slot(gamelib::members::WorkerData::eyeNudge));
        }
    }
    tintThumbnail(front, acc);
    tintThumbnail(back, acc);
    if (mask && !d.mannequin) {
        // The eyes over the mask: each takes the accessory's place in turn.
        for (const char* eye : { gamelib::members::verodIred_models_Worker::eyeRightClip,
                 gamelib::members::verodIred_models_Worker::eyeLeftClip })
            call(t(), head, "setChildIndex", { kept(eye), call(t(), head, "getChildIndex", { front }) });
    }
    cache(front);
    cache(back);
}

void Head::hair()
{
    const std::string hair = d.textOf(d.slot(gamelib::members::WorkerData::hair));
    if (hair.empty())
        return;
    // Only the front piece is cached; the back piece made below is not.
    cache(hairPiece(hair, gamelib::members::verodIred_models_Worker::hairClip, "_fg", "head"));
    if (d.has(gamelib::members::WorkerData::hair, gamelib::members::ClothingItem::OPTIONS_HAS_BACK_HAIR))
        hairPiece(hair, gamelib::members::verodIred_models_Worker::backHairClip, "_bg", "back_hair");
}

// Runs straight after hair(), which makes the front bangs the top child of the head. hat() counts
// on that when it slips a hair clip in behind them.
void Head::bangs()
{
    const std::string bangs = d.textOf(d.slot(gamelib::members::WorkerData::bangs));
    // The hair decides whether bangs may be worn.
    if (bangs.empty()
        || !d.has(gamelib::members::WorkerData::hair, gamelib::members::ClothingItem::OPTIONS_SUPPORTS_BANGS))
        return;
    cache(hairPiece(bangs, gamelib::members::verodIred_models_Worker::bangsClip, "_fg", "head"));
    if (d.has(gamelib::members::WorkerData::bangs, gamelib::members::ClothingItem::OPTIONS_HAS_BACK_HAIR))
        hairPiece(bangs, gamelib::members::verodIred_models_Worker::backBangsClip, "_bg", "back_hair");
}

// The hats drawn apart with one hair: the art name's start, the hair, and
// the art name and item tag that replace them (the item keeps the colours).
struct HatVariant {
    // Compared with the start of the art name, so art with a longer name matches as well.
    std::string_view prefix;
    // Compared with the whole hair code, so a code with anything added to it does not match.
    std::string_view hair;
    std::string_view art;
    // Stands in for the hat's code in the kind, tint and decal lookups of hat(), not only in the
    // art.
    std::string_view tag;
    bool colours;
};
// The first matching row ends the search, so a row whose prefix begins with another row's prefix
// has to stand before it.
constexpr HatVariant kHatVariants[] = {
    { "tintclothes_pizzahat", "hair_joypigtails", "tintclothes_pizzahat_joy", "tint_pizzahat_joy", true },
    { "hat_onionjenny", "hair_vidur", "hat_onionjenny_vidur", "hat_onionjenny_vidur", false },
    { "tintclothes_earmuffs", "hair_vidur", "tintclothes_earmuffs_vidur", "tint_earmuffs_vidur", true },
};

// Has to run after hair() and bangs(): it moves their kept pieces to other frames and may insert
// the hat just below the bangs. The art name chooses the clip, while the code chooses the kind,
// tint and decal, and a variant replaces both together.
void Head::hat()
{
    const std::string hatCode = d.textOf(d.slot(gamelib::members::WorkerData::hat));
    if (hatCode.empty())
        return;
    std::string art = d.fmt(d.slot(gamelib::members::WorkerData::hat));
    std::string code = hatCode;
    const std::string hairCode = d.textOf(d.slot(gamelib::members::WorkerData::hair));
    for (const HatVariant& v : kHatVariants) {
        // Searching backwards from position 0 can match only at the start, so this tests for the
        // prefix without scanning the rest.
        if (art.rfind(v.prefix, 0) != 0 || hairCode != v.hair)
            continue;
        art = v.art;
        const size_t colon = hatCode.find(':');
        code = std::string(v.tag);
        if (v.colours) {
            // A code without colours keeps none.
            const std::string colours = colon == std::string::npos ? "" : hatCode.substr(colon + 1);
            // Only the part between the first and second colon is carried over: a slot code ending
            // in ":R:2" with the tag tint_pizzahat_joy gives tint_pizzahat_joy:R.
            code += ":" + colours.substr(0, colours.find(':'));
        }
        break;
    }
    const Atom sku = d.text(code);
    const Atom clip = d.newClip("worker_" + art);
    keep(gamelib::members::verodIred_models_Worker::hatClip, clip);
    const Atom head = inside("head");
    const auto topOfHead = [&] {
        onTop(head, clip);
        viewFrame(clip);
    };
    // The first kind that matches decides, so an item marked both cap and helmet is placed as a
    // cap. The test uses the replaced code, so a variant is placed by its own options.
    if (d.hasSku(sku, gamelib::members::ClothingItem::OPTIONS_HAT_CAP)) {
        topOfHead();
        hairFrames(2, 2);
    } else if (d.hasSku(sku, gamelib::members::ClothingItem::OPTIONS_HAT_HELMET)) {
        topOfHead();
        hairFrames(3, 3);
    } else if (d.hasSku(sku, gamelib::members::ClothingItem::OPTIONS_HAT_JOY)) {
        topOfHead();
        // This is the one kind that gives hair and bangs different frames.
        hairFrames(4, 3);
    } else if (d.hasSku(sku, gamelib::members::ClothingItem::OPTIONS_HAT_FULLMASK)) {
        topOfHead();
        // A full mask hides the hair and the bangs, front and back.
        hairFrames(3, 3, 4);
    } else if (d.hasSku(sku, gamelib::members::ClothingItem::OPTIONS_HAT_PARTIALMASK)) {
        topOfHead();
        // A partial mask hides the hair and its back, while the bangs stay visible on frame 3.
        hairFrames(3, 3, 2);
    } else if (d.hasSku(sku, gamelib::members::ClothingItem::OPTIONS_HAT_HAIRCLIP)) {
        // Between the hair and the bangs, which were the last added.
        if (!d.backwards && d.hasSku(sku, gamelib::members::ClothingItem::OPTIONS_HAT_BEHINDBANGS)
            && d.has(
                gamelib::members::WorkerData::hair, gamelib::members::ClothingItem::OPTIONS_SUPPORTS_BANGS)
            && d.isSet(gamelib::members::WorkerData::bangs)) {
            const Atom caught = s.tryCatch([&] {
                // The clip is not a child yet, so with six children the bangs are at index 5;
                // inserting there moves them up to 6 and leaves the clip just below.
                call(t(), head, "addChildAt", { clip, number(t(), d.numberOf(head, "numChildren") - 1) });
            });
            // An undefined result means that nothing was raised. Otherwise the failure is logged
            // and the clip goes on top, so that it is still shown.
            if (caught != kUndefinedAtom) {
                // Script can throw a plain value as well as an error object; a plain value is
                // logged as it is.
                const Atom message = game::objectOf(caught) ? get(t(), caught, "message") : caught;
                game::logError(
                    t(), game::join(t(), { d.text("Error adding hair clip behind bangs: "), message }));
                onTop(head, clip);
            }
        } else {
            onTop(head, clip);
        }
        viewFrame(clip);
    } else {
        // A plain hat sits behind the head from the front, over it from behind.
        onTop(d.backwards ? head : inside("back_hat"), clip);
        call(t(), clip, "gotoAndStop", { number(t(), d.backwards ? 2 : 1) });
        // A sombrero puts the hair and bangs children on frame 2, any other plain hat puts them
        // back on frame 1.
        const double frame = d.hasSku(sku, gamelib::members::ClothingItem::OPTIONS_HAT_SOMBRERO) ? 2 : 1;
        hairFrames(frame, frame);
    }
    tintThumbnail(clip, sku);
    // The view frame was set in each branch above, so the current frame passed here already tells
    // front from back.
    if (d.facts(sku).decal)
        call(t(), d.data, gamelib::members::ClothingData::handleDecal,
            { clip, call(t(), d.data, gamelib::members::ClothingData::getItemFromSKU, { sku }),
                d.slot(gamelib::members::WorkerData::gender), d.text("hat"), get(t(), clip, "currentFrame"),
                sku, d.flipped ? kTrueAtom : kFalseAtom });
    cache(clip);
}

// Any one of these types rebuilds the whole head, because the pieces depend on each other: the hat
// sets the hair's frames and a full mask drops the beard and the accessory.
bool isHeadType(std::string_view type)
{
    for (std::string_view head : { "facialhair", "hair", "bangs", "accd", "hat" })
        if (type == head)
            return true;
    return false;
}

} // namespace workerhead

using namespace workerhead;

// Rebuilds one group of the avatar's clothes, chosen by the type: the head, the shoes, or the body
// for anything else. A null type becomes the empty string and so rebuilds the body.
void verodIred_models_Worker_redoClothing(ScriptObject* self, String* p_clothingType, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* t = self->toplevel();
    workerdress::LookScope look(self->toAtom());
    Dressing d(self);
    const std::string type = p_clothingType ? workerdress::textOf(t, p_clothingType->toAtom()) : "";
    if (isHeadType(type)) {
        // One matrix, scaled by 1.6 both ways, is shared by the clips that this rebuild caches.
        const Atom matrix = game::construct(t, "vexa.geom.Matrix");
        call(t, matrix, "scale", { number(t, 1.6), number(t, 1.6) });
        Head head { s, d, matrix };
        // The old pieces go first, while the avatar's fields still refer to them; the steps below
        // overwrite those fields.
        verodIred_models_Worker_removeExistingHeadItems(self, env);
        head.facialHair(true);
        call(t, d.me, gamelib::members::verodIred_models_Worker::updateFacialParts,
            { kTrueAtom, kTrueAtom, kTrueAtom, kTrueAtom, kTrueAtom, kTrueAtom });
        head.hatBack();
        head.facialHair(false);
        head.faceAccessory();
        head.hair();
        head.bangs();
        head.hat();
        // The colour is applied once the pieces are in their fields, since it reaches them through
        // those.
        call(t, d.me, gamelib::members::verodIred_models_Worker::updateHairColor);
    } else if (type == "shoes") {
        workerdress::dressShoes(self, d, env);
    } else {
        workerdress::dressBody(self, d, env);
    }
    // The neck's skin takes the record's neck width, then the body its weight.
    const Atom neckSkin = d.part("neck", "skin");
    // A scale of 1 leaves x alone; a scale of 0.9 sets scaleX to 0.9 and x to -2.
    const double neckScale = d.numberOf(d.record, gamelib::members::WorkerData::neckScale);
    set(t, neckSkin, "scaleX", number(t, neckScale));
    if (neckScale != 1)
        set(t, neckSkin, "x", number(t, -2));
    // The weight comes last, after whichever group was rebuilt.
    call(t, d.me, gamelib::members::verodIred_models_Worker::updateWeight);
}

} // namespace tvmplus
