// platform/ios/app/RuntimeHostServices.cpp
#include "platform/ios/app/RuntimeHostServices.h"

#include "gen/builtin/BuiltinBlock.h"
#include "net/access/SecurityContext.h"
#include "platform/api/ApplicationObject.h"
#include "platform/api/files/FileObject.h"
#include "platform/ios/app/ApplicationIdentity.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"

#include <algorithm>
#include <vector>

namespace tvmplus {

namespace {

using filepaths::startsWithIgnoringCase;

// What application content may ask for.
constexpr const char* kApplicationApis[] = { "file", "fileRead", "fileWrite", "fileAppstore",
    "filePathAccess", "fileTemp", "httpAll", "html", "window", "screen" };
// Indexed by the sandbox type's number, so the order matters; the first name also serves for
// numbers out of range.
constexpr const char* kSandboxNames[]
    = { "remote", "localWithFile", "localWithNetwork", "localTrusted", "runtime", "application" };

// The path after a scheme with its "." and ".." steps taken; the leading
// slashes stay as written.
std::string withoutDotSteps(const std::string& path)
{
    // Counts the leading slashes, which are copied back unchanged: "//a/./b/../c" becomes "//a/c".
    size_t lead = 0;
    while (lead < path.size() && path[lead] == '/')
        ++lead;
    std::vector<std::string> steps;
    size_t start = lead;
    // The bound is inclusive so that a path ending in a slash gets one more round with an empty
    // last step.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string step = path.substr(start, end - start);
        if (step == "..") {
            // A ".." with nothing left to take back is dropped, so "/../x" becomes "/x".
            if (!steps.empty())
                steps.pop_back();
        } else if (step != "." && (!step.empty() || end == path.size())) {
            // Empty steps in the middle vanish, but an empty last one is kept: "/a//b/" becomes
            // "/a/b/", still with its closing slash.
            steps.push_back(step);
        }
        start = end + 1;
    }
    std::string out = path.substr(0, lead);
    for (size_t i = 0; i < steps.size(); ++i)
        out += (i ? "/" : "") + steps[i];
    return out;
}

} // namespace

// The slash after the colon is required, so a URL that passes is sure to hold both characters that
// resolveAppUrlText cuts at.
bool isAppUrl(const std::string& url)
{
    return startsWithIgnoringCase(url, "app:/") || startsWithIgnoringCase(url, "app-storage:/");
}

std::optional<std::string> resolveAppUrlText(const std::string& relativeUrl, const std::string& baseUrl)
{
    // A colon anywhere in the relative URL, its query included, makes it count as absolute, and it
    // is left unresolved.
    if (!isAppUrl(baseUrl) || relativeUrl.find(':') != std::string::npos)
        return std::nullopt;
    // A path from the root replaces the base's whole path; otherwise only what follows the base's
    // last slash is replaced.
    const size_t cut = relativeUrl.starts_with("/") ? baseUrl.find(':') : baseUrl.rfind('/');
    const std::string prefix = baseUrl.substr(0, cut + 1);
    const size_t mark = relativeUrl.find('?');
    // The query is set aside so that dots and slashes in it are not taken for path steps. From
    // "app:/dir/main" the relative "../img/a.png?x=1" gives "app:/img/a.png?x=1".
    const std::string query = mark == std::string::npos ? std::string() : relativeUrl.substr(mark);
    const std::string joined = prefix + relativeUrl.substr(0, mark);
    // The file's URL: its scheme as the base wrote it, its path without
    // dot steps.
    const size_t colon = joined.find(':');
    return joined.substr(0, colon + 1) + withoutDotSteps(joined.substr(colon + 1)) + query;
}

const char* RuntimeHostServices::sandboxName(int32_t sandboxType)
{
    return sandboxType >= 0 && size_t(sandboxType) < std::size(kSandboxNames) ? kSandboxNames[sandboxType]
                                                                              : kSandboxNames[0];
}

std::string RuntimeHostServices::callerSandbox() const
{
    auto* context = static_cast<PlayerCodeContext*>(m_core->currentCodeContext());
    SecurityContext* security = context ? context->securityContext() : nullptr;
    // Without a code context or a security context the type is -1, which sandboxName answers with
    // "remote".
    return sandboxName(security ? security->sandboxType() : -1);
}

ScriptObject* RuntimeHostServices::checkRequest(Atom request, ClassClosure*)
{
    // A request that is not a string becomes the empty name, which is on no list.
    const std::string name = atomIsString(request)
        ? std::string(StringUtf8Copy(atomPointer<String>(request)).c_str())
        : std::string();
    return checkApiPermission(name);
}

