// legacy/objects/LegacyLoadTarget.cpp: the target of a legacy clip load.
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/LegacyValueServices.h"
#include "player/core/CorePlayer.h"
#include "player/display/SObject.h"
#include "player/movie/ScriptThread.h"

namespace {

bool namesLevel(CorePlayer* player, const std::string& text)
{
    return player->parseLevelName16(player->internString(text.c_str()), false) >= 0;
}

// A lock root of content from version 8 on keeps "/" as it is.
bool isLockRoot(CorePlayer* player, ScriptThread* clip)
{
    SObject* node = clip ? clip->rootObject() : nullptr;
    return node && player->clipMovieVersion(clip) >= 8 && node->hasFlag(SObject::kLockRoot);
}

} // namespace

// A zero flags word returns the target untouched. Otherwise kLoadTargetNotLevel is cleared on the
// paths where the outcome is a level, and stays as the caller set it on the others.
std::optional<std::string> normaliseLoadTarget(
    CorePlayer* player, std::optional<std::string> target, ScriptThread* clip, uint32_t& flags)
{
    if (!flags)
        return target;
    // Taken from the caller's clip, because clip is replaced by the resolved target below.
    const bool lockRoot = isLockRoot(player, clip);
    if (target && !target->empty()) {
        LegacyScriptObject* base = clip ? player->clipObject(clip) : nullptr;
        LegacyScriptObject* found = player->resolveTargetPath(base, target->c_str(), 0);
        // From here on clip is the clip the target names; when it names none, clip is null and a
        // target that is neither a level nor "/" ends as nullopt.
        clip = found ? found->getScriptThread() : nullptr;
        // A level name is accepted as written, whether or not a clip was found for it.
        if (namesLevel(player, *target)) {
            flags &= ~kLoadTargetNotLevel;
            return target;
        }
        if (*target == "/" && !lockRoot) {
            flags &= ~kLoadTargetNotLevel;
            if (!clip || player->clipLevel(clip) <= 0)
                return std::string("_level0");
            return player->getTargetPath(clip, '/');
        }
    }
    if (!clip)
        return std::nullopt;
    std::string path = player->getTargetPath(clip, '/');
    // A clip without a path leaves the target as given, which may be nullopt.
    if (path.empty())
        return target;
    if (path == "/") {
        flags &= ~kLoadTargetNotLevel;
        return std::string("_level0");
    }
    if (namesLevel(player, path))
        flags &= ~kLoadTargetNotLevel;
    return path;
}
