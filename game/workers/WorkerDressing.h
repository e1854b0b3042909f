// game/workers/WorkerDressing.h: what the clothing rebuild's three files
// share: the avatar, its model, record and catalogue read once per call,
// and the catalogue questions they ask of the record's slots.
#pragma once

#include "game/core/ScriptCalls.h"
#include "game/workers/WorkerParts.h"
#include "gen/game/GameMembers.h"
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

// What a look's rebuild learns of one SKU from the catalogue.
struct SkuFacts {
    bool found = false; // an item bears the SKU's base tag
    uint32_t options = 0;
    bool tinting = false;
    bool zones[4] = {}; // the item tints colour 1, 2, 3, the decal's colour
    bool decal = false; // the item has a decal
};

// The catalogue's answers about the SKUs of one look. Within one rebuild the
// catalogue and the SKUs' meanings stay as they are, while the same SKU is
// asked about for each of its layers (a shirt has up to eight), and each
// answer is a walk of the catalogue.
struct CatalogueAnswers {
    std::unordered_map<std::string, SkuFacts> skus;
    std::unordered_map<std::string, std::string> tags; // SKU, newline, gender
    std::unordered_map<std::string, double> colours; // SKU, newline, zone
    std::unordered_map<std::string, std::string> decals; // SKU: the decal getDecalToUse names
    std::unordered_map<std::string_view, uint32_t> constants;
};

// While one is open for an avatar, the rebuild calls made on that avatar
// (the look's three, each layer's) share one set of answers.
class LookScope {
public:
    explicit LookScope(Atom avatar)
        : m_avatar(avatar)
        , m_previous(s_current)
    {
        s_current = this;
    }
    ~LookScope() { s_current = m_previous; }
    LookScope(const LookScope&) = delete;
    LookScope& operator=(const LookScope&) = delete;

    static CatalogueAnswers* answersFor(Atom avatar)
    {
        for (LookScope* scope = s_current; scope; scope = scope->m_previous)
            if (scope->m_avatar == avatar)
                return &scope->m_answers;
        return nullptr;
    }

private:
    Atom m_avatar;
    LookScope* m_previous;
    CatalogueAnswers m_answers;
    static inline thread_local LookScope* s_current = nullptr;
};

struct Dressing {
    explicit Dressing(ScriptObject* self)
        : t(self->toplevel())
        , me(self->toAtom())
    {
        workerparts::Slots slots(self);
        module = workerparts::atomOf(slots.gameObj());
        data = game::get(t, module, gamelib::members::GameModule::clothingData);
        model = workerparts::atomOf(slots.clip());
        record = workerparts::atomOf(slots.workerData());
        backwards = slots.backwards();
        flipped = slots.flipped();
        mannequin = slots.isMannequin();
        CatalogueAnswers* shared = LookScope::answersFor(me);
        m_answers = shared ? shared : &m_own;
    }