// Null grants the request; a refusal comes back as a SecurityError object, which is made here but
// not thrown. The "runtime" sandbox may ask for anything, "application" only for the listed names,
// matched exactly and with their case.
ScriptObject* RuntimeHostServices::checkApiPermission(const std::string& apiName)
{
    const std::string sandbox = callerSandbox();
    if (sandbox == "runtime")
        return nullptr;
    if (sandbox == "application"
        && std::any_of(std::begin(kApplicationApis), std::end(kApplicationApis),
            [&](const char* api) { return apiName == api; }))
        return nullptr;
    // No one trusts the application domain here (nothing sets the flag),
    // so every other request is refused.
    CodeContext* context = m_core->currentCodeContext();
    Toplevel* toplevel = context ? context->toplevel() : nullptr;
    if (!toplevel)
        return nullptr;
    ClassClosure* errorClass = toplevel->builtinClass(builtinlib::classes::SecurityError);
    // The class itself goes first as the receiver and is not counted, hence two atoms but an
    // argument count of 1. The error's message is the name asked for.
    Atom argv[2] = { errorClass->toAtom(), m_core->newStringUTF8OrEmpty(apiName.c_str())->toAtom() };
    return atomPointer<ScriptObject>(errorClass->construct(1, argv));
}

// Turns an application URL into a file path under the application's or the storage folder; null
// for any other scheme or when that folder is not known.
String* RuntimeHostServices::mapUrl(String* url)
{
    if (!url)
        return nullptr;
    const std::string text = StringUtf8Copy(url).c_str();
    const bool storage = startsWithIgnoringCase(text, "app-storage:/");
    if (!storage && !startsWithIgnoringCase(text, "app:/"))
        return nullptr;
    std::string path = text.substr(text.find(':') + 1);
    // Query and fragment are cut off before the dot steps are taken: "app:/a/../b.png?x#y" ends as
    // "b.png" under the folder.
    if (const size_t end = path.find_first_of("?#"); end != std::string::npos)
        path.resize(end);
    path = withoutDotSteps(path);
    // The leading slashes go because the join below puts in its own.
    while (path.starts_with("/"))
        path.erase(0, 1);
    const std::string& folder = storage ? storageDirectory() : m_applicationDirectory;
    if (folder.empty())
        return nullptr;
    return m_core->newStringUTF8OrEmpty((folder + "/" + path).c_str());
}

std::string RuntimeHostServices::applicationId() const
{
    String* id = m_core->getApplicationId();
    return id ? std::string(StringUtf8Copy(id).c_str()) : std::string();
}

std::string RuntimeHostServices::applicationVersion() const
{
    // The root object is taken to be an ApplicationObject; without one the version is empty.
    auto* application = static_cast<ApplicationObject*>(m_core->getApplicationRootObject());
    String* version = application ? application->applicationVersion() : nullptr;
    return version ? std::string(StringUtf8Copy(version).c_str()) : std::string();
}

std::string RuntimeHostServices::publisherId() const
{
    String* id = m_core->getPublisherId();
    return id ? std::string(StringUtf8Copy(id).c_str()) : std::string();
}

String* RuntimeHostServices::applicationKey()
{
    // Both ids have to be present, since the key is computed from the two together.
    if (!m_core->getApplicationId() || !m_core->getPublisherId())
        return nullptr;
    const std::string application = applicationId();
    const std::string publisher = publisherId();
    // The length is asked for first, to size the buffer; zero or less means there is no key.
    const int32_t length = appidentity::applicationKeyLength(application.c_str(), publisher.c_str());
    if (length <= 0)
        return nullptr;
    std::string key(size_t(length), '\0');
    if (appidentity::computeApplicationKey(application.c_str(), publisher.c_str(), key.data(), key.size())
        != 0)
        return nullptr;
    // The text is read up to its first zero byte, so unused room at the buffer's end does not
    // reach the string.
    return m_core->newStringUTF8OrEmpty(key.c_str());
}

const std::string& RuntimeHostServices::storageDirectory()
{
    // Worked out on the first request and then kept, so the ids have to be set by then; a later
    // change of them does not move the folder.
    if (!m_storageDirectory)
        m_storageDirectory
            = applicationStorageDirectoryUnder(m_supportDirectory, applicationId(), publisherId());
    return *m_storageDirectory;
}

std::string RuntimeHostServices::runtimeStorageDirectory() const
{
    // Neither id takes part, so unlike storageDirectory this folder is the same for every
    // application under one support directory.
    return m_supportDirectory + "/Korvath/Zarn";
}

String* RuntimeHostServices::resolveAppUrl(String* relativeUrl, String* baseUrl)
{
    if (!relativeUrl || !baseUrl)
        return nullptr;
    const std::optional<std::string> resolved
        = resolveAppUrlText(StringUtf8Copy(relativeUrl).c_str(), StringUtf8Copy(baseUrl).c_str());
    // Null tells the caller that the pair was not resolved here, as with a base of another scheme.
    return resolved ? m_core->newStringUTF8OrEmpty(resolved->c_str()) : nullptr;
}

} // namespace tvmplus
