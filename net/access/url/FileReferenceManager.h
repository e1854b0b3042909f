// net/access/url/FileReferenceManager.h
//
// FileReferenceManager: one per player. The registry of its engines (newest
// first), the list of active engines the per-frame poll visits (most
// recently activated first), and the one file-dialog session (BrowseInfo)
// that may exist at a time.
//
// FileDialogs: the player's dialog operations. The defaults answer as the
// device does: nothing is shown, an open dialog is answered with no path,
// a save dialog is never answered with a file and the directory chooser
// answers with none, so every session ends in "cancel". A platform with
// real dialogs gives the manager its own.
//
// Sessions run their wait on the calling thread (no dialog here runs on a
// thread of its own); the poll then collects the answer and finishes the
// session with "select" or "cancel". The session slot is cleared before
// the finishing event, so a handler may start the next session.
#pragma once

#include "net/access/url/FileReferenceEngine.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class SecurityContext;
class UrlStreamSecurity;

// Text triples (description, extension, Mac type or empty).
using FileFilterList = std::vector<std::array<std::string, 3>>;

class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    virtual void showOpenDialog(bool /*multiple*/, SecurityContext* /*caller*/,
        const FileFilterList* /*filters*/, const std::string* /*initialPath*/, const std::string* /*title*/)
    {
    }
    virtual bool waitOpenDialog() { return true; }
    // The chosen paths; none when the dialog gave nothing.
    virtual std::optional<std::vector<std::string>> selectedPaths(bool /*multiple*/) { return std::nullopt; }
    virtual void showSaveDialog(SecurityContext* /*caller*/, const std::string& /*defaultName*/,
        const std::string* /*initialPath*/, const std::string* /*title*/)
    {
    }
    virtual bool waitSaveDialog() { return false; }
    // The chosen file's path, none without a choice.
    virtual std::optional<std::string> chosenSaveFile() { return std::nullopt; }
    // Answered, with the chosen directory in out (empty: none).
    virtual bool chooseDirectory(
        const std::string* /*title*/, const std::string& /*initial*/, std::string& out)
    {
        out.clear();
        return true;
    }
    // The pause of the player while a dialog waits on its thread.
    std::function<void()> beginModal;
    std::function<void()> endModal;
};

// The receiver of a multiple-file session's files: a script
// FileReferenceList, a legacy one, or File.browseForOpenMultiple.
class FileListTarget {
public:
    virtual ~FileListTarget() = default;
    // A file reference for path appended to the list (its engine, or null
    // when none could be made).
    virtual FileReferenceEngine* addFile(const std::string& path) = 0;
    // "select" (kind 0) or "cancel" (kind 1).
    virtual void finish(int32_t kind) = 0;
    virtual size_t count() const = 0;
    virtual FileReferenceEngine* item(size_t index) const = 0;
    // Whether the manager activates the engines of a selection.
    virtual bool activatesSelection() const { return true; }
};

class BrowseInfo {
public:
    enum State : int32_t {
        kCreated = 0,
        kShown = 1,
        kAnswered = 2,
        kFilesChosen = 3,
        kNothingOpened = 4,
        kDownloadChosen = 5,
        kNothingDownloaded = 6,
        kSaveChosen = 7,
        kNothingSaved = 8,
    };
    BrowseInfo(FileDialogs& dialogs, SecurityContext* caller)
        : m_dialogs(dialogs)
        , m_caller(caller)
    {
    }
    virtual ~BrowseInfo() = default;

    // State 1, show, then the wait under the player's modal pause.
    void start();
    virtual void show() = 0;
    virtual void wait();
    virtual void collect() = 0;
    virtual void finish(int32_t kind);
    virtual FileReferenceEngine* targetEngine() const { return nullptr; }
    virtual void setTargetEngine(FileReferenceEngine*) { }
    virtual size_t count() const { return targetEngine() ? 1 : 0; }
    virtual FileReferenceEngine* item(size_t) const { return targetEngine(); }

    int32_t state() const { return m_state; }
    std::string initialPath;
    std::optional<std::string> title;
    FileFilterList filters;
    bool hasFilters = false;

protected:
    const std::string* initialPathOrNull() const { return initialPath.empty() ? nullptr : &initialPath; }
    const std::string* titleOrNull() const { return title ? &*title : nullptr; }
    FileDialogs& m_dialogs;
    SecurityContext* m_caller;
    int32_t m_state = kCreated;
};

class FileReferenceManager {
public:
    // Dialog kinds of browseForFile.
    enum DialogKind : int32_t { kDirectory = 0, kOpen = 1, kSave = 3, kOpenMultiple = 4 };
    // download answers.
    static constexpr int32_t kStarted = 1;
    static constexpr int32_t kSessionOpen = -1;
    static constexpr int32_t kBadUrl = -2;
    static constexpr int32_t kNoFileName = -3;
    static constexpr int32_t kBadFileName = -4;

