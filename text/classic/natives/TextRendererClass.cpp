// text/classic/natives/TextRendererClass.cpp
#include "text/classic/natives/TextRendererClass.h"

#include "gen/platform/CSMSettings.h"
#include "gen/platform/PlatformBlock.h"
#include "player/core/CorePlayer.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/display/DisplayList.h"
#include "player/display/DisplayListManager.h"
#include "player/display/SObject.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/FontCharacter.h"
#include "player/movie/ScriptPlayer.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/TvmCore.h"
#include "text/classic/GlyphFont.h"
#include "text/classic/Saffron.h"
#include "text/classic/TextRenderSettings.h"

#include <string>
#include <vector>

namespace tvmplus {

namespace {

constexpr int32_t kWrongArgumentType = 2005;

bool is(String* text, const char* word)
{
    // A null text matches no word, so callers need no null test of their own.
    return text && text->equalsLatin1(word);
}

} // namespace

// Null when the core has no player or the player no root movie. The anti-alias accessors test for
// it; the level accessors pass it on to Saffron.
ScriptPlayer* TextRendererClass::rootMovie()
{
    PlayerTvmCore* vm = PlayerTvmCore::of(core());
    CorePlayer* player = vm ? vm->player() : nullptr;
    return player ? player->rootMovie() : nullptr;
}

String* TextRendererClass::getAntiAliasType()
{
    ScriptPlayer* movie = rootMovie();
    const int32_t override
        = movie ? movieTextSettings(*movie).antiAliasOverride : MovieTextSettings::kNoOverride;
    // 1 reads as "on" and the no-override value as "default"; any other stored value reads as
    // "off".
    return core()->internStringLatin1(override == 1      ? "on"
            : override == MovieTextSettings::kNoOverride ? "default"
                                                         : "off");
}

void TextRendererClass::setAntiAliasType(String* value)
{
    static_cast<PlayerToplevel*>(toplevel())->checkNull(value, "antialiasType");
    // The override belongs to the root movie and is what TextField's antiAliasType getter
    // consults. Text other than "on" and "default" counts as "off", and with no root movie the
    // value is dropped.
    if (ScriptPlayer* movie = rootMovie())
        movieTextSettings(*movie).antiAliasOverride = is(value, "on") ? 1
            : is(value, "default")                                    ? MovieTextSettings::kNoOverride
                                                                      : 0;
}

int32_t TextRendererClass::getMaxLevel()
{
    return Saffron::getMaxLevel(rootMovie());
}

void TextRendererClass::setMaxLevel(int32_t value)
{
    Saffron::setMaxLevel(rootMovie(), value);
}

// A constant answer: setDisplayMode keeps nothing, so no set changes what is read here.
String* TextRendererClass::getDisplayMode()
{
    return core()->internStringLatin1("crt");
}

void TextRendererClass::setDisplayMode(String* value)
{
    // The value is interned and then let go; null is accepted and ignored.
    if (value)
        core()->internString(value);
}

void TextRendererClass::setAdvancedAntiAliasingTable(
    String* fontName, String* fontStyle, String* colorType, ArrayObject* advancedAntiAliasingTable)
{
    auto* top = static_cast<PlayerToplevel*>(toplevel());
    // The three strings are checked in parameter order. The table may be null and is then treated
    // as an empty one.
    top->checkNull(fontName, "fontName");
    top->checkNull(fontStyle, "fontStyle");
    top->checkNull(colorType, "colorType");
    // An unlisted style falls back to normal and raises nothing; likewise any colour type but
    // "light" counts as dark.
    const int32_t style = is(fontStyle, "bold") ? CSMFontEntry::kBold
        : is(fontStyle, "italic")               ? CSMFontEntry::kItalic
        : is(fontStyle, "boldItalic")           ? CSMFontEntry::kBoldItalic
                                                : CSMFontEntry::kNormal;
    const int32_t colour = is(colorType, "light") ? CSMRecord::kLight : CSMRecord::kDark;
    // Every element is checked before anything changes.
    ClassClosure* settingsClass = top->platformClass(platformlib::classes::CSMSettings);
    // A count of 0, from a null or empty table, still goes through to the end and leaves the
    // font's entry with no records.
    const uint32_t count = advancedAntiAliasingTable ? advancedAntiAliasingTable->getLength() : 0;
    std::vector<CSMRecord> records;
    for (uint32_t i = 0; i < count; ++i) {
        const Atom element = advancedAntiAliasingTable->getUintProperty(i);
        // The 4 in the error is the table's position among the parameters. Since the records
        // gather in a local vector, a wrong third element leaves the movie's table as it was.
        if (!settingsClass->isInstance(element))
            top->throwArgumentError(
                kWrongArgumentType, core()->internInt(4), core()->internStringLatin1("CSMSettings"));
        // The slots access takes the element as a CSMSettings without testing it, so the
        // isInstance check has to come first. The numbers are narrowed to float.
        platformlib::CSMSettingsSlotsAccess<> slots(atomPointer<ScriptObject>(element));
        CSMRecord record;
        record.fontSize = float(slots.fontSize());
        record.insideCutoff = float(slots.insideCutoff());
        record.outsideCutoff = float(slots.outsideCutoff());
        // The colour comes from the call, not from the element, so all records of one call share
        // it.
        record.colorType = colour;
        records.push_back(record);
    }
    // The movie whose code runs; none when no code runs.
    ScriptPlayer* movie = nullptr;
    PlayerTvmCore* vm = PlayerTvmCore::of(core());
    CorePlayer* player = vm ? vm->player() : nullptr;
    // Content of version 9 and below changes the root movie's table; from version 10 on it is the
    // table of the movie whose code is calling.
    if (player && player->currentQMVVersion() < 10)
        movie = player->rootMovie();
    else if (vm)
        movie = PlayerToplevel::callingMovie(core());
    // Ends quietly, but only after the arguments were checked, so bad arguments raise even when
    // there is no movie to change.
    if (!movie)
        return;
    // The movie's font of that name and style resolves its entry again: a
    // new entry may now stand where another was found before.
    const std::string name = StringUtf8Copy(fontName).c_str();
    // Must test each link, as a font may be absent or have no glyph font yet. Only the cached
    // pointer is cleared; the entry it pointed to stays in the table.
    if (CharacterDefinition* font
        = ScriptPlayer::findFont(movie, name.c_str(), uint32_t(style), false, false))
        if (font->kind == CharacterDefinition::kFont && font->font && font->font->glyphFont)
            font->font->glyphFont->settingsEntry = nullptr;
    // The entry drawing would find (a bold request may land on bold-italic),
    // refilled in place: fonts keep pointers to entries.
    CSMFontEntry* entry = movieTextSettings(*movie).table.clearOrAppend(name, style);
    // Replaces the records and does not add to them. The entry is looked up by name and style, not
    // by colour, so a dark table set after a light one for the same font takes its place.
    entry->records = std::move(records);
    // Redraws every display list of the player, not just the calling movie's, skipping lists
    // without a top node.
    for (DisplayListIterator lists(player->displayListManager()); DisplayList* list = lists.next();)
        if (SObject* top = list->top())
            top->invalidate();
}

} // namespace tvmplus
