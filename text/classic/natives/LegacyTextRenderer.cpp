// text/classic/natives/LegacyTextRenderer.cpp
#include "text/classic/natives/LegacyTextRenderer.h"

#include "legacy/objects/LegacyMemberRecord.h"
#include "legacy/objects/LegacyNativeCall.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/NativeDispatcherTable.h"
#include "player/core/CorePlayer.h"
#include "player/core/legacy/StringRep16.h"
#include "player/display/DisplayList.h"
#include "player/display/DisplayListManager.h"
#include "player/display/SObject.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/FontCharacter.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"
#include "text/classic/CSMTable.h"
#include "text/classic/GlyphFont.h"
#include "text/classic/Saffron.h"
#include "text/classic/TextRenderSettings.h"

#include <cstdint>
#include <mutex>
#include <string>

namespace {

// Serves the older script generation's text-rendering calls: anti-aliasing tables, the anti-alias
// override, the maximum level and the display mode. installLegacyTextRenderer registers
// callNative, which picks a case by method id and holds the glyph lock, when there is a Saffron,
// until the call ends. Tables and the override live in a movie's text settings, while the level
// goes through Saffron. Calls work on the root movie, except that setting the override prefers the
// movie of the calling clip. Missing arguments turn a setter into a no-op.
enum : uint64_t {
    kSetTableWithStatus = 0,
    kSetTable = 1,
    kGetAntiAliasType = 2,
    kSetAntiAliasType = 3,
    kGetMaxLevel = 4,
    kSetMaxLevel = 5,
    kGetDisplayMode = 10,
    kSetDisplayMode = 11,
};

std::string textOf(CorePlayer* player, ScriptAtom value)
{
    return std::string(player->valueToString16(value)->utf8());
}

// A style word, bare or in the quotes the older generation's code gives
// it; anything else is regular.
int32_t styleOf(const std::string& word)
{
    // The size check keeps a lone quote, which is both front and back, from making size() - 2 wrap
    // around. For 'bold' in quotes, six characters, substr(1, 4) leaves bold.
    const std::string bare = word.size() >= 2 && word.front() == '\'' && word.back() == '\''
        ? word.substr(1, word.size() - 2)
        : word;
    // The comparison is exact, so a word in capitals also ends up as kNormal.
    return bare == "bold"      ? CSMFontEntry::kBold
        : bare == "italic"     ? CSMFontEntry::kItalic
        : bare == "bolditalic" ? CSMFontEntry::kBoldItalic
                               : CSMFontEntry::kNormal;
}

// The number a member holds, when it has one of that name.
bool numericMember(LegacyScriptObject* object, const char* name, float* out)
{
    // On every false return *out is untouched, which lets the caller preload it with a default.
    LegacyMemberRecord* member = object->findMemberByName(name);
    if (!member)
        return false;
    const ScriptAtom value = member->value.resolved();
    if (!value.isNumeric())
        return false;
    *out = float(value.numberValue());
    return true;
}

void invalidateEveryList(CorePlayer* player)
{
    for (DisplayListIterator lists(player->displayListManager()); DisplayList* list = lists.next();)
        if (SObject* top = list->top())
            top->invalidate();
}

} // namespace

