// player/movie/ScriptThreadPlacement.cpp: the control tags that put
// character instances on a timeline, change them and take them away. Each
// handler fills a PlaceInfo and hands it to the player's placement
// (player/display/CorePlayerPlacement.cpp) under the timeline's root node.
#include "player/core/CorePlayer.h"
#include "player/core/VMBinding.h"
#include "player/display/FilterListHooks.h"
#include "player/display/PlaceInfo.h"
#include "player/display/SObject.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ContentSniffing.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"
#include "player/movie/ScriptThreadTags.h"
#include "player/movie/TagCodes.h"
#include "render/bitmap/core/SBitmapCore.h"

#include <algorithm>

namespace {

// The defaults every placement tag starts from.
PlaceInfo defaultPlacement(CorePlayer* player)
{
    PlaceInfo info;
    info.matrix.setIdentity(player);
    return info;
}

// A new bitmap-shape character of the movie showing bitmap: the private
// copy a placement wraps a bitmap in.
CharacterDefinition* wrapBitmap(ScriptPlayer* movie, CharacterDefinition* bitmap)
{
    CharacterDefinition* shape = movie->makeUnlistedCharacter();
    shape->id = CharacterDefinition::kBitmapShapeId;
    shape->kind = CharacterDefinition::kBitmapShape;
    shape->flags = CharacterDefinition::kPrivateCopy;
    shape->bitmapFill = bitmap;
    return shape;
}

// A wrapped bitmap placed without a rectangle of its own covers the
// bitmap's pixels, one pixel 20 twips.
void sizeToBitmap(CharacterDefinition* shape)
{
    SBitmapCore* core = shape->bitmapFill ? shape->bitmapFill->bitmapCore.get() : nullptr;
    if (!core)
        return;
    if (core->getWidth() <= 0 || core->getHeight() <= 0)
        core->ensureBits();
    shape->bounds.xmin = shape->bounds.ymin = 0;
    shape->bounds.xmax = int32_t(std::min<int64_t>(int64_t(std::max(core->getWidth(), 0)) * 20, INT32_MAX));
    shape->bounds.ymax = int32_t(std::min<int64_t>(int64_t(std::max(core->getHeight(), 0)) * 20, INT32_MAX));
    shape->edgeBounds = shape->bounds;
}

// The wrapped bitmap a placement did not take (refused, or a move that
// kept its character) is freed at once: no instance shows it.
struct WrappedBitmap {
    explicit WrappedBitmap(ScriptPlayer* m)
        : movie(m)
    {
    }
    WrappedBitmap(const WrappedBitmap&) = delete;
    WrappedBitmap& operator=(const WrappedBitmap&) = delete;
    ~WrappedBitmap()
    {
        if (shape)
            movie->freeUnlistedCharacter(shape);
    }
    ScriptPlayer* movie;
    CharacterDefinition* shape = nullptr;
};

// A tag's filter list, freed when its handler returns.
struct TagFilterList {
    TagFilterList() = default;
    TagFilterList(const TagFilterList&) = delete;
    TagFilterList& operator=(const TagFilterList&) = delete;
    ~TagFilterList()
    {
        if (list)
            hooks->destroy(list);
    }
    const FilterListHooks* hooks = nullptr;
    FilterList* list = nullptr;
};

} // namespace

void ThreadTagHandlers::placeObject(ScriptThread& thread, uint16_t)
{
    CorePlayer* player = thread.player();
    ScriptPlayer* movie = thread.movie();
    BitReader& r = thread.reader();
    const uint16_t id = r.readU16();
    CharacterDefinition* character = movie && player && !r.error() ? movie->findCharacter(id) : nullptr;
    if (!character)
        return;
    PlaceInfo info = defaultPlacement(player);
    info.character = character;
    info.depth = r.readU16();
    r.readMatrixInTag(&info.matrix);
    if (r.error()) {
        player->abortExecution();
        return;
    }
    info.flags = PlaceInfo::kHasCharacter | PlaceInfo::kHasMatrix;
    // The colour transform is there only when bytes remain.
    if (r.position() < r.end()) {
        r.readColorTransformInTag(&info.colorTransform, false);
        info.flags |= PlaceInfo::kHasColorTransform;
    }
    info.version = movie->version();
    player->placeObject(thread.rootObject(), info);
}

