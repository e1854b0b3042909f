// player/input/CorePlayerStageVideo.cpp: what the player keeps for its
// views' stage videos: the placeholders' depths and their one character.
#include "player/core/CorePlayer.h"
#include "player/display/SObject.h"
#include "player/input/StageVideoList.h"
#include "player/movie/CharacterDefinition.h"

namespace {

// Placeholders take depths from here down to the last one above the
// script depth, then start over: a root holds few of them at a time.
constexpr int32_t kFirstStageVideoDepth = -20000;
constexpr int32_t kStageVideoDepthCount = kFirstStageVideoDepth - SObject::kScriptDepth - 1;

} // namespace

int32_t CorePlayer::nextStageVideoDepth()
{
    const int32_t depth = kFirstStageVideoDepth - m_stageVideoDepths;
    m_stageVideoDepths = (m_stageVideoDepths + 1) % kStageVideoDepthCount;
    return depth;
}

CharacterDefinition* CorePlayer::stageVideoCharacter()
{
    if (!m_stageVideoCharacter) {
        auto character = std::make_shared<CharacterDefinition>();
        character->kind = StageVideoPlaceholder::kCharacterKind;
        character->id = uint16_t(StageVideoPlaceholder::kCharacterId);
        character->flags = CharacterDefinition::kStageVideo;
        character->bounds = StageVideoPlaceholder::kBounds;
        character->edgeBounds = StageVideoPlaceholder::kBounds;
        m_stageVideoCharacter = std::move(character);
    }
    return m_stageVideoCharacter.get();
}
