// game/workers/WorkerDressing.h: what the clothing rebuild's three files
// share: the avatar, its model, record and catalogue read once per call,
// and the catalogue questions they ask of the record's slots.
#pragma once

#include "game/core/ScriptCalls.h"
#include "game/workers/WorkerParts.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tvmplus {
class MethodEnv;
}

namespace tvmplus::workerdress {

inline std::string textOf(Toplevel* t, Atom value)
{
    if (atomIsNullOrUndefined(value))
        return {};
    return StringUtf8Copy(t->core()->atomToString(value)).c_str();
}

struct Dressing {
    explicit Dressing(ScriptObject* self)
        : t(self->toplevel())
        , me(self->toAtom())
    {
        workerparts::Slots slots(self);
        module = workerparts::atomOf(slots.gameObj());
        data = game::get(t, module, "clothingData");
        model = workerparts::atomOf(slots.clip());
        record = workerparts::atomOf(slots.workerData());
        items = game::definition(t, "verodIred.data.ClothingItem");
        clips = game::definition(t, "quillane.api.utils.ClipUtility");
        backwards = slots.backwards();
        flipped = slots.flipped();
        mannequin = slots.isMannequin();
    }

    Toplevel* t;
    Atom me;
    Atom module;
    Atom data;
    Atom model;
    Atom record;
    Atom items;
    Atom clips;
    bool backwards;
    bool flipped;
    bool mannequin;

    std::string textOf(Atom value) const { return workerdress::textOf(t, value); }
    double numberOf(Atom object, std::string_view name) const
    {
        return t->core()->atomToNumber(game::get(t, object, name));
    }
    // A slot of the record as it stands now ("" for none).
    Atom slot(std::string_view name) const { return game::get(t, record, name); }
    bool isSet(std::string_view name) const { return !textOf(slot(name)).empty(); }
    bool isMale() const { return textOf(slot("gender")) == "male"; }
    // Whether the item of that SKU carries every bit of the option; false for
    // an empty SKU or one that names no item.
    // The catalogue's answer (clothingHasOption), from the item's options
    // looked up once per SKU and rebuild: a rebuild asks some hundred
    // questions of a dozen SKUs.
    bool hasSku(Atom sku, const char* option) const
    {
        const std::string code = textOf(sku);
        if (code.empty())
            return false;
        auto known = m_options.find(code);
        if (known == m_options.end()) {
            const Atom item = game::call(t, data, "getItemFromSKU", { sku });
            const int64_t options = atomIsNullOrUndefined(item)
                ? -1
                : int64_t(uint32_t(t->core()->atomToNumber(game::get(t, item, "options"))));
            known = m_options.emplace(code, options).first;
        }
        if (known->second < 0)
            return false;
        auto bits = m_constants.find(option);
        if (bits == m_constants.end())
            bits = m_constants.emplace(option, uint32_t(t->core()->atomToNumber(game::get(t, items, option))))
                       .first;
        return (uint32_t(known->second) & bits->second) == bits->second;
    }
    bool has(std::string_view slotName, const char* option) const { return hasSku(slot(slotName), option); }
    // The art name of an SKU for the record's gender.
    std::string fmt(Atom sku) const
    {
        return textOf(game::call(t, data, "formatTag", { sku, slot("gender") }));
    }
    Atom text(std::string_view value) const { return game::textAtom(t, value); }
    // A fresh instance of a library symbol that takes no pointer input.
    Atom newClip(const std::string& name) const
    {
        return game::call(t, clips, "getNewMovieClip", { text(name), kFalseAtom, kFalseAtom });
    }
    // The shaded catalogue tint of a colour on a clip.
    void tint(Atom clip, Atom colour) const
    {
        const Atom transform = game::call(t, me, "createColorTransform", { colour, kTrueAtom });
        game::set(t, game::get(t, clip, "transform"), "colorTransform", transform);
    }
    Atom part(std::string_view name, std::string_view path = {}) const
    {
        return workerparts::part(t, model, name, path);
    }

private:
    mutable std::unordered_map<std::string, int64_t> m_options; // -1: no item
    mutable std::unordered_map<std::string_view, uint32_t> m_constants;
};

struct Dressing;
// The shoes half and the body half of the rebuild (WorkerBody.cpp).
void dressShoes(ScriptObject* self, const Dressing& d, MethodEnv* env);
void dressBody(ScriptObject* self, const Dressing& d, MethodEnv* env);

} // namespace tvmplus::workerdress
