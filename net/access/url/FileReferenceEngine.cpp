// net/access/url/FileReferenceEngine.cpp: the record, its busy state, its
// events and the platform engine. Load and save: FileTransfers.cpp.
#include "net/access/url/FileReferenceEngine.h"

#include "net/access/SecurityContext.h"
#include "net/access/UrlStreamSecurity.h"
#include "net/access/url/FileReferenceManager.h"
#include "platform/ios/CTFileManager.h"

#include <pthread.h>

namespace {

// One counter for the whole process: every upload check and download.
std::atomic<uint32_t> g_requestIds { 0 };
CTFileReference::UploadTransport g_uploadTransport = nullptr;

constexpr uintptr_t kHiddenBit = uintptr_t(1) << (sizeof(uintptr_t) * 8 - 1);

} // namespace

FileReferenceEngine::FileReferenceEngine(FileReferenceManager& manager, VHgc::GC* gc)
    : m_manager(manager)
{
    if (gc)
        m_callerRoot = std::make_unique<VHgc::GCRoot>(gc, &m_caller, sizeof m_caller);
}

FileReferenceEngine::~FileReferenceEngine()
{
    stopLoad();
    stopSave();
}

const char* FileReferenceEngine::typeText()
{
    return nullptr;
}

void FileReferenceEngine::startUpload()
{
    uploadFailed = true;
    uploadFinished = true;
}

void FileReferenceEngine::poll()
{
}

void FileReferenceEngine::cancelTransfer()
{
}

bool FileReferenceEngine::beginOperation(int32_t kind)
{
    if (m_busy != kNoOperation)
        return false;
    m_busy = kind;
    return true;
}

void FileReferenceEngine::captureCaller(SecurityContext* context, const void* movie)
{
    m_caller = context;
    m_hiddenMovie = reinterpret_cast<uintptr_t>(movie) ^ kHiddenBit;
}

const void* FileReferenceEngine::callerMovie() const
{
    return m_hiddenMovie ? reinterpret_cast<const void*>(m_hiddenMovie ^ kHiddenBit) : nullptr;
}

void FileReferenceEngine::clearFile()
{
    m_path.reset();
    m_name.reset();
    m_type.reset();
    m_fileFlags = 0;
    m_cancelled = false;
}

bool FileReferenceEngine::getSize(uint64_t& out) const
{
    out = 0;
    if (!m_path)
        return false;
    CTFileManager files;
    const int64_t size = files.fileSize(VexaFileString(m_path->c_str()));
    if (size < 0 || uint64_t(size) > 0xFFFFFFFFu)
        return false;
    out = uint64_t(size);
    return true;
}

bool FileReferenceEngine::getDates(double& created, double& modified) const
{
    if (!m_path)
        return false;
    CTFileManager files;
    return files.getTimes(VexaFileString(m_path->c_str()), &created, &modified);
}

uint32_t FileReferenceEngine::newRequestId()
{
    m_requestId = ++g_requestIds;
    return m_requestId;
}

void FileReferenceEngine::beginUploadCheck(const std::string& identityUrl)
{
    holdTargets();
    const uint32_t id = newRequestId();
    auto check = std::make_unique<UrlStreamSecurity>(m_caller, identityUrl, requestUrl);
    check->requesterUrl = identityUrl;
    std::weak_ptr<FileReferenceManager*> manager = m_manager.liveness();
    check->setCompletion([manager, id](UrlStreamSecurity&, int32_t verdict) {
        // The engine, or its whole manager, may be gone by the answer.
        const std::shared_ptr<FileReferenceManager*> live = manager.lock();
        if (!live)
            return;
        if (FileReferenceEngine* engine = (*live)->findByRequestId(id))
            engine->onUploadCheckDone(verdict == UrlStreamSecurity::kGranted);
    });
    if (m_manager.policyCheck()) {
        m_manager.policyCheck()(std::move(check));
        return;
    }
    check->answer(UrlStreamSecurity::kGranted);
}

void FileReferenceEngine::onUploadCheckDone(bool allowed)
{
    if (!allowed) {
        releaseTargets();
        m_busy = kNoOperation;
        dispatchEvent(kUploadError, kSecurityErrorCode);
        return;
    }
    startUpload();
    m_manager.activate(this);
}

void FileReferenceEngine::holdTargets()
{
    if (m_held || !m_target)
        return;
    m_held = true;
    m_target->hold();
}

