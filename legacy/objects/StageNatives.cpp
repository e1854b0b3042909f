// legacy/objects/StageNatives.cpp: the stage (666), the input method
// editor (13), redraw regions (1021) and the clip view check (1999) of older
// content. None keeps native data: each acts on the player, the calling
// clip's display list and its view.
#include "legacy/objects/LegacyMemberRecord.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/NativeDispatcherTable.h"
#include "net/access/SecurityContext.h"
#include "player/core/CorePlayer.h"
#include "player/core/platform/CTGlobals.h"
#include "player/display/DisplayList.h"
#include "player/input/View.h"
#include "player/input/ViewClient.h"
#include "player/movie/ScriptThread.h"
#include "runtime/gc/SystemAlloc.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

namespace {

// Answers numbered calls about the stage, text input, redraw regions and a clip's view, and writes
// each answer into the call's result. A stage call first resolves its display list, then passes
// the domain check if its id is a setter, and only then reaches the switch. Scale mode and
// alignment share one flags word in that list, so each setter replaces its own bits, and a resize
// follows only when they changed. Ids without a case, and calls lacking a needed argument, leave
// the result as the caller set it.
constexpr uint32_t kAlignMask = 0xF0;
constexpr int32_t kNoRect = 0x7FFFFFF;

// The index is the mode number stored in the list's flags, so the order is part of the stored
// format: reordering the names would change what an existing value reads back as.
const char* const kScaleModeNames[] = { "showAll", "noBorder", "exactFit", "noScale" };

struct AlignLetter {
    char letter;
    uint32_t bit;
};
// The order letters are read back in.
constexpr AlignLetter kAlignLetters[] = { { 'L', 0x10 }, { 'T', 0x40 }, { 'R', 0x20 }, { 'B', 0x80 } };

// Copies the player's C string into a std::string so that the buffer can be released here and
// callers own nothing. A null buffer gives an empty text.
std::string textOf(CorePlayer* player, ScriptAtom value)
{
    char* bytes = player->valueToNewCString(value);
    std::string out = bytes ? bytes : "";
    VHgc::systemFree(bytes);
    return out;
}

// Only A to Z are folded, so the result does not depend on the locale. The size test inside the
// loop stops a text that is shorter than the name, and the final test rejects one that is longer:
// "noScaleX" matches all of "noScale" but ends with i at 7 and a size of 8.
bool equalsIgnoringCase(const std::string& text, const char* name)
{
    size_t i = 0;
    for (; name[i]; ++i) {
        if (i >= text.size())
            return false;
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
        if (lower(text[i]) != lower(name[i]))
            return false;
    }
    return i == text.size();
}

// A double truncated into 32 bits: NaN gives 0, out-of-range values the
// nearest bound.
int32_t truncateToInt32(double value)
{
    // NaN has to leave before the clamp, because comparisons with it are false and it would reach
    // the cast unchanged. Casting a NaN or an out-of-range double to an integer is undefined in
    // C++.
    if (std::isnan(value))
        return 0;
    return int32_t(std::clamp(std::trunc(value), double(INT32_MIN), double(INT32_MAX)));
}

// The stage a call acts on: its clip's display list, else the main one.
DisplayList* stageOf(const LegacyNativeCall& call)
{
    // A clip without a display list falls through to the main one. That may be null as well, so
    // the caller has to test the result.
    if (call.clip)
        if (DisplayList* list = call.clip->displayList())
            return list;
    return call.player->mainDisplayList();
}

// Setters change the stage only for content of the root movie's domain.
bool maySetStage(CorePlayer* player)
{
    const SecurityContext* caller = player->currentTargetSecurityContext();
    const SecurityContext* root = player->getRootSecurityContext();
    // If either context is absent the answer is no, so a setter does nothing when the caller or
    // the root cannot be determined.
    return caller && root && caller->canAccess(root);
}

// The domain check in stageNative covers only the ids listed here, so a new setter must be added
// to this list as well as to the switch. Ids 6, 8, 103, 105 and 107 are listed but have no case
// there, and end in its default branch.
bool isStageSetter(uint64_t id)
{
    switch (id) {
    case 2:
    case 4:
    case 6:
    case 8:
    case 10:
    case 12:
    case 101:
    case 103:
    case 105:
    case 107:
        return true;
    default:
        return false;
    }
}

// x, y, width and height of a rectangle object, read in that order until
// one is missing; the bounds stay empty where none was read.
void readRect(CorePlayer* player, ScriptAtom value, int32_t bounds[4])
{
    bounds[0] = bounds[1] = bounds[2] = bounds[3] = kNoRect; // x min, x max, y min, y max
    LegacyScriptObject* object = player->toLegacyObject(value);
    if (!object)
        return;
    double v[4];
    const char* const names[] = { "x", "y", "width", "height" };
    // Counts how many leading members were found, and the tests below use v only up to that count,
    // since the rest of the array is uninitialised. An object with x 10, y 20 and width 100 but no
    // height gives 10, 110, 20 and the marker for y max, which makes the caller drop the whole
    // rectangle.
    int read = 0;
    for (; read < 4; ++read) {
        LegacyMemberRecord* member = object->findMemberByName(names[read]);
        if (!member)
            break;
        v[read] = player->valueToNumber(member->value, false);
    }
    if (read >= 1)
        bounds[0] = truncateToInt32(v[0]);
    if (read >= 2)
        bounds[2] = truncateToInt32(v[1]);
    if (read >= 3)
        bounds[1] = truncateToInt32(v[0] + v[2]);
    if (read >= 4)
        bounds[3] = truncateToInt32(v[1] + v[3]);
}

void setNumber(LegacyNativeCall& call, double value)
{
    call.result.setNumber(call.player, value);
}

} // namespace

