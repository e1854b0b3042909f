// game/catalog/ClothingDecals.cpp: the names of a garment's art. An item's
// artwork is its tag, the shared tintable art of a tinted item, and for an
// item drawn apart for men and women the gendered name; a decal is the
// item's own, or the one a substitution row picks for the SKU's colours.
// A decal is dressing: whatever fails while it is made and laid on a part
// leaves the part as far as it got, and the garment is still drawn.
#include "game/catalog/CatalogueScan.h"
#include "game/catalog/ClothingScan.h"
#include "gen/game/ClothingData.h"
#include "gen/game/ClothingItem.h"
#include "gen/game/GameMembers.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/ScriptObject.h"

namespace tvmplus {

using namespace game;
using namespace catalog;

namespace clothingdecals {

bool isMale(const String* gender)
{
    return gender && gender->equalsLatin1("male");
}

Atom newClip(Toplevel* t, Atom name)
{
    return call(t, definition(t, "quillane.api.utils.ClipUtility"),
        gamelib::members::ClipUtility::getNewMovieClip, { name, kFalseAtom, kFalseAtom });
}

} // namespace clothingdecals

String* ClothingData_formatTag(ScriptObject* self, String* p_tag, String* p_gender, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    String* base = baseSKU(t, p_tag);
    const Atom item = clothingItemOf(t, self, base);
    if (!objectOf(item))
        return text(t, "");
    const Atom tintSKU = get(t, item, gamelib::members::ClothingItem::tintSKU);
    const Atom name = atomIsString(tintSKU) ? tintSKU : base->toAtom();
    if (!isText(get(t, item, gamelib::members::any::gender), "swap"))
        return atomPointer<String>(name);
    return join(t, { name, textAtom(t, clothingdecals::isMale(p_gender) ? "_M" : "_F") });
}

String* ClothingData_getDecalToUse(ScriptObject* self, ScriptObject* p_item, String* p_sku, MethodEnv* env)
{
    if (!p_item)
        return nullptr;
    gamelib::ClothingItemSlotsAccess<> item(p_item);
    String* decal = item.tintDecal();
    if (!decal)
        return nullptr;
    Toplevel* t = self->toplevel();
    double colours[4];
    for (int slot = 1; slot <= 4; ++slot)
        colours[slot - 1] = ClothingData_getColorFromSKU(self, p_sku, slot, env);
    ArrayObject* swaps = item.decalSwap();
    if (!swaps)
        return decal;
    const Atom list = swaps->toAtom();
    for (uint32_t i = 0, n = lengthOf(t, list); i < n; ++i) {
        const Atom entry = elementOf(t, list, i);
        // One named slot that matches is enough; -1 names no colour.
        bool matches = false;
        for (uint32_t slot = 0; slot < 4 && !matches; ++slot) {
            const double wanted = t->core()->atomToNumber(elementOf(t, entry, slot));
            matches = wanted > -1 && wanted == colours[slot];
        }
        if (matches) {
            const Atom name = elementOf(t, entry, 4);
            return atomIsString(name) ? atomPointer<String>(name) : nullptr;
        }
    }
    return decal;
}

void ClothingData_handleDecal(ScriptObject* self, MovieClipObject* p_part, ScriptObject* p_item,
    String* p_gender, String* p_partName, int32_t p_frame, String* p_sku, bool p_shiftDecalFrame,
    MethodEnv* env)
{
    Toplevel* t = self->toplevel();
    String* decal = ClothingData_getDecalToUse(self, p_item, p_sku, env);
    if (!decal || decal->length() == 0)
        return;
    const bool onHat = p_partName && p_partName->equalsLatin1("hat");
    const Atom symbol = onHat
        ? decal->toAtom()
        : join(t,
            { decal->toAtom(), textAtom(t, clothingdecals::isMale(p_gender) ? "_M_" : "_F_"),
                p_partName ? p_partName->toAtom() : textAtom(t, "null") })
              ->toAtom();
    try {
        const Atom clip = clothingdecals::newClip(t, symbol);
        if (!objectOf(clip))
            return;
        const Atom part = p_part ? p_part->toAtom() : kNullAtom;
        const Atom partFrame = get(t, part, "currentFrame");
        call(t, clip, "gotoAndStop", { partFrame });
        try {
            if (p_shiftDecalFrame && numberOf(t, clip, "totalFrames") == 4)
                call(t, clip, "gotoAndStop", { number(t, t->core()->atomToNumber(partFrame) + 2) });
        } catch (const ScriptException& e) {
            if (e.isUncatchable())
                throw;
        }
        if (gamelib::ClothingItemSlotsAccess<>(p_item).tintDecalColor())
            set(t, get(t, clip, "transform"), "colorTransform",
                ClothingData_createColorTransform(
                    self, ClothingData_getColorFromSKU(self, p_sku, 4, env), true, env)
                    ->toAtom());
        call(t, part, "addChild", { clip });
        if (p_frame != -1)
            call(t, clip, "gotoAndStop", { number(t, p_frame) });
    } catch (const ScriptException& e) {
        if (e.isUncatchable())
            throw;
    }
}

} // namespace tvmplus
