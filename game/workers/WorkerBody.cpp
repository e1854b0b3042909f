// game/workers/WorkerBody.cpp: the clothing rebuild's shoes and body
// halves. The body parts are emptied, then every worn item's layers go in
// one fixed order, which is the stacking order of the clothing: a belt over
// the pants and under the shirt, gloves under or over the sleeves, an
// overall's front before or after a high skirt.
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

namespace tvmplus {

namespace workerbody {

using game::call;
using game::get;
using game::number;
using game::set;
using workerdress::Dressing;

// The parts a body rebuild empties, in order ("" for the part itself).
constexpr const char* kBodyParts[][2] = { { "body", "" }, { "front_bicep", "" }, { "front_forearm", "" },
    { "back_bicep", "" }, { "back_forearm", "" }, { "neck", "" }, { "back_acca", "" }, { "front_acca", "" },
    { "front_hand", "cuffholder" }, { "back_hand", "cuffholder" }, { "front_hand", "gloveholder" },
    { "back_hand", "gloveholder" } };

// What a shirt or pants slot becomes when it names no item.
constexpr const char* kDefaultPants = "tint_pants_1:B";
// The part after the colon is a colour code. replacementPants builds a code of the same shape for
// the pants it puts under a dress.
constexpr const char* kDefaultShirt = "tint_tshirt_solid:W";

// Holds the Dressing by reference, so a Body must not outlive the one it was made from. It keeps
// no state of its own: every method is const, and the effects land on the worker's script objects
// and its record.
struct Body {
    const Dressing& d;

    Toplevel* t() const { return d.t; }
    bool has(const char* slot, const char* option) const { return d.has(slot, option); }
    // The underscore keeps the name clear of game::set. A member called set would hide that
    // function inside the struct, and defaultSlot needs it.
    bool set_(const char* slot) const { return d.isSet(slot); }
    // The base of an item's art names. Callers append the piece they want, such as "_body",
    // "_neck" or "_cuff", and use it bare for pants, belts and short gloves.
    std::string fmt(const char* slot) const { return d.fmt(d.slot(slot)); }
    Atom partOf(const char* name, const char* child = "") const { return d.part(name, child); }
    // Every layer of shoes and clothing passes through here to the worker's addClothing. Shoes
    // pass a frame of 1 or 4 and glove hands pass the hand's last frame; the other layers leave it
    // at -1.
    void layer(
        Atom part, const std::string& name, Atom sku, bool bitmap, double frame = -1, bool back = false) const
    {
        // The script method takes the frame ahead of the sku, unlike this helper's own parameters,
        // so the two lists must not be matched up by position.
        call(t(), d.me, gamelib::members::verodIred_models_Worker::addClothing,
            { part, d.text(name), number(t(), frame), sku, bitmap ? kTrueAtom : kFalseAtom,
                back ? kTrueAtom : kFalseAtom });
    }
    // The slot supplies the sku only; the art name comes ready made from the caller. Cuffs, glove
    // hands and shoes are not bitmaps and call layer directly.
    void add(const char* part, const std::string& name, const char* slot, bool bitmap = true) const
    {
        layer(partOf(part), name, d.slot(slot), bitmap);
    }
    // As add, but with the back flag raised. The -1 is written out only to reach that last
    // argument.
    void addBack(const char* part, const std::string& name, const char* slot) const
    {
        layer(partOf(part), name, d.slot(slot), true, -1, true);
    }
    // A slot naming no item (an empty one too) takes its default, except on
    // a dress form, whose record is never changed.
    void defaultSlot(const char* slot, const char* fallback) const
    {
        // Only a plain true counts as an existing item; any other answer leads to the default. The
        // default is written into the worker's record, so it outlasts this rebuild.
        if (call(t(), d.data, gamelib::members::ClothingData::clothingExists, { d.slot(slot), kFalseAtom })
                != kTrueAtom
            && !d.mannequin)
            set(t(), d.record, slot, d.text(fallback));
    }
    // Decides whether a shirt or a high skirt uses its alternate body art. A cropped jacket does
    // not count: worn without overalls it gives false, and the shirt keeps its ordinary "_body"
    // unless a high skirt asks for the alternate.
    bool jacketOrOveralls() const
    {
        return (set_(gamelib::members::WorkerData::jacket)
                   && !has(gamelib::members::WorkerData::jacket,
                       gamelib::members::ClothingItem::OPTIONS_IS_CROPPED_JACKET))
            || has(gamelib::members::WorkerData::acca, gamelib::members::ClothingItem::OPTIONS_IS_OVERALLS);
    }
    // dressBody asks this twice, once before the shirt and once, negated, after it. The gloves go
    // in exactly once only if both answers agree, so nothing done between the two calls may change
    // the outcome, and the shirt slot may be given its default there.
    bool glovesUnderSleeves() const
    {
        // ACCSTAYSBACK means something else on this slot: for gloves it asks for a place under the
        // sleeves, while backAccessory reads it on acca to put the piece on the body. Hockey
        // sleeves cover the gloves only while the jacket lets the shirt's forearms show.
        return has(gamelib::members::WorkerData::accc, gamelib::members::ClothingItem::OPTIONS_ACCSTAYSBACK)
            || call(t(), d.me, gamelib::members::verodIred_models_Worker::hasClothingCondition,
                   { d.text("gloveflare") })
            == kTrueAtom
            || (has(gamelib::members::WorkerData::shirt,
                    gamelib::members::ClothingItem::OPTIONS_HAS_HOCKEYSLEEVES)
                && !has(gamelib::members::WorkerData::jacket,
                    gamelib::members::ClothingItem::OPTIONS_HIDE_SHIRTFOREARM));
    }

