// platform/ios/sensors/MediaAuthorization.h
//
// MediaAuthorization: the device's answers about capture devices (the
// microphone and the camera) and the saved photos, as the permission
// manager asks them. Each has the system's status (0 not determined, 1
// restricted, 2 denied, 3 authorised) and a request that shows the user one
// prompt and completes when the user answers. This host shows no prompt:
// the user's answer (answerCapture, answerPhotoLibrary) comes from tests
// and from the scripted input, and runs the completions on the calling
// thread, as the system runs them on a thread of its own.
#pragma once

#include <functional>

namespace mediaauthorization {

enum class Media { Audio, Video };
constexpr int kNotDetermined = 0;
constexpr int kRestricted = 1;
constexpr int kDenied = 2;
constexpr int kAuthorized = 3;

int captureStatus(Media media);
// Systems without a capture-access request leave such requests unasked.
bool canRequestCaptureAccess();
void setCanRequestCaptureAccess(bool can);
// Shows the prompt for media; completion(granted) when the user answers.
void requestCaptureAccess(Media media, std::function<void(bool granted)> completion);
// The user's answer for media: the status becomes authorised or denied and
// every waiting completion runs. Answers how many ran.
int answerCapture(Media media, bool granted);

int photoLibraryStatus();
// Lists the saved-photos groups: group() once per group once the user
// allows it, failure() once when the user refuses.
void enumerateSavedPhotoGroups(std::function<void()> group, std::function<void()> failure);
// The user's answer about the photos, with the number of groups listed.
int answerPhotoLibrary(bool granted, int groups = 1);

// Prompts shown since the last reset.
int promptsShown();
// A device never asked, with every prompt gone.
void resetDevice();

} // namespace mediaauthorization
