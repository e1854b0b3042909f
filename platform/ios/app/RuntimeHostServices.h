// platform/ios/app/RuntimeHostServices.h
//
// RuntimeHostServices: the runtime's answers to the player's VM binding
// about being an installed application: which sandboxed APIs calling code
// may use, the application's identifier, directories and key, and how
// "app:" and "app-storage:" URLs turn into files. One per VM binding (the
// root player's and each worker's), installed with
// PlayerTvmCore::setRuntimeServices and outliving the binding's use of it.
//
// A caller's sandbox is its code context's security context's: code of the
// runtime may use everything, application content the application APIs of
// the list below, and any other sandbox nothing.
#pragma once

#include "player/core/vm/RuntimeServices.h"

#include <optional>
#include <string>

namespace tvmplus {

class PlayerTvmCore;
class String;

class RuntimeHostServices final : public RuntimeServices {
public:
    explicit RuntimeHostServices(PlayerTvmCore* core)
        : m_core(core)
    {
    }

    // --- The binding's forwarding operations ---------------------------------
    // request is a permission's name (a SecurityPrivilege constant); any
    // other request is refused like an unlisted name.
    ScriptObject* checkRequest(Atom request, ClassClosure* callerDomain) override;
    // The native path of an "app:" or "app-storage:" URL, else null.
    String* mapUrl(String* url) override;
    String* resolveUrl(String* url, String* base) override { return resolveAppUrl(url, base); }

    // --- The host's questions ------------------------------------------------
    // Null when allowed, else the SecurityError (its message the name).
    ScriptObject* checkApiPermission(const std::string& apiName);
    // The sandbox name of the calling code ("remote" without a context).
    std::string callerSandbox() const;
    // The binding's application id (empty without one) and publisher id.
    std::string applicationId() const override;
    // The application object's version: the descriptor's (empty without
    // an application object or a version).
    std::string applicationVersion() const;
    std::string publisherId() const override;
    // The key of both ids: never on this platform (null).
    String* applicationKey();
    // The application's storage directory: the application-support
    // directory, "/", the id, "." and the publisher id when there is one,
    // and "/Local Store". Made on the first request and kept: later changes
    // of the ids do not move it.
    const std::string& storageDirectory();
    // The runtime's own storage: the application-support directory and
    // "Korvath/Zarn".
    std::string runtimeStorageDirectory() const;
    std::string runtimeBaseDirectory() const override { return runtimeStorageDirectory(); }
    std::string applicationSupportDirectory() const override { return m_supportDirectory; }
    // relativeUrl against an "app:" or "app-storage:" base (any letter
    // case): null for another base, none, or a relative URL with a scheme
    // of its own. A leading "/" hangs the path under the base's scheme,
    // otherwise under the base's folder; the relative URL's query stays.
    String* resolveAppUrl(String* relativeUrl, String* baseUrl);
    // The publisher questions a script class could answer; none does here.
    bool isPublisherIdDeprecated() const { return false; }
    std::string verifiedPublisherIdentifier(int32_t) const { return std::string(); }
    std::string verifiedAndDeprecatedPublisherIdentifier(int32_t) const { return std::string(); }
    std::string applicationHash() const { return std::string(); }
    void setTrustApplicationDomain(bool trust) { m_trustApplicationDomain = trust; }
    bool trustsApplicationDomain() const { return m_trustApplicationDomain; }

    // The folders the URLs map into: the application's (its bundle) and
    // the user's application-support directory.
    void setApplicationDirectory(std::string path) { m_applicationDirectory = std::move(path); }
    const std::string& applicationDirectory() const { return m_applicationDirectory; }
    void setApplicationSupportDirectory(std::string path) { m_supportDirectory = std::move(path); }

    // The sandbox names by security-context sandbox type.
    static const char* sandboxName(int32_t sandboxType);

private:
    PlayerTvmCore* m_core;
    bool m_trustApplicationDomain = false;
    std::string m_applicationDirectory;
    std::string m_supportDirectory;
    std::optional<std::string> m_storageDirectory;
};

// The resolution of resolveAppUrl on texts; none where it answers null.
std::optional<std::string> resolveAppUrlText(const std::string& relativeUrl, const std::string& baseUrl);
// Whether url starts with "app:/" or "app-storage:/", in any letter case.
bool isAppUrl(const std::string& url);

} // namespace tvmplus
