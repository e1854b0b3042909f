// platform/ios/app/CTLaunchEvents.h
//
// How script code learns what the application was opened with: the
// application object hears a "status" event (code "primary", level
// "status") and then an "invoke" event once the root content runs, and an
// "invoke" event for each URL or web-browsing activity the system hands the
// application later.
//
// The launch's invoke carries, in this order of preference:
//   - the URL the application was opened with: below API 25 the reason
//     "standard" and the URL alone; from 25 the reason "openUrl" and the
//     URL, the opening application's id and the annotation (null when
//     absent);
//   - from API 25 the payload of the notification it was opened from: the
//     reason "notification" and the payload as one object;
//   - else the reason "standard" and the launch arguments that follow the
//     first "--" (none without one).
// A URL that arrives before the VM is entered is kept in the descriptor, so
// the launch's invoke carries it; one that arrives later is its own invoke.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

class CTAppDescriptor;

// One invoke event as the application object dispatches it.
struct InvokeRequest {
    // Entries may be null.
    std::vector<std::optional<std::string>> arguments;
    // None: the event's default reason.
    std::optional<std::string> reason;
    // With the reason "notification": the single argument, an object of
    // these properties (arguments is then empty).
    std::optional<std::map<std::string, std::string>> notification;
};

// What the launch events reach: the application object's dispatch.
class LaunchEventSink {
public:
    virtual ~LaunchEventSink() = default;
    // The initial window's stage hears "resize" and the window is
    // activated; false when a script error ended it, and the launch's
    // events with it.
    virtual bool showInitialWindow() { return true; }
    virtual void status(const std::string& code, const std::string& level) = 0;
    // Whether a listener cancelled the event.
    virtual bool invoke(const InvokeRequest& request) = 0;
};

// An annotation the opening application gave with a URL: a dictionary of
// strings, or a value that is no property list (nothing can be written).
struct URLAnnotation {
    std::map<std::string, std::string> entries;
    bool isPropertyList = true;
};

// The annotation as XML property-list text; none when it is no property list.
std::optional<std::string> annotationText(const URLAnnotation& annotation);

// The API version content of a movie version runs at: 1 up to version 9,
// 2 * version - 11 from 10 to 42, 75 from 43.
int contentApiVersion(int movieVersion);

// The launch's invoke event for the descriptor at the player's API version.
InvokeRequest launchInvoke(const CTAppDescriptor& descriptor, int apiVersion);

// The launch events, once the root content runs: the initial window
// shown, "status", then the launch's invoke.
void dispatchLaunchEvents(const CTAppDescriptor& descriptor, int apiVersion, LaunchEventSink& sink);

// A URL kept in the descriptor for the launch's invoke event, with the
// opening application's id and the annotation's text.
void keepLaunchURL(CTAppDescriptor& descriptor, const std::string& url,
    const std::optional<std::string>& sourceApplication, const std::optional<std::string>& annotation);

// The application delegate's part in opening (CTAppController owns one):
// URLs and user activities, recorded in the active descriptor until the VM
// is entered, dispatched after. Every request is accepted (true).
class LaunchURLOpener {
public:
    // The application object's dispatch, and the player's API version.
    void setSink(LaunchEventSink* sink, int apiVersion)
    {
        m_sink = sink;
        m_apiVersion = apiVersion;
    }
    LaunchEventSink* sink() const { return m_sink; }

    // enteredTvm: whether the VM has been entered; the launch events follow.
    bool openURL(bool enteredTvm, const std::string& url, const std::optional<std::string>& sourceApplication,
        const std::optional<URLAnnotation>& annotation);
    // Only a web-browsing activity ("NSUserActivityTypeBrowsingWeb") opens
    // its URL; others are accepted and ignored.
    bool continueUserActivity(
        bool enteredTvm, const std::string& activityType, const std::string& webpageURL);

private:
    LaunchEventSink* m_sink = nullptr;
    int m_apiVersion = 0;
};