void stageNative(LegacyNativeCall& call)
{
    CorePlayer* player = call.player;
    const uint64_t id = call.methodId;
    const bool hasArgument = call.argumentCount >= 1;
    DisplayList* list = stageOf(call);
    if (!list)
        return;
    // This comes before any argument is converted, so a refused setter has no effect at all.
    // Getters skip the check and answer for any caller.
    if (isStageSetter(id) && !maySetStage(player))
        return;
    View& view = list->view();
    const int version = player->currentQMVVersion();
    switch (id) {
    case 1: {
        const uint32_t mode = list->viewFlags & DisplayList::kScaleModeMask;
        // The masked value is tested before it indexes the table, and a mode outside the four
        // names reads as an empty string.
        call.result.setString(player, mode < 4 ? kScaleModeNames[mode] : "", version);
        break;
    }
    case 2: {
        if (!hasArgument)
            break;
        const std::string text = textOf(player, call.arguments[0]);
        // Mode 0 doubles as the fallback, which is why the loop starts at 1: both "showAll" and an
        // unknown text select it.
        uint32_t mode = 0;
        for (uint32_t m = 1; m < 4; ++m)
            if (equalsIgnoringCase(text, kScaleModeNames[m]))
                mode = m;
        if (mode != list->scaleMode()) {
            list->viewFlags = (list->viewFlags & ~DisplayList::kScaleModeMask) | mode;
            View::resize(*list, View::kScheduleRedraw);
        }
        break;
    }
    case 3: {
        std::string letters;
        for (const AlignLetter& a : kAlignLetters)
            if (list->viewFlags & a.bit)
                letters += a.letter;
        call.result.setString(player, letters.c_str(), version);
        break;
    }
    case 4: {
        if (!hasArgument)
            break;
        // Letters may come in any order, case or number, and characters that name no side are
        // ignored. "tl" sets 0x40 and 0x10, giving 0x50, and reads back as "LT" because the getter
        // follows the table's order.
        uint32_t bits = 0;
        for (char c : textOf(player, call.arguments[0])) {
            if (uint8_t(c) >= 'a')
                c = char(c - 32);
            for (const AlignLetter& a : kAlignLetters)
                if (c == a.letter)
                    bits |= a.bit;
        }
        if (bits != (list->viewFlags & kAlignMask)) {
            list->viewFlags = (list->viewFlags & ~kAlignMask) | bits;
            View::resize(*list, View::kScheduleRedraw);
        }
        break;
    }
    case 5:
        setNumber(call, list->stageWidth);
        break;
    case 7:
        setNumber(call, list->stageHeight);
        break;
    case 9:
        call.result = ScriptAtom::boolean(list->showDefaultContextMenu);
        break;
    case 10: {
        if (!hasArgument)
            break;
        const bool show = player->valueToBoolean(call.arguments[0]);
        // The host hears about the menu only when the setting really changes, so repeating the
        // same value sends no further command.
        if (show != list->showDefaultContextMenu) {
            list->showDefaultContextMenu = show;
            player->hostCommand("VSCommand:showmenu", show ? "true" : "false", false);
        }
        break;
    }
    case 11:
        call.result.setString(player, view.isFullScreen() ? "fullScreen" : "normal", version);
        break;
    case 12: {
        if (!hasArgument)
            break;
        const std::string text = textOf(player, call.arguments[0]);
        if (equalsIgnoringCase(text, "fullScreen")) {
            // Permission is needed only to enter full screen; leaving it is possible even when
            // entering is not allowed. A text that is neither of the two names changes nothing.
            if (player->isFullScreenAllowed())
                view.setFullScreen(true, false);
        } else if (equalsIgnoringCase(text, "normal")) {
            view.setFullScreen(false, false);
        }
        break;
    }
    case 100: {
        // The player keeps the rectangle in twips.
        if (!player->hasStageSizeOverride()) {
            // Null tells the script that no override is set, as distinct from an undefined result
            // when the rectangle object could not be made.
            call.result = ScriptAtom::null();
            break;
        }
        const SRECT& r = player->stageSizeOverride();
        LegacyScriptObject* rect = player->newLegacyObject(4);
        if (!rect)
            break;
        const std::pair<const char*, int32_t> sides[]
            = { { "xMin", r.xmin }, { "xMax", r.xmax }, { "yMin", r.ymin }, { "yMax", r.ymax } };
        for (const auto& [name, twips] : sides)
            rect->setMemberByName(name, player->newNumberAtom(twips / 20.0), 0);
        call.result = ScriptAtom::object(rect);
        break;
    }
    case 101: {
        if (!hasArgument || view.isFullScreen())
            break;
        int32_t b[4];
        readRect(player, call.arguments[0], b);
        // An inverted rectangle or one with a missing side removes the override instead of setting
        // a partial one. Equal edges are accepted, so a width or height of zero passes.
        if (b[0] > b[1] || b[2] > b[3] || b[0] == kNoRect || b[1] == kNoRect || b[2] == kNoRect
            || b[3] == kNoRect) {
            player->setStageSizeOverride(SRECT::kEmpty, SRECT::kEmpty, SRECT::kEmpty, SRECT::kEmpty);
            break;
        }
        const auto twips = [](int32_t pixels) {
            // The product is widened to 64 bits before it is clamped. 550 pixels become 11000
            // twips, while 200000000 pixels would be 4000000000 and are held at 2147483647; a
            // 32-bit product would overflow.
            return int32_t(std::clamp<int64_t>(int64_t(pixels) * 20, INT32_MIN + 1, INT32_MAX));
        };
        player->setStageSizeOverride(twips(b[0]), twips(b[1]), twips(b[2]), twips(b[3]));
        break;
    }
    case 102:
    case 104: {
        int32_t size[2] = { 0, 0 };
        view.viewPixelSize(size);
        // A scale of zero or less counts as 1, which also avoids a division by zero. A view 2048
        // pixels wide at scale 2 reports 1024.
        const double scale = list->contentScale > 0 ? list->contentScale : 1.0;
        const int32_t w = int32_t(std::lround(size[0] / scale));
        const int32_t h = int32_t(std::lround(size[1] / scale));
        const bool width = id == 104;
        // Mode 0 reports the view as it is, mode 1 takes the shorter side as the width and mode 2
        // the longer one, whichever way the view is turned. A 1024 by 768 view therefore has width
        // 768 and height 1024 in mode 1. Another mode leaves the result unset.
        switch (view.orientationMode) {
        case 0:
            setNumber(call, width ? w : h);
            break;
        case 1:
            setNumber(call, width ? std::min(w, h) : std::max(w, h));
            break;
        case 2:
            setNumber(call, width ? std::max(w, h) : std::min(w, h));
            break;
        default:
            break;
        }
        break;
    }
    case 106:
        call.result = ScriptAtom::boolean(player->isFullScreenAllowed());
        break;
    default:
        break;
    }
}

