// game/catalog/ClothingTransforms.cpp: how clothing, hair and skin art,
// drawn in greys, takes its colours. A colour becomes a transform whose
// multipliers are its channels over 255, so grey art of value v shows v
// times the colour; with shading, the hand-set rows of data/shading.tsv
// replace it for the colours that look flat or muddy that way. A tinted
// part's "color1"-"color4" layers each take one colour slot of the SKU.
#include "game/catalog/CatalogueScan.h"
#include "gen/catalog/CatalogueLists.h"
#include "gen/errors/ErrorIds.h"
#include "gen/game/ClothingData.h"
#include "gen/game/ClothingItem.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/vm/core/ScriptObject.h"

#include <algorithm>
#include <iterator>

namespace tvmplus {

using namespace game;

namespace clothingtransforms {

// A slot's item flag and the layer it colours, slots 1 to 4 in order.
struct SlotLayer {
    bool (gamelib::ClothingItemSlotsAccess<>::*tints)() const;
    const char* layer;
};
constexpr SlotLayer kSlotLayers[] = {
    { &gamelib::ClothingItemSlotsAccess<>::tintColor1, "color1" },
    { &gamelib::ClothingItemSlotsAccess<>::tintColor2, "color2" },
    { &gamelib::ClothingItemSlotsAccess<>::tintColor3, "color3" },
    { &gamelib::ClothingItemSlotsAccess<>::tintDecalColor, "color4" },
};

} // namespace clothingtransforms

ScriptObject* ClothingData_createColorTransform(
    ScriptObject* self, double p_color, bool p_shading, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    // Only the low 24 bits of the wrapped integer feed the multipliers; the
    // shading rows match the Number itself.
    const uint32_t c = uint32_t(t->core()->atomToInt32(number(t, p_color)));
    double m[6]
        = { double((c >> 16) & 0xFF) / 255, double((c >> 8) & 0xFF) / 255, double(c & 0xFF) / 255, 0, 0, 0 };
    if (p_shading)
        for (const catalog::ShadingRow& row : catalog::kShadingRows)
            if (row.colour == p_color) {
                std::copy(std::begin(row.transform), std::end(row.transform), m);
                break;
            }
    return objectOf(construct(t, "vexa.geom.ColorTransform",
        { number(t, m[0]), number(t, m[1]), number(t, m[2]), number(t, 1), number(t, m[3]), number(t, m[4]),
            number(t, m[5]), number(t, 0) }));
}

void ClothingData_tintThumbnailPart(ScriptObject* self, bool p_isTinting, MovieClipObject* p_part,
    ScriptObject* p_item, String* p_sku, MethodEnv* env)
{
    if (!p_isTinting)
        return;
    Toplevel* t = self->toplevel();
    if (!p_part || !p_item)
        t->throwTypeError(errors::kError1009);
    gamelib::ClothingItemSlotsAccess<> item(p_item);
    const Atom part = p_part->toAtom();
    for (int slot = 1; slot <= 4; ++slot) {
        const clothingtransforms::SlotLayer& s = clothingtransforms::kSlotLayers[slot - 1];
        if (!(item.*s.tints)())
            continue;
        const Atom layer = call(t, part, "getChildByName", { textAtom(t, s.layer) });
        if (!objectOf(layer))
            continue;
        const double colour = ClothingData_getColorFromSKU(self, p_sku, slot, env);
        set(t, get(t, layer, "transform"), "colorTransform",
            ClothingData_createColorTransform(self, colour, true, env)->toAtom());
        // A layer that is no clip has no frames to follow.
        if (dynamic_cast<MovieClipObject*>(objectOf(layer)))
            call(t, layer, "gotoAndStop", { get(t, part, "currentFrame") });
    }
}

} // namespace tvmplus