    // These five take for granted that their slot is set. dressBody tests that before each call,
    // and they do not test it again.
    void backAccessory() const;
    void replacementPants() const;
    void gloves(bool early) const;
    void shirt() const;
    void jacket() const;
};

// The same "_back" art goes to one of three parts. ACCSTAYSBACK wins in either view and puts it on
// the body with the back flag. Otherwise it hangs on front_acca when the worker is seen from
// behind, and on back_acca when seen from the front.
void Body::backAccessory() const
{
    const std::string back = fmt(gamelib::members::WorkerData::acca) + "_back";
    if (d.backwards
        && !has(gamelib::members::WorkerData::acca, gamelib::members::ClothingItem::OPTIONS_ACCSTAYSBACK))
        add("front_acca", back, gamelib::members::WorkerData::acca);
    else if (has(gamelib::members::WorkerData::acca, gamelib::members::ClothingItem::OPTIONS_ACCSTAYSBACK))
        addBack("body", back, gamelib::members::WorkerData::acca);
    else
        add("back_acca", back, gamelib::members::WorkerData::acca);
}

// A high skirt under a dress shows as plain pants in the skirt's first
// colour; the skirt itself is not drawn.
void Body::replacementPants() const
{
    // If the skirt's first colour has the code "B", the result is "tint_pants_1:B", the same item
    // as the default pants.
    std::string code = "tint_pants_1:";
    const Atom colours = call(t(), d.data, gamelib::members::ClothingData::getAllColorsFromSKU,
        { d.slot(gamelib::members::WorkerData::pants) });
    // The null test has to come first, since the length is read from the list. A missing list and
    // an empty one both end in the fallback colour.
    if (!atomIsNullOrUndefined(colours) && d.numberOf(colours, "length") >= 1) {
        // The catalogue takes the colour as an unsigned integer.
        code += d.textOf(
            call(t(), d.data, gamelib::members::ClothingData::getCodeFromColor, { get(t(), colours, "0") }));
    } else {
        code += "K";
    }
    // The made-up code is used for this layer only and never stored. The pants slot still names
    // the skirt, so the later high skirt tests in dressBody keep their answers. That is also why
    // this calls layer and not add, which would take the sku from the slot.
    const Atom sku = d.text(code);
    layer(partOf("body"), d.fmt(sku), sku, true);
}

// early is true when the gloves go in before the shirt. It affects only the choice of art; the
// place in the stack comes from when dressBody makes the call.
void Body::gloves(bool early) const
{
    const std::string g = fmt(gamelib::members::WorkerData::accc);
    const Atom sku = d.slot(gamelib::members::WorkerData::accc);
    const bool longGloves
        = has(gamelib::members::WorkerData::accc, gamelib::members::ClothingItem::SHIRT_LONG);
    // The alternate art needs the glove to offer it, and either a place under the sleeves or a
    // jacket with forearms of its own. Gloves put on after the shirt, with no such jacket, use the
    // plain art. Long gloves ignore this choice, as they have separate forearm and upper arm
    // pieces.
    const bool alt
        = has(gamelib::members::WorkerData::accc, gamelib::members::ClothingItem::OPTIONS_HAS_ALTERNATEGLOVE)
        && (early
            || has(
                gamelib::members::WorkerData::jacket, gamelib::members::ClothingItem::OPTIONS_HAS_FOREARM));
    const bool oneArm
        = has(gamelib::members::WorkerData::accc, gamelib::members::ClothingItem::OPTIONS_ONLYONEARM);
    // The two arms share the forearm, upper arm and cuff art. Only the hand piece differs, "_hand"
    // in front and "_hand2" behind, along with the frame it starts on.
    const auto arm = [&](bool front) {
        const char* forearm = front ? "front_forearm" : "back_forearm";
        const char* hand = front ? "front_hand" : "back_hand";
        if (longGloves) {
            layer(partOf(forearm), g + "_forearm", sku, true);
            layer(partOf(front ? "front_bicep" : "back_bicep"), g + "_upperarm", sku, true);
        } else {
            layer(partOf(forearm), alt ? g + "_alternate" : g, sku, true);
        }
        if (has(gamelib::members::WorkerData::accc, gamelib::members::ClothingItem::OPTIONS_HAS_CUFF))
            layer(partOf(hand, "cuffholder"), g + "_cuff", sku, false);
        // The new hand piece starts on the frame the hand already shows. animateModel moves the
        // glove layers only when the timeline's number changes, so a glove added in the middle of
        // a held pose would otherwise stay out of step until the next change. handTo looks for
        // clips inside each gloveholder layer, which is why this one is not a bitmap.
        if (has(gamelib::members::WorkerData::accc, gamelib::members::ClothingItem::OPTIONS_HAS_HAND))
            layer(partOf(hand, "gloveholder"), g + (front ? "_hand" : "_hand2"), sku, false,
                d.numberOf(d.me,
                    front ? gamelib::members::verodIred_models_Worker::lastFrontHandFrame
                          : gamelib::members::verodIred_models_Worker::lastBackHandFrame));
    };
    arm(true);
    // A single glove is worn on the front arm.
    if (!oneArm)
        arm(false);
}

// Each piece has its own option for existing and its own list of things that hide it. The forearm
// must be settled before the upper arm, which depends on the outcome.
void Body::shirt() const
{
    const std::string s = fmt(gamelib::members::WorkerData::shirt);
    // Only the jacket can hide the shirt's body; the accessory has no say here, though it can hide
    // the neck, the sleeves and the cuffs.
    if (!has(gamelib::members::WorkerData::jacket, gamelib::members::ClothingItem::OPTIONS_HIDE_SHIRTBODY)) {
        const bool alternate = has(gamelib::members::WorkerData::shirt,
                                   gamelib::members::ClothingItem::OPTIONS_HAS_ALTERNATEBODY)
            && (jacketOrOveralls()
                || has(gamelib::members::WorkerData::pants,
                    gamelib::members::ClothingItem::OPTIONS_IS_HIGHSKIRT));
        add("body", s + (alternate ? "_body_alternate" : "_body"), gamelib::members::WorkerData::shirt);
    }
    if (has(gamelib::members::WorkerData::shirt, gamelib::members::ClothingItem::OPTIONS_HAS_NECK)
        && !has(gamelib::members::WorkerData::jacket, gamelib::members::ClothingItem::OPTIONS_HIDE_SHIRTNECK)
        && !has(gamelib::members::WorkerData::acca, gamelib::members::ClothingItem::OPTIONS_HIDE_SHIRTNECK)) {
        // The alternate collar is for sitting under a jacket's own neck piece, so both the jacket
        // and the shirt must have the option.
        const bool alternate
            = has(gamelib::members::WorkerData::jacket, gamelib::members::ClothingItem::OPTIONS_HAS_NECK)
            && has(gamelib::members::WorkerData::shirt,
                gamelib::members::ClothingItem::OPTIONS_HAS_ALTERNATECOLLAR);
        add("neck", s + (alternate ? "_neck_alternate" : "_neck"), gamelib::members::WorkerData::shirt);
    }
    bool didUseForearm = false;
    // A jacket or accessory that hides shirt forearms removes any sleeve. A jacket with
    // HIDE_IRREGULARFOREARM removes only hockey, flared and rolled ones: under it a rolled sleeve
    // is dropped, while a shirt with none of the three options keeps its forearms.
    if (has(gamelib::members::WorkerData::shirt, gamelib::members::ClothingItem::OPTIONS_HAS_FOREARM)
        && !has(
            gamelib::members::WorkerData::jacket, gamelib::members::ClothingItem::OPTIONS_HIDE_SHIRTFOREARM)
        && !has(gamelib::members::WorkerData::acca, gamelib::members::ClothingItem::OPTIONS_HIDE_SHIRTFOREARM)
        && (!has(gamelib::members::WorkerData::jacket,
                gamelib::members::ClothingItem::OPTIONS_HIDE_IRREGULARFOREARM)
            || (!has(gamelib::members::WorkerData::shirt,
                    gamelib::members::ClothingItem::OPTIONS_HAS_HOCKEYSLEEVES)
                && !has(gamelib::members::WorkerData::shirt,
                    gamelib::members::ClothingItem::OPTIONS_HAS_FLAREDSLEEVES)
                && !has(gamelib::members::WorkerData::shirt,
                    gamelib::members::ClothingItem::OPTIONS_HAS_ROLLEDSLEEVES)))) {
        add("front_forearm", s + "_forearm", gamelib::members::WorkerData::shirt);
        add("back_forearm", s + "_forearm", gamelib::members::WorkerData::shirt);
        didUseForearm = true;
    }
    // A visible forearm can overrule a jacket that hides the upper arm, so the sleeve is not cut
    // off at the elbow. With HIDE_SHIRTBICEP alone, a shirt whose forearms were just drawn keeps
    // its upper arms; if HIDE_SHIRTFOREARM is there too, both go. The accessory's own hide option
    // is never overruled.
    if (has(gamelib::members::WorkerData::shirt, gamelib::members::ClothingItem::OPTIONS_HAS_BICEP)
        && (!has(
                gamelib::members::WorkerData::jacket, gamelib::members::ClothingItem::OPTIONS_HIDE_SHIRTBICEP)
            || (didUseForearm
                && !has(gamelib::members::WorkerData::jacket,
                    gamelib::members::ClothingItem::OPTIONS_HIDE_IRREGULARFOREARM)))
        && !has(
            gamelib::members::WorkerData::acca, gamelib::members::ClothingItem::OPTIONS_HIDE_SHIRTBICEP)) {
        add("front_bicep", s + "_upperarm", gamelib::members::WorkerData::shirt);
        add("back_bicep", s + "_upperarm", gamelib::members::WorkerData::shirt);
    }
    // didUseForearm cannot stand in for this test. The rule for irregular sleeves is left out
    // here, so a rolled sleeve dropped by HIDE_IRREGULARFOREARM still shows its cuff, and so does
    // a shirt that has a cuff but no forearm piece.
    if (has(gamelib::members::WorkerData::shirt, gamelib::members::ClothingItem::OPTIONS_HAS_CUFF)
        && !has(
            gamelib::members::WorkerData::jacket, gamelib::members::ClothingItem::OPTIONS_HIDE_SHIRTFOREARM)
        && !has(
            gamelib::members::WorkerData::acca, gamelib::members::ClothingItem::OPTIONS_HIDE_SHIRTFOREARM)) {
        layer(partOf("front_hand", "cuffholder"), s + "_cuff", d.slot(gamelib::members::WorkerData::shirt),
            false);
        layer(partOf("back_hand", "cuffholder"), s + "_cuff", d.slot(gamelib::members::WorkerData::shirt),
            false);
    }
}

// Goes in after the shirt and into the same parts, so it lies over whatever the shirt left there.
// The body piece has no option to guard it: every jacket is expected to have "_body" art.
void Body::jacket() const
{
    const std::string j = fmt(gamelib::members::WorkerData::jacket);
    add("body", j + "_body", gamelib::members::WorkerData::jacket);
    // The neck is the one jacket piece that other clothing can hide, either the shirt or the
    // accessory. The sleeves and cuffs below depend on the jacket alone.
    if (has(gamelib::members::WorkerData::jacket, gamelib::members::ClothingItem::OPTIONS_HAS_NECK)
        && !has(gamelib::members::WorkerData::shirt, gamelib::members::ClothingItem::OPTIONS_HIDE_JACKETNECK)
        && !has(gamelib::members::WorkerData::acca, gamelib::members::ClothingItem::OPTIONS_HIDE_JACKETNECK))
        add("neck", j + "_neck", gamelib::members::WorkerData::jacket);
    if (has(gamelib::members::WorkerData::jacket, gamelib::members::ClothingItem::OPTIONS_HAS_BICEP)) {
        add("front_bicep", j + "_upperarm", gamelib::members::WorkerData::jacket);
        add("back_bicep", j + "_upperarm", gamelib::members::WorkerData::jacket);
    }
    if (has(gamelib::members::WorkerData::jacket, gamelib::members::ClothingItem::OPTIONS_HAS_FOREARM)) {
        add("front_forearm", j + "_forearm", gamelib::members::WorkerData::jacket);
        add("back_forearm", j + "_forearm", gamelib::members::WorkerData::jacket);
    }
    // Joins a shirt cuff already in the same holder and does not replace it. The shirt's cuff is
    // missing only if the shirt has none or its forearms are hidden.
    if (has(gamelib::members::WorkerData::jacket, gamelib::members::ClothingItem::OPTIONS_HAS_CUFF)) {
        layer(partOf("front_hand", "cuffholder"), j + "_cuff", d.slot(gamelib::members::WorkerData::jacket),
            false);
        layer(partOf("back_hand", "cuffholder"), j + "_cuff", d.slot(gamelib::members::WorkerData::jacket),
            false);
    }
}

} // namespace workerbody

namespace workerdress {

using namespace workerbody;

// Runs apart from dressBody, which never touches the feet. Both feet are emptied even when no
// shoes are worn, so taking shoes off leaves nothing behind.
void dressShoes(ScriptObject*, const Dressing& d, MethodEnv*)
{
    Toplevel* t = d.t;
    const Atom feet[] = { d.part("front_foot"), d.part("back_foot") };
    for (const Atom foot : feet)
        call(t, d.me, gamelib::members::verodIred_models_Worker::removeExistingClothing, { foot });
    const Atom shoes = d.slot(gamelib::members::WorkerData::shoes);
    // Bare feet show their skin, and so do sandals; any other shoe hides it.
    bool skinShows = true;
    if (d.isSet(gamelib::members::WorkerData::shoes)) {
        const std::string art = d.fmt(shoes);
        // Frame 4 is the view from behind. animateModel does not move the feet in that view, so
        // the frame chosen here is the one that stays.
        for (const Atom foot : feet)
            Body { d }.layer(foot, art, shoes, false, d.backwards ? 4 : 1);
        skinShows = d.hasSku(shoes, gamelib::members::ClothingItem::OPTIONS_IS_SANDALS);
    }
    // Visibility is set on every run, in both directions, because an earlier pair of shoes may
    // have hidden the skin. The stop keeps the skin's clip from playing on by itself.
    for (const Atom foot : feet) {
        const Atom skin = get(t, foot, "skin");
        set(t, skin, "visible", skinShows ? kTrueAtom : kFalseAtom);
        call(t, skin, "stop");
    }
}

// The order of the calls is the stacking order, so moving a block changes what covers what. The
// parts must be emptied first, or each rebuild would pile its layers on the last one's.
void dressBody(ScriptObject*, const Dressing& d, MethodEnv*)
{
    Toplevel* t = d.t;
    const Body b { d };
    for (const auto& [name, child] : kBodyParts)
        call(t, d.me, gamelib::members::verodIred_models_Worker::removeExistingClothing,
            { d.part(name, child) });
    const auto has = [&](const char* slot, const char* option) { return b.has(slot, option); };
    const auto isSet = [&](const char* slot) { return b.set_(slot); };
    const bool hidePants
        = has(gamelib::members::WorkerData::jacket, gamelib::members::ClothingItem::OPTIONS_HIDE_PANTS);

    // First of all, so that a back piece placed on the body lies beneath the pants and everything
    // after them.
    if (isSet(gamelib::members::WorkerData::acca)
        && has(gamelib::members::WorkerData::acca, gamelib::members::ClothingItem::OPTIONS_HAS_BACKBODY))
        b.backAccessory();
    // Must come before the pants are tested, so that an empty slot is already filled. A dress form
    // gets no default, which is why the slot is still tested afterwards.
    b.defaultSlot(gamelib::members::WorkerData::pants, kDefaultPants);
    // A high skirt passes here only together with a dress, and then plain pants take its place.
    // Without a dress it waits until the shirt is in, as it is worn over it.
    if (isSet(gamelib::members::WorkerData::pants)
        && !has(gamelib::members::WorkerData::jacket, gamelib::members::ClothingItem::OPTIONS_HIDE_PANTS)
        && (!has(gamelib::members::WorkerData::pants, gamelib::members::ClothingItem::OPTIONS_IS_HIGHSKIRT)
            || has(gamelib::members::WorkerData::shirt, gamelib::members::ClothingItem::OPTIONS_IS_DRESS))) {
        if (has(gamelib::members::WorkerData::pants, gamelib::members::ClothingItem::OPTIONS_IS_HIGHSKIRT)
            && has(gamelib::members::WorkerData::shirt, gamelib::members::ClothingItem::OPTIONS_IS_DRESS))
            b.replacementPants();
        else
            b.add("body", b.fmt(gamelib::members::WorkerData::pants), gamelib::members::WorkerData::pants);
    }
    // First of three places for the belt, of which at most one applies. Ordinary pants take it
    // here, under the shirt; a high skirt without a dress takes it after the skirt; ACCBEHINDBELT
    // moves it later still, to just before the jacket. A high skirt under a dress gets a belt only
    // in that last case.
    if (isSet(gamelib::members::WorkerData::accb)
        && !has(gamelib::members::WorkerData::acca, gamelib::members::ClothingItem::OPTIONS_ACCBEHINDBELT)
        && !hidePants
        && !has(gamelib::members::WorkerData::pants, gamelib::members::ClothingItem::OPTIONS_IS_HIGHSKIRT))
        b.add("body", b.fmt(gamelib::members::WorkerData::accb), gamelib::members::WorkerData::accb);
    // The accessory's "_neck" piece goes in at one of three moments: here, under the shirt's
    // collar; after the shirt but before the jacket; or after the jacket. BEHINDCOLLAR takes
    // precedence over ACC_BEHINDJACKETNECK.
    if (isSet(gamelib::members::WorkerData::acca)
        && has(gamelib::members::WorkerData::acca, gamelib::members::ClothingItem::OPTIONS_HAS_NECK)
        && has(gamelib::members::WorkerData::acca, gamelib::members::ClothingItem::OPTIONS_BEHINDCOLLAR))
        b.add(
            "neck", b.fmt(gamelib::members::WorkerData::acca) + "_neck", gamelib::members::WorkerData::acca);
    if (isSet(gamelib::members::WorkerData::accc) && b.glovesUnderSleeves())
        b.gloves(true);
    b.defaultSlot(gamelib::members::WorkerData::shirt, kDefaultShirt);
    if (isSet(gamelib::members::WorkerData::shirt))
        b.shirt();
    if (isSet(gamelib::members::WorkerData::accc) && !b.glovesUnderSleeves())
        b.gloves(false);
    // Worked out only now because it reads the pants and shirt slots, both of which may have been
    // given defaults above.
    const bool highSkirtAlone
        = has(gamelib::members::WorkerData::pants, gamelib::members::ClothingItem::OPTIONS_IS_HIGHSKIRT)
        && !has(gamelib::members::WorkerData::shirt, gamelib::members::ClothingItem::OPTIONS_IS_DRESS);
    // First of three places for the accessory's "_front" piece, at most one of which applies. Here
    // overalls go in before a high skirt, so the skirt covers them.
    if (isSet(gamelib::members::WorkerData::acca)
        && has(gamelib::members::WorkerData::acca, gamelib::members::ClothingItem::OPTIONS_ACC_BEHINDJACKET)
        && has(gamelib::members::WorkerData::acca, gamelib::members::ClothingItem::OPTIONS_IS_OVERALLS)
        && highSkirtAlone
        && has(gamelib::members::WorkerData::acca, gamelib::members::ClothingItem::OPTIONS_HAS_FRONTBODY)) {
        game::logDebug(t, game::text(t, "(overalls behind high skirt)"));
        b.add(
            "body", b.fmt(gamelib::members::WorkerData::acca) + "_front", gamelib::members::WorkerData::acca);
    }
    if (isSet(gamelib::members::WorkerData::pants)
        && !has(gamelib::members::WorkerData::jacket, gamelib::members::ClothingItem::OPTIONS_HIDE_PANTS)
        && highSkirtAlone) {
        // Under overalls or a jacket that is not cropped, a skirt that offers "_alternate" art
        // uses it; otherwise the bare name is used.
        const bool alternate = has(gamelib::members::WorkerData::pants,
                                   gamelib::members::ClothingItem::OPTIONS_HAS_ALTERNATEBODY)
            && b.jacketOrOveralls();
        b.add("body", b.fmt(gamelib::members::WorkerData::pants) + (alternate ? "_alternate" : ""),
            gamelib::members::WorkerData::pants);
    }
    // Over the high skirt the belt needs its "_high" art, not the plain one used with pants.
    if (!has(gamelib::members::WorkerData::acca, gamelib::members::ClothingItem::OPTIONS_ACCBEHINDBELT)
        && highSkirtAlone
        && !has(gamelib::members::WorkerData::jacket, gamelib::members::ClothingItem::OPTIONS_HIDE_PANTS)
        && isSet(gamelib::members::WorkerData::accb))
        b.add(
            "body", b.fmt(gamelib::members::WorkerData::accb) + "_high", gamelib::members::WorkerData::accb);
    // Second place for the front piece: over the shirt and under the jacket. Overalls come here
    // only with neither a dress nor a high skirt; with a dress they get no front piece at all if
    // they are marked ACC_BEHINDJACKET. Other accessories with that mark always come here.
    if (isSet(gamelib::members::WorkerData::acca)
        && has(gamelib::members::WorkerData::acca, gamelib::members::ClothingItem::OPTIONS_ACC_BEHINDJACKET)
        && (!has(gamelib::members::WorkerData::acca, gamelib::members::ClothingItem::OPTIONS_IS_OVERALLS)
            || (!has(gamelib::members::WorkerData::shirt, gamelib::members::ClothingItem::OPTIONS_IS_DRESS)
                && !has(gamelib::members::WorkerData::pants,
                    gamelib::members::ClothingItem::OPTIONS_IS_HIGHSKIRT)))
        && has(gamelib::members::WorkerData::acca, gamelib::members::ClothingItem::OPTIONS_HAS_FRONTBODY)) {
        game::logDebug(t, game::text(t, "(Overalls in front)"));
        b.add(
            "body", b.fmt(gamelib::members::WorkerData::acca) + "_front", gamelib::members::WorkerData::acca);
    }
    if (isSet(gamelib::members::WorkerData::acca)
        && has(gamelib::members::WorkerData::acca, gamelib::members::ClothingItem::OPTIONS_HAS_NECK)
        && !has(gamelib::members::WorkerData::acca, gamelib::members::ClothingItem::OPTIONS_BEHINDCOLLAR)
        && has(
            gamelib::members::WorkerData::acca, gamelib::members::ClothingItem::OPTIONS_ACC_BEHINDJACKETNECK))
        b.add(
            "neck", b.fmt(gamelib::members::WorkerData::acca) + "_neck", gamelib::members::WorkerData::acca);
    // The belt follows any front piece that went in under the jacket, so it lies over it. This is
    // the only belt step that must pick between the two arts, since it serves pants and high
    // skirts alike.
    if (has(gamelib::members::WorkerData::acca, gamelib::members::ClothingItem::OPTIONS_ACCBEHINDBELT)
        && !has(gamelib::members::WorkerData::jacket, gamelib::members::ClothingItem::OPTIONS_HIDE_PANTS)
        && isSet(gamelib::members::WorkerData::accb))
        b.add("body",
            b.fmt(gamelib::members::WorkerData::accb)
                + (has(gamelib::members::WorkerData::pants,
                       gamelib::members::ClothingItem::OPTIONS_IS_HIGHSKIRT)
                        ? "_high"
                        : ""),
            gamelib::members::WorkerData::accb);
    if (isSet(gamelib::members::WorkerData::jacket))
        b.jacket();
    // Last place for the front piece, over the jacket, for accessories without ACC_BEHINDJACKET.
    // Overalls get no special treatment here.
    if (isSet(gamelib::members::WorkerData::acca)
        && !has(gamelib::members::WorkerData::acca, gamelib::members::ClothingItem::OPTIONS_ACC_BEHINDJACKET)
        && has(gamelib::members::WorkerData::acca, gamelib::members::ClothingItem::OPTIONS_HAS_FRONTBODY))
        b.add(
            "body", b.fmt(gamelib::members::WorkerData::acca) + "_front", gamelib::members::WorkerData::acca);
    if (isSet(gamelib::members::WorkerData::acca)
        && has(gamelib::members::WorkerData::acca, gamelib::members::ClothingItem::OPTIONS_HAS_NECK)
        && !has(gamelib::members::WorkerData::acca, gamelib::members::ClothingItem::OPTIONS_BEHINDCOLLAR)
        && !has(
            gamelib::members::WorkerData::acca, gamelib::members::ClothingItem::OPTIONS_ACC_BEHINDJACKETNECK))
        b.add(
            "neck", b.fmt(gamelib::members::WorkerData::acca) + "_neck", gamelib::members::WorkerData::acca);
    // Comes in addition to the "_neck" piece, whichever of the three moments that one used, and
    // goes to the same part with the back flag raised.
    if (isSet(gamelib::members::WorkerData::acca)
        && has(gamelib::members::WorkerData::acca, gamelib::members::ClothingItem::OPTIONS_HAS_NECK)
        && has(gamelib::members::WorkerData::acca, gamelib::members::ClothingItem::OPTIONS_ACC_NECKHASBEHIND))
        b.addBack("neck", b.fmt(gamelib::members::WorkerData::acca) + "_neck_behind",
            gamelib::members::WorkerData::acca);
}

} // namespace workerdress
} // namespace tvmplus
