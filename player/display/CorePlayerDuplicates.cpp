// player/display/CorePlayerDuplicates.cpp: the legacy operations that
// place a copy of a clip, or a new movie in its place, through the
// player's placement.
#include "player/core/CorePlayer.h"
#include "player/core/legacy/PlayerMovieFactories.h"
#include "player/display/PlaceInfo.h"
#include "player/display/SObject.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"

namespace {

constexpr uint32_t kHighestClipDepth = 2130706428;

// The fields a placement of clip would have to make it again.
PlaceInfo placementOf(const SObject* clip)
{
    PlaceInfo info;
    info.character = clip->character();
    info.depth = clip->depth;
    info.matrix = clip->matrix;
    info.colorTransform = clip->colorTransform();
    info.ratio = clip->ratio();
    info.clipDepth = clip->clipDepth();
    info.flags = PlaceInfo::kHasCharacter | PlaceInfo::kHasMatrix | PlaceInfo::kHasColorTransform
        | PlaceInfo::kHasRatio | (clip->clipDepth() ? PlaceInfo::kHasClipDepth : 0)
        | (clip->hasFlag(SObject::kScriptCreated) ? PlaceInfo::kCreatedByScript : 0);
    info.locked = clip->hasFlag(SObject::kScriptTransform);
    if (clip->getContentVersion() >= 9) {
        info.blendMode = clip->blendMode();
        info.flags |= PlaceInfo::kHasBlendMode;
        if (clip->ownTarget()) {
            info.cacheAsBitmap = 1;
            info.flags |= PlaceInfo::kHasCacheAsBitmap;
        }
    }
    return info;
}

} // namespace

ScriptPlayer* PlayerMovieFactories::newMovieForClip(SObject* clip)
{
    SObject* parent = clip ? clip->parent() : nullptr;
    if (!parent)
        return nullptr;
    PlaceInfo info = placementOf(clip);
    info.name = clip->name();
    auto movie = std::make_unique<ScriptPlayer>(&m_player);
    movie->setDisplayList(clip->thread() ? clip->thread()->displayList() : m_player.mainDisplayList());
    movie->setDepth(clip->depth);
    CharacterDefinition* root = movie->createCharacter(CharacterDefinition::kMovieRootId);
    root->kind = CharacterDefinition::kMovieRoot;
    info.character = root;
    // The clip leaves first: its depth is the new movie's.
    if (!m_player.removeObjectAtDepth(parent, clip->depth, nullptr) && clip->parent() == parent)
        m_player.removeChild(clip, false);
    SObject* node = m_player.placeObject(parent, info);
    if (!node)
        return nullptr;
    movie->setRootObject(node);
    movie->setFlag(ScriptThread::kRootCreated, true);
    node->setThread(movie.get());
    ScriptPlayer* made = movie.get();
    m_loadingMovies.push_back(std::move(movie));
    return made;
}

SObject* CorePlayer::duplicateClip(SObject* clip, ScriptAtom name, int32_t depth)
{
    // Compared unsigned: every negative depth is refused too.
    if (!clip || uint32_t(depth) > kHighestClipDepth)
        return nullptr;
    ScriptThread* thread = clip->thread();
    if (thread && thread->movie() == thread && thread->rootObject() == clip)
        return nullptr;
    SObject* parent = clip->parent();
    if (!parent)
        return nullptr;
    PlaceInfo info = placementOf(clip);
    info.depth = depth;
    info.name = name;
    info.flags |= PlaceInfo::kCreatedByScript;
    info.scriptFlag = true;
    // A character the clip owns is copied for the duplicate.
    if (clip->hasFlag(SObject::kOwnsCharacter) && info.character && info.character->movie)
        info.character = info.character->movie->makePrivateCopy(*info.character);
    removeObjectAtDepth(parent, depth, nullptr);
    // The mask relation stays the source's: a mask masks one node.
    return placeObject(parent, info);
}
