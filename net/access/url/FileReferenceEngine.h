// net/access/url/FileReferenceEngine.h
//
// FileReferenceEngine: the native record behind one file reference (a script
// FileReference or File, or a legacy FileReference object): the chosen file,
// the request of an upload or download, the busy operation, and the two
// worker threads of load and save. Every event goes out through the engine's
// FileReferenceTarget, which the object's natives supply; the engine itself
// knows no script values, so it sits below the player's VM binding.
//
// The engine is a collector root over its caller field, so the calling
// code's security context stays alive while the engine remembers it; the
// calling movie is kept with its top bit inverted, so the root's scan never
// keeps a movie alive.
//
// Threads: load and save each run on a thread of their own named
// "FileReference". They touch only their own file, their two 512 KiB
// buffers and the hand-off fields under the engine's load or save mutex;
// every event is dispatched from pollTransfers on the main thread.
//
// Invariants:
//  1. m_busy is 0 or the one operation running (beginOperation refuses a
//     second); dispatch of kinds 0, 1, 4, 5 and 7 clears it.
//  2. At most one chunk is in the other side's hands at a time, per side.
//  3. Nothing is written before a save's target is known: the save thread
//     waits at the save gate until the dialog's answer opens it.
#pragma once

#include "net/access/url/CFHttpClient.h"
#include "runtime/gc/GCRoot.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class SecurityContext;
class FileReferenceEngine;
class FileReferenceManager;

// Where an engine's events go: the natives of a script or legacy object.
class FileReferenceTarget {
public:
    virtual ~FileReferenceTarget() = default;
    // Whether the object still exists (or is held while an operation runs).
    virtual bool resolves() const = 0;
    // Strong references while a dialog or transfer runs, and a second one
    // while a load or save runs.
    virtual void hold() = 0;
    virtual void release() = 0;
    virtual void holdTransfer() = 0;
    virtual void releaseTransfer() = 0;
    // One event of the engine's dispatch table (kind and code), the busy
    // state already updated; FileReferenceEngine::kTransferError is the
    // "ioError" 2038 of a load or save, without a URL.
    virtual void deliver(FileReferenceEngine& engine, int32_t kind, int32_t code) = 0;
    virtual void deliverProgress(FileReferenceEngine& engine, uint64_t done, uint64_t total) = 0;
    // The manager (and with it the engine) goes before the object does.
    virtual void managerGone() { }
};

// The bytes of a load or save: the ByteArray the natives hand over, read
// and written only on the main thread.
class FileTransferBytes {
public:
    virtual ~FileTransferBytes() = default;
    // Load: room for total bytes; false when it cannot be had (then the
    // load fails with "ioError").
    virtual bool prepare(uint32_t total) = 0;
    virtual void append(const uint8_t* data, size_t count) = 0;
    // Load complete: position 0.
    virtual void rewind() = 0;
    // Save: the whole length, and up to max bytes from the current
    // position (advancing it).
    virtual uint32_t length() const = 0;
    virtual size_t read(uint8_t* out, size_t max) = 0;
};

class FileReferenceEngine {
public:
    // Busy operations.
    enum Operation : int32_t { kNoOperation = 0, kDownload = 1, kBrowseOrUpload = 2, kLoad = 3, kSave = 4 };
    // File flags.
    static constexpr uint8_t kDirectoryChosen = 1;
    static constexpr uint8_t kFileOpened = 3;
    static constexpr uint8_t kFileSaveChosen = 4;
    // Event kinds of dispatchEvent.
    enum Kind : int32_t {
        kSelect = 0,
        kCancel = 1,
        kSelectKeepBusy = 2,
        kOpen = 3,
        kError = 4,
        kComplete = 5,
        kUploadOpen = 6,
        kUploadError = 7,
        // An upload's reply (code: its HTTP status): "httpResponseStatus",
        // "httpStatus" of a failed one, and the reply text as
        // "uploadCompleteData" (kUploadFailedData: only to a listener of
        // "httpResponseStatus").
        kHttpResponseStatus = 8,
        kHttpStatus = 9,
        kUploadCompleteData = 10,
        kUploadFailedData = 11,
    };
    static constexpr int32_t kTransferError = 100;
    static constexpr int32_t kIOErrorCode = -7;
    // The "ioError" 2038 of an upload whose server answered with an HTTP
    // status (legacy listeners hear of it as "onHTTPError" only).
    static constexpr int32_t kUploadHttpErrorCode = -8;
    static constexpr int32_t kSecurityErrorCode = -6;
    // Transfer states of both sides.
    enum TransferState : int32_t { kIdle = 0, kRunning = 1, kDone = 2, kFailed = 3 };
    static constexpr size_t kChunkSize = 524288;
    static constexpr int kStopWaitMs = 5000;