void imeNative(LegacyNativeCall& call)
{
    CorePlayer* player = call.player;
    // Unlike the stage calls, these use the main display list whatever clip makes the call. List
    // and client may both be null, so each case tests them before use.
    DisplayList* list = player->mainDisplayList();
    ViewClient* client = list ? list->viewClient() : nullptr;
    const bool hasText = call.argumentCount >= 1 && call.arguments[0].resolved().isText();
    switch (call.methodId) {
    case 0:
        call.result = ScriptAtom::boolean(client && client->isTextInputEnabled());
        break;
    case 1: {
        const ScriptAtom flag
            = call.argumentCount >= 1 ? call.arguments[0].resolved() : ScriptAtom::undefined();
        // The flag is not converted: a number or a string such as "true" does not count as a
        // boolean and leaves text input as it was.
        const bool isBoolean = flag.word == kAtomTrue || flag.word == kAtomFalse;
        if (list && isBoolean)
            list->view().setTextInputEnabled(flag.word == kAtomTrue);
        // The platform's text input keeps its own state: the change is
        // never reported as made.
        call.result = ScriptAtom::boolean(false);
        break;
    }
    case 2:
        call.result.setString(
            player, client ? client->imeConversionMode() : "UNKNOWN", player->currentQMVVersion());
        break;
    case 3:
        // The order of the tests matters, since hasText is what guarantees that argument 0 exists
        // before it is read. The string behind the pointer is a temporary that lives only until
        // this statement ends.
        call.result = ScriptAtom::boolean(
            client && hasText && client->setImeConversionMode(textOf(player, call.arguments[0]).c_str()));
        break;
    case 4:
        // A composition needs a target, so without a focused node the call answers false and the
        // client is not asked.
        call.result = ScriptAtom::boolean(client && hasText && list->focusNode()
            && client->setImeCompositionString(textOf(player, call.arguments[0]).c_str()));
        break;
    case 5:
        call.result = ScriptAtom::boolean(client && client->imeDoConversion());
        break;
    default:
        break;
    }
}

void redrawRegionsNative(LegacyNativeCall& call)
{
    CorePlayer* player = call.player;
    const CTGlobals* globals = player->globals();
    if (call.methodId != 1 || call.argumentCount < 1 || !globals || !globals->isDebuggingPlayer())
        return;
    player->setRedrawRegionsShown(player->valueToBoolean(call.arguments[0]));
    // The top byte is forced on whatever the script passes, so 0x00FF00 becomes 0xFF00FF00. A call
    // without a colour sets the default again instead of keeping the previous one.
    const uint32_t color = call.argumentCount >= 2
        ? uint32_t(player->valueToInteger(call.arguments[1])) | 0xFF000000u
        : 0xFFFF0000u;
    player->setRedrawRegionColor(color);
}

void clipViewCheckNative(LegacyNativeCall& call)
{
    if (call.methodId != 0 || !call.clip)
        return;
    DisplayList* list = call.clip->displayList();
    // False is the only answer written here. Without a list or a view client the result keeps its
    // earlier value, so callers can tell the two situations apart.
    if (list && list->viewClient())
        call.result = ScriptAtom::boolean(false);
}