void ThreadTagHandlers::placeObject2(ScriptThread& thread, uint16_t code)
{
    CorePlayer* player = thread.player();
    ScriptPlayer* movie = thread.movie();
    if (!player || !movie)
        return;
    const int version = code == kTagPlaceObject4 ? 4 : code == kTagPlaceObject3 ? 3 : 2;
    BitReader& r = thread.reader();
    PlaceInfo info = defaultPlacement(player);
    // 1. The flags and the depth.
    uint32_t flags = r.readU8();
    if (version >= 3)
        flags |= uint32_t(r.readU8()) << 8;
    info.flags = flags;
    info.depth = r.readU16();
    WrappedBitmap wrapped(movie);
    // 2. A class name (TX3 movies only) names the character bound to that
    // class, or to one of its bases, in the movie's application domain.
    const bool byClass = (flags & PlaceInfo::kHasClassName) && movie->isTX3();
    if (byClass || (flags & PlaceInfo::kHasCharacter)) {
        CharacterDefinition* character = nullptr;
        if (byClass) {
            const char* className = r.readString();
            CorePlayer::VMBinding* binding = player->vmBinding();
            if (className && !r.error() && binding)
                character = binding->findCharacterForClass(movie, className);
        } else {
            const uint16_t id = r.readU16();
            character = r.error() ? nullptr : movie->findCharacter(id);
        }
        if (!character)
            return;
        if (flags & PlaceInfo::kHasImage) {
            if (character->kind != CharacterDefinition::kBitmap)
                return;
            character = wrapped.shape = wrapBitmap(movie, character);
            sizeToBitmap(character);
        }
        info.character = character;
    }
    // 3, 4. The matrix and colour transform, when the tag has them.
    if (flags & PlaceInfo::kHasMatrix)
        r.readMatrixInTag(&info.matrix);
    if (flags & PlaceInfo::kHasColorTransform)
        r.readColorTransformInTag(&info.colorTransform, true);
    // 5. The ratio, then the name.
    if (flags & PlaceInfo::kHasRatio)
        info.ratio = r.readU16();
    if (flags & PlaceInfo::kHasName) {
        const int32_t start = r.position();
        const char* name = r.readString();
        if (name && r.position() <= r.end()) {
            info.name = player->internString(name);
        } else {
            // No NUL inside the tag: the instance has no name.
            r.setPosition(start);
            r.setError();
        }
    }
    if (flags & PlaceInfo::kHasClipDepth)
        info.clipDepth = r.readU16();
    // 6. The filter list, read by the bitmap filters' reader and freed when
    // the handler returns. Without a reader the list's length is unknown:
    // the fields after it then keep their defaults. A list that ends with
    // the tag leaves nothing after it to read.
    TagFilterList filters;
    bool fieldsFollow = (flags & PlaceInfo::kHasFilterList) == 0;
    if (!fieldsFollow && (filters.hooks = filterListHooks())) {
        info.filters = filters.list = filters.hooks->create();
        fieldsFollow = filters.hooks->readFromMovie(info.filters, r) != 0;
    }
    if (fieldsFollow) {
        // 7. The blend mode, cached-surface and visible settings.
        if (flags & PlaceInfo::kHasBlendMode)
            info.blendMode = r.readU8();
        if (flags & PlaceInfo::kHasCacheAsBitmap)
            info.cacheAsBitmap = r.readU8();
        if (flags & PlaceInfo::kHasVisible)
            info.visible = r.readU8();
        // 8. The opaque background colour.
        if (flags & PlaceInfo::kHasOpaqueBackground) {
            if (r.end() - r.position() < 4) {
                r.setError();
                return;
            }
            info.opaqueBackground = r.readColorARGB(true);
        }
        // 9. Clip actions are legacy content's.
        if ((flags & PlaceInfo::kHasClipActions) && !movie->isTX3()) {
            if (r.position() > r.end()) {
                r.setError();
                return;
            }
            if (r.buffer() && r.buffer()->covers(r.position(), r.end())) {
                info.clipActions = r.buffer()->data() + r.position();
                info.clipActionsLength = r.end() - r.position();
                info.fileOffset = int32_t(int64_t(r.position()) + thread.fileOffset());
            }
        }
    }
    // 10. The placement is read as the movie's version reads it.
    info.version = movie->version();
    // 11. PlaceObject4's metadata: the rest of the tag as one encoded value,
    // decoded by the VM binding; an object becomes the node's metadata.
    // Held only on this stack until the placement keeps it, which the
    // collector's stack scan covers.
    if (version == 4 && movie->isTX3() && fieldsFollow && !r.error() && r.position() < r.end() && r.buffer()
        && r.buffer()->covers(r.position(), r.end()))
        if (CorePlayer::VMBinding* binding = player->vmBinding())
            info.metadata = binding->decodePlaceObjectMetadata(
                movie, r.buffer()->data() + r.position(), size_t(r.end() - r.position()));
    // 12. Move the object already at the depth, or place a new one.
    if (flags & PlaceInfo::kMove)
        player->moveObject(thread.rootObject(), info);
    else if (info.character)
        player->placeObject(thread.rootObject(), info);
}

void ThreadTagHandlers::removeObject(ScriptThread& thread, uint16_t code)
{
    CorePlayer* player = thread.player();
    BitReader& r = thread.reader();
    if (code == kTagRemoveObject)
        r.skip(2);
    const int32_t depth = r.readU16();
    if (player && !r.error())
        player->removeObjectAtDepth(thread.rootObject(), depth, nullptr);
}

void ThreadTagHandlers::setTabIndex(ScriptThread& thread, uint16_t)
{
    BitReader& r = thread.reader();
    const int32_t depth = r.readU16();
    const int32_t index = r.readU16();
    SObject* root = thread.rootObject();
    if (r.error() || !root)
        return;
    for (SObject* child = root->firstChild(); child; child = child->nextSibling())
        if (child->depth == depth) {
            child->setTabIndex(index);
            return;
        }
}

void ThreadTagHandlers::placeBitmap(ScriptThread& thread, uint16_t)
{
    CorePlayer* player = thread.player();
    ScriptPlayer* movie = thread.movie();
    BitReader& r = thread.reader();
    const uint16_t id = r.readU16();
    CharacterDefinition* bitmap = movie && player && !r.error() ? movie->findCharacter(id) : nullptr;
    if (!bitmap || bitmap->kind != CharacterDefinition::kBitmap)
        return;
    WrappedBitmap wrapped(movie);
    CharacterDefinition* shape = wrapped.shape = wrapBitmap(movie, bitmap);
    // The bitmap of a loaded image's movie is what its Loader shows (and
    // may decode on load): the shape says which kind of image it is.
    if (content::isImageKind(movie->contentKind()))
        shape->imageFormat = movie->contentKind();
    PlaceInfo info = defaultPlacement(player);
    info.depth = r.readU16();
    r.readRect(&shape->bounds);
    shape->edgeBounds = shape->bounds;
    info.character = shape;
    info.flags = PlaceInfo::kHasCharacter;
    info.version = movie->version();
    player->placeObject(thread.rootObject(), info);
}