    FileReferenceEngine(FileReferenceManager& manager, VHgc::GC* gc);
    virtual ~FileReferenceEngine();
    FileReferenceEngine(const FileReferenceEngine&) = delete;
    FileReferenceEngine& operator=(const FileReferenceEngine&) = delete;

    // --- Platform operations (defaults: what a platform without them does) ----
    // The file's type as text, null when it has none.
    virtual const char* typeText();
    // Runs the upload whose request fields are filled.
    virtual void startUpload();
    // Reports upload progress and completion as events.
    virtual void poll();
    // Aborts a running upload.
    virtual void cancelTransfer();
    // Refreshes what is known of the file after its path was set.
    virtual void refresh() { }

    FileReferenceManager& manager() const { return m_manager; }
    FileReferenceTarget* target() const { return m_target.get(); }
    void setTarget(std::unique_ptr<FileReferenceTarget> target) { m_target = std::move(target); }

    // --- Busy operation ------------------------------------------------------
    bool beginOperation(int32_t kind);
    void endOperation() { m_busy = kNoOperation; }
    int32_t busyOperation() const { return m_busy; }

    // --- Caller ------------------------------------------------------------------
    void captureCaller(SecurityContext* context, const void* movie);
    SecurityContext* caller() const { return m_caller; }
    const void* callerMovie() const;

    // --- File ----------------------------------------------------------------------
    const std::optional<std::string>& path() const { return m_path; }
    const std::optional<std::string>& name() const { return m_name; }
    void setPath(const std::string& path) { m_path = path; }
    void setName(const std::string& name) { m_name = name; }
    void setType(const std::string& type) { m_type = type; }
    const std::optional<std::string>& cachedType() const { return m_type; }
    // Drops path, name and type, file flags 0 and the cancelled flag.
    void clearFile();
    uint8_t fileFlags() const { return m_fileFlags; }
    void setFileFlags(uint8_t flags) { m_fileFlags = flags; }
    bool cancelled() const { return m_cancelled; }
    void setCancelled(bool flag) { m_cancelled = flag; }
    // The file's size (false without a path, when unknown, or above
    // 4294967295 bytes; out is 0 then).
    bool getSize(uint64_t& out) const;
    // Milliseconds since 1970 (creation falls back to modification).
    bool getDates(double& created, double& modified) const;

    // --- Request -------------------------------------------------------------------
    std::string requestUrl;
    std::string method;
    std::string headerText;
    std::string uploadDataFieldName;
    std::string urlVariables;
    std::string userAgent;
    bool testUpload = false;
    bool unencodedUpload = false;
    bool manageCookies = true;
    // The caller's content version and code-page setting: the rules the
    // URL variables of an upload are decoded by.
    int32_t contentVersion = 10;
    bool useCodePage = false;
    uint32_t requestId() const { return m_requestId; }
    // A fresh id from the process-wide counter.
    uint32_t newRequestId();
    // Takes the strong references and a fresh id, and hands the policy
    // check of the upload's URL (for the caller, whose identity URL is
    // given) to the player; its answer finds the engine by that id.
    void beginUploadCheck(const std::string& identityUrl);
    // The policy answer of an upload check: refused, "securityError" 2049;
    // allowed, the upload starts and the engine joins the active list.
    void onUploadCheckDone(bool allowed);

    // --- Upload driver state (read by the poll on the main thread) -------------
    std::atomic<uint32_t> uploadTotal { 0 };
    std::atomic<uint32_t> uploadDone { 0 };
    std::atomic<bool> uploadStarted { false };
    std::atomic<bool> uploadFinished { false };
    std::atomic<bool> uploadFailed { false };
    uint32_t uploadReported = 0;
    bool uploadOpened = false;
    // The reply of the last upload, kept for its events.
    int32_t uploadStatus = 0;
    std::string uploadResponse;
    std::string uploadResponseHeaders;

    // --- Events ----------------------------------------------------------------------
    // Updates the busy state for kind, then hands the event to the target.
    void dispatchEvent(int32_t kind, int32_t code);
    void dispatchProgress(uint64_t done, uint64_t total);
    // Download progress producers set the counters and the pending flag;
    // at most one progress event per poll follows.
    void setProgressPending(uint32_t done, uint32_t total);
    void flushProgress();
    // Drops the strong target references a dialog or transfer took.
    void releaseTargets();
    void holdTargets();

