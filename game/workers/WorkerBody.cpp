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
constexpr const char* kDefaultShirt = "tint_tshirt_solid:W";

struct Body {
    const Dressing& d;

    Toplevel* t() const { return d.t; }
    bool has(const char* slot, const char* option) const { return d.has(slot, option); }
    bool set_(const char* slot) const { return d.isSet(slot); }
    std::string fmt(const char* slot) const { return d.fmt(d.slot(slot)); }
    Atom partOf(const char* name, const char* child = "") const { return d.part(name, child); }
    void layer(
        Atom part, const std::string& name, Atom sku, bool bitmap, double frame = -1, bool back = false) const
    {
        call(t(), d.me, gamelib::members::verodIred_models_Worker::addClothing,
            { part, d.text(name), number(t(), frame), sku, bitmap ? kTrueAtom : kFalseAtom,
                back ? kTrueAtom : kFalseAtom });
    }
    void add(const char* part, const std::string& name, const char* slot, bool bitmap = true) const
    {
        layer(partOf(part), name, d.slot(slot), bitmap);
    }
    void addBack(const char* part, const std::string& name, const char* slot) const
    {
        layer(partOf(part), name, d.slot(slot), true, -1, true);
    }
    // A slot naming no item (an empty one too) takes its default, except on
    // a dress form, whose record is never changed.
    void defaultSlot(const char* slot, const char* fallback) const
    {
        if (call(t(), d.data, gamelib::members::ClothingData::clothingExists, { d.slot(slot), kFalseAtom })
                != kTrueAtom
            && !d.mannequin)
            set(t(), d.record, slot, d.text(fallback));
    }
    bool jacketOrOveralls() const
    {
        return (set_("jacket") && !has("jacket", gamelib::members::ClothingItem::OPTIONS_IS_CROPPED_JACKET))
            || has("acca", gamelib::members::ClothingItem::OPTIONS_IS_OVERALLS);
    }
    bool glovesUnderSleeves() const
    {
        return has("accc", gamelib::members::ClothingItem::OPTIONS_ACCSTAYSBACK)
            || call(t(), d.me, gamelib::members::verodIred_models_Worker::hasClothingCondition,
                   { d.text("gloveflare") })
            == kTrueAtom
            || (has("shirt", gamelib::members::ClothingItem::OPTIONS_HAS_HOCKEYSLEEVES)
                && !has("jacket", gamelib::members::ClothingItem::OPTIONS_HIDE_SHIRTFOREARM));
    }

    void backAccessory() const;
    void replacementPants() const;
    void gloves(bool early) const;
    void shirt() const;
    void jacket() const;
};

void Body::backAccessory() const
{
    const std::string back = fmt("acca") + "_back";
    if (d.backwards && !has("acca", gamelib::members::ClothingItem::OPTIONS_ACCSTAYSBACK))
        add("front_acca", back, "acca");
    else if (has("acca", gamelib::members::ClothingItem::OPTIONS_ACCSTAYSBACK))
        addBack("body", back, "acca");
    else
        add("back_acca", back, "acca");
}

// A high skirt under a dress shows as plain pants in the skirt's first
// colour; the skirt itself is not drawn.
void Body::replacementPants() const
{
    std::string code = "tint_pants_1:";
    const Atom colours
        = call(t(), d.data, gamelib::members::ClothingData::getAllColorsFromSKU, { d.slot("pants") });
    if (!atomIsNullOrUndefined(colours) && d.numberOf(colours, "length") >= 1) {
        // The catalogue takes the colour as an unsigned integer.
        code += d.textOf(
            call(t(), d.data, gamelib::members::ClothingData::getCodeFromColor, { get(t(), colours, "0") }));
    } else {
        code += "K";
    }
    const Atom sku = d.text(code);
    layer(partOf("body"), d.fmt(sku), sku, true);
}

