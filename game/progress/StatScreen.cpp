// game/progress/StatScreen.cpp: the statistics page, a section of the
// between-days panel and the pause menu: the player's worker and name, the
// week with today marked, rank and points with the count to the next rank,
// tips, pay day, the holiday and today's special. A self-designed worker's
// name can be changed; the change is written to the slot as the page goes.
#include "gen/game/StatScreen.h"
#include "game/core/GameLog.h"
#include "game/progress/AlbumParts.h"
#include "game/progress/BadgeParts.h"
#include "game/screens/SectionHosting.h"
#include "gen/game/GameMembers.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventObject.h"
#include "player/events/natives/InputEventObjects.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

#include <cmath>
#include <string>

namespace tvmplus {

namespace progress_stats {

using album::Obj;

// The script class behind two static calls on this page: addCommasToNumber, made through commas(),
// and resetTextSize, made in closeTextInput.
constexpr const char* kStrings = "quillane.api.utils.StringUtility";

// A thin view over the screen's script object. It adds no fields to Obj, so each function makes
// its own from self, and each accessor reads the script properties afresh. Everything but
// handler() goes through gameObj or clip, so those two must still be set when they are used;
// updateScreen and destroy test the clip first for that reason.
struct StatsPage : Obj {
    explicit StatsPage(ScriptObject* self)
        : Obj(self)
    {
    }
    Obj module() const { return at(gamelib::members::any::gameObj); }
    Obj user() const { return module().at("userData"); }
    Obj clip() const { return at(gamelib::members::any::clip); }
    Obj child(std::string_view name) const { return clip().at(name); }
    // Looks the script method up by name each time and keeps nothing. listenAll asks again with
    // the same name when it unlistens, so adding and removing must go through the same name.
    Atom handler(std::string_view name) const { return game::method(t, me, name); }
    // Reads a named tutorial flag from the user data. "openspecial" is set by clickChangeSpecial
    // below; "stickeropencustomers" is only read on this page.
    bool trained(std::string_view flag) const
    {
        return album::truth(
            t, user().call(gamelib::members::UserData::hasTrained, { game::textAtom(t, flag) }));
    }
};

// Copies the text out as UTF-8, so the result stays as it was after the script property it came
// from is overwritten. closeTextInput depends on that to compare the old name with the new one.
std::string textOf(Toplevel* t, Atom value)
{
    return StringUtf8Copy(t->core()->atomToString(value)).c_str();
}

// Hands the number to the script's own formatter, so 1250 is shown as "1,250"; the result stays an
// atom and can go straight into a text field.
Atom commas(Toplevel* t, Atom value)
{
    return album::callStatic(t, kStrings, gamelib::members::StringUtility::addCommasToNumber, { value });
}

// Stops the clip as well as hiding it, because an invisible clip goes on playing its timeline.
void hideStopped(const Obj& clip)
{
    clip.call("stop");
    clip.putBool("visible", false);
}

// Shows a marker that takes no part in mouse input: with both flags off, neither the clip nor its
// children can become the target of a press. It does not start the timeline, so a clip that was
// stopped needs its own play call.
void showInert(const Obj& clip)
{
    clip.putBool("visible", true);
    clip.putBool("mouseEnabled", false);
    clip.putBool("mouseChildren", false);
}

// Adds or removes the page's listeners from a single list, so that what setupScreen attaches is
// what destroy detaches. The targets are found through clip and gameObj, so the removing call has
// to come before destroy clears those fields.
void listenAll(const StatsPage& s, bool on)
{
    // The name holder is listed for every kind of worker; clickChangeName itself turns away the
    // ones that may not be renamed.
    const std::pair<Obj, const char*> presses[]
        = { { s.child("tips_panel").at("special_btn"), gamelib::members::StatScreen::clickChangeSpecial },
              { s.child("clothes_btn"), gamelib::members::StatScreen::clickClothes },
              { s.child("nameholder"), gamelib::members::StatScreen::clickChangeName } };
    const Obj api = s.module().at(gamelib::members::GameModule::apiHelper);
    for (const auto& [target, handler] : presses) {
        if (on)
            target.listen("mouseDown", s.handler(handler));
        else
            target.unlisten("mouseDown", s.handler(handler));
    }
    // These two listeners sit on the module's API helper and not on the page's clip, so detaching
    // the clip would not end them; they have to be removed by name.
    if (on) {
        api.listen("updateSpecial", s.handler(gamelib::members::StatScreen::updateSpecialDisplayListener));
        api.listen("screenResized", s.handler(gamelib::members::StatScreen::updateLayout));
    } else {
        api.unlisten("updateSpecial", s.handler(gamelib::members::StatScreen::updateSpecialDisplayListener));
        api.unlisten("screenResized", s.handler(gamelib::members::StatScreen::updateLayout));
    }
}

// "1,250 POINTS TO RANK 6": white inside the filled bar when it fits there,
// else red just past the bar's end.
void pointsToNextRank(const StatsPage& s)
{
    // Runs after setupScreen has scaled the bar, since both the fit test and the position below
    // read the bar's current width.
    Toplevel* t = s.t;
    const Obj user = s.user();
    const Obj panel = s.child("points_panel");
    const Obj field = panel.at("morepoints_txt");
    const Obj bar = panel.at("bar");
    const double left
        = album::toNumber(t, user.call(gamelib::members::UserData::getPointsUntilNextRank, { kTrueAtom }));
    // Kept apart from the count because its length is needed again to find where the smaller print
    // starts. With myRank at 5 it reads "POINTS TO RANK 6".
    const Atom label = game::join(t,
        { game::textAtom(t, "POINTS TO RANK "),
            album::number(t, user.num(gamelib::members::UserData::myRank) + 1) })
                           ->toAtom();
    // A negative remainder is shown as 0, and so is one that is not a number, because the
    // comparison with 0 fails for it too.
    const Atom text
        = game::join(t, { commas(t, album::number(t, left > 0 ? left : 0)), game::textAtom(t, " "), label })
              ->toAtom();
    field.put("text", text);
    const double length = t->core()->atomToString(text)->length();
    const Obj small(t, game::construct(t, "vexa.text.TextFormat"));
    small.put("size", 8.0);
    small.putBool("bold", true);
    small.putBool("kerning", true);
    // The small size covers only the label at the end. "1,250 POINTS TO RANK 6" has 22 characters
    // and its label 16, so the range is 6 to 22 and the count keeps its larger size.
    field.call("setTextFormat",
        { small.me, album::number(t, length - t->core()->atomToString(label)->length()),
            album::number(t, length) });
    // This second format covers the whole field and leaves the size unset, so it brings weight,
    // kerning, alignment and colour without naming a size of its own.
    const Obj whole(t, game::construct(t, "vexa.text.TextFormat"));
    whole.putBool("bold", true);
    whole.putBool("kerning", true);
    // Measured only after the label was made small, as that changes the width of the text. A text
    // 90 wide needs a bar of more than 95 to count as inside.
    const bool inside = field.num("textWidth") + 5 < bar.num("width");
    whole.putText("align", inside ? "right" : "left");
    whole.put("color", inside ? double(0xFFFFFF) : double(0xCC3E31));
    field.call("setTextFormat", { whole.me });
    field.put("text", field["text"]);
    // The fit was judged by the width of the text, but the place is worked out from the width of
    // the field. With the bar at 10 and 200 wide and a field of 120, the field goes to 10 + 200 -
    // 120 - 5 = 85 inside, or to 10 + 200 + 22 = 232 outside.
    field.put("x",
        inside ? std::round(bar.num("x") + bar.num("width") - field.num("width") - 5)
               : std::round(bar.num("x") + bar.num("width") + 22));
}

// Takes the special's logo down and frees its pixels. It does nothing when no logo is held, so
// updateSpecialLogo can call it before each redraw and destroy can call it at the end. The pixels
// disposed of are the object the bitmap was made from, so no one else may still be drawing with
// it.
void dropSpecialBitmap(const StatsPage& s)
{
    const Obj shown = s.at(gamelib::members::StatScreen::specialBitmap);
    if (shown.null())
        return;
    const Obj pixels = shown.at("bitmapData");
    if (!pixels.null())
        pixels.call("dispose");
    // The pixel data has to be fetched before this line clears the reference to it. The field is
    // cleared last, which makes a second call return at the top.
    shown.put("bitmapData", kNullAtom);
    shown.detach();
    s.put(gamelib::members::StatScreen::specialBitmap, kNullAtom);
}

} // namespace progress_stats

using album::Obj;
using progress_stats::StatsPage;

// Only the section's shared setup happens here, after the base constructor. The clip, the worker
// and the listeners do not exist until setupScreen has run.
void StatScreen_construct(ScriptObject* self, MovieClipObject* p_gameObj, MovieClipObject* p_container,
    Atom p_params, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    badgeparts::constructSection(self, p_gameObj, p_container, p_params);
}

// Fills the page from the user data, and the order matters: the clip is stored before any child is
// looked up, the bar is scaled before the points line is fitted to it, and updateSpecialLogo
// settles the first training hint before the second one is considered.
void StatScreen_setupScreen(ScriptObject* self, MethodEnv*)
{
    const StatsPage s(self);
    Toplevel* t = s.t;
    const Obj user = s.user();
    const Obj clip(t, game::construct(t, "statScreenMC"));
    // Every s.child() call below reads the clip back from this field, so it must be set first.
    s.put(gamelib::members::StatScreen::clip, clip.me);
    const Obj worker(t,
        game::construct(t, "verodIred.models.Worker",
            { s.module().me, clip.me, s.module()[gamelib::members::GameModule::workerData],
                album::number(t, 207), album::number(t, 40), album::number(t, 0.6), kFalseAtom, kTrueAtom,
                kFalseAtom, kFalseAtom }));
    s.put(gamelib::members::StatScreen::worker, worker.me);
    // The figure is there to be looked at; with its mouse input off it cannot take presses meant
    // for the buttons around it.
    worker.at(gamelib::members::verodIred_models_Worker::clip).putBool("mouseEnabled", false);
    worker.at(gamelib::members::verodIred_models_Worker::clip).putBool("mouseChildren", false);
    worker.call(gamelib::members::verodIred_models_Worker::playAnimation, { game::textAtom(t, "stand") });
    const double month = album::toNumber(t, user.call(gamelib::members::UserData::getHolidayMonth));
    // Timeline frames count from 1, so a month of 0 has no frame of its own and is shown by frame
    // 13. Any other month goes to the frame of its own number, 3 to frame 3.
    s.child("holiday").frame(month == 0 ? 13 : month);
    const double day = album::toNumber(t, user.call(gamelib::members::UserData::getDay));
    // Days count from 1 and cells from 0. Day 1 gives cell 0, day 7 gives cell 6 and day 8 starts
    // again at cell 0.
    const double today = std::fmod(day - 1, 7);
    const Obj calendar = s.child("calendar");
    for (int i = 0; i < 7; ++i) {
        const Obj cell = calendar.at("day" + std::to_string(i));
        cell.at("day_txt").putBool("visible", false);
        // On day 10 today is cell 2: cells 0 and 1 take frame 2 as past, cell 2 takes frame 3, and
        // cells 3 to 5 take frame 1 as still to come. The last cell has two frames of its own, 5
        // when it is today and 4 otherwise; it needs none for the past, since no cell follows it.
        if (i < 6)
            cell.frame(i < today ? 2 : i > today ? 1 : 3);
        else
            cell.frame(i == today ? 5 : 4);
        // The number shown is the running day count, not the place in the week, so the marked cell
        // on day 10 says 10.
        if (i == today) {
            cell.at("day_txt").putBool("visible", true);
            cell.at("day_txt").put("text", t->core()->atomToString(album::number(t, day))->toAtom());
        }
    }
    const Obj points = s.child("points_panel");
    const Atom rank = user.call(gamelib::members::UserData::getRank);
    points.at("rank_txt").put("text", t->core()->atomToString(rank)->toAtom());
    album::fitText(
        t, points.at("rank_title").me, user.call(gamelib::members::UserData::getRankTitle, { rank }));
    // The value goes straight into scaleX, where 1 is the full drawn width, so 0.4 fills two
    // fifths of the bar. pointsToNextRank reads the resulting width further down.
    points.at("bar").put(
        "scaleX", user.call(gamelib::members::UserData::getCurrentPointPercentage, { kTrueAtom }));
    const Atom score = user.call(gamelib::members::UserData::getTodayTotalScore);
    points.at("pointstoday_txt")
        .put("text",
            album::toNumber(t, score) == 0 ? game::textAtom(t, "--") : progress_stats::commas(t, score));
    points.at("pointstotal_txt")
        .put("text",
            progress_stats::commas(t, user.call(gamelib::members::UserData::getTotalPoints, { kTrueAtom })));
    const Obj tips = s.child("tips_panel");
    // The tips are asked for in two forms: the one asked with false is compared as a number to
    // find out whether there are any, and the one asked with true supplies the text shown.
    const bool noTips
        = album::toNumber(t, user.call(gamelib::members::UserData::getTipsToday, { kFalseAtom })) == 0;
    album::fitText(t, tips.at("tipstoday_txt").me,
        noTips ? game::textAtom(t, "--")
               : t->core()
                     ->atomToString(user.call(gamelib::members::UserData::getTipsToday, { kTrueAtom }))
                     ->toAtom());
    album::fitText(t, tips.at("tipstotal_txt").me,
        t->core()
            ->atomToString(user.call(gamelib::members::UserData::getTipsTotal, { kTrueAtom, kTrueAtom }))
            ->toAtom());
    const Obj payday = s.child("payday");
    payday.at("payday_txt")
        .put("text", user.call(gamelib::members::UserData::getPaydayMessage, { kFalseAtom }));
    payday.at("wage_txt")
        .put("text",
            t->core()
                ->atomToString(user.call(gamelib::members::UserData::getWeeklyWage, { kTrueAtom }))
                ->toAtom());
    // Needs the scaled bar from above; called earlier, it would choose the side and colour by the
    // wrong width.
    progress_stats::pointsToNextRank(s);
    album::fitText(t, s.child("nameholder").at("name_txt").me, user[gamelib::members::UserData::myName]);
    const Obj star = s.child("clothes_btn").at("newstar");
    const Atom newTypes = user[gamelib::members::UserData::hasNewClothingTypes];
    // The list may be missing altogether, so that is tested before its length is taken. A missing
    // list and an empty one both hide the star.
    if (!atomIsNullOrUndefined(newTypes) && album::lengthOf(t, newTypes) > 0)
        progress_stats::showInert(star);
    else
        progress_stats::hideStopped(star);
    // The handler ignores its event, so null serves here, and the first layout follows the same
    // path as a later screenResized. The worker is already stored and is therefore placed as well.
    s.call(gamelib::members::StatScreen::updateLayout, { kNullAtom });
    s.call(gamelib::members::StatScreen::updateSpecialLogo);
    // The star for new specials stays hidden in the menu even when there are some.
    const Obj newSpecial = tips.at("newspecial");
    if (album::truth(t, user.call(gamelib::members::UserData::hasNewSpecials))
        && !s.truth(gamelib::members::StatScreen::inMenu))
        progress_stats::showInert(newSpecial);
    else
        progress_stats::hideStopped(newSpecial);
    progress_stats::listenAll(s, true);
    s.module()
        .at(gamelib::members::GameModule::soundManager)
        .call(gamelib::members::SoundManager::switchMusic, { game::textAtom(t, "order") });
    const Obj hint = s.child("stickertraining");
    hint.putBool("mouseEnabled", false);
    hint.putBool("mouseChildren", false);
    hint.putBool("visible", false);
    // Relies on updateSpecialLogo having already shown or hidden "trainspecial", so that the two
    // hints are not up together. The customers are asked about gift boxes last, only when all the
    // other conditions hold.
    if (!s.child("trainspecial").truth("visible") && s.truth(gamelib::members::StatScreen::inMenu)
        && !s.trained("stickeropencustomers")
        && album::truth(t,
            s.module()
                .at(gamelib::members::GameModule::customerData)
                .call(gamelib::members::CustomerData::anyCustomersHaveGiftBox, { kTrueAtom })))
        hint.putBool("visible", true);
}

// Places each piece by handing coordX three candidate positions. It reads no event data and sets
// absolute values, so it can be run any number of times.
void StatScreen_updateLayout(ScriptObject* self, EventObject*, MethodEnv*)
{
    const StatsPage s(self);
    Toplevel* t = s.t;
    const auto place
        = [&](const Obj& clip, double a, double b, double c) { clip.put("x", album::coordX(t, a, b, c)); };
    place(s.child("curve"), -27, -72, -107);
    place(s.child("clothes_btn"), 4, -24, -34);
    place(s.child("nameholder"), 6, -22, -32);
    place(s.child("holiday"), 108, 94, 94);
    place(s.child("payday"), 362, 396, 396);
    place(s.child("points_panel"), 111, 97, 97);
    place(s.child("tips_panel"), 325, 359, 359);
    // The worker is reached through its own field, and destroy sets that field to null, so it is
    // skipped when it is gone.
    const Obj worker = s.at(gamelib::members::StatScreen::worker);
    if (!worker.null())
        place(worker.at(gamelib::members::verodIred_models_Worker::clip), 100, 71, 61);
    const Obj calendar = s.child("calendar");
    // The scale passes through the same helper in hundredths: 87 becomes 0.87 and 100 becomes 1.
    // Both axes get the same value, so the calendar keeps its proportions.
    const double scale = album::coordX(t, 87, 100, 100) / 100;
    calendar.put("scaleX", scale);
    calendar.put("scaleY", scale);
    place(calendar, 111, 97, 97);
    calendar.put("y", album::coordX(t, 198, 193, 193));
}

// Redraws everything that depends on the chosen special: the logo, the mastery star, the
// "nospecial" clip and the training hint. The old logo goes first, so repeated calls do not pile
// bitmaps up on the button.
void StatScreen_updateSpecialLogo(ScriptObject* self, MethodEnv*)
{
    const StatsPage s(self);
    Toplevel* t = s.t;
    progress_stats::dropSpecialBitmap(s);
    const Obj user = s.user();
    const Obj tips = s.child("tips_panel");
    const Obj hint = s.child("trainspecial");
    const double current = user.num(gamelib::members::UserData::currentSpecial);
    // A currentSpecial of -1 means that none is chosen; any other value is passed on as the number
    // of the special.
    if (current != -1) {
        tips.at("nospecial").putBool("visible", false);
        const Obj logo(t,
            s.module()
                .at(gamelib::members::GameModule::gameData)
                .call(gamelib::members::GameData::getSpecialLogo,
                    { user[gamelib::members::UserData::currentSpecial] }));
        // Without a logo the button stays bare, but the star and the hint below are still brought
        // up to date.
        if (!logo.null()) {
            const Obj shown(t,
                game::construct(t, "vexa.display.Bitmap", { logo.me, game::textAtom(t, "auto"), kTrueAtom }));
            // Dividing by the upscale amount undoes the larger artwork: the scale is 0.58 at an
            // amount of 1 and 0.29 at 2, which gives the same size on the page.
            const double scale = 0.58 / s.module().num(gamelib::members::GameModule::upscaleAmount);
            shown.put("scaleX", scale);
            shown.put("scaleY", scale);
            shown.put("x", 30.0);
            shown.put("y", 12.0);
            // The logo becomes a child of the button, so a press on it still reaches the button's
            // mouseDown listener.
            tips.at("special_btn").call("addChild", { shown.me });
            s.put(gamelib::members::StatScreen::specialBitmap, shown.me);
        }
        tips.at("special_star")
            .putBool("visible",
                album::toNumber(t,
                    user.call(gamelib::members::UserData::getSpecialStars,
                        { user[gamelib::members::UserData::currentSpecial] }))
                    >= user.num(gamelib::members::UserData::starsToMasterSpecial));
        hint.putBool("visible", false);
        hint.at("icon").call("stop");
        return;
    }
    tips.at("nospecial").putBool("visible", true);
    tips.at("special_star").putBool("visible", false);
    // The hint is for a player who owns specials, has chosen none and has not yet pressed the
    // button. That press sets "openspecial", so later redraws leave the hint hidden.
    if (album::truth(t, user.call(gamelib::members::UserData::hasAnySpecials))
        && !s.truth(gamelib::members::StatScreen::inMenu) && !s.trained("openspecial")) {
        progress_stats::showInert(hint);
        hint.at("icon").call("play");
    } else {
        hint.putBool("visible", false);
        hint.at("icon").call("stop");
    }
}

// Brings the section into view and then catches up on a change of special reported earlier.
// However many reports came in, the flag leads to one redraw here.
void StatScreen_addToContainer(ScriptObject* self, double p_dir, MethodEnv*)
{
    const StatsPage s(self);
    game::addSectionToContainer(self, p_dir);
    // removeFromContainer stops the worker's animation, so it has to be started again on each
    // return.
    if (!s.at(gamelib::members::StatScreen::worker).null())
        s.at(gamelib::members::StatScreen::worker)
            .call(gamelib::members::any::playAnimation, { game::textAtom(s.t, "stand") });
    if (s.truth(gamelib::members::StatScreen::shouldUpdateSpecialDisplay)) {
        s.call(gamelib::members::StatScreen::updateSpecialLogo);
        s.putBool(gamelib::members::StatScreen::shouldUpdateSpecialDisplay, false);
    }
}

// The frame step: it moves the slide on and then the worker's animation. Once destroy has cleared
// the clip it returns at once.
void StatScreen_updateScreen(ScriptObject* self, MethodEnv*)
{
    const StatsPage s(self);
    if (s.clip().null())
        return;
    game::stepSectionSlide(self);
    if (!s.at(gamelib::members::StatScreen::worker).null())
        s.at(gamelib::members::StatScreen::worker)
            .call(gamelib::members::verodIred_models_Worker::animateModel, { kNullAtom });
}

// Takes the section out of view but keeps it alive. The listeners stay attached, which is how an
// updateSpecial event can still set the redraw flag while the page is away. The worker is parked
// on frame 1.
void StatScreen_removeFromContainer(ScriptObject* self, MethodEnv*)
{
    const StatsPage s(self);
    game::removeSectionFromContainer(self);
    const Obj worker = s.at(gamelib::members::StatScreen::worker);
    if (worker.null())
        return;
    worker.call(gamelib::members::verodIred_models_Worker::stopAnimation);
    worker.at(gamelib::members::verodIred_models_Worker::clip).frame(1);
}

// Records the training flag before the event goes out, so a redraw set off by that event already
// finds the hint no longer needed.
void StatScreen_clickChangeSpecial(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    const StatsPage s(self);
    Toplevel* t = s.t;
    game::logDebug(t, game::text(t, "CLICK CHANGE SPECIAL"));
    s.user().call(gamelib::members::UserData::setTrained, { game::textAtom(t, "openspecial") });
    s.module()
        .at(gamelib::members::GameModule::apiHelper)
        .call(gamelib::members::any::broadcastEvent,
            { game::textAtom(t, gamelib::members::any::clickCookbookChange) });
}

void StatScreen_clickClothes(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    const StatsPage s(self);
    Toplevel* t = s.t;
    album::playSound(t, s.module().me, "buttonclick.wav");
    game::logDebug(t, game::text(t, "CLICK CLOTHES"));
    // The event carries the same name as the handler's member constant, so changing that constant
    // would also change what the event's listeners have to wait for.
    s.module()
        .at(gamelib::members::GameModule::apiHelper)
        .call(gamelib::members::any::broadcastEvent,
            { game::textAtom(t, gamelib::members::StatScreen::clickClothes) });
}

// Opens the name entry. The click sound comes before the test for a custom worker, so a press on a
// premade worker's name is heard but opens nothing.
void StatScreen_clickChangeName(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    const StatsPage s(self);
    Toplevel* t = s.t;
    album::playSound(t, s.module().me, "buttonclick.wav");
    // Premade workers keep their names.
    if (!badgeparts::textIs(t, s.user().me, gamelib::members::UserData::whichCharacter, "custom"))
        return;
    // An entry still open is destroyed first, so the field holds no more than one and the earlier
    // one is not lost track of.
    if (!s.at(gamelib::members::StatScreen::inputScreen).null()) {
        s.at(gamelib::members::StatScreen::inputScreen).call(gamelib::members::any::destroy);
        s.put(gamelib::members::StatScreen::inputScreen, kNullAtom);
    }
    // The entry starts with the current name and is given closeTextInput as its handler, which
    // stores the result and clears this field again.
    s.put(gamelib::members::StatScreen::inputScreen,
        game::construct(t, "verodIred.screens.TextInputScreen",
            { s.module().me, s.user()[gamelib::members::UserData::myName],
                s.handler(gamelib::members::StatScreen::closeTextInput), kFalseAtom }));
}

// Takes the typed name and closes the entry. A null text or one made only of spaces leaves the old
// name alone, but the entry is closed all the same.
void StatScreen_closeTextInput(ScriptObject* self, String* p_text, MethodEnv*)
{
    const StatsPage s(self);
    Toplevel* t = s.t;
    const std::string text = p_text ? StringUtf8Copy(p_text).c_str() : std::string();
    // Only the test looks past spaces; the name is stored as typed, so "  Ace" keeps its two
    // leading spaces.
    if (text.find_first_not_of(' ') != std::string::npos) {
        const Obj user = s.user();
        // Taken before the next line overwrites myName, since the comparison below needs the old
        // text.
        const std::string before = progress_stats::textOf(t, user[gamelib::members::UserData::myName]);
        user.put(gamelib::members::UserData::myName, p_text->toAtom());
        const Obj field = s.child("nameholder").at("name_txt");
        // The size is set back to 14 before the new name is fitted, so that a size chosen for the
        // previous name does not carry over.
        album::callStatic(t, progress_stats::kStrings, gamelib::members::StringUtility::resetTextSize,
            { field.me, album::number(t, 14), album::number(t, 0) });
        field.put("text", p_text->toAtom());
        album::fitText(t, field.me, p_text->toAtom());
        // Typing the same name again sets nothing and so causes no save. The flag is not taken
        // back here: changing a name and then changing it back still leads to a save.
        if (text != before)
            s.putBool(gamelib::members::StatScreen::didClickChangeName, true);
    }
    // The field is emptied before destroy is called, so anything that call leads back to finds no
    // entry open.
    const Obj entry = s.at(gamelib::members::StatScreen::inputScreen);
    s.put(gamelib::members::StatScreen::inputScreen, kNullAtom);
    if (!entry.null())
        entry.call(gamelib::members::any::destroy);
}

// Only marks the page as out of date. The logo is redrawn by the next addToContainer.
void StatScreen_updateSpecialDisplayListener(ScriptObject* self, EventObject*, MethodEnv*)
{
    const StatsPage s(self);
    game::logDebug(s.t, game::text(s.t, "STAT SCREEN: SHOULD UPDATE SPECIAL DISPLAY when you return."));
    s.putBool(gamelib::members::StatScreen::shouldUpdateSpecialDisplay, true);
}

// Takes the page down from the outside in: the pending name is saved, then the entry, cover piece
// and worker go, then the clip's contents and listeners, and the fields are cleared last because
// everything before reads through them.
void StatScreen_destroy(ScriptObject* self, MethodEnv*)
{
    const StatsPage s(self);
    Toplevel* t = s.t;
    // However often the name was changed, it is saved once here, while gameObj still leads to the
    // user data.
    if (s.truth(gamelib::members::StatScreen::didClickChangeName)) {
        game::logDebug(t, game::text(t, "STAT SCREEN - CHANGED NAME - SAVE CHARACTER CHANGES"));
        s.user().call(gamelib::members::UserData::saveCharacterData);
        s.putBool(gamelib::members::StatScreen::didClickChangeName, false);
    }
    if (!s.at(gamelib::members::StatScreen::inputScreen).null()) {
        s.at(gamelib::members::StatScreen::inputScreen).call(gamelib::members::any::destroy);
        s.put(gamelib::members::StatScreen::inputScreen, kNullAtom);
    }
    game::dropCoverPiece(self);
    const Obj worker = s.at(gamelib::members::StatScreen::worker);
    if (!worker.null()) {
        worker.call(gamelib::members::verodIred_models_Worker::stopAnimation);
        worker.call(gamelib::members::verodIred_models_Worker::destroy);
        s.put(gamelib::members::StatScreen::worker, kNullAtom);
    }
    // The steps below all go through the clip, so a page that has none, or has already been
    // destroyed, ends here.
    if (s.clip().null())
        return;
    progress_stats::dropSpecialBitmap(s);
    s.child("tips_panel").at("newspecial").call("stop");
    s.child("clothes_btn").at("newstar").call("stop");
    // Has to run while clip and gameObj are still set, as the listeners' targets are looked up
    // through both.
    progress_stats::listenAll(s, false);
    s.clip().detach();
    for (const char* name : { gamelib::members::StatScreen::container, gamelib::members::StatScreen::clip,
             gamelib::members::any::gameObj })
        s.put(name, kNullAtom);
}

} // namespace tvmplus