    // --- Load and save (FileTransfers.cpp) --------------------------------------
    // false when the load thread already runs.
    bool startLoad(std::unique_ptr<FileTransferBytes> bytes);
    int32_t loadState();
    FileTransferBytes* loadedBytes();
    void stopLoad();
    // Closes the save gate and starts the save thread, which waits there.
    void startSave(std::unique_ptr<FileTransferBytes> bytes);
    void stopSave();
    // Closes the gate without a save thread: File.browseForSave only
    // chooses the place, which its script then writes.
    void closeSaveGate();
    // The dialog's answer: the save may go on (target chosen) or not.
    void openSaveGate(bool allowed);
    bool saveGateClosed() const { return m_saveGateClosed; }
    // Once per frame for an active engine.
    void pollTransfers();
    bool transfersRunning() const { return m_loadRunning || m_saveRunning; }
    // Whether neither thread is still working towards its next hand-over
    // (a headless run on a virtual clock waits for this each frame).
    bool transfersSettled();

    // Registry and active-list links of the manager.
    FileReferenceEngine* nextRegistered = nullptr;
    FileReferenceEngine* nextActive = nullptr;
    bool active = false;

private:
    struct TransferBuffer {
        std::vector<uint8_t> data;
        size_t length = 0;
    };
    void loadThreadMain(std::string path);
    void saveThreadMain();
    bool pollLoad();
    void pollSave();

    FileReferenceManager& m_manager;
    // Scanned by the collector: the caller's context.
    SecurityContext* m_caller = nullptr;
    std::unique_ptr<VHgc::GCRoot> m_callerRoot;
    uintptr_t m_hiddenMovie = 0;
    std::unique_ptr<FileReferenceTarget> m_target;
    bool m_progressPending = false;
    uint32_t m_progressDone = 0;
    uint32_t m_progressTotal = 0;
    bool m_held = false;
    uint32_t m_requestId = 0;
    std::optional<std::string> m_path;
    std::optional<std::string> m_name;
    std::optional<std::string> m_type;
    uint8_t m_fileFlags = 0;
    bool m_cancelled = false;
    int32_t m_busy = kNoOperation;

    // Load side: the fields below m_loadMutex are guarded by it.
    std::thread m_loadThread;
    std::atomic<bool> m_loadStop { false };
    std::atomic<bool> m_loadRunning { false };
    bool m_loadPrepared = false;
    std::mutex m_loadMutex;
    int32_t m_loadState = kIdle;
    TransferBuffer* m_loadPending = nullptr;
    uint32_t m_loadTotal = 0;
    uint32_t m_loadDelivered = 0;
    std::unique_ptr<FileTransferBytes> m_loadBytes;
    bool m_loadHeld = false;

    // Save side: likewise under m_saveMutex; the gate under m_gateMutex.
    std::thread m_saveThread;
    std::atomic<bool> m_saveStop { false };
    std::atomic<bool> m_saveRunning { false };
    std::mutex m_saveMutex;
    int32_t m_saveState = kIdle;
    TransferBuffer* m_saveRequest = nullptr;
    uint32_t m_saveTotal = 0;
    uint32_t m_saveWritten = 0;
    std::unique_ptr<FileTransferBytes> m_saveBytes;
    bool m_saveHeld = false;
    std::mutex m_gateMutex;
    std::condition_variable m_gateChanged;
    bool m_saveGateClosed = false;
    bool m_saveAllowed = false;
};

// The platform's engine: the type is the name from its last '.' on; the
// upload runs on the engine's upload thread "FileReference" through the
// upload transport that Network III registers (none: the upload fails with
// "ioError" 2038 rather than waiting for ever).
class CTFileReference : public FileReferenceEngine {
public:
    using FileReferenceEngine::FileReferenceEngine;
    ~CTFileReference() override;
    const char* typeText() override;
    void startUpload() override;
    void poll() override;
    void cancelTransfer() override;

    // The send step of an upload: returns when the request was sent and
    // answered or failed, having set the engine's upload counters and the
    // finished and failed flags.
    using UploadTransport = void (*)(CTFileReference& engine);
    static void setUploadTransport(UploadTransport transport);

    // The send step's client (the poll reads its status and count) and the
    // cancel request it watches.
    std::unique_ptr<CFHttpClient> uploadClient;
    std::atomic<bool> uploadCancelRequested { false };

private:
    std::thread m_uploadThread;
};

// The send step over CFHttpClient and UploadBody (UploadTransport.cpp).
void sendUpload(CTFileReference& engine);