void Body::gloves(bool early) const
{
    const std::string g = fmt("accc");
    const Atom sku = d.slot("accc");
    const bool longGloves = has("accc", gamelib::members::ClothingItem::SHIRT_LONG);
    const bool alt = has("accc", gamelib::members::ClothingItem::OPTIONS_HAS_ALTERNATEGLOVE)
        && (early || has("jacket", gamelib::members::ClothingItem::OPTIONS_HAS_FOREARM));
    const bool oneArm = has("accc", gamelib::members::ClothingItem::OPTIONS_ONLYONEARM);
    const auto arm = [&](bool front) {
        const char* forearm = front ? "front_forearm" : "back_forearm";
        const char* hand = front ? "front_hand" : "back_hand";
        if (longGloves) {
            layer(partOf(forearm), g + "_forearm", sku, true);
            layer(partOf(front ? "front_bicep" : "back_bicep"), g + "_upperarm", sku, true);
        } else {
            layer(partOf(forearm), alt ? g + "_alternate" : g, sku, true);
        }
        if (has("accc", gamelib::members::ClothingItem::OPTIONS_HAS_CUFF))
            layer(partOf(hand, "cuffholder"), g + "_cuff", sku, false);
        if (has("accc", gamelib::members::ClothingItem::OPTIONS_HAS_HAND))
            layer(partOf(hand, "gloveholder"), g + (front ? "_hand" : "_hand2"), sku, false,
                d.numberOf(d.me,
                    front ? gamelib::members::verodIred_models_Worker::lastFrontHandFrame
                          : gamelib::members::verodIred_models_Worker::lastBackHandFrame));
    };
    arm(true);
    if (!oneArm)
        arm(false);
}

void Body::shirt() const
{
    const std::string s = fmt("shirt");
    if (!has("jacket", gamelib::members::ClothingItem::OPTIONS_HIDE_SHIRTBODY)) {
        const bool alternate = has("shirt", gamelib::members::ClothingItem::OPTIONS_HAS_ALTERNATEBODY)
            && (jacketOrOveralls() || has("pants", gamelib::members::ClothingItem::OPTIONS_IS_HIGHSKIRT));
        add("body", s + (alternate ? "_body_alternate" : "_body"), "shirt");
    }
    if (has("shirt", gamelib::members::ClothingItem::OPTIONS_HAS_NECK)
        && !has("jacket", gamelib::members::ClothingItem::OPTIONS_HIDE_SHIRTNECK)
        && !has("acca", gamelib::members::ClothingItem::OPTIONS_HIDE_SHIRTNECK)) {
        const bool alternate = has("jacket", gamelib::members::ClothingItem::OPTIONS_HAS_NECK)
            && has("shirt", gamelib::members::ClothingItem::OPTIONS_HAS_ALTERNATECOLLAR);
        add("neck", s + (alternate ? "_neck_alternate" : "_neck"), "shirt");
    }
    bool didUseForearm = false;
    if (has("shirt", gamelib::members::ClothingItem::OPTIONS_HAS_FOREARM)
        && !has("jacket", gamelib::members::ClothingItem::OPTIONS_HIDE_SHIRTFOREARM)
        && !has("acca", gamelib::members::ClothingItem::OPTIONS_HIDE_SHIRTFOREARM)
        && (!has("jacket", gamelib::members::ClothingItem::OPTIONS_HIDE_IRREGULARFOREARM)
            || (!has("shirt", gamelib::members::ClothingItem::OPTIONS_HAS_HOCKEYSLEEVES)
                && !has("shirt", gamelib::members::ClothingItem::OPTIONS_HAS_FLAREDSLEEVES)
                && !has("shirt", gamelib::members::ClothingItem::OPTIONS_HAS_ROLLEDSLEEVES)))) {
        add("front_forearm", s + "_forearm", "shirt");
        add("back_forearm", s + "_forearm", "shirt");
        didUseForearm = true;
    }
    if (has("shirt", gamelib::members::ClothingItem::OPTIONS_HAS_BICEP)
        && (!has("jacket", gamelib::members::ClothingItem::OPTIONS_HIDE_SHIRTBICEP)
            || (didUseForearm
                && !has("jacket", gamelib::members::ClothingItem::OPTIONS_HIDE_IRREGULARFOREARM)))
        && !has("acca", gamelib::members::ClothingItem::OPTIONS_HIDE_SHIRTBICEP)) {
        add("front_bicep", s + "_upperarm", "shirt");
        add("back_bicep", s + "_upperarm", "shirt");
    }
    if (has("shirt", gamelib::members::ClothingItem::OPTIONS_HAS_CUFF)
        && !has("jacket", gamelib::members::ClothingItem::OPTIONS_HIDE_SHIRTFOREARM)
        && !has("acca", gamelib::members::ClothingItem::OPTIONS_HIDE_SHIRTFOREARM)) {
        layer(partOf("front_hand", "cuffholder"), s + "_cuff", d.slot("shirt"), false);
        layer(partOf("back_hand", "cuffholder"), s + "_cuff", d.slot("shirt"), false);
    }
}

