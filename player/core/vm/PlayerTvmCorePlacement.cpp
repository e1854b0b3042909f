// player/core/vm/PlayerTvmCorePlacement.cpp: the nodes of display objects
// that script code makes, and the metadata that placements carry.
#include "player/core/vm/PlayerTvmCore.h"

#include <cstring>

#include "gen/errors/ErrorIds.h"
#include "gen/platform/PlatformBlock.h"
#include "player/core/CorePlayer.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/ScriptErrorReport.h"
#include "player/display/PlaceInfo.h"
#include "player/display/SObject.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"
#include "runtime/builtins/bytes/DataInput.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"

namespace tvmplus {

namespace {

// The bytes of a placement as a read-only stream.
class PlacementBytes final : public DataInput {
public:
    PlacementBytes(Toplevel* toplevel, const uint8_t* bytes, size_t length)
        : m_toplevel(toplevel)
        , m_bytes(bytes)
        , m_length(length > UINT32_MAX ? UINT32_MAX : uint32_t(length))
    {
    }
    Toplevel* toplevel() const override { return m_toplevel; }
    uint32_t available() override { return m_length - m_position; }
    void read(void* dst, uint32_t count) override
    {
        if (count > available())
            m_toplevel->throwEOFError(errors::kError2030);
        if (count == 0)
            return;
        std::memcpy(dst, m_bytes + m_position, count);
        m_position += count;
    }

private:
    Toplevel* m_toplevel;
    const uint8_t* m_bytes;
    uint32_t m_length;
    uint32_t m_position = 0;
};

} // namespace

ScriptPlayer* PlayerTvmCore::movieOf(PlayerToplevel* toplevel) const
{
    for (size_t i = 0; i < m_movies.size(); ++i)
        if (ScriptPlayer* movie = m_movies[i].movie.get();
            movie && m_movieToplevels.get(uint32_t(i)) == toplevel)
            return movie;
    return nullptr;
}

SObject* PlayerTvmCore::createDisplayObjectFor(
    ScriptObject* object, CharacterDefinition* character, SObject* parent, PlayerToplevel* toplevel)
{
    if (!object)
        return nullptr;
    if (!toplevel)
        toplevel = static_cast<PlayerToplevel*>(object->toplevel());
    if (!character) {
        ScriptPlayer* movie = movieOf(toplevel);
        if (!movie)
            return nullptr;
        character = movie->character(CharacterDefinition::kPlaceholderId);
        if (!character)
            character
                = movie->defineCharacter(CharacterDefinition::kPlaceholderId, CharacterDefinition::kSprite);
        if (character->kind != CharacterDefinition::kSprite)
            return nullptr;
    }
    // 2. Identity matrix and colour transform, visible, no clip depth, made
    // by script.
    PlaceInfo info;
    info.matrix.setIdentity(m_player);
    info.character = character;
    info.scriptObject = object;
    info.depth = SObject::kScriptDepth;
    info.flags = PlaceInfo::kHasCharacter | PlaceInfo::kHasMatrix | PlaceInfo::kCreatedByScript;
    // 3. A sprite class from a loaded symbol gets a record of its own.
    if (character->kind == CharacterDefinition::kLoadedMovieRoot && character->movie)
        info.character = character->movie->makePrivateCopy(*character);
    // 4. Placed on its own and then appended: script children all share
    // one depth, which a placement under the parent would refuse twice.
    SObject* node = m_player ? m_player->placeObject(nullptr, info) : nullptr;
    if (!node)
        return nullptr;
    if (parent)
        parent->appendChild(node);
    // 5. A sprite's timeline starts at frame 0 and plays only under a
    // MovieClip.
    const int32_t kind = info.character->kind;
    if (kind == CharacterDefinition::kSprite || kind == CharacterDefinition::kLoadedMovieRoot) {
        ScriptThread* timeline = node->thread();
        if (!timeline || timeline->rootObject() != node) {
            m_player->abortExecution();
            return node;
        }
        if (!toplevel->platformClass(platformlib::classes::MovieClip)->isInstance(object->toAtom()))
            timeline->stop();
    }
    return node;
}

ScriptObject* PlayerTvmCore::decodePlaceObjectMetadata(
    PlayerToplevel* toplevel, const uint8_t* bytes, size_t length)
{
    if (!toplevel || !bytes)
        return nullptr;
    ScriptObject* object = nullptr;
    runReportingErrors(this, toplevel, nullptr, [&] {
        PlacementBytes input(toplevel, bytes, length);
        const Atom value = toplevel->readObjectValue(input, 3);
        if (atomIsObject(value))
            object = atomPointer<ScriptObject>(value);
    });
    return object;
}

} // namespace tvmplus
