// platform/ios/sensors/PermissionManager.cpp
#include "platform/ios/sensors/PermissionManager.h"

#include "platform/ios/sensors/LocationManager.h"
#include "platform/ios/sensors/MainQueue.h"
#include "platform/ios/sensors/MediaAuthorization.h"
#include "player/core/PlayerEntry.h"

#include <algorithm>

namespace {

// Content below this version never asks for a permission.
constexpr int32_t kFirstAskingVersion = 21;

// Keeps the two allowed forms apart, since script code can see the difference; allowsLocation
// accepts either.
int32_t locationStatus()
{
    switch (LocationManager::authorizationStatus()) {
    case LocationManager::kNotDetermined:
        return PermissionManager::kUnknown;
    case LocationManager::kAuthorizedAlways:
        return PermissionManager::kGranted;
    case LocationManager::kAuthorizedWhenInUse:
        return PermissionManager::kOnlyWhenInUse;
    default:
        // Restricted, denied and any value the service may add.
        return PermissionManager::kDenied;
    }
}

// Serves capture and photo statuses alike. Restricted (1) has no counterpart in the player's
// statuses and falls through to denied (562).
int32_t mediaStatus(int systemStatus)
{
    if (systemStatus == mediaauthorization::kAuthorized)
        return PermissionManager::kGranted;
    if (systemStatus == mediaauthorization::kNotDetermined)
        return PermissionManager::kUnknown;
    return PermissionManager::kDenied;
}

} // namespace

PermissionManager& PermissionManager::getInstance()
{
    static PermissionManager manager;
    return manager;
}

const char* PermissionManager::statusText(int32_t status)
{
    switch (status) {
    case kGranted:
        return "granted";
    case kOnlyWhenInUse:
        return "onlyWhenInUse";
    case kDenied:
        return "denied";
    default:
        return "unknown";
    }
}

// The version is checked before the type, so old content gets granted even for a number that is no
// known type: type 3 gives 560 at version 20 and 559 at version 21.
int32_t PermissionManager::status(int32_t type, int32_t contentVersion) const
{
    if (contentVersion < kFirstAskingVersion)
        return kGranted;
    using mediaauthorization::Media;
    switch (type) {
    case Location:
        return locationStatus();
    case Microphone:
        return mediaStatus(mediaauthorization::captureStatus(Media::Audio));
    // Both camera types read the one video status, yet they stay separate types in the pending
    // list.
    case Camera:
    case CameraUI:
        return mediaStatus(mediaauthorization::captureStatus(Media::Video));
    case CameraRoll:
        return mediaStatus(mediaauthorization::photoLibraryStatus());
    case FileSystem:
        return kGranted;
    default:
        return kUnknown;
    }
}

// An undecided status (559) gives false here, just as a denied one does. Content below version 21
// gets true, because status reports it as granted.
bool PermissionManager::allowsLocation(int32_t contentVersion) const
{
    const int32_t answer = status(Location, contentVersion);
    return answer == kGranted || answer == kOnlyWhenInUse;
}

// Any type outside 0 to 597 gives 0, which is not one of the Status values, so it cannot be taken
// for a real answer.
int32_t PermissionManager::lastAnswer(int32_t type) const
{
    return type >= 0 && type < kTypeCount ? m_lastAnswers[type] : 0;
}

// The list holds plain pointers and owns nothing, so a requester must be cancelled before it is
// destroyed while pending. The type is stored in the requester itself, so it can wait for only one
// type at a time.
void PermissionManager::addRequester(PermissionRequester* requester, int32_t type)
{
    requester->permissionType = type;
    m_pending.push_back(requester);
}

// Removes every entry of this requester, and does nothing if it is not listed.
void PermissionManager::cancel(PermissionRequester* requester)
{
    m_pending.remove(requester);
}

bool PermissionManager::hasPending(int32_t type) const
{
    return std::any_of(m_pending.begin(), m_pending.end(),
        [type](const PermissionRequester* pending) { return pending->permissionType == type; });
}

void PermissionManager::notify(int32_t type, int32_t status)
{
    // Taken off first: a requester's answer may queue a new request.
    std::list<PermissionRequester*> answered;
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        // Taken before the splice, which moves the node into answered; stepping on from it
        // afterwards would walk the wrong list. Splicing to the end keeps the order in which the
        // requesters asked.
        auto next = std::next(it);
        if ((*it)->permissionType == type)
            answered.splice(answered.end(), m_pending, it);
        it = next;
    }
    for (PermissionRequester* requester : answered)
        requester->permissionAnswered(type, status);
}

// A decided permission is answered at once, before this call returns, and the requester never
// enters the list. Callers must be ready for permissionAnswered to run inside request.
void PermissionManager::request(int32_t type, PermissionRequester* requester, int32_t contentVersion)
{
    const int32_t now = status(type, contentVersion);
    if (now != kUnknown) {
        requester->permissionAnswered(type, now);
        return;
    }
    // Must be read before addRequester: afterwards the new requester would itself count as pending
    // and the device would never be asked.
    const bool asked = hasPending(type);
    addRequester(requester, type);
    if (!asked)
        askDevice(type);
}

// The callbacks capture this, which is valid late because the only instance is the static one in
// getInstance. Each captures the type too, as an answer from the device carries only granted or
// not.
void PermissionManager::askDevice(int32_t type)
{
    using mediaauthorization::Media;
    // The device answers on a thread of its own: post to the main queue.
    auto post = [this, type](bool granted) {
        MainQueue::shared().post([this, type, granted] { answer(type, granted); });
    };
    switch (type) {
    case Microphone:
    case Camera:
    case CameraUI:
        // A system without the request leaves the requesters waiting.
        if (mediaauthorization::canRequestCaptureAccess())
            mediaauthorization::requestCaptureAccess(type == Microphone ? Media::Audio : Media::Video, post);
        break;
    case CameraRoll:
        // The group callback comes once per group, so three groups post three granted answers. The
        // first one to run empties the list for this type, and the others return early in answer.
        mediaauthorization::enumerateSavedPhotoGroups([post] { post(true); }, [post] { post(false); });
        break;
    default:
        // Location and the rest: answered through notify.
        break;
    }
}

// Nothing is recorded when nobody waits or when the first waiting requester has no player; in the
// second case the requesters stay in the list.
void PermissionManager::answer(int32_t type, bool granted)
{
    auto waiting = std::find_if(m_pending.begin(), m_pending.end(),
        [type](const PermissionRequester* pending) { return pending->permissionType == type; });
    // A later group of the camera roll finds nobody left.
    if (waiting == m_pending.end())
        return;
    // The first waiting requester's player is entered on behalf of all requesters of this type.
    CorePlayer* player = (*waiting)->corePlayer();
    if (!player)
        return;
    const int32_t status = granted ? kGranted : kDenied;
    enterPlayer(player, [&] {
        // Stored before notify, so a requester that calls lastAnswer from permissionAnswered reads
        // this answer and not the one before it.
        if (type >= 0 && type < kTypeCount)
            m_lastAnswers[type] = status;
        notify(type, status);
    });
}