void Body::jacket() const
{
    const std::string j = fmt("jacket");
    add("body", j + "_body", "jacket");
    if (has("jacket", gamelib::members::ClothingItem::OPTIONS_HAS_NECK)
        && !has("shirt", gamelib::members::ClothingItem::OPTIONS_HIDE_JACKETNECK)
        && !has("acca", gamelib::members::ClothingItem::OPTIONS_HIDE_JACKETNECK))
        add("neck", j + "_neck", "jacket");
    if (has("jacket", gamelib::members::ClothingItem::OPTIONS_HAS_BICEP)) {
        add("front_bicep", j + "_upperarm", "jacket");
        add("back_bicep", j + "_upperarm", "jacket");
    }
    if (has("jacket", gamelib::members::ClothingItem::OPTIONS_HAS_FOREARM)) {
        add("front_forearm", j + "_forearm", "jacket");
        add("back_forearm", j + "_forearm", "jacket");
    }
    if (has("jacket", gamelib::members::ClothingItem::OPTIONS_HAS_CUFF)) {
        layer(partOf("front_hand", "cuffholder"), j + "_cuff", d.slot("jacket"), false);
        layer(partOf("back_hand", "cuffholder"), j + "_cuff", d.slot("jacket"), false);
    }
}

} // namespace workerbody

