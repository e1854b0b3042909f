// platform/ios/app/ZarnRuntime.h
//
// ZarnRuntime: the process's application runtime. It owns, from its first
// request until its teardown, the collector of the main VM (and the heap
// it runs on), the platform application object with its player, and the
// VM binding's host services. The host asks for it (getInstance), calls
// launch, then setApplicationIdentity and startRootContent, which runs the
// root content through its version gate and makes the initial window;
// closing the last window and exit requests become calls on the
// application's delegate.
//
// States: constructed (getInstance) -> launched -> identified -> content
// started -> torn down (runRuntimeTeardownOnce, or process exit); a request
// after the teardown makes a new, unlaunched runtime. Main thread only.
#pragma once

#include "platform/ios/app/CTExtensionDiscovery.h"
#include "platform/ios/app/RuntimeHostServices.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace VHgc {
class GC;
class GCHeap;
} // namespace VHgc

namespace tvmplus {
class ApplicationObject;
class PlayerWorkerIsolate;
class Toplevel;
class PlayerTvmCore;
class PlayerToplevel;
} // namespace tvmplus

class CTAppDescriptor;
class CorePlayer;
class CTPlayer;
class QMVPlayer;

// What every runtime answers: launching and leaving the application.
class Runtime {
public:
    virtual ~Runtime() = default;
    virtual void launchHook(bool debuggerMode, bool debugBuiltin) = 0;
    virtual void requestExit(int32_t code) { exitWithCode(code); }
    virtual void requestExitFromPlayer(int32_t code) { exitWithCode(code); }
    virtual void exitWithCode(int32_t code) = 0;
    virtual void cancelSystemExit() = 0;
};

// What follows the close of the initial window: nothing while another
// window is open or without autoExit; else a cancelable "exiting" on the
// application object (none: no event), then cancelSystemExit when a
// listener cancelled it, exitWithCode(0) otherwise.
void afterInitialWindowClosed(
    Runtime& runtime, tvmplus::ApplicationObject* application, bool anotherWindowOpen);

class ZarnRuntime final : public Runtime {
public:
    // The highest content version a runtime accepts until the descriptor
    // says otherwise.
    static constexpr int kDefaultMaxContentVersion = 43;
    // The error content of a version above the maximum raises.
    static constexpr int32_t kContentVersionError = 3311;

    static ZarnRuntime& getInstance();
    // Whether the process has a runtime now.
    static bool exists();
    // The teardown, once per runtime: what the process's exit runs, earlier
    // when the delegate ends the application.
    static void runRuntimeTeardownOnce();

    ZarnRuntime(const ZarnRuntime&) = delete;
    ZarnRuntime& operator=(const ZarnRuntime&) = delete;

    // Makes the platform application and its player; false when the
    // player could not be made. Called once.
    bool launch(const std::string& homeDirectory, const std::string& contentDirectory, bool debuggerMode,
        bool debugBuiltin = false, const std::optional<std::string>& debugHost = std::nullopt);
    void launchHook(bool, bool) override { }
    // The application's delegate takes the code; the host's exit handler
    // ends its loop.
    void exitWithCode(int32_t code) override;
    void cancelSystemExit() override;
    void setExitHandler(std::function<void(int32_t)> handler) { m_exitHandler = std::move(handler); }

    // The binding keeps both ids (NativeApplication's applicationID and
    // publisherID); the application's storage directory follows them.
    void setApplicationIdentity(const std::string& applicationId, const std::string& publisherId);
    // The application object of the root toplevel, made now when it is not
    // yet (with the runtime's version and patch level), and the binding's
    // application-globals object beside it.
    tvmplus::ApplicationObject* applicationObject(tvmplus::PlayerToplevel* toplevel);

