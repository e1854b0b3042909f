// legacy/objects/bitmap/LegacyMovieClipNatives.cpp: the methods of a movie
// clip of older content (900). They act on the clip this designates: its
// timeline and its display node. Script depths are internal depths less
// 16384; script coordinates are pixels, the node's twips. No method raises
// an error: whatever is missing or out of range leaves the display list
// and the result as they were.
#include "legacy/objects/bitmap/LegacyBitmapNatives.h"

#include "legacy/objects/ActionContext.h"
#include "legacy/objects/LegacyGeometry.h"
#include "legacy/objects/LegacyMemberRecord.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/LegacyValueServices.h"
#include "legacy/objects/ScriptObjectHandle.h"
#include "player/core/CorePlayer.h"
#include "player/core/base/VexaString.h"
#include "player/core/legacy/PlayerCoordinates.h"
#include "player/display/PlaceInfo.h"
#include "player/display/RenderTarget.h"
#include "player/display/SObject.h"
#include "player/display/VectorDrawing.h"
#include "player/input/PlayerDrag.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"
#include "render/bitmap/bitmapdata/BitmapDataCore.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <string>

namespace legacymovieclip {

// Script depth 0 is internal depth 16384 and script depth -16384 is internal depth 0, so a script
// depth gets this added on the way in and taken off on the way out.
constexpr int32_t kDepthOffset = 16384;
// The deepest internal depth script may make (script depth 2130690044).
constexpr int32_t kDeepestScriptDepth = 0x7EFFFFFC;
// The kind an object must report before kSetTransform reads its native data as a
// ScriptObjectHandle.
constexpr uint8_t kKindTransform = 38;
constexpr uint16_t kBitmapCharacterId = 0xFFFF;

// These values are matched against call.methodId in both preconvert and dispatch. A method whose
// arguments need converting has a case in each, and the two must agree on what every argument is.
enum : uint64_t {
    kAttachSymbol = 0,
    kSwapDepths = 1,
    kLocalToGlobal = 2,
    kGlobalToLocal = 3,
    kHitTest = 4,
    kBounds = 5,
    kBytesTotal = 6,
    kBytesLoaded = 7,
    kAttachAudio = 8,
    kDepth = 10,
    kSetMask = 11,
    kPlay = 12,
    kStop = 13,
    kNextFrame = 14,
    kPrevFrame = 15,
    kGoToFrameAndPlay = 16,
    kGoToFrameAndStop = 17,
    kDuplicate = 18,
    kRemove = 19,
    kStartDrag = 20,
    kStopDrag = 21,
    kNextHighestDepth = 22,
    kInstanceAtDepth = 23,
    kMovieVersion = 24,
    kAttachBitmap = 25,
    kBoundsWithoutStrokes = 26,
    kGetTabIndex = 200,
    kSetTabIndex = 201,
    kGetLockRoot = 300,
    kSetLockRoot = 301,
    kGetCacheAsBitmap = 401,
    kSetCacheAsBitmap = 402,
    kGetBackgroundColour = 403,
    kSetBackgroundColour = 404,
    kGetScrollRectangle = 405,
    kSetScrollRectangle = 406,
    kGetFilters = 417,
    kSetFilters = 418,
    kGetTransform = 419,
    kSetTransform = 420,
    kGetBlendMode = 500,
    kSetBlendMode = 501,
    kSetSmoothBitmapFills = 503,
};

std::string textOf(CorePlayer* player, ScriptAtom value)
{
    // c_str() may be null, and building a std::string from a null pointer is undefined, so a null
    // text becomes an empty string.
    VexaString out;
    player->valueToVexaString(value, out);
    return out.c_str() ? out.c_str() : "";
}

ScriptThread* clipOf(CorePlayer* player, ScriptAtom value)
{
    // Two kinds of value lead to a clip: a clip atom holds its thread directly, while an object is
    // asked for the thread it stands for. Any other value, or an object with no clip behind it,
    // gives null, which callers must test.
    value = value.resolved();
    if (value.typeCode() == kAtomTypeClip)
        return value.toScriptThread();
    LegacyScriptObject* object = value.isObject() ? player->toLegacyObject(value) : nullptr;
    return object ? object->getScriptThread() : nullptr;
}

// The clip a target path names from the call's clip, or null.
ScriptThread* clipAtPath(LegacyNativeCall& call, ScriptAtom value)
{
    SObject* node = nativeDisplayNodeOfValue(call, value);
    return node ? node->thread() : nullptr;
}

// A legacy call of version 5 or older is running.
bool oldCodeRunning(CorePlayer* player)
{
    // With no action context running the answer is false, so such calls follow the rules for newer
    // code.
    const ActionContext* context = player->currentActionContext();
    return context && context->version <= 5;
}

// Converts the arguments in place, in the order each case lists, before dispatch looks up the
// clip. The calling clip can die during these conversions, so dispatch holds it meanwhile and
// gives up if it did.
void preconvert(LegacyNativeCall& call)
{
    CorePlayer* player = call.player;
    const int n = call.argumentCount;
    ScriptAtom* a = call.arguments;
    // The helpers ignore an index past the last argument, so a case can name optional arguments
    // without testing the count itself.
    auto number = [&](int i) {
        if (i < n)
            player->coerceObjectToNumberInPlace(a[i]);
    };
    auto text = [&](int i) {
        if (i < n)
            player->coerceObjectToStringInPlace(a[i]);
    };
    auto object = [&](int i) {
        if (i < n)
            player->toLegacyObjectInPlace(a[i]);
    };
    switch (call.methodId) {
    case kAttachSymbol:
        // With fewer than three arguments nothing is converted, in step with placeClip, which
        // refuses such a call.
        if (n >= 3) {
            text(0);
            player->coerceObjectToNameInPlace(a[1]);
            number(2);
            object(3);
        }
        break;
    case kSwapDepths:
        // A number stays a number, because dispatch tells a depth from the path of another clip by
        // isNumeric().
        if (n >= 1 && !a[0].resolved().isNumeric())
            text(0);
        break;
    case kLocalToGlobal:
    case kGlobalToLocal:
        object(0);
        break;
    case kHitTest:
        // Two or more arguments are a point, a single one names a target. The third, the shape
        // flag, is left alone here and read as a boolean in hitTest.
        if (n >= 2) {
            number(0);
            number(1);
        } else {
            text(0);
        }
        break;
    case kBounds:
    case kSetMask:
    case kGoToFrameAndPlay:
    case kGoToFrameAndStop:
    case kBoundsWithoutStrokes:
        text(0);
        break;
    case kDuplicate:
        text(0);
        number(1);
        object(2);
        break;
    case kStartDrag:
        // Only the four edges are converted; argument 0, the lock-centre flag, is read as a
        // boolean in dispatch.
        for (int i = 1; i <= 4; ++i)
            number(i);
        break;
    case kInstanceAtDepth:
    case kSetTabIndex:
        number(0);
        break;
    case kAttachBitmap:
        if (n >= 1)
            nativeTargetToClipReference(call, a[0]);
        number(1);
        text(2);
        break;
    case kSetScrollRectangle:
        if (n >= 1)
            snapshotRectArgument(player, a[0]);
        break;
    default:
        break;
    }
}

// The members of init are copied onto the new clip's object.
void applyInitObject(CorePlayer* player, SObject* node, LegacyScriptObject* init)
{
    // Without an init object the clip's own object is not even asked for, so callers can pass a
    // null init freely.
    LegacyScriptObject* object = init ? player->clipObject(node) : nullptr;
    if (!object)
        return;
    LegacyScriptObject::Iterator it;
    LegacyScriptObject::beginIteration(it, init, false);
    while (LegacyMemberRecord* member = LegacyScriptObject::nextProperty(it))
        object->setMember(member->getName(), ScriptAtom(member->value), 0);
}

// A created clip's handle becomes the result unless version-5 code asked.
void resultClip(LegacyNativeCall& call, SObject* made)
{
    // Code of version 5 or older still gets its clip created; only the handle is withheld, and the
    // result keeps the value it had.
    if (made && made->thread() && !oldCodeRunning(call.player))
        call.result.makeClipReference(call.player, made->thread());
}

// Places character at internal depth under parent, the old occupant
// removed; the parent's inherited attribute word travels with it.
SObject* placeAtDepth(CorePlayer* player, SObject* parent, CharacterDefinition* character, ScriptAtom name,
    int32_t depth, ScriptPlayer* movie)
{
    // The depth here is internal: callers have already checked its range and added kDepthOffset.
    PlaceInfo info;
    info.matrix.setIdentity(player);
    info.character = character;
    info.depth = depth;
    info.flags = PlaceInfo::kHasCharacter | PlaceInfo::kHasMatrix | PlaceInfo::kHasColorTransform
        | PlaceInfo::kCreatedByScript;
    // A name is optional. attachBitmap passes undefined, which leaves kHasName clear and the new
    // object unnamed.
    if (name.isName()) {
        info.flags |= PlaceInfo::kHasName;
        info.name = name;
    }
    info.scriptFlag = true;
    info.version = movie ? movie->version() : 0;
    // The depth is emptied before the new object is placed. From here on the old occupant is gone
    // even if placing fails, so callers reject bad arguments before they get this far.
    player->removeObjectAtDepth(parent, depth, nullptr);
    return player->placeObject(parent, info);
}

// Arguments are symbol, name, depth and an optional init object when fromSymbol is set, otherwise
// name and depth. Every refusal returns null with the result untouched and the old occupant still
// in place. On success the new node is returned and, for newer code, its handle is also put in
// call.result.
SObject* placeClip(LegacyNativeCall& call, bool fromSymbol, ScriptThread* parent)
{
    CorePlayer* player = call.player;
    const int n = call.argumentCount;
    SObject* parentNode = parent ? parent->rootObject() : nullptr;
    ScriptPlayer* movie = parent ? parent->movie() : nullptr;
    if (!parentNode || !movie || n < (fromSymbol ? 3 : 2))
        return nullptr;
    ScriptAtom name = ScriptAtom::undefined();
    int32_t depth = 0;
    CharacterDefinition* character = nullptr;
    LegacyScriptObject* init = nullptr;
    if (fromSymbol) {
        name = player->valueToName(call.arguments[1]);
        depth = player->valueToInteger(call.arguments[2]);
        // A depth under -16384 would be negative internally: -16385 becomes -1. Newer code is
        // refused, while code of version 5 or older may go on.
        if (depth < -kDepthOffset && !oldCodeRunning(player))
            return nullptr;
        if (n >= 4 && call.arguments[3].resolved().isObject())
            init = call.arguments[3].resolved().objectValue();
        // The limit is compared with the offset already taken off, so the addition further down
        // cannot overflow. The largest depth let through, 2130690044, becomes exactly 0x7EFFFFFC.
        if (!name.isName() || depth > kDeepestScriptDepth - kDepthOffset)
            return nullptr;
        const std::string symbol = textOf(player, call.arguments[0]);
        // The symbol is looked up from the parent clip. Only when the parent's movie is newer than
        // version 5 is resolved() applied to what was found.
        character = parent->findExportedCharacter(symbol.c_str());
        if (character && movie->version() > 5)
            character = character->resolved();
    } else {
        name = player->valueToName(call.arguments[0]);
        depth = player->valueToInteger(call.arguments[1]);
        if (!name.isName() || depth > kDeepestScriptDepth - kDepthOffset)
            return nullptr;
        // The placeholder sprite is defined in the movie the first time it is needed and found
        // again after that. It serves as the pattern for the copies and is not placed itself.
        CharacterDefinition* empty = movie->character(CharacterDefinition::kPlaceholderId);
        if (!empty)
            empty = movie->defineCharacter(CharacterDefinition::kPlaceholderId, CharacterDefinition::kSprite);
        // Each empty clip shows a copy of its own, which goes with it: an
        // empty clip inside another is no sprite nested in itself.
        character
            = empty && empty->kind == CharacterDefinition::kSprite ? movie->makePrivateCopy(*empty) : nullptr;
    }
    // This stands ahead of placeAtDepth so that an unknown symbol, or one that is not a sprite,
    // does not cost the clip already at that depth.
    if (!character || character->kind != CharacterDefinition::kSprite)
        return nullptr;
    SObject* made = placeAtDepth(player, parentNode, character, name, depth + kDepthOffset, movie);
    // A copy no clip took is freed at once.
    if (!made && !fromSymbol)
        movie->freeUnlistedCharacter(character);
    // The init members go onto the clip's script object, so they can be copied only once the node
    // exists. For an empty clip init is null and nothing is copied.
    applyInitObject(player, made, init);
    resultClip(call, made);
    return made;
}

// Puts an object with xMin, xMax, yMin and yMax, in pixels, in the result. strokeFlag is 0 for
// kBounds and 1 for kBoundsWithoutStrokes. False means there is no clip or the named target was
// not found; the result is then unchanged.
bool clipBounds(LegacyNativeCall& call, int strokeFlag)
{
    CorePlayer* player = call.player;
    ScriptThread* clip = clipOf(player, call.thisValue);
    SObject* node = clip ? clip->rootObject() : nullptr;
    if (!node)
        return false;
    SObject* space = node;
    // Without an argument the bounds are given in the clip's own coordinates. An argument that
    // names no node fails the call and does not fall back to that.
    if (call.argumentCount >= 1) {
        space = nativeDisplayNodeOfValue(call, call.arguments[0]);
        if (!space)
            return false;
    }
    MATRIX identity;
    identity.setIdentity(player);
    const SRECT local = node->getTreeBounds(identity, strokeFlag == 0);
    SRECT out = local;
    // All four corners must be converted, since a rotation can make any of them the outermost.
    // Turn a square from 0 to 2000 by 45 degrees: corners (0,0) and (2000,2000) both land on x 0,
    // while the other two land near -1414 and 1414, giving the true width of about 2828. Empty
    // bounds have no corners to convert and stay empty.
    if (space != node && !local.isEmpty()) {
        std::array<SPOINT, 4> corners { SPOINT { local.xmin, local.ymin }, SPOINT { local.xmax, local.ymin },
            SPOINT { local.xmin, local.ymax }, SPOINT { local.xmax, local.ymax } };
        // The rectangle starts empty so that it grows around the converted corners only; otherwise
        // the local coordinates would remain part of it.
        out.setEmpty();
        for (SPOINT& p : corners) {
            // There is no direct step between two nodes: each point goes from the clip to global
            // coordinates and from there into the target space.
            player->coordinates().localToGlobal(node, p, false);
            player->coordinates().globalToLocal(space, p, false);
            rectExtendToPoint(&out, p);
        }
    }
    LegacyScriptObject* result = player->newLegacyObject(0);
    // Dividing by 20.0 keeps fractions of a pixel: 250 twips is 12.5.
    result->setNumberByName("xMin", out.xmin / 20.0);
    result->setNumberByName("xMax", out.xmax / 20.0);
    result->setNumberByName("yMin", out.ymin / 20.0);
    result->setNumberByName("yMax", out.ymax / 20.0);
    call.result = ScriptAtom::object(result);
    return true;
}

// Changes the caller's point object in place and does not touch call.result. The object must have
// both x and y, and both must already be numeric; this is tested before anything is written, so a
// refused point is left as it was.
bool convertPoint(LegacyNativeCall& call, bool toLocal)
{
    CorePlayer* player = call.player;
    ScriptThread* clip = clipOf(player, call.thisValue);
    SObject* node = clip ? clip->rootObject() : nullptr;
    if (!node || call.argumentCount != 1 || !call.arguments[0].resolved().isObject())
        return false;
    LegacyScriptObject* point = call.arguments[0].resolved().objectValue();
    ScriptAtom x = ScriptAtom::undefined(), y = ScriptAtom::undefined();
    if (!player->getPropertyByName(point, "x", &x) || !player->getPropertyByName(point, "y", &y)
        || !x.resolved().isNumeric() || !y.resolved().isNumeric())
        return false;
    // The fraction of a twip is cut off, so a coordinate can come back slightly changed even from
    // an identity conversion: 10.37 is 207.4 twips, kept as 207, which reads back as 10.35. Values
    // beyond the 32-bit range stop at its ends.
    SPOINT p { truncateToInt32Saturated(player->toNumber(x, false) * 20),
        truncateToInt32Saturated(player->toNumber(y, false) * 20) };
    if (toLocal)
        player->coordinates().globalToLocal(node, p, false);
    else
        player->coordinates().localToGlobal(node, p, false);
    point->setNumberByName("x", p.x / 20.0);
    point->setNumberByName("y", p.y / 20.0);
    return true;
}

// Two children of one parent trade depths; a child alone moves to the
// free depth. Both internal depths must lie at or above script depths.
void swapDepths(SObject* node, int32_t target)
{
    SObject* parent = node->parent();
    // A clip without a parent, a depth above the script limit on either side, or a move to the
    // depth the clip already has changes nothing.
    if (!parent || node->depth > kDeepestScriptDepth || target > kDeepestScriptDepth || target == node->depth)
        return;
    SObject* other = nullptr;
    // The occupant is looked up before anything moves, because after the first relink two children
    // hold the target depth.
    for (SObject* child = parent->firstChild(); child; child = child->nextSibling())
        if (child != node && child->depth == target)
            other = child;
    // The child list is kept in ascending depth, and the search for the new place relies on that
    // by stopping at the first sibling not below the new depth. With siblings at 16384, 16385 and
    // 16390, a child moved to 16388 is linked after 16385. With no lower sibling, after stays
    // null. The child is unlinked first so it cannot be found as its own predecessor.
    const auto relink = [parent](SObject* child, int32_t depth) {
        parent->removeChild(child);
        SObject* after = nullptr;
        for (SObject* at = parent->firstChild(); at && at->depth < depth; at = at->nextSibling())
            after = at;
        child->depth = depth;
        // The thread is told its depth separately from the node. It must follow here, but only
        // when this node is the thread's root object.
        if (ScriptThread* thread = child->thread(); thread && thread->rootObject() == child)
            thread->setDepth(depth);
        parent->linkChildAfter(child, after);
        // The timeline places it no more: script has moved it.
        child->addFlags(SObject::kScriptTransform);
        child->invalidate(SObject::kContentChanged | SObject::kRefreshArea);
    };
    // This runs while the node still has its old place in the list. The old depth must also be
    // saved now, since relink overwrites it and the other child needs it.
    node->invalidateTargetAreas();
    const int32_t from = node->depth;
    relink(node, target);
    // During the first relink the other child was still at the target depth, so the node went in
    // just before it. Moving it to the saved depth completes the trade.
    if (other) {
        other->invalidateTargetAreas();
        relink(other, from);
    }
    parent->invalidateChildList();
}

// Takes either a point in pixels with an optional shape flag, or one target. With no arguments, or
// a target that is not found, the answer is false.
bool hitTest(LegacyNativeCall& call, ScriptThread* clip, SObject* node)
{
    CorePlayer* player = call.player;
    if (call.argumentCount >= 2) {
        SPOINT p { truncateToInt32Saturated(player->toNumber(call.arguments[0], false) * 20),
            truncateToInt32Saturated(player->toNumber(call.arguments[1], false) * 20) };
        const bool shape = call.argumentCount >= 3 && player->valueToBoolean(call.arguments[2]);
        if (shape) {
            // From the coordinates of the clip's movie root.
            ScriptPlayer* movie = clip->movie();
            if (SObject* root = movie ? movie->rootObject() : nullptr)
                player->coordinates().localToGlobal(root, p, false);
            return node->hitTestStagePoint(p, nullptr) != nullptr;
        }
        // Without the shape flag the point is compared directly with the clip's box on the stage.
        // Only the shape test above first converts it from the movie root's coordinates.
        return rectHoldsPoint(player->coordinates().getBoundsOnStage(node), p);
    }
    if (call.argumentCount != 1)
        return false;
    // Two clips meet when their boxes on the stage do, even if the drawn shapes inside them do not
    // touch.
    SObject* other = nativeDisplayNodeOfValue(call, call.arguments[0]);
    return other
        && rectsMeet(
            player->coordinates().getBoundsOnStage(node), player->coordinates().getBoundsOnStage(other));
}

// The node's render record (its own target), made on demand; the player
// redraws.
RenderTarget* renderRecord(CorePlayer* player, SObject* node)
{
    return node->ensureOwnTarget(player);
}

void markChanged(SObject* node)
{
    markNodeTransformChanged(node);
}

// Arguments are the bitmap, the script depth, an optional snapping mode and an optional smoothing
// flag. The node becomes the parent of the new bitmap object. A missing bitmap, one without pixels
// or a bad depth returns before the old occupant is removed.
void attachBitmap(LegacyNativeCall& call, ScriptThread* clip, SObject* node)
{
    CorePlayer* player = call.player;
    const int n = call.argumentCount;
    if (n < 2 || !call.clip)
        return;
    BitmapDataCore* bitmap = nativeBitmapOfValue(player, call.arguments[0]);
    if (!bitmap || !bitmap->hasPixels())
        return;
    const int32_t depth = player->valueToInteger(call.arguments[1]);
    ScriptPlayer* movie = call.clip->movie();
    // Here the lower limit holds for code of every version, unlike in placeClip.
    if (depth < -kDepthOffset || depth > kDeepestScriptDepth - kDepthOffset || !movie)
        return;
    // 1 is always, 0 is never, and 2 stands for everything else, including a missing argument. The
    // comparison is exact, so "Always" with a capital also gives 2.
    int32_t snapping = 2;
    if (n >= 3) {
        const std::string mode = textOf(player, call.arguments[2]);
        snapping = mode == "always" ? 1 : mode == "never" ? 0 : 2;
    }
    const bool smoothing = n >= 4 && player->valueToBoolean(call.arguments[3]);
    // A bitmap character of the calling movie, owned by the node it shows
    // on; a negative size spans the range below 0.
    auto character = std::make_unique<CharacterDefinition>();
    character->id = kBitmapCharacterId;
    character->kind = CharacterDefinition::kBitmapShape;
    character->flags = CharacterDefinition::kPrivateCopy;
    character->movie = movie;
    // A width of 100 gives 0 to 2000 twips and a width of -100 gives -2000 to 0, so low is never
    // above high. A size of 0 gives an empty span at 0.
    const auto span = [](int32_t size, int32_t* low, int32_t* high) {
        const int32_t twips = truncateToInt32Saturated(double(size) * 20);
        *low = size > 0 ? 0 : twips;
        *high = size > 0 ? twips : 0;
    };
    span(bitmap->getWidth(), &character->bounds.xmin, &character->bounds.xmax);
    span(bitmap->getHeight(), &character->bounds.ymin, &character->bounds.ymax);
    character->edgeBounds = character->bounds;
    // The node is placed with a borrowed pointer while the unique_ptr still owns the character, so
    // a failed placement frees it on return.
    SObject* made = placeAtDepth(
        player, node, character.get(), ScriptAtom::undefined(), depth + kDepthOffset, clip->movie());
    if (!made)
        return;
    // Ownership passes to the node here and the local pointer is empty afterwards; the lines below
    // must reach the character through made->character().
    made->adoptCharacter(std::move(character));
    auto holder = std::make_unique<BitmapReference>(bitmap, nullptr, made->character());
    holder->pixelSnapping = snapping;
    holder->smoothing = smoothing ? 1 : 0;
    made->bindBitmapHolder(std::move(holder));
    made->bounds = made->character()->bounds;
    made->edgeBounds = made->bounds;
    node->invalidate(SObject::kContentChanged);
}

// Runs one method in three steps: convert the arguments, find the clip and its node, then switch
// on the id. A case that gives up simply breaks, which leaves call.result as the caller set it.
void dispatch(LegacyNativeCall& call)
{
    CorePlayer* player = call.player;
    if (!player)
        return;
    {
        // The handle notices if the calling clip goes away during the conversions. The clip and
        // node below are looked up only afterwards, so no pointer taken earlier is used.
        ThreadHandleRef hold(call.clip);
        preconvert(call);
        if (hold.died())
            return;
    }
    ScriptThread* clip = clipOf(player, call.thisValue);
    SObject* node = clip ? clip->rootObject() : nullptr;
    if (!node)
        return;
    const int n = call.argumentCount;
    const int version = player->currentQMVVersion();
    ScriptAtom* a = call.arguments;
    switch (call.methodId) {
    case kAttachSymbol:
        placeClip(call, true, clip);
        break;
    case kSwapDepths:
        if (n >= 1) {
            const ScriptAtom v = a[0].resolved();
            if (v.isNumeric()) {
                // The sum is taken in 64 bits, because a script depth near the top of the 32-bit
                // range would overflow when 16384 is added.
                const int64_t target = int64_t(player->valueToInteger(v)) + kDepthOffset;
                if (target <= kDeepestScriptDepth)
                    swapDepths(node, int32_t(target));
            } else if (SObject* other = nativeDisplayNodeOfValue(call, v);
                       other && other != node && other->parent() == node->parent()) {
                // Only a sibling can be swapped with; any other target is ignored. Its depth is
                // already internal, so no offset is added.
                swapDepths(node, other->depth);
            }
        }
        break;
    case kLocalToGlobal:
    case kGlobalToLocal:
        convertPoint(call, call.methodId == kGlobalToLocal);
        break;
    case kHitTest:
        call.result.setBoolean(hitTest(call, clip, node));
        break;
    case kBounds:
    case kBoundsWithoutStrokes:
        clipBounds(call, call.methodId == kBoundsWithoutStrokes ? 1 : 0);
        break;
    case kBytesTotal:
    case kBytesLoaded: {
        ScriptPlayer* movie = clip->movie();
        // A clip is the root when it is the movie's own thread. Only there can loaded and total
        // differ; any other clip reports its character's tag length for both, or 0 without a
        // character.
        const bool root = movie && static_cast<ScriptThread*>(movie) == clip;
        double bytes = 0;
        if (root)
            bytes = call.methodId == kBytesTotal ? movie->declaredLength() : movie->loadedLength();
        else if (node->character())
            bytes = node->character()->tagDataLength;
        call.result.setNumber(player, bytes);
        break;
    }
    case kDepth:
        // A clip at internal depth 1 reports -16383.
        call.result.setNumber(player, double(int64_t(node->depth) - kDepthOffset));
        break;
    case kSetMask: {
        if (n < 1)
            break;
        const ScriptAtom v = a[0].resolved();
        // An explicit undefined or null takes the mask off and reports true, whereas a call with
        // no argument at all does nothing. A path that leads to no clip reports false and leaves
        // the present mask alone.
        if (v.isUndefined() || v.typeCode() == kAtomTypeNull) {
            node->setMask(nullptr);
            call.result.setBoolean(true);
            break;
        }
        LegacyScriptObject* target = player->resolveTargetPath(textOf(player, v));
        ScriptThread* maskClip = target ? target->getScriptThread() : nullptr;
        SObject* mask = maskClip ? maskClip->rootObject() : nullptr;
        call.result.setBoolean(mask && node->setMask(mask) != 0);
        break;
    }
    case kPlay:
        clip->play(true);
        break;
    case kStop:
        clip->stop();
        break;
    case kNextFrame:
    case kPrevFrame:
        clip->seekToFrame(clip->currentFrame() + (call.methodId == kNextFrame ? 1 : -1));
        break;
    case kGoToFrameAndPlay:
    case kGoToFrameAndStop: {
        if (n < 1)
            break;
        const std::string target = textOf(player, a[0]);
        int32_t frame = -1;
        // The target may name a frame of another timeline, so the seek and the play go to the
        // timeline returned, not to this clip. The frame starts at -1, and one still negative
        // means no frame was found.
        ScriptThread* timeline = player->parseFrameTarget(target.c_str(), clip, &frame);
        if (!timeline || frame < 0)
            break;
        timeline->seekToFrame(frame);
        if (call.methodId == kGoToFrameAndPlay)
            timeline->play();
        break;
    }
    case kDuplicate: {
        const ScriptAtom name = n >= 1 ? player->valueToName(a[0]) : ScriptAtom::undefined();
        if (!name.isName())
            break;
        // A missing depth counts as script depth 0, internal 16384, and the sum is again taken in
        // 64 bits.
        const int64_t depth = int64_t(n >= 2 ? player->valueToInteger(a[1]) : 0) + kDepthOffset;
        if (depth > kDeepestScriptDepth || depth < INT32_MIN)
            break;
        SObject* made = player->duplicateClip(node, name, int32_t(depth));
        if (made && n >= 3 && a[2].resolved().isObject())
            applyInitObject(player, made, a[2].resolved().objectValue());
        resultClip(call, made);
        break;
    }
    case kRemove: {
        const int32_t ceiling = version < 9 ? 0x104000 : 0x7EFFFFF0;
        // Only clips at script depths from 0 up can be removed this way; anything lower is left
        // alone. Before version 9 the highest removable script depth is 1048575 (0x104000 less
        // 16384, less 1); from version 9 on it is 2130690031.
        if (node->depth > 0x3FFF && node->depth < ceiling)
            if (LegacyScriptObject* object = player->clipObject(clip))
                player->removeClip(object);
        break;
    }
    case kStartDrag: {
        const bool lockCenter = n >= 1 && player->valueToBoolean(a[0]);
        // The second argument alone decides whether the drag is bounded. Edges left out then count
        // as 0: arguments true, 10, 20 give the edges 10, 20, 0, 0.
        const bool bounded = n >= 2 && !a[1].resolved().isUndefined();
        double edges[4] = {};
        for (int i = 0; bounded && i < 4; ++i)
            edges[i] = 1 + i < n ? player->valueToInteger(a[1 + i]) : 0;
        player->drag().startDrag(node, lockCenter, bounded, edges[0], edges[1], edges[2], edges[3]);
        break;
    }
    case kStopDrag:
        player->drag().stopDrag();
        break;
    case kNextHighestDepth: {
        // Starting at -1 makes the answer 0 when there are no children or when all of them lie
        // below script depth 0. A child at script depth 7 gives 8. Children above the deepest
        // script depth are not counted.
        int64_t highest = -1;
        for (SObject* child = node->firstChild(); child; child = child->nextSibling())
            if (child->depth < kDeepestScriptDepth + 1)
                highest = std::max<int64_t>(highest, int64_t(child->depth) - kDepthOffset);
        call.result.setNumber(player, double(std::max<int64_t>(highest + 1, 0)));
        break;
    }
    case kInstanceAtDepth: {
        if (n < 1)
            break;
        const int64_t depth = int64_t(player->valueToInteger(a[0]));
        if (depth > kDeepestScriptDepth - kDepthOffset)
            break;
        for (SObject* child = node->firstChild(); child; child = child->nextSibling()) {
            // A child without a thread, such as an attached bitmap, is passed over. The first clip
            // found at the depth ends the search, and if the caller may not access it the result
            // stays unset.
            if (child->depth != depth + kDepthOffset || !child->thread())
                continue;
            LegacyScriptObject* object = player->clipObject(child);
            if (object && player->canAccessObject(object, false))
                call.result.makeClipReference(player, child->thread());
            break;
        }
        break;
    }
    case kMovieVersion: {
        ScriptPlayer* movie = clip->movie();
        const bool root = movie && static_cast<ScriptThread*>(movie) == clip;
        // Only a movie's root reports its version; every clip inside it reports -1.
        call.result.setNumber(player, root ? movie->version() : -1);
        break;
    }
    case kAttachBitmap:
        attachBitmap(call, clip, node);
        break;
    case kGetTabIndex:
        // -1 marks a node with no tab index. It is not reported as a number, and setting undefined
        // or null stores it again.
        if (node->tabIndex() != -1)
            call.result.setNumber(player, node->tabIndex());
        break;
    case kSetTabIndex:
        if (n >= 1) {
            const ScriptAtom v = a[0].resolved();
            node->setTabIndex(v.isUndefined() || v.typeCode() == kAtomTypeNull
                    ? -1
                    : truncateToInt32Saturated(player->toNumber(v, false)));
        }
        break;
    case kGetLockRoot:
        call.result.setBoolean(node->hasFlag(SObject::kLockRoot));
        break;
    case kSetLockRoot:
        if (n >= 1) {
            node->setFlag(SObject::kLockRoot, player->valueToBoolean(a[0]));
            // The cached paths were found under the old value of the flag, so they are dropped
            // whenever it is set.
            node->dropCachedPaths();
        }
        break;
    case kGetCacheAsBitmap:
        call.result.setBoolean(node->getLegacyCacheAsBitmap());
        break;
    case kSetCacheAsBitmap:
        node->setLegacyCacheAsBitmap(player, a, n);
        markChanged(node);
        break;
    case kGetBackgroundColour: {
        // Reading uses ownTarget(), which may be null, so asking for a property does not create a
        // render record; only the setters do.
        const RenderTarget* target = node->ownTarget();
        if (target && (target->requestedReasons & RenderTarget::kOpaqueBackground))
            call.result.setNumber(player, double(target->opaqueColor & 0xFFFFFF));
        break;
    }
    case kSetBackgroundColour: {
        if (n < 1)
            break;
        RenderTarget* target = renderRecord(player, node);
        // A numeric value is cut to 24 bits, so 0xFF112233 is stored as 0x112233. Anything else
        // turns the background off by clearing the reason bit; the old colour stays stored but is
        // no longer reported.
        if (a[0].resolved().isNumeric()) {
            target->opaqueColor = uint32_t(player->valueToInteger(a[0])) & 0xFFFFFF;
            target->requestedReasons |= RenderTarget::kOpaqueBackground;
        } else {
            target->requestedReasons &= ~RenderTarget::kOpaqueBackground;
        }
        target->stateFlags |= RenderTarget::kTargetChanged;
        markChanged(node);
        break;
    }
    case kGetScrollRectangle: {
        const RenderTarget* target = node->ownTarget();
        if (target && (target->requestedReasons & RenderTarget::kScrollRect)) {
            const RenderTarget::ScrollRect& r = target->scrollRect;
            newLegacyRectangle(call, r.x / 20.0, r.y / 20.0, r.width / 20.0, r.height / 20.0);
        }
        break;
    }
    case kSetScrollRectangle: {
        if (n < 1)
            break;
        RenderTarget* target = renderRecord(player, node);
        SRECT r;
        // valueToRect delivers whole pixels although SRECT usually holds twips, hence the factor
        // of 20. Edges 10 and 110 give x 200 and width 2000. The subtraction is done in double so
        // that far-apart edges cannot overflow, and a reversed rectangle gets size 0.
        if (a[0].resolved().isObject() && valueToRect(player, a[0], &r)) {
            target->scrollRect.x = truncateToInt32Saturated(double(r.xmin) * 20);
            target->scrollRect.y = truncateToInt32Saturated(double(r.ymin) * 20);
            target->scrollRect.width = std::max(0, truncateToInt32Saturated((double(r.xmax) - r.xmin) * 20));
            target->scrollRect.height = std::max(0, truncateToInt32Saturated((double(r.ymax) - r.ymin) * 20));
            target->requestedReasons |= RenderTarget::kScrollRect;
        } else {
            target->requestedReasons &= ~RenderTarget::kScrollRect;
        }
        target->stateFlags |= RenderTarget::kTargetChanged;
        markChanged(node);
        break;
    }
    case kGetFilters:
        node->getLegacyFilters(player, &call.result);
        break;
    case kSetFilters:
        node->setLegacyFilters(player, a, n);
        break;
    case kGetTransform: {
        ScriptAtom self;
        self.makeClipReference(player, clip);
        call.result = ScriptAtom::undefined();
        newLegacyTransform(call, self);
        break;
    }
    case kSetTransform: {
        LegacyScriptObject* transform = n >= 1 ? player->toLegacyObject(a[0]) : nullptr;
        // The kind must be checked before the native data is cast, since the cast itself checks
        // nothing and another kind of object would be read as a handle.
        if (!transform || transform->kind() != kKindTransform || !transform->nativeData())
            break;
        LegacyScriptObject* bound
            = static_cast<ScriptObjectHandle*>(transform->nativeData())->getObject(false);
        ScriptThread* source = bound ? bound->getScriptThread() : nullptr;
        SObject* from = source ? source->rootObject() : nullptr;
        if (!from)
            break;
        // The transform object only leads to its clip. Matrix and colour are read from that clip
        // now, so changes made to it since the transform was obtained are carried over too.
        node->setMatrixAndProperties(from->matrix);
        node->setColorTransform(from->colorTransform());
        markChanged(node);
        break;
    }
    case kGetBlendMode:
        node->getLegacyBlendMode(player, &call.result);
        break;
    case kSetBlendMode:
        node->setLegacyBlendMode(player, a, n);
        break;
    case kSetSmoothBitmapFills:
        if (n >= 1)
            node->setSmoothBitmapFills(player->valueToBoolean(a[0]));
        break;
    default:
        // Attaching audio waits for the legacy Sound and microphone
        // sources (media/sound).
        break;
    }
}

} // namespace legacymovieclip

// The parent is passed in and need not be the clip the call designates. The return is the placed
// node, or null if the call was refused.
SObject* placeLegacyClip(LegacyNativeCall& call, bool fromSymbol, ScriptThread* parent)
{
    return legacymovieclip::placeClip(call, fromSymbol, parent);
}

bool getLegacyClipBounds(LegacyNativeCall& call, int strokeFlag)
{
    return legacymovieclip::clipBounds(call, strokeFlag);
}

// The return tells the caller whether the point was converted, which movieClipNative does not pass
// on.
bool convertLegacyPoint(LegacyNativeCall& call, bool toLocal)
{
    return legacymovieclip::convertPoint(call, toLocal);
}

void movieClipNative(LegacyNativeCall& call)
{
    legacymovieclip::dispatch(call);
}