namespace workerdress {

using namespace workerbody;

void dressShoes(ScriptObject*, const Dressing& d, MethodEnv*)
{
    Toplevel* t = d.t;
    const Atom feet[] = { d.part("front_foot"), d.part("back_foot") };
    for (const Atom foot : feet)
        call(t, d.me, gamelib::members::verodIred_models_Worker::removeExistingClothing, { foot });
    const Atom shoes = d.slot("shoes");
    bool skinShows = true;
    if (d.isSet("shoes")) {
        const std::string art = d.fmt(shoes);
        for (const Atom foot : feet)
            Body { d }.layer(foot, art, shoes, false, d.backwards ? 4 : 1);
        skinShows = d.hasSku(shoes, gamelib::members::ClothingItem::OPTIONS_IS_SANDALS);
    }
    for (const Atom foot : feet) {
        const Atom skin = get(t, foot, "skin");
        set(t, skin, "visible", skinShows ? kTrueAtom : kFalseAtom);
        call(t, skin, "stop");
    }
}

void dressBody(ScriptObject*, const Dressing& d, MethodEnv*)
{
    Toplevel* t = d.t;
    const Body b { d };
    for (const auto& [name, child] : kBodyParts)
        call(t, d.me, gamelib::members::verodIred_models_Worker::removeExistingClothing,
            { d.part(name, child) });
    const auto has = [&](const char* slot, const char* option) { return b.has(slot, option); };
    const auto isSet = [&](const char* slot) { return b.set_(slot); };
    const bool hidePants = has("jacket", gamelib::members::ClothingItem::OPTIONS_HIDE_PANTS);

    if (isSet("acca") && has("acca", gamelib::members::ClothingItem::OPTIONS_HAS_BACKBODY))
        b.backAccessory();
    b.defaultSlot("pants", kDefaultPants);
    if (isSet("pants") && !has("jacket", gamelib::members::ClothingItem::OPTIONS_HIDE_PANTS)
        && (!has("pants", gamelib::members::ClothingItem::OPTIONS_IS_HIGHSKIRT)
            || has("shirt", gamelib::members::ClothingItem::OPTIONS_IS_DRESS))) {
        if (has("pants", gamelib::members::ClothingItem::OPTIONS_IS_HIGHSKIRT)
            && has("shirt", gamelib::members::ClothingItem::OPTIONS_IS_DRESS))
            b.replacementPants();
        else
            b.add("body", b.fmt("pants"), "pants");
    }
    if (isSet("accb") && !has("acca", gamelib::members::ClothingItem::OPTIONS_ACCBEHINDBELT) && !hidePants
        && !has("pants", gamelib::members::ClothingItem::OPTIONS_IS_HIGHSKIRT))
        b.add("body", b.fmt("accb"), "accb");
    if (isSet("acca") && has("acca", gamelib::members::ClothingItem::OPTIONS_HAS_NECK)
        && has("acca", gamelib::members::ClothingItem::OPTIONS_BEHINDCOLLAR))
        b.add("neck", b.fmt("acca") + "_neck", "acca");
    if (isSet("accc") && b.glovesUnderSleeves())
        b.gloves(true);
    b.defaultSlot("shirt", kDefaultShirt);
    if (isSet("shirt"))
        b.shirt();
    if (isSet("accc") && !b.glovesUnderSleeves())
        b.gloves(false);
    const bool highSkirtAlone = has("pants", gamelib::members::ClothingItem::OPTIONS_IS_HIGHSKIRT)
        && !has("shirt", gamelib::members::ClothingItem::OPTIONS_IS_DRESS);
    if (isSet("acca") && has("acca", gamelib::members::ClothingItem::OPTIONS_ACC_BEHINDJACKET)
        && has("acca", gamelib::members::ClothingItem::OPTIONS_IS_OVERALLS) && highSkirtAlone
        && has("acca", gamelib::members::ClothingItem::OPTIONS_HAS_FRONTBODY)) {
        game::logDebug(t, game::text(t, "(overalls behind high skirt)"));
        b.add("body", b.fmt("acca") + "_front", "acca");
    }
    if (isSet("pants") && !has("jacket", gamelib::members::ClothingItem::OPTIONS_HIDE_PANTS)
        && highSkirtAlone) {
        const bool alternate
            = has("pants", gamelib::members::ClothingItem::OPTIONS_HAS_ALTERNATEBODY) && b.jacketOrOveralls();
        b.add("body", b.fmt("pants") + (alternate ? "_alternate" : ""), "pants");
    }
    if (!has("acca", gamelib::members::ClothingItem::OPTIONS_ACCBEHINDBELT) && highSkirtAlone
        && !has("jacket", gamelib::members::ClothingItem::OPTIONS_HIDE_PANTS) && isSet("accb"))
        b.add("body", b.fmt("accb") + "_high", "accb");
    if (isSet("acca") && has("acca", gamelib::members::ClothingItem::OPTIONS_ACC_BEHINDJACKET)
        && (!has("acca", gamelib::members::ClothingItem::OPTIONS_IS_OVERALLS)
            || (!has("shirt", gamelib::members::ClothingItem::OPTIONS_IS_DRESS)
                && !has("pants", gamelib::members::ClothingItem::OPTIONS_IS_HIGHSKIRT)))
        && has("acca", gamelib::members::ClothingItem::OPTIONS_HAS_FRONTBODY)) {
        game::logDebug(t, game::text(t, "(Overalls in front)"));
        b.add("body", b.fmt("acca") + "_front", "acca");
    }
    if (isSet("acca") && has("acca", gamelib::members::ClothingItem::OPTIONS_HAS_NECK)
        && !has("acca", gamelib::members::ClothingItem::OPTIONS_BEHINDCOLLAR)
        && has("acca", gamelib::members::ClothingItem::OPTIONS_ACC_BEHINDJACKETNECK))
        b.add("neck", b.fmt("acca") + "_neck", "acca");
    if (has("acca", gamelib::members::ClothingItem::OPTIONS_ACCBEHINDBELT)
        && !has("jacket", gamelib::members::ClothingItem::OPTIONS_HIDE_PANTS) && isSet("accb"))
        b.add("body",
            b.fmt("accb")
                + (has("pants", gamelib::members::ClothingItem::OPTIONS_IS_HIGHSKIRT) ? "_high" : ""),
            "accb");
    if (isSet("jacket"))
        b.jacket();
    if (isSet("acca") && !has("acca", gamelib::members::ClothingItem::OPTIONS_ACC_BEHINDJACKET)
        && has("acca", gamelib::members::ClothingItem::OPTIONS_HAS_FRONTBODY))
        b.add("body", b.fmt("acca") + "_front", "acca");
    if (isSet("acca") && has("acca", gamelib::members::ClothingItem::OPTIONS_HAS_NECK)
        && !has("acca", gamelib::members::ClothingItem::OPTIONS_BEHINDCOLLAR)
        && !has("acca", gamelib::members::ClothingItem::OPTIONS_ACC_BEHINDJACKETNECK))
        b.add("neck", b.fmt("acca") + "_neck", "acca");
    if (isSet("acca") && has("acca", gamelib::members::ClothingItem::OPTIONS_HAS_NECK)
        && has("acca", gamelib::members::ClothingItem::OPTIONS_ACC_NECKHASBEHIND))
        b.addBack("neck", b.fmt("acca") + "_neck_behind", "acca");
}

} // namespace workerdress
} // namespace tvmplus
