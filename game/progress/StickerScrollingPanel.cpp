// game/progress/StickerScrollingPanel.cpp: one badge panel of the album's
// list: its number and title, task and tally, and its earned, new, viewed,
// locked and selected looks.
#include "gen/game/StickerScrollingPanel.h"
#include "game/core/GameLog.h"
#include "game/progress/AlbumParts.h"
#include "game/progress/BadgeParts.h"
#include "gen/game/GameMembers.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

namespace tvmplus {

namespace progress_panel {

using album::Obj;

// Each accessor looks its property up again on every call, so a Panel made at the top of a method
// still sees a clip or gameObj stored later in that method.
struct Panel : Obj {
    explicit Panel(ScriptObject* self)
        : Obj(self)
    {
    }
    Atom module() const { return (*this)[gamelib::members::any::gameObj]; }
    Obj clip() const { return at(gamelib::members::any::clip); }
    Obj part(std::string_view name) const { return clip().at(name); }
    Obj user() const { return Obj(t, game::get(t, module(), "userData")); }
    Obj badges() const
    {
        return Obj(t, game::get(t, module(), gamelib::members::GameModule::challengeManager));
    }
};

// The star's stop and play may fail on art without them; drawing goes on.
template <typename Step> void quietly(Step step)
{
    try {
        step();
    } catch (const ScriptException& e) {
        // Only ordinary script errors are dropped. One marked uncatchable goes on up to the
        // caller.
        if (e.isUncatchable())
            throw;
    }
}

void hideStar(const Panel& p)
{
    // The star and its nested bg are stopped in separate guarded steps, so a failure in the first
    // neither skips the second nor keeps the star from being hidden.
    const Obj star = p.part("newstar");
    quietly([&] { star.call("stop"); });
    quietly([&] { star.at(gamelib::members::HotshotEnemy::bg).call("stop"); });
    star.putBool("visible", false);
}

void colour(const Obj& field, double rgb)
{
    field.put("textColor", rgb);
}

} // namespace progress_panel

using album::Obj;
using progress_panel::Panel;

void StickerScrollingPanel_construct(ScriptObject* self, MovieClipObject* p_gameObj,
    MovieClipObject* p_container, double p_x, double p_y, double p_index, Atom p_data, bool p_isSelected,
    MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    const Panel p(self);
    // A null pointer has no toAtom to call, so it is stored as script null.
    p.put(gamelib::members::any::gameObj, p_gameObj ? p_gameObj->toAtom() : kNullAtom);
    p.put(gamelib::members::any::container, p_container ? p_container->toAtom() : kNullAtom);
    p.put("x", p_x);
    p.put("y", p_y);
    p.put("index", p_index);
    p.put("data", p_data);
    p.putBool(gamelib::members::any::isSelected, p_isSelected);
    // This has to come last: setupPanel takes the position, container, data and selection from the
    // properties stored above.
    p.call(gamelib::members::any::setupPanel);
}

void StickerScrollingPanel_setupPanel(ScriptObject* self, MethodEnv*)
{
    const Panel p(self);
    const Obj clip(p.t, game::construct(p.t, "sticker_info_panel"));
    p.put(gamelib::members::any::clip, clip.me);
    // Neither the clip nor its children take mouse input. The set listens for presses on its own
    // clip and finds the panel meant by distance, in StickerScrollingSet_selectNearestThumb.
    clip.putBool("mouseEnabled", false);
    clip.putBool("mouseChildren", false);
    clip.put("x", p["x"]);
    clip.put("y", p["y"]);
    p.at(gamelib::members::any::container).call("addChild", { clip.me });
    // With null data the clip is on the display list but unfilled until a later updateContent.
    // StickerScrollingSet_setupScreen builds its panels this way and fills them in a second pass.
    if (!atomIsNullOrUndefined(p["data"]))
        p.call(gamelib::members::any::updateContent,
            { p["data"], p["index"], p[gamelib::members::any::isSelected], kFalseAtom });
}

void StickerScrollingPanel_updateContent(
    ScriptObject* self, Atom p_newData, double p_newIndex, bool p_selected, bool p_keepData, MethodEnv*)
{
    const Panel p(self);
    // With p_keepData the stored data stays and is drawn again. An undefined value is stored as
    // null.
    if (!p_keepData)
        p.put("data", p_newData == kUndefinedAtom ? kNullAtom : p_newData);
    // An index of -1 means "leave the stored one"; other values, negative ones included, replace
    // it.
    if (p_newIndex != -1)
        p.put("index", p_newIndex);
    // Data without a badgeIndex leaves the old texts standing, though the selected look below is
    // still set.
    if (badgeparts::present(p.t, p["data"], "badgeIndex"))
        p.call(gamelib::members::StickerScrollingPanel::populateData);
    // This must follow populateData, which hides the hilite; in the other order a selected panel
    // would lose its mark.
    p.call(p_selected ? gamelib::members::any::selectThumb : gamelib::members::any::deselectThumb);
}

void StickerScrollingPanel_populateData(ScriptObject* self, MethodEnv*)
{
    const Panel p(self);
    Toplevel* t = p.t;
    const double n = album::toNumber(t, game::get(t, p["data"], "badgeIndex"));
    const Obj clip = p.clip();
    // A badgeIndex of -1 marks a position off either end of the list. The whole clip is hidden and
    // its parts keep their old contents until a real badge shows it again.
    if (n == -1) {
        clip.putBool("visible", false);
        return;
    }
    clip.putBool("visible", true);
    const Atom index = album::number(t, n);
    const std::string num = badgeparts::badgeNumber(n);
    const Obj badges = p.badges();
    const Obj title = p.part("title_txt"), description = p.part("description_txt"),
              tally = p.part("tally_txt");
    title.put("text",
        game::join(t,
            { game::textAtom(t, num + "  "),
                badges.call(gamelib::members::ChallengeManager::getChallengeTitle, { index }) })
            ->toAtom());
    description.put(
        "text", badges.call(gamelib::members::ChallengeManager::getChallengeDescription, { index }));
    progress_panel::colour(description, 0x4A4A4A);
    tally.put("text", badges.call(gamelib::members::ChallengeManager::getBadgeTallyString, { index }));
    p.part("hilite").putBool("visible", false);
    // The panel is reused for one badge after another, so the flag is cleared here and set again
    // only for a quest badge not yet viewed.
    p.putBool(gamelib::members::StickerScrollingPanel::isNew, false);
    const bool earned = album::truth(t, p.user().call(gamelib::members::UserData::hasBadge, { index }));
    // Both branches set the same parts (background frame, title position and colour, checkmark,
    // tally) so that nothing of the previous badge's look remains. The star of an unearned badge
    // is settled further down.
    if (earned) {
        p.part("bg").frame(2);
        title.put("x", 15.0);
        progress_panel::colour(title, 0xFF8417);
        p.part("checkmark").putBool("visible", true);
        tally.putBool("visible", false);
        progress_panel::hideStar(p);
    } else {
        p.part("bg").frame(1);
        title.put("x", 4.0);
        progress_panel::colour(title, 0x1E6669);
        p.part("checkmark").putBool("visible", false);
        tally.putBool("visible", true);
    }
    // The locked look is laid over whichever look was just set. It replaces the texts and their
    // colours, while the background frame, title position and checkmark stay as they were.
    if (album::truth(t, badges.call(gamelib::members::ChallengeManager::shouldLockBadge, { index }))) {
        title.putText("text", num + "  (Hidden Achievement)");
        progress_panel::colour(title, 0x666666);
        description.putText("text", "You don't have everything available to earn this Sticker yet!");
        progress_panel::colour(description, 0x999999);
        tally.putText("text", "");
        progress_panel::hideStar(p);
        return;
    }
    if (earned)
        return;
    const Obj star = p.part("newstar");
    if (album::truth(t, badges.call(gamelib::members::ChallengeManager::getBadgeIsQuest, { index }))) {
        star.putBool("visible", true);
        // A quest badge shows its star either way: on frame 1 until it has been viewed, on frame 2
        // afterwards.
        if (!album::truth(t, p.user().call(gamelib::members::UserData::hasViewedBadge, { index }))) {
            progress_panel::quietly([&] { star.frame(1); });
            const Obj bg = star.at(gamelib::members::HotshotEnemy::bg);
            // The nested bg may be missing. Where it exists it is animated only if isIOS is true,
            // and stopped otherwise.
            if (!bg.null())
                progress_panel::quietly([&] {
                    bg.call(album::truth(t, game::get(t, p.module(), gamelib::members::GameModule::isIOS))
                            ? "play"
                            : "stop");
                });
            // The set's updateScrolling looks at this flag and calls markAsViewed once the panel
            // lies fully inside the view.
            p.putBool(gamelib::members::StickerScrollingPanel::isNew, true);
        } else {
            progress_panel::quietly([&] { star.frame(2); });
        }
        title.put("x", 15.0);
        return;
    }
    progress_panel::hideStar(p);
}

void StickerScrollingPanel_markAsViewed(ScriptObject* self, MethodEnv*)
{
    const Panel p(self);
    Toplevel* t = p.t;
    try {
        if (!p.truth(gamelib::members::StickerScrollingPanel::isNew))
            return;
        // The flag drops before the user data is touched, so if setViewedBadge throws, the error
        // is logged once and not on every scroll update. The star keeps its look until
        // populateData next runs.
        p.putBool(gamelib::members::StickerScrollingPanel::isNew, false);
        const Atom index = game::get(t, p["data"], "badgeIndex");
        p.user().call(gamelib::members::UserData::setViewedBadge, { index });
        game::logDebug(t, game::join(t, { game::textAtom(t, "You have viewed "), index }));
    } catch (const ScriptException& e) {
        if (e.isUncatchable())
            throw;
        game::logError(t, game::text(t, "Error marking viewed..."));
    }
}

void StickerScrollingPanel_selectThumb(ScriptObject* self, MethodEnv*)
{
    // This changes only the flag and the hilite. Remembering which badge is selected is the set's
    // task, as a panel may be refilled with another badge.
    const Panel p(self);
    p.putBool(gamelib::members::any::isSelected, true);
    p.part("hilite").putBool("visible", true);
}

void StickerScrollingPanel_deselectThumb(ScriptObject* self, MethodEnv*)
{
    const Panel p(self);
    p.putBool(gamelib::members::any::isSelected, false);
    p.part("hilite").putBool("visible", false);
}

void StickerScrollingPanel_destroy(ScriptObject* self, MethodEnv*)
{
    const Panel p(self);
    p.put("data", kNullAtom);
    const Obj clip = p.clip();
    // The null check lets destroy run before a clip exists or a second time. The star is stopped
    // while it can still be reached through the clip, and the clip is detached after that.
    if (!clip.null()) {
        const Obj star = clip.at("newstar");
        progress_panel::quietly([&] { star.call("stop"); });
        progress_panel::quietly([&] { star.at(gamelib::members::HotshotEnemy::bg).call("stop"); });
        clip.detach();
    }
    p.put(gamelib::members::any::clip, kNullAtom);
    p.put(gamelib::members::any::container, kNullAtom);
    p.put(gamelib::members::any::gameObj, kNullAtom);
}

} // namespace tvmplus