void LegacyTextRenderer::setAdvancedAntiAliasingTableLegacy(ScriptPlayer& movie, const std::string& fontName,
    int32_t fontStyle, int32_t colorType, LegacyScriptObject* array)
{
    // From version 9 the movie's font of that name and style resolves its
    // entry again.
    if (movie.getQMVVersion() >= 9)
        if (CharacterDefinition* font
            = ScriptPlayer::findFont(&movie, fontName.c_str(), uint32_t(fontStyle), false, false))
            if (font->kind == CharacterDefinition::kFont && font->font && font->font->glyphFont)
                font->font->glyphFont->settingsEntry = nullptr;
    // Refilled in place: fonts keep pointers to entries.
    CSMFontEntry* entry = movieTextSettings(movie).table.clearOrAppend(fontName, fontStyle);
    // A null array counts as empty, so no records are added.
    const int32_t count = array ? array->getLength() : 0;
    for (int32_t i = 0; i < count; ++i) {
        ScriptAtom element;
        array->getElementAt(i, &element);
        element = element.resolved();
        // Elements that aren't objects are skipped, so the entry can end up with fewer records
        // than the array has elements.
        if (!element.isObject() || !element.objectValue())
            continue;
        LegacyScriptObject* settings = element.objectValue();
        // Starting from the defaults means that a member which is absent or not a number keeps its
        // default value.
        CSMRecord record = CSMRecord::defaultRecord();
        numericMember(settings, "fontSize", &record.fontSize);
        numericMember(settings, "insideCutoff", &record.insideCutoff);
        numericMember(settings, "outsideCutoff", &record.outsideCutoff);
        // The colour type comes from the call and is the same for every record of the array.
        record.colorType = colorType;
        entry->records.push_back(record);
        if (SObject* root = movie.rootObject())
            root->invalidate();
    }
}

void LegacyTextRenderer::callNative(LegacyNativeCall& call)
{
    CorePlayer* player = call.player;
    ScriptPlayer* root = player ? player->rootMovie() : nullptr;
    if (!root)
        return;
    Saffron* saffron = player->getSaffron();
    // Starts without a mutex and takes one only if there is a Saffron. Its destructor unlocks on
    // every way out, and the recursive type lets this thread lock again further down.
    std::unique_lock<std::recursive_mutex> held;
    if (saffron)
        held = std::unique_lock<std::recursive_mutex>(saffron->glyphLock());
    const int n = call.argumentCount;
    // Doesn't check the index, so each case must compare n first.
    auto argument = [&](int i) { return call.arguments[i].resolved(); };
    switch (call.methodId) {
    case kSetTableWithStatus:
    case kSetTable:
        // The count is tested first, so the later tests can't read past the arguments.
        if (n >= 4 && argument(0).isText() && argument(1).isText() && argument(2).isText()
            && argument(3).isObject())
            setAdvancedAntiAliasingTableLegacy(*root, textOf(player, argument(0)),
                styleOf(textOf(player, argument(1))),
                textOf(player, argument(2)) == "light" ? CSMRecord::kLight : CSMRecord::kDark,
                argument(3).objectValue());
        break;
    case kGetAntiAliasType: {
        // Maps the stored number back to a word: kNoOverride is "default", 1 is "on" and anything
        // else is "off".
        const int32_t override = movieTextSettings(*root).antiAliasOverride;
        call.result.setString(player,
            override == MovieTextSettings::kNoOverride ? "default"
                : override == 1                        ? "on"
                                                       : "off",
            root->version());
        break;
    }
    case kSetAntiAliasType:
        if (n >= 1) {
            const std::string word = textOf(player, argument(0));
            ScriptPlayer* movie = call.clip && call.clip->movie() ? call.clip->movie() : root;
            // Any word other than "on" and "default" stores 0, so an unknown word switches
            // anti-aliasing off.
            movieTextSettings(*movie).antiAliasOverride = word == "on" ? 1
                : word == "default"                                    ? MovieTextSettings::kNoOverride
                                                                       : 0;
        }
        break;
    case kGetMaxLevel:
        call.result.setNumber(player, Saffron::getMaxLevel(root));
        break;
    case kSetMaxLevel:
        if (n >= 1)
            Saffron::setMaxLevel(root, player->valueToInteger(argument(0)));
        break;
    case kGetDisplayMode:
        // The answer is constant and doesn't read displayMode.
        call.result.setString(player, "crt", root->version());
        break;
    case kSetDisplayMode:
        if (n == 1 && argument(0).isText()) {
            // The text of the argument isn't looked at: any string sets mode 0, and every display
            // list is then redrawn.
            if (saffron)
                saffron->displayMode = 0;
            invalidateEveryList(player);
        }
        break;
    default:
        break;
    }
}

void installLegacyTextRenderer()
{
    // Calls for this native class reach callNative only once this has run.
    registerNativeDispatcher(kNativeClassTextRendering, &LegacyTextRenderer::callNative);
}