    // gc: the collector whose roots keep callers alive (may be null).
    explicit FileReferenceManager(VHgc::GC* gc, std::unique_ptr<FileDialogs> dialogs = nullptr);
    virtual ~FileReferenceManager();
    FileReferenceManager(const FileReferenceManager&) = delete;
    FileReferenceManager& operator=(const FileReferenceManager&) = delete;

    // A new engine of the platform's kind for target, on the registry.
    FileReferenceEngine* createEngine(std::unique_ptr<FileReferenceTarget> target);
    // Unlinks the engine from both lists and deletes it.
    void destroyEngine(FileReferenceEngine* engine);
    void removeEngine(FileReferenceEngine* engine);
    void activate(FileReferenceEngine* engine);
    void deactivate(FileReferenceEngine* engine);
    bool isRegistered(const FileReferenceEngine* engine) const;
    FileReferenceEngine* findByRequestId(uint32_t id) const;

    // --- Sessions -----------------------------------------------------------------
    bool hasSession() const { return m_session != nullptr; }
    BrowseInfo* session() const { return m_session.get(); }
    bool browse(FileReferenceEngine* engine, const FileFilterList* filters);
    bool browseList(
        std::unique_ptr<FileListTarget> list, SecurityContext* caller, const FileFilterList* filters);
    // 1, or -1 while a session exists (the engine's save then ends at once).
    int32_t save(FileReferenceEngine* engine, const std::string* defaultName);
    bool browseForFile(int32_t kind, FileReferenceEngine* engine, const std::string* title,
        const FileFilterList* filters, std::unique_ptr<FileListTarget> files = nullptr);
    // The download operation: 1 started, or the negative answers above.
    // identityUrl: the caller's, the base of url.
    virtual int32_t download(FileReferenceEngine* engine, const std::string& url,
        const std::string& identityUrl, const std::string* defaultName);
    // The file name a download takes from url: after the last '/' or ':',
    // cut at the first '?' (empty: none).
    static std::string downloadFileName(const std::string& url);
    // No control characters, no '"' and none of / \ : * ? < > % |.
    static bool isValidFileName(const std::string& name);
    // The text after the last '/' or ':'.
    static std::string fileNameFromUrl(const std::string& path);

    // A movie stopped by its unloading: the transfers of the engines it
    // called end without events, and a session of one of them is dropped.
    void cancelForMovie(const void* movie);
    // Waits (at most budget) until every active engine's threads have their
    // next hand-over ready: a headless run's frames on a virtual clock then
    // see the same events however fast the machine is.
    void settleTransfers(std::chrono::milliseconds budget);
    // Once per frame: the session step, then every active engine.
    void poll();
    FileDialogs& dialogs() { return *m_dialogs; }
    // The player's request-policy check; without one every check passes.
    using PolicyCheck = std::function<void(std::unique_ptr<UrlStreamSecurity> check)>;
    void setPolicyCheck(PolicyCheck check) { m_policyCheck = std::move(check); }
    const PolicyCheck& policyCheck() const { return m_policyCheck; }
    // Gone with the manager: answers that come later (a policy check that
    // outlives it) find nobody.
    std::weak_ptr<FileReferenceManager*> liveness() const { return m_self; }
    VHgc::GC* gc() const { return m_gc; }

protected:
    virtual FileReferenceEngine* newPlatformEngine() { return new CTFileReference(*this, m_gc); }
    // The follow-up of a chosen download target: the download stream. None
    // is built on this platform (its dialog never chooses one), so a chosen
    // target ends in "ioError" rather than waiting for ever.
    virtual void startDownload(FileReferenceEngine* engine);

private:
    bool openSession(std::unique_ptr<BrowseInfo> session);
    void sessionStep();

    VHgc::GC* m_gc;
    std::shared_ptr<FileReferenceManager*> m_self;
    PolicyCheck m_policyCheck;
    std::unique_ptr<FileDialogs> m_dialogs;
    std::unique_ptr<BrowseInfo> m_session;
    FileReferenceEngine* m_registry = nullptr;
    FileReferenceEngine* m_active = nullptr;
};

// The device's manager: a download shows the application's error alert
// through the platform download object and starts nothing.
class CTFileReferenceManager : public FileReferenceManager {
public:
    using Alert = std::function<void(const char* title, const char* message)>;
    CTFileReferenceManager(VHgc::GC* gc, Alert alert)
        : FileReferenceManager(gc)
        , m_alert(std::move(alert))
    {
    }
    // 0 after the alert, -2 when url is not http or https.
    int32_t download(FileReferenceEngine* engine, const std::string& url, const std::string& identityUrl,
        const std::string* defaultName) override;

private:
    Alert m_alert;
};