    // How the root content started: loaded (its stream read whole),
    // refused by the version gate (its error raised, nothing loaded), or
    // not read.
    enum class RootContent { Loaded, Refused, NotRead };
    // Starts the root content of the descriptor: the file at contentPath,
    // or without one the descriptor's initialWindowContent in the bundle
    // (an "http://" content is that URL). Its folder becomes the
    // application's directory; the content's security context is made for
    // its "app:/" URL at the maximum content version; the version gate runs
    // under the descriptor's maximum and namespace; the descriptor's
    // extensions go to loadExtension; the content is loaded, and the
    // initial window made with the launch's options and the descriptor's
    // initialWindowTitle.
    RootContent startRootContent(const CTAppDescriptor& descriptor,
        const std::optional<std::string>& contentPath = std::nullopt,
        const LoadExtension& loadExtension = {});
    // The folder of the root content (the application's directory).
    const std::string& contentDirectory() const { return m_contentDirectory; }

    // The root movie has loaded: its toplevel is the root context's script
    // domain, and the application object and the binding's application
    // globals are made when content has not asked for them yet.
    void rootContentLoaded();

    // The version gate for the content at contentUrl ("app:" URLs are read
    // at nativePath for their version) under the descriptor's maximum and
    // namespace API version (none: the bundle names no namespace, and only
    // the content's version counts). Lowers the player's API version and
    // answers true when the content may run; false when it may not, after
    // raising the content-version error in the root toplevel.
    bool checkContentVersion(const std::string& contentUrl, const std::string& nativePath,
        int maxContentVersion, std::optional<int32_t> namespaceApi);
    // The API version the gate let the content run at (the player's).
    int32_t contentApiVersion() const { return m_contentApiVersion; }
    void setAllowNewerContent(bool allow) { m_allowNewerContent = allow; }

    // The window-close callback of the initial window (anotherWindowOpen:
    // a window of the player's is still open).
    void onInitialWindowClosed(bool anotherWindowOpen);

    VHgc::GC* gc() const { return m_gc.get(); }
    QMVPlayer* platformApplication() const { return m_platformApplication; }
    CTPlayer* player() const { return m_player; }
    tvmplus::PlayerTvmCore* vmCore() const;
    tvmplus::RuntimeHostServices* hostServices() const { return m_hostServices.get(); }
    int maxContentVersion() const { return m_maxContentVersion; }
    bool debuggerMode() const { return m_debuggerMode; }
    const std::string& homeDirectory() const { return m_homeDirectory; }
    // The first half of the teardown, which the host may run before its
    // own (its sound output): the platform application's player goes; the
    // application object itself (its globals) after the collector.
    void releasePlatformApplication();

private:
    ZarnRuntime();
    ~ZarnRuntime() override;
    // The host services and the identity go into the player's VM binding
    // now, or when the binding is made.
    void initPlayer();
    static void makeBindingForRuntime(CorePlayer* player);
    void bindingMade();
    // The application's directory for the binding's services and, through
    // the primordial isolate, for the services of workers made later.
    void setServicesDirectory(const std::string& directory);
    static std::unique_ptr<tvmplus::RuntimeServices> makeWorkerServices(
        tvmplus::PlayerTvmCore* workerCore, const tvmplus::PlayerWorkerIsolate& isolate);
    static void setUpWorkerApplication(
        tvmplus::Toplevel* toplevel, const tvmplus::PlayerWorkerIsolate& isolate);
    void raiseContentVersionError();

    VHgc::GCHeap* m_heap = nullptr;
    std::unique_ptr<VHgc::GC> m_gc;
    std::string m_homeDirectory;
    std::string m_contentDirectory;
    QMVPlayer* m_platformApplication = nullptr;
    CTPlayer* m_player = nullptr;
    std::unique_ptr<tvmplus::RuntimeHostServices> m_hostServices;
    int m_maxContentVersion = kDefaultMaxContentVersion;
    bool m_allowNewerContent = false;
    bool m_debuggerMode = false;
    int32_t m_contentApiVersion = 0;
    std::function<void(int32_t)> m_exitHandler;
    // The application and publisher ids, for a binding made later.
    std::optional<std::pair<std::string, std::string>> m_identity;
};
