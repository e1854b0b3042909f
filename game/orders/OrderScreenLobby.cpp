// game/orders/OrderScreenLobby.cpp: the counter station's lobby: built once a
// day from the save data's placements, its static part (walls, floor, trim,
// countertop, posters and the back row) drawn into one bitmap, the three
// decoration badges, and the music of the lobby's music pieces, heard only
// at the counter.
#include "game/core/GameLog.h"
#include "game/core/ScriptCalls.h"
#include "game/core/StreetBackdrop.h"
#include "game/orders/LobbyAhead.h"
#include "game/orders/OrderParts.h"
#include "game/orders/OrderScreenParts.h"
#include "gen/game/GameMembers.h"
#include "player/display/natives/BitmapObject.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

namespace tvmplus {

using namespace game;
using namespace game::counter;

namespace {

// The art's own height of the backdrop; its width is largestBitmapWidth.
constexpr double kBackdropHeight = 480;
// The badges the lobby's pieces count towards.
constexpr size_t kBubblegumMachines = 10;
constexpr size_t kLargeTables = 8;
constexpr double kChristmasInJuly = 7;
constexpr size_t kChristmasThemeIndex = 12;

std::string textOf(Toplevel* t, Atom value)
{
    return StringUtf8Copy(t->core()->atomToString(value)).c_str();
}

// The backdrop's drawing factor: the device's, at most backdropDrawMaxUpscale.
double drawScale(ScriptObject* self)
{
    return std::min(Station(self).backdropDrawMaxUpscale(),
        numberOf(self->toplevel(), moduleOf(self), gamelib::members::GameModule::upscaleAmount));
}

double lobbyScale(Toplevel* t)
{
    return numberOf(t, definition(t, "verodIred.data.GameData"), gamelib::members::GameData::LOBBY_SCALE);
}

// One kind of music piece: its name, its tag field of the catalogue, its
// mute flag and its channel field of the sound manager.
struct MusicKind {
    const char* name;
    const char* tagField;
    bool (Station::*muted)() const;
    void (Station::*setMuted)(bool);
    const char* track;
};
constexpr MusicKind kMusicKinds[] = {
    { "jukebox", gamelib::members::GameData::jukeboxTag, &Station::muted_jukebox, &Station::setMuted_jukebox,
        "track_jukebox" },
    { "boombox", gamelib::members::GameData::boomboxTag, &Station::muted_boombox, &Station::setMuted_boombox,
        "track_boombox" },
    { "phonograph", gamelib::members::GameData::phonographTag, &Station::muted_phonograph,
        &Station::setMuted_phonograph, "track_phonograph" },
};

Atom tagOf(ScriptObject* self, const MusicKind& kind)
{
    return get(self->toplevel(), moduleField(self, gamelib::members::GameModule::gameData), kind.tagField);
}

Atom channelOf(ScriptObject* self, const MusicKind& kind)
{
    return get(self->toplevel(), moduleField(self, gamelib::members::GameModule::soundManager), kind.track);
}

void setVolume(Toplevel* t, Atom channel, double volume)
{
    if (!atomIsNullOrUndefined(channel))
        set(t, channel, "soundTransform",
            construct(t, "vexa.media.SoundTransform", { number(t, volume), number(t, 0) }));
}

// The piece is placed, the player has not silenced it and its channel runs.
bool audible(ScriptObject* self, const MusicKind& kind)
{
    Toplevel* t = self->toplevel();
    return call(t, moduleField(self, gamelib::members::GameModule::userData),
               gamelib::members::UserData::isFurniInLobby, { tagOf(self, kind) })
        == kTrueAtom
        && !(Station(self).*kind.muted)() && !atomIsNullOrUndefined(channelOf(self, kind));
}

void silenceAll(ScriptObject* self)
{
    for (const MusicKind& kind : kMusicKinds)
        setVolume(self->toplevel(), channelOf(self, kind), 0);
}

// The three decoration badges, counted over the placed pieces and the
// wallpaper's and flooring's themes.
void recordDecorationBadges(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    const Atom pieces = atomOf(Station(self).furniItems());
    std::set<std::string> bubblegum, themes;
    size_t large = 0;
    const auto addTheme = [&](Atom data) {
        const std::string theme = textOf(t, get(t, data, gamelib::members::any::theme));
        if (theme != "g")
            themes.insert(theme);
    };
    for (uint32_t i = 0; i < lengthOf(t, pieces); ++i) {
        const Atom data = get(t, elementAt(t, pieces, i), "data");
        const std::string tag = textOf(t, get(t, data, gamelib::members::any::tag));
        const std::string special = textOf(t, get(t, data, gamelib::members::FurniData::special));
        if (special == "bubblegum" || special == "scorebubblegum")
            bubblegum.insert(tag);
        addTheme(data);
        static constexpr std::string_view kLarge = "_large";
        if (tag.size() >= kLarge.size()
            && tag.compare(tag.size() - kLarge.size(), kLarge.size(), kLarge) == 0)
            ++large;
    }
    const Atom userData = moduleField(self, gamelib::members::GameModule::userData);
    const Atom gameData = moduleField(self, gamelib::members::GameModule::gameData);
    for (const auto& [prefix, field] : { std::pair { "wall", gamelib::members::UserData::lobbyWallpaper },
             std::pair { "floor", gamelib::members::UserData::lobbyFlooring } }) {
        const Atom design = call(t, gameData, gamelib::members::GameData::getFurniFromTag,
            { join(t, { textAtom(t, prefix), get(t, userData, field) })->toAtom() });
        if (!atomIsNullOrUndefined(design))
            addTheme(design);
    }
    const Atom challenges = moduleField(self, gamelib::members::GameModule::challengeManager);
    const auto record = [&](const char* tag) {
        call(t, challenges, gamelib::members::ChallengeManager::recordTagged,
            { textAtom(t, tag), number(t, 1) });
    };
    if (bubblegum.size() >= kBubblegumMachines)
        record("bubblegum");
    if (themes.size() == 1 && lengthOf(t, pieces) > 2
        && *themes.begin()
            == textOf(t,
                elementAt(
                    t, get(t, gameData, gamelib::members::GameData::themeTagsPerMonth), kChristmasThemeIndex))
        && t->core()->atomToNumber(call(t, userData, gamelib::members::UserData::getHolidayMonth))
            == kChristmasInJuly)
        record("xmasjuly");
    if (large >= kLargeTables)
        record("getthetables");
}

} // namespace

namespace game::counter {

void releaseLobby(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    Station station(self);
    if (BitmapObject* backdrop = station.backdropBitmap()) {
        const Atom bitmap = backdrop->toAtom();
        const Atom pixels = get(t, bitmap, "bitmapData");
        if (!atomIsNullOrUndefined(pixels))
            call(t, pixels, "dispose");
        removeFromParent(t, bitmap);
        set(t, bitmap, "bitmapData", kNullAtom);
        station.setBackdropBitmap(nullptr);
    }
    if (ScriptObject* pieces = station.furniItems()) {
        for (uint32_t i = 0; i < lengthOf(t, pieces->toAtom()); ++i) {
            const Atom piece = elementAt(t, pieces->toAtom(), i);
            if (!atomIsNullOrUndefined(piece))
                call(t, piece, gamelib::members::any::destroy);
            setElement(t, pieces->toAtom(), i, kNullAtom);
        }
    }
    station.setFurniItems(nullptr);
    // A backdrop drawn ahead for a shift that never started.
    lobbyahead::takeBackdrop(t, station, std::string());
}

} // namespace game::counter

void OrderScreen_initStationUpgrades(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    Station station(self);
    // A new backdrop for the day.
    if (BitmapObject* old = station.backdropBitmap()) {
        call(t, get(t, old->toAtom(), "bitmapData"), "dispose");
        removeFromParent(t, old->toAtom());
        station.setBackdropBitmap(nullptr);
    }
    const Atom backdrop = call(t, me, gamelib::members::OrderScreen::createLobbyBackdropBitmap);
    station.setBackdropBitmap(static_cast<BitmapObject*>(objectOf(backdrop)));
    call(t, child(self, "bgholder"), "addChild", { backdrop });
    // The saved placements. A tag the catalogue does not know (a save
    // from another version, or a damaged one) is skipped with a line,
    // rather than failing the day's start.
    const Atom placements = get(t, moduleField(self, gamelib::members::GameModule::userData),
        gamelib::members::UserData::lobbyPlacement);
    const Atom gameData = moduleField(self, gamelib::members::GameModule::gameData);
    for (uint32_t i = 0; !atomIsNullOrUndefined(placements) && i < lengthOf(t, placements); ++i) {
        const Atom placement = elementAt(t, placements, i);
        const Atom tag = t->core()->atomToString(elementAt(t, placement, 0))->toAtom();
        const Atom item = call(t, gameData, gamelib::members::GameData::getFurniFromTag, { tag });
        if (atomIsNullOrUndefined(item)) {
            logError(t, join(t, { textAtom(t, "Skip unknown lobby furniture: "), tag }));
            continue;
        }
        call(t, me, gamelib::members::OrderScreen::addFurni,
            { item, kFalseAtom, number(t, t->core()->atomToNumber(elementAt(t, placement, 1))),
                number(t, t->core()->atomToNumber(elementAt(t, placement, 2))) });
    }
    // Posters first, then the back row; the front row and the music
    // pieces stay live clips.
    const double s = drawScale(self);
    const Atom pixels = get(t, backdrop, "bitmapData");
    const Atom pieces = atomOf(station.furniItems());
    for (const bool posters : { true, false }) {
        for (uint32_t i = 0; i < lengthOf(t, pieces); ++i) {
            const Atom piece = elementAt(t, pieces, i);
            const std::string type = textOf(t, get(t, get(t, piece, "data"), "type"));
            const bool draw = posters
                ? type == "poster"
                : type == "furni" && numberOf(t, piece, gamelib::members::FurnitureItem::ytile) == 0;
            if (draw)
                call(t, piece, gamelib::members::FurnitureItem::flattenItem,
                    { pixels, posters ? kTrueAtom : kFalseAtom, number(t, s) });
        }
    }
    // Decorations count towards badges.
    recordDecorationBadges(self);
}

// Walls, posters and windows on wall_layer; floor pieces on the layer of
// their row.
void OrderScreen_addFurni(
    ScriptObject* self, ScriptObject* p_item, bool, double p_column, double p_row, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom item = p_item ? p_item->toAtom() : kNullAtom;
    const char* layer = "wall_layer";
    if (textOf(t, get(t, item, "type")) == "furni")
        layer = p_row == 0 ? "floor0_layer" : "floor1_layer";
    const Atom piece = construct(t, "verodIred.models.FurnitureItem",
        { moduleOf(self), child(self, layer), item, number(t, p_column), number(t, p_row), kFalseAtom,
            kTrueAtom, kFalseAtom });
    call(t, atomOf(Station(self).furniItems()), "push", { piece });
}

namespace {

// The backdrop's width at the drawing scale.
double backdropWidth(ScriptObject* self)
{
    const double scale = drawScale(self) * lobbyScale(self->toplevel());
    return std::ceil(Station(self).largestBitmapWidth() * scale);
}

// What the order screen's backdrop is drawn from.
std::string backdropFrom(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    const Atom userData = moduleField(self, gamelib::members::GameModule::userData);
    return lobbyLooks(t, userData) + textOf(t, get(t, userData, gamelib::members::UserData::lobbyTop)) + "|"
        + textOf(t, number(t, backdropWidth(self))) + "|" + textOf(t, number(t, drawScale(self))) + "|"
        + lobbyahead::drawnUnder(t, moduleOf(self));
}

// The lobby with the counter top in its colour, drawn at the drawing
// scale, and the bitmap that shows it at the screen's.
Atom paintBackdrop(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom userData = moduleField(self, gamelib::members::GameModule::userData);
    const double s = drawScale(self);
    const double scale = s * lobbyScale(t);
    const double width = backdropWidth(self);
    // The designs, the colours and the masks.
    const Atom art = construct(t, "lobbyBackdropMC");
    dressLobby(t, art, userData, 13, 10);
    set(t, get(t, get(t, art, "countertop"), "transform"), "colorTransform",
        call(t, me, gamelib::members::OrderScreen::createColorTransform,
            { get(t, userData, gamelib::members::UserData::lobbyTop) }));
    // Width rounded up, height truncated.
    const Atom pixels = construct(t, "vexa.display.BitmapData",
        { number(t, t->core()->atomToInt32(number(t, width))),
            number(t, t->core()->atomToInt32(number(t, kBackdropHeight * scale))), kTrueAtom,
            number(t, 0x00FFFFFF) });
    const Atom matrix = construct(t, "vexa.geom.Matrix",
        { number(t, scale), number(t, 0), number(t, 0), number(t, scale), number(t, 0), number(t, 0) });
    call(t, pixels, "draw", { art, matrix, kNullAtom, kNullAtom, kNullAtom, kFalseAtom });
    // The bitmap is shown at the screen's scale.
    const Atom bitmap = construct(t, "vexa.display.Bitmap", { pixels, textAtom(t, "auto") });
    set(t, bitmap, "smoothing", kTrueAtom);
    set(t, bitmap, "scaleX", number(t, 1 / s));
    set(t, bitmap, "scaleY", number(t, 1 / s));
    return bitmap;
}

} // namespace

void game::lobbyahead::drawOrderBackdropAhead(ScriptObject* self)
{
    Station station(self);
    if (!station.aheadBackdrop())
        keepBackdrop(self->toplevel(), station, paintBackdrop(self), backdropFrom(self));
}

void game::lobbyahead::drawBackdropsAhead(Toplevel* t, Atom module)
{
    const Atom order = get(t, module, gamelib::members::GameModule::orderScreen);
    const Atom serving = get(t, module, gamelib::members::GameModule::giveOrderScreen);
    if (!atomIsNullOrUndefined(order))
        drawOrderBackdropAhead(objectOf(order));
    if (!atomIsNullOrUndefined(serving))
        drawServingBackdropAhead(objectOf(serving));
}

// Drawn at the device's resolution, at most twice the art's, and shown
// smoothed at the art's size times LOBBY_SCALE; the one drawn ahead in the
// day-start scene when it was drawn from what it would be drawn from now.
BitmapObject* OrderScreen_createLobbyBackdropBitmap(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    logDebug(t, join(t, { textAtom(t, "Use Bitmap Width: "), number(t, backdropWidth(self)) }));
    Atom bitmap = lobbyahead::takeBackdrop(t, Station(self), backdropFrom(self));
    if (atomIsNullOrUndefined(bitmap))
        bitmap = paintBackdrop(self);
    const Atom pixels = get(t, bitmap, "bitmapData");
    // How much memory the backdrop takes, for the log.
    const double pixelsWide = numberOf(t, pixels, "width");
    const double pixelsHigh = numberOf(t, pixels, "height");
    logDebug(t,
        join(t,
            { textAtom(t, "Lobby Backdrop: "), number(t, pixelsWide), textAtom(t, " x "),
                number(t, pixelsHigh), textAtom(t, ", RAM = "), number(t, pixelsWide * pixelsHigh * 4 / 1024),
                textAtom(t, " K") }));
    logDebug(t,
        join(t,
            { textAtom(t, "Returned Bitmap: "), get(t, bitmap, "width"), textAtom(t, " x "),
                get(t, bitmap, "height") }));
    return static_cast<BitmapObject*>(objectOf(bitmap));
}

// Multipliers RR/255, GG/255, BB/255: white leaves the art as drawn.
ScriptObject* OrderScreen_createColorTransform(ScriptObject* self, double p_color, MethodEnv*)
{
    return objectOf(tintTransform(self->toplevel(), p_color));
}

// which: "all", a kind's name or its furniture tag.
void OrderScreen_playFurniMusic(ScriptObject* self, String* p_which, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const double volume = get(t, moduleField(self, gamelib::members::GameModule::soundManager),
                              gamelib::members::SoundManager::isMusicMute)
            == kTrueAtom
        ? 0
        : 1;
    const std::string which = p_which ? std::string(StringUtf8Copy(p_which).c_str()) : std::string();
    for (const MusicKind& kind : kMusicKinds) {
        const bool asked
            = p_which && (which == "all" || which == kind.name || which == textOf(t, tagOf(self, kind)));
        if (asked && audible(self, kind))
            setVolume(t, channelOf(self, kind), volume);
    }
}

void OrderScreen_stopFurniMusic(ScriptObject* self, MethodEnv*)
{
    silenceAll(self);
}

// A tap on a music piece silences it or brings it back at once.
void OrderScreen_toggleMusicMute(ScriptObject* self, String* p_tag, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Station station(self);
    for (const MusicKind& kind : kMusicKinds) {
        const Atom tag = tagOf(self, kind);
        if (!p_tag || !atomIsString(tag) || !atomPointer<String>(tag)->equals(p_tag))
            continue;
        const bool muted = !(station.*kind.muted)();
        (station.*kind.setMuted)(muted);
        if (muted)
            setVolume(t, channelOf(self, kind), 0);
        else
            call(
                t, self->toAtom(), gamelib::members::OrderScreen::playFurniMusic, { textAtom(t, kind.name) });
        return;
    }
}

void OrderScreen_onMusicIsMuted(ScriptObject* self, EventObject*, MethodEnv*)
{
    silenceAll(self);
}

// Heard again only at the counter and not during the pause.
void OrderScreen_onMusicIsNotMuted(ScriptObject* self, EventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    if (!Station(self).isActive()
        || call(t, moduleOf(self), gamelib::members::GameModule::isGamePaused) == kTrueAtom)
        return;
    for (const MusicKind& kind : kMusicKinds)
        if (audible(self, kind))
            setVolume(t, channelOf(self, kind), 1);
}

} // namespace tvmplus