void FileReferenceEngine::releaseTargets()
{
    if (!m_held)
        return;
    m_held = false;
    if (m_target)
        m_target->release();
}

void FileReferenceEngine::dispatchEvent(int32_t kind, int32_t code)
{
    switch (kind) {
    case kSelect:
    case kCancel:
    case kError:
    case kComplete:
    case kUploadError:
    case kTransferError:
        m_busy = kNoOperation;
        break;
    default:
        break;
    }
    if (m_target && m_target->resolves())
        m_target->deliver(*this, kind, code);
}

void FileReferenceEngine::dispatchProgress(uint64_t done, uint64_t total)
{
    if (m_target && m_target->resolves())
        m_target->deliverProgress(*this, done, total);
}

void FileReferenceEngine::setProgressPending(uint32_t done, uint32_t total)
{
    m_progressDone = done;
    m_progressTotal = total;
    m_progressPending = true;
}

void FileReferenceEngine::flushProgress()
{
    if (!m_progressPending)
        return;
    m_progressPending = false;
    dispatchProgress(m_progressDone, m_progressTotal);
}

// --- The platform's engine ------------------------------------------------------

CTFileReference::~CTFileReference()
{
    if (m_uploadThread.joinable())
        m_uploadThread.join();
}

void CTFileReference::setUploadTransport(UploadTransport transport)
{
    g_uploadTransport = transport;
}

const char* CTFileReference::typeText()
{
    if (!cachedType() && name()) {
        const size_t dot = name()->find_last_of('.');
        if (dot == std::string::npos)
            return nullptr;
        setType(name()->substr(dot));
    }
    return cachedType() ? cachedType()->c_str() : nullptr;
}

void CTFileReference::startUpload()
{
    if (m_uploadThread.joinable())
        m_uploadThread.join();
    uploadStarted = true;
    uploadFinished = false;
    uploadFailed = false;
    uploadCancelRequested = false;
    uploadDone = 0;
    uploadReported = 0;
    uploadOpened = false;
    uploadStatus = 0;
    uploadResponse.clear();
    uploadResponseHeaders.clear();
    m_uploadThread = std::thread([this] {
        pthread_setname_np(pthread_self(), "FileReference");
        if (g_uploadTransport) {
            g_uploadTransport(*this);
        } else {
            // No transport: the failure path of a connection never made.
            uploadFailed = true;
        }
        uploadFinished = true;
    });
}

void CTFileReference::poll()
{
    if (!uploadStarted)
        return;
    if (!uploadOpened) {
        uploadOpened = true;
        dispatchEvent(kUploadOpen, 0);
    }
    // The send step owns the client until it finishes; its status and
    // count are atomics.
    int32_t status = uploadClient ? uploadClient->statusCode() : 0;
    const uint64_t written = uploadClient ? uploadClient->bytesWritten() : uint64_t(uploadDone.load());
    const uint32_t done = uint32_t(std::min<uint64_t>(written, uploadTotal.load()));
    if (done != uploadReported) {
        uploadReported = done;
        dispatchProgress(done, uploadTotal);
    }
    if (!uploadFinished)
        return;
    if (m_uploadThread.joinable())
        m_uploadThread.join();
    uploadStarted = false;
    releaseTargets();
    if (uploadClient) {
        status = uploadClient->statusCode();
        uploadResponse = uploadClient->replyBody();
        uploadResponseHeaders = uploadClient->replyHeaders();
    }
    uploadStatus = status;
    const bool succeeded = !uploadFailed && status >= 200 && status < 300;
    uploadFailed = false;
    uploadClient.reset();
    if (succeeded) {
        dispatchEvent(kHttpResponseStatus, status);
        dispatchEvent(kComplete, 0);
        if (!uploadResponse.empty())
            dispatchEvent(kUploadCompleteData, 0);
        return;
    }
    if (cancelled()) {
        endOperation();
        return;
    }
    if (status > 0) {
        dispatchEvent(kHttpResponseStatus, status);
        dispatchEvent(kHttpStatus, status);
        dispatchEvent(kUploadFailedData, 0);
    }
    dispatchEvent(kError, status > 0 ? kUploadHttpErrorCode : kIOErrorCode);
}

void CTFileReference::cancelTransfer()
{
    // The send step sees the request and ends its transfer on its own.
    uploadCancelRequested = true;
    if (m_uploadThread.joinable() && uploadFinished)
        m_uploadThread.join();
}
