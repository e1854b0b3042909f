// platform/ios/sensors/MediaAuthorization.cpp
#include "platform/ios/sensors/MediaAuthorization.h"

#include <mutex>
#include <utility>
#include <vector>

namespace mediaauthorization {

namespace {

// Keeps one process-wide state for capture and photo permissions, guarded by one mutex. A request
// only raises the prompt count and stores its callbacks; the matching answer call sets the status,
// takes the stored callbacks out under the lock and runs them after releasing it. Callbacks may
// therefore read the status or make new requests, and they see the new status already in place.
struct PhotoRequest {
    std::function<void()> group;
    std::function<void()> failure;
};

// The device's state; the user may answer on any thread.
struct Device {
    // Not recursive: a function here that called another one of these while holding it would lock
    // it twice on the same thread.
    std::mutex lock;
    int capture[2] = { kNotDetermined, kNotDetermined };
    int photos = kNotDetermined;
    bool canRequest = true;
    int prompts = 0;
    // Indexed by indexOf, like capture, so an answer about one medium leaves the other's
    // completions waiting.
    std::vector<std::function<void(bool)>> waiting[2];
    std::vector<PhotoRequest> photoRequests;
};

Device& device()
{
    static Device state;
    return state;
}

int indexOf(Media media)
{
    return media == Media::Audio ? 0 : 1;
}

} // namespace

int captureStatus(Media media)
{
    std::lock_guard<std::mutex> hold(device().lock);
    return device().capture[indexOf(media)];
}

bool canRequestCaptureAccess()
{
    std::lock_guard<std::mutex> hold(device().lock);
    return device().canRequest;
}

void setCanRequestCaptureAccess(bool can)
{
    std::lock_guard<std::mutex> hold(device().lock);
    device().canRequest = can;
}

// Raises the prompt count on each call, whatever the status is, and returns without running
// completion.
void requestCaptureAccess(Media media, std::function<void(bool granted)> completion)
{
    std::lock_guard<std::mutex> hold(device().lock);
    ++device().prompts;
    device().waiting[indexOf(media)].push_back(std::move(completion));
}

// Each completion runs once. With two waiting, the first answer returns 2 and a second answer
// straight after it returns 0, though it still sets the status.
int answerCapture(Media media, bool granted)
{
    std::vector<std::function<void(bool)>> completions;
    {
        std::lock_guard<std::mutex> hold(device().lock);
        device().capture[indexOf(media)] = granted ? kAuthorized : kDenied;
        completions.swap(device().waiting[indexOf(media)]);
    }
    for (auto& completion : completions)
        completion(granted);
    return int(completions.size());
}

int photoLibraryStatus()
{
    std::lock_guard<std::mutex> hold(device().lock);
    return device().photos;
}

void enumerateSavedPhotoGroups(std::function<void()> group, std::function<void()> failure)
{
    std::lock_guard<std::mutex> hold(device().lock);
    ++device().prompts;
    device().photoRequests.push_back({ std::move(group), std::move(failure) });
}

// The result counts requests, not callbacks: two requests granted with three groups make six
// group() calls and return 2. Refused, the same two get one failure() each and also return 2.
int answerPhotoLibrary(bool granted, int groups)
{
    std::vector<PhotoRequest> requests;
    {
        std::lock_guard<std::mutex> hold(device().lock);
        device().photos = granted ? kAuthorized : kDenied;
        requests.swap(device().photoRequests);
    }
    for (PhotoRequest& request : requests) {
        if (!granted) {
            request.failure();
            continue;
        }
        for (int i = 0; i < groups; ++i)
            request.group();
    }
    return int(requests.size());
}

int promptsShown()
{
    std::lock_guard<std::mutex> hold(device().lock);
    return device().prompts;
}

// Waiting callbacks are dropped without being run, so their requesters hear nothing.
void resetDevice()
{
    std::lock_guard<std::mutex> hold(device().lock);
    Device& state = device();
    state.capture[0] = state.capture[1] = kNotDetermined;
    state.photos = kNotDetermined;
    state.canRequest = true;
    state.prompts = 0;
    state.waiting[0].clear();
    state.waiting[1].clear();
    state.photoRequests.clear();
}

} // namespace mediaauthorization