    Toplevel* t;
    Atom me;
    Atom module;
    Atom data;
    Atom model;
    Atom record;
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
    bool isMale() const { return textOf(slot(gamelib::members::WorkerData::gender)) == "male"; }
    // The catalogue's facts of a non-empty SKU: its item read once
    // (getItemFromSKU, clothingIsTinting, the item's options and tint flags).
    const SkuFacts& facts(Atom sku) const
    {
        const std::string code = textOf(sku);
        auto known = m_answers->skus.find(code);
        if (known != m_answers->skus.end())
            return known->second;
        SkuFacts facts;
        const Atom item = game::call(t, data, gamelib::members::ClothingData::getItemFromSKU, { sku });
        if (!atomIsNullOrUndefined(item)) {
            facts.found = true;
            facts.options = uint32_t(
                t->core()->atomToNumber(game::get(t, item, gamelib::members::ClothingItem::options)));
            // The catalogue's clothingIsTinting asks the same item.
            facts.tinting = game::call(t, item, gamelib::members::ClothingItem::isTinting) == kTrueAtom;
            constexpr const char* kZoneFlags[] = { gamelib::members::ClothingItem::tintColor1,
                gamelib::members::ClothingItem::tintColor2, gamelib::members::ClothingItem::tintColor3,
                gamelib::members::ClothingItem::tintDecalColor };
            for (int k = 0; k < 4; ++k)
                facts.zones[k] = game::get(t, item, kZoneFlags[k]) == kTrueAtom;
            facts.decal
                = !atomIsNullOrUndefined(game::get(t, item, gamelib::members::ClothingItem::tintDecal));
        }
        return m_answers->skus.emplace(code, facts).first->second;
    }
    // Whether the item of that SKU carries every bit of the option; false for
    // an empty SKU or one that names no item (the catalogue's
    // clothingHasOption, from the item's options read once).
    bool hasSku(Atom sku, const char* option) const
    {
        if (textOf(sku).empty())
            return false;
        const SkuFacts& known = facts(sku);
        if (!known.found)
            return false;
        auto bits = m_answers->constants.find(option);
        if (bits == m_answers->constants.end())
            bits = m_answers->constants
                       .emplace(option, uint32_t(t->core()->atomToNumber(game::get(t, items(), option))))
                       .first;
        return (known.options & bits->second) == bits->second;
    }
    bool has(std::string_view slotName, const char* option) const { return hasSku(slot(slotName), option); }
    // The art name of an SKU for the record's gender.
    std::string fmt(Atom sku) const
    {
        const Atom gender = slot(gamelib::members::WorkerData::gender);
        const std::string key = textOf(sku) + "\n" + textOf(gender);
        auto known = m_answers->tags.find(key);
        if (known == m_answers->tags.end())
            known = m_answers->tags
                        .emplace(key,
                            textOf(game::call(
                                t, data, gamelib::members::ClothingData::formatTag, { sku, gender })))
                        .first;
        return known->second;
    }
    // The colour of the SKU's k-th code (getColorFromSKU).
    Atom colour(Atom sku, int k) const
    {
        const std::string key = textOf(sku) + "\n" + std::to_string(k);
        auto known = m_answers->colours.find(key);
        if (known == m_answers->colours.end())
            known
                = m_answers->colours
                      .emplace(key,
                          t->core()->atomToNumber(game::call(t, data,
                              gamelib::members::ClothingData::getColorFromSKU, { sku, game::number(t, k) })))
                      .first;
        return game::number(t, known->second);
    }
    // The decal the catalogue names for a text SKU's item (getDecalToUse,
    // which reads the SKU's four colours), as text.
    std::string decal(Atom item, Atom sku) const
    {
        const std::string code = textOf(sku);
        auto known = m_answers->decals.find(code);
        if (known == m_answers->decals.end())
            known = m_answers->decals
                        .emplace(code,
                            textOf(game::call(
                                t, data, gamelib::members::ClothingData::getDecalToUse, { item, sku })))
                        .first;
        return known->second;
    }
    Atom text(std::string_view value) const { return game::textAtom(t, value); }
    // The library's clip maker, read once a call (most calls make a layer).
    Atom clips() const
    {
        if (m_clips == kUndefinedAtom)
            m_clips = game::definition(t, "quillane.api.utils.ClipUtility");
        return m_clips;
    }
    // A fresh instance of a library symbol that takes no pointer input.
    Atom newClip(Atom name) const
    {
        return game::call(
            t, clips(), gamelib::members::ClipUtility::getNewMovieClip, { name, kFalseAtom, kFalseAtom });
    }
    Atom newClip(const std::string& name) const { return newClip(text(name)); }
    // The shaded catalogue tint of a colour on a clip.
    void tint(Atom clip, Atom colour) const
    {
        const Atom transform
            = game::call(t, me, gamelib::members::any::createColorTransform, { colour, kTrueAtom });
        game::set(t, game::get(t, clip, "transform"), "colorTransform", transform);
    }
    Atom part(std::string_view name, std::string_view path = {}) const
    {
        return workerparts::part(t, model, name, path);
    }

private:
    // ClothingItem, whose option constants an option test reads once a look.
    Atom items() const
    {
        if (m_items == kUndefinedAtom)
            m_items = game::definition(t, "verodIred.data.ClothingItem");
        return m_items;
    }

    mutable Atom m_items = kUndefinedAtom;
    mutable Atom m_clips = kUndefinedAtom;
    mutable CatalogueAnswers m_own;
    CatalogueAnswers* m_answers = nullptr;
};

struct Dressing;
// The shoes half and the body half of the rebuild (WorkerBody.cpp).
void dressShoes(ScriptObject* self, const Dressing& d, MethodEnv* env);
void dressBody(ScriptObject* self, const Dressing& d, MethodEnv* env);

} // namespace tvmplus::workerdress
