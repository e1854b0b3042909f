// game/shop/ShopScreenParts.h: what the shop screen's files share: its
// section tables, its reads of the game module and the step of the frame
// that follows the row's middle.
#pragma once

#include "game/shop/ShopParts.h"
#include "gen/game/GameMembers.h"
#include "gen/game/ShopScreen.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/vm/core/ScriptObject.h"

#include <iterator>
#include <string_view>

namespace tvmplus::shopscreen {

using Screen = gamelib::ShopScreenSlotsAccess<>;

// The sections in label order, each with its sub-sections (the first is
// where a visit starts) and the strip of tabs that shows them.
struct Section {
    std::string_view name;
    std::string_view upper;
    std::initializer_list<std::string_view> subsections;
    std::string_view firstChoice;
};
inline const Section kSections[] = {
    { "upgrades", gamelib::members::Challenge::UPGRADES, { "all" }, "all" },
    { "furniture", gamelib::members::Challenge::FURNITURE, { "all", "notowned", "owned" }, "all" },
    { "posters", "POSTERS", { "all", "notowned", "owned" }, "all" },
    { "wallpaper", "WALLPAPER", { "notowned" }, "notowned" },
    { "flooring", "FLOORING", { "notowned" }, "notowned" },
    { "clothing", gamelib::members::any::CLOTHING,
        { "all", "shirt", "pants", "jacket", "hat", "shoes", "acca", "accb", "accc", "accd" }, "all" },
};
inline constexpr int kSectionCount = int(std::size(kSections));
// The colour sets are made in this order ("shoes" before "hat") and found
// by their type, never by place.
inline constexpr std::string_view kColorSetTypes[]
    = { "all", "shirt", "pants", "jacket", "shoes", "hat", "acca", "accb", "accc", "accd" };

inline Atom moduleOf(ScriptObject* self)
{
    MovieClipObject* module = Screen(self).gameObj();
    return module ? module->toAtom() : kNullAtom;
}
inline Atom clipOf(ScriptObject* self)
{
    MovieClipObject* clip = Screen(self).clip();
    return clip ? clip->toAtom() : kNullAtom;
}
inline Atom hudOf(ScriptObject* self)
{
    MovieClipObject* hud = Screen(self).hudclip();
    return hud ? hud->toAtom() : kNullAtom;
}
inline Atom moduleField(ScriptObject* self, std::string_view name)
{
    return game::get(self->toplevel(), moduleOf(self), name);
}
inline std::string modeOf(ScriptObject* self)
{
    return shop::textOf(Screen(self).mode());
}
inline void playClick(ScriptObject* self)
{
    shop::playSound(self->toplevel(), moduleOf(self), "buttonclick.wav");
}
inline int sectionIndex(std::string_view name)
{
    for (int i = 0; i < kSectionCount; ++i)
        if (kSections[i].name == name)
            return i;
    return -1;
}

// The frame's step after the row moved: the item at the middle, when it
// changed, becomes the selected one and its details are shown.
void followCentre(ScriptObject* self);

} // namespace tvmplus::shopscreen
