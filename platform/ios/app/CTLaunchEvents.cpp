// platform/ios/app/CTLaunchEvents.cpp
#include "platform/ios/app/CTLaunchEvents.h"

#include "platform/ios/CTAppDescriptor.h"

#include <algorithm>

namespace ctlaunchevents {

// The API version from which a URL arrives in the "openUrl" form.
constexpr int kOpenUrlApiVersion = 25;

void appendEscaped(std::string& out, const std::string& text)
{
    for (const char c : text)
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
        }
}

} // namespace ctlaunchevents

std::optional<std::string> annotationText(const URLAnnotation& annotation)
{
    using ctlaunchevents::appendEscaped;
    if (!annotation.isPropertyList)
        return std::nullopt;
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n";
    if (annotation.entries.empty())
        return text + "<dict/>\n</plist>\n";
    text += "<dict>\n";
    // A dictionary's keys are written sorted, as the map holds them.
    for (const auto& [key, value] : annotation.entries) {
        text += "\t<key>";
        appendEscaped(text, key);
        text += "</key>\n\t<string>";
        appendEscaped(text, value);
        text += "</string>\n";
    }
    return text + "</dict>\n</plist>\n";
}

int contentApiVersion(int movieVersion)
{
    if (movieVersion <= 9)
        return 1;
    return movieVersion <= 42 ? 2 * movieVersion - 11 : 75;
}

InvokeRequest launchInvoke(const CTAppDescriptor& descriptor, int apiVersion)
{
    InvokeRequest request;
    const bool openUrlForm = apiVersion >= ctlaunchevents::kOpenUrlApiVersion;
    if (const std::optional<std::string> url = descriptor.urlToOpen()) {
        request.arguments.push_back(*url);
        if (openUrlForm) {
            request.reason = "openUrl";
            request.arguments.push_back(descriptor.sourceApp());
            request.arguments.push_back(descriptor.annotation());
        } else
            request.reason = "standard";
        return request;
    }
    if (auto payload = descriptor.notificationPayload(); payload && openUrlForm) {
        request.reason = "notification";
        request.notification = std::move(payload);
        return request;
    }
    request.reason = "standard";
    const std::vector<std::string> args = descriptor.args().value_or(std::vector<std::string> {});
    const auto dashes = std::find(args.begin(), args.end(), "--");
    if (dashes != args.end())
        request.arguments.assign(dashes + 1, args.end());
    return request;
}

void dispatchLaunchEvents(const CTAppDescriptor& descriptor, int apiVersion, LaunchEventSink& sink)
{
    if (!sink.showInitialWindow())
        return;
    sink.status("primary", "status");
    sink.invoke(launchInvoke(descriptor, apiVersion));
}

void keepLaunchURL(CTAppDescriptor& descriptor, const std::string& url,
    const std::optional<std::string>& sourceApplication, const std::optional<std::string>& annotation)
{
    descriptor.setUrlToOpen(url);
    descriptor.setSourceApp(sourceApplication);
    descriptor.setAnnotation(annotation);
}

bool LaunchURLOpener::openURL(bool enteredTvm, const std::string& url,
    const std::optional<std::string>& sourceApplication, const std::optional<URLAnnotation>& annotation)
{
    const std::optional<std::string> annotationXml = annotation ? annotationText(*annotation) : std::nullopt;
    if (!enteredTvm) {
        // The launch's invoke event carries it.
        keepLaunchURL(CTAppDescriptor::activeDescriptor(), url, sourceApplication, annotationXml);
        return true;
    }
    if (!m_sink)
        return true;
    InvokeRequest request;
    request.arguments.push_back(url);
    if (m_apiVersion >= ctlaunchevents::kOpenUrlApiVersion) {
        request.arguments.push_back(sourceApplication);
        request.arguments.push_back(annotationXml);
        request.reason = "openUrl";
    }
    m_sink->invoke(request);
    return true;
}

bool LaunchURLOpener::continueUserActivity(
    bool enteredTvm, const std::string& activityType, const std::string& webpageURL)
{
    if (activityType != "NSUserActivityTypeBrowsingWeb")
        return true;
    if (!enteredTvm) {
        keepLaunchURL(CTAppDescriptor::activeDescriptor(), webpageURL, std::nullopt, std::nullopt);
        return true;
    }
    if (!m_sink)
        return true;
    InvokeRequest request;
    request.arguments.push_back(webpageURL);
    if (m_apiVersion >= ctlaunchevents::kOpenUrlApiVersion)
        request.reason = "openUrl";
    m_sink->invoke(request);
    return true;
}
