// net/access/url/natives/FileReferenceObject.cpp: the natives of
// FileReference and FileReferenceList, and the script halves load and save.
#include "net/access/url/natives/FileReferenceObject.h"

#include "gen/platform/FileFilter.h"
#include "gen/platform/PlatformBlock.h"
#include "gen/platform/URLRequest.h"
#include "net/access/SecurityContext.h"
#include "net/access/UrlResolution.h"
#include "platform/ios/CTFileManager.h"
#include "player/core/CorePlayer.h"
#include "player/core/SecurityContextScope.h"
#include "player/core/platform/CTGlobals.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "runtime/builtins/bytes/ByteArrayObject.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/DateClass.h"
#include "runtime/builtins/classes/DateObject.h"
#include "runtime/gc/GCRoot.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

#include <cmath>
#include <optional>

namespace tvmplus {

namespace {

constexpr int32_t kNullParameter = 2007;
constexpr int32_t kInvalidParameter = 2004;
constexpr int32_t kNotAvailable = 2014;
constexpr int32_t kIncorrectSequence = 2037;
constexpr int32_t kFileIOError = 2038;
constexpr int32_t kBadProtocol = 2039;
constexpr int32_t kSessionOpen = 2041;
constexpr int32_t kSecurityLoad = 2048;
constexpr int32_t kSecurityUpload = 2049;
constexpr int32_t kEmptyParameter = 2085;
constexpr int32_t kConfigurationProhibits = 2086;
constexpr int32_t kProhibitedName = 2087;
constexpr int32_t kBadFilterArray = 2097;
constexpr int32_t kByteArrayPostData = 2127;
constexpr int32_t kOperationActive = 2174;
constexpr int32_t kNotUserInitiated = 2176;
constexpr uint32_t kMaxFilters = 1048576;
// The sandbox verdict of content whose networking is switched off (2146).
constexpr int32_t kNetworkingRefused = 8;
// The record's flag byte, as the privilege checks read it.
constexpr int32_t kChosenByUser = 0x01;
constexpr int32_t kWritablePlace = 0x08;
constexpr int32_t kApplicationStore = 0x10;
constexpr int32_t kTemporaryFile = 0x20;
constexpr int32_t kPathAccessFile = 0x40;
// The sandbox type of application content.
constexpr int32_t kApplicationSandbox = 5;
// Integers beyond this lose their exact value as a Number.
constexpr int64_t kLargestExactNumber = (int64_t(1) << 53) - 1;

CorePlayer* playerOf(TvmCore* core)
{
    PlayerTvmCore* player = PlayerTvmCore::of(core);
    return player ? player->player() : nullptr;
}

ByteArrayObject* newByteArray(Toplevel* toplevel)
{
    ClassClosure* type = toplevel->builtinClass(builtinlib::classes::ByteArray);
    Atom self[1] = { type->toAtom() };
    return atomPointer<ByteArrayObject>(type->construct(0, self));
}

std::string text(String* value)
{
    return value ? std::string(StringUtf8Copy(value).c_str()) : std::string();
}

// The ByteArray of a load or save, kept alive while the transfer holds it.
class ByteArrayBytes final : public FileTransferBytes {
public:
    explicit ByteArrayBytes(ByteArrayObject* bytes)
        : m_bytes(bytes)
        , m_root(bytes->gc(), &m_bytes, sizeof m_bytes)
    {
        retainCounted(m_bytes);
    }
    ~ByteArrayBytes() override { releaseCounted(m_bytes); }
    ByteArrayObject* object() const { return m_bytes; }
    bool prepare(uint32_t total) override
    {
        try {
            m_bytes->store().ensureCapacity(total);
        } catch (const ScriptException&) {
            return false;
        }
        return true;
    }
    void append(const uint8_t* data, size_t count) override
    {
        ByteArray& store = m_bytes->store();
        store.setPosition(store.getLength());
        store.write(data, uint32_t(count));
    }
    void rewind() override { m_bytes->store().setPosition(0); }
    uint32_t length() const override
    {
        const ByteArray& store = m_bytes->store();
        return store.getLength() - std::min(store.getPosition(), store.getLength());
    }
    size_t read(uint8_t* out, size_t max) override
    {
        const uint32_t n = uint32_t(std::min<size_t>(max, length()));
        if (n)
            m_bytes->store().read(out, n);
        return n;
    }

private:
    ByteArrayObject* m_bytes;
    VHgc::GCRoot m_root;
};

} // namespace

// The engine's target: the object while it lives (its destructor clears
// the cell), pinned while a dialog or transfer runs.
class FileReferenceTargetCell final : public FileReferenceTarget {
public:
    explicit FileReferenceTargetCell(FileReferenceObject* object)
        : m_object(object)
        , m_root(object->gc(), &m_pin, sizeof m_pin)
    {
    }
    FileReferenceObject* object() const { return m_object; }
    ~FileReferenceTargetCell() override { unpin(); }
    void clear()
    {
        unpin();
        m_object = nullptr;
        m_holds = 0;
    }
    bool resolves() const override { return m_object != nullptr; }
    void hold() override { adjust(1); }
    void release() override { adjust(-1); }
    void holdTransfer() override { adjust(1); }
    void releaseTransfer() override { adjust(-1); }
    void managerGone() override
    {
        if (m_object)
            m_object->managerGone();
        clear();
    }
    void deliver(FileReferenceEngine& engine, int32_t kind, int32_t code) override;
    void deliverProgress(FileReferenceEngine&, uint64_t done, uint64_t total) override
    {
        if (FileReferenceObject* object = m_object)
            object->dispatchProgressEvent(
                object->core()->internStringLatin1("progress"), false, false, done, total);
    }

private:
    // Pinned for marking (the root) and for the reaps of zero-count
    // objects, which look at counts and stacks only (the retain).
    void adjust(int delta)
    {
        m_holds = std::max(0, m_holds + delta);
        if (m_holds > 0 && !m_pin && m_object) {
            m_pin = m_object;
            retainCounted(m_pin);
        } else if (m_holds == 0) {
            unpin();
        }
    }
    void unpin()
    {
        if (FileReferenceObject* pinned = m_pin) {
            m_pin = nullptr;
            releaseCounted(pinned);
        }
    }
    FileReferenceObject* m_object;
    FileReferenceObject* m_pin = nullptr;
    int m_holds = 0;
    VHgc::GCRoot m_root;
};

void FileReferenceTargetCell::deliver(FileReferenceEngine& engine, int32_t kind, int32_t code)
{
    FileReferenceObject* object = m_object;
    if (!object)
        return;
    TvmCore* core = object->core();
    CorePlayer* player = object->corePlayer();
    std::optional<SecurityContextScope> scope;
    if (player)
        scope.emplace(player, engine.caller());
    auto name = [core](const char* type) { return core->internStringLatin1(type); };
    auto securityError = [&](int32_t id) {
        SecurityContext* caller = engine.caller();
        object->dispatchSecurityErrorEvent(id, core->newStringUTF8OrEmpty(caller ? caller->getUrl() : ""),
            core->newStringUTF8OrEmpty(engine.requestUrl.c_str()));
    };
    switch (kind) {
    case FileReferenceEngine::kSelect:
    case FileReferenceEngine::kSelectKeepBusy:
        object->adoptChosenFile(engine);
        object->dispatchEventOfType(name("select"), false, false);
        break;
    case FileReferenceEngine::kCancel:
        object->dispatchEventOfType(name("cancel"), false, false);
        break;
    case FileReferenceEngine::kOpen:
    case FileReferenceEngine::kUploadOpen:
        object->dispatchEventOfType(name("open"), false, false);
        break;
    case FileReferenceEngine::kHttpResponseStatus:
    case FileReferenceEngine::kHttpStatus:
        object->dispatchHTTPStatusEvent(
            name(kind == FileReferenceEngine::kHttpStatus ? "httpStatus" : "httpResponseStatus"), code, false,
            core->newStringUTF8OrEmpty(engine.requestUrl.c_str()),
            core->newStringUTF8OrEmpty(engine.uploadResponseHeaders.c_str()));
        break;
    case FileReferenceEngine::kUploadFailedData:
        if (!object->hasEventListener(name("httpResponseStatus")))
            break;
        [[fallthrough]];
    case FileReferenceEngine::kUploadCompleteData:
        object->dispatchDataEvent(name("uploadCompleteData"), false, false,
            core->newStringUTF8OrEmpty(engine.uploadResponse.c_str()));
        break;
    case FileReferenceEngine::kError:
        if (code == FileReferenceEngine::kIOErrorCode || code == FileReferenceEngine::kUploadHttpErrorCode)
            object->dispatchIOErrorEvent(name("ioError"), false, false, kFileIOError,
                core->newStringUTF8OrEmpty(engine.requestUrl.c_str()));
        else if (code == FileReferenceEngine::kSecurityErrorCode)
            securityError(kSecurityLoad);
        break;
    case FileReferenceEngine::kComplete:
        object->dispatchEventOfType(name("complete"), false, false);
        break;
    case FileReferenceEngine::kUploadError:
        if (code == FileReferenceEngine::kSecurityErrorCode)
            securityError(kSecurityUpload);
        break;
    case FileReferenceEngine::kTransferError:
        object->dispatchIOErrorEvent(name("ioError"), false, false, kFileIOError, nullptr);
        break;
    default:
        break;
    }
}

// --- The object ----------------------------------------------------------------------

FileReferenceObject::~FileReferenceObject()
{
    if (m_cell)
        m_cell->clear();
    if (m_manager && m_engine)
        m_manager->destroyEngine(m_engine);
}

CorePlayer* FileReferenceObject::corePlayer() const
{
    return playerOf(core());
}

void FileReferenceObject::managerGone()
{
    m_engine = nullptr;
    m_manager = nullptr;
    m_cell = nullptr;
}

FileReferenceEngine* FileReferenceObject::engine()
{
    if (m_engine)
        return m_engine;
    CorePlayer* player = corePlayer();
    if (!player)
        return nullptr;
    m_manager = player->getFileReferenceManager();
    auto cell = std::make_unique<FileReferenceTargetCell>(this);
    m_cell = cell.get();
    m_engine = m_manager->createEngine(std::move(cell));
    fillEngine(*m_engine);
    return m_engine;
}

int32_t FileReferenceObject::contentVersion() const
{
    CorePlayer* player = corePlayer();
    return player ? player->currentQMVVersion() : 0;
}

void FileReferenceObject::setEngineFile(const std::string& path, int32_t flags)
{
    FileReferenceEngine* record = m_engine ? m_engine : engine();
    if (!record)
        return;
    record->clearFile();
    record->setPath(path);
    record->setName(FileReferenceManager::fileNameFromUrl(path));
    record->refresh();
    record->setFileFlags(uint8_t(flags | 0x0F));
}

FileReferenceEngine& FileReferenceObject::knownFile()
{
    FileReferenceEngine* record = engine();
    if (!record || !record->name())
        toplevel()->throwIllegalOperationError(kIncorrectSequence);
    return *record;
}

bool FileReferenceObject::parseFilters(Toplevel* toplevel, ArrayObject* typeFilter, FileFilterList& out)
{
    out.clear();
    if (!typeFilter || typeFilter->getLength() == 0)
        return false;
    const uint32_t count = std::min(typeFilter->getLength(), kMaxFilters);
    ClassClosure* filterClass = platformlib::FileFilter_class<ClassClosure>(toplevel);
    std::optional<bool> withMacType;
    for (uint32_t i = 0; i < count; ++i) {
        const Atom element = typeFilter->getUintProperty(i);
        if (!atomIsObject(element) || !filterClass->isInstance(element))
            toplevel->throwArgumentError(kBadFilterArray);
        platformlib::FileFilterSlotsAccess<> slots(atomPointer<ScriptObject>(element));
        String* description = slots.description();
        String* extension = slots.extension();
        String* macType = slots.macType();
        if (!description || description->length() == 0 || !extension || extension->length() == 0)
            toplevel->throwArgumentError(kBadFilterArray);
        const bool hasMacType = macType && macType->length() > 0;
        // The first filter decides whether all carry a macType.
        if (!withMacType)
            withMacType = hasMacType;
        else if (*withMacType != hasMacType)
            toplevel->throwArgumentError(kBadFilterArray);
        out.push_back({ text(description), text(extension), hasMacType ? text(macType) : std::string() });
    }
    return true;
}

void FileReferenceObject::checkConfiguration(Toplevel* toplevel, Gate gate)
{
    CorePlayer* player = playerOf(toplevel->core());
    if (!player || !player->globals())
        return;
    auto* pt = static_cast<PlayerToplevel*>(toplevel);
    SecurityContext* caller = pt->currentSecurityContext();
    const CTGlobals& globals = *player->globals();
    const PlayerConfiguration& settings = globals.config();
    const std::string host = caller ? caller->url().bareHost() : std::string();
    bool refused = settings.isLocalFileReadDisabledFor(caller);
    if (gate == Gate::Upload)
        refused = refused
            || (settings.isFileUploadDisabledFor(caller) && !globals.isUploadDomainEnabled(host.c_str()));
    else
        refused = refused
            || (settings.isFileDownloadDisabledFor(caller) && !globals.isDownloadDomainEnabled(host.c_str()));
    if (refused)
        toplevel->throwIllegalOperationError(kConfigurationProhibits);
}

// --- Privilege checks ----------------------------------------------------------------

bool FileReferenceObject::recordHasFile()
{
    FileReferenceEngine* record = engine();
    return record && record->name();
}

int32_t FileReferenceObject::recordFlags()
{
    FileReferenceEngine* record = engine();
    return record ? record->fileFlags() : 0;
}

void FileReferenceObject::checkReadAccess()
{
    using Privilege = FileReferenceClass::Privilege;
    if (!recordHasFile())
        toplevel()->throwIllegalOperationError(kIncorrectSequence);
    const int32_t flags = recordFlags();
    if (flags & kChosenByUser)
        return;
    if (flags & kTemporaryFile) {
        FileReferenceClass::demand(toplevel(), Privilege::Temp);
    } else if (flags & kApplicationStore) {
        FileReferenceClass::demand(toplevel(), Privilege::AppStore);
    } else {
        // The application reads its own path-access files; anyone else
        // asks as for any file.
        SecurityContext* caller = static_cast<PlayerToplevel*>(toplevel())->currentSecurityContext();
        if ((flags & kPathAccessFile) && caller && caller->getSandboxType() == kApplicationSandbox)
            return;
        FileReferenceClass::demand(toplevel(), Privilege::Read);
    }
}

void FileReferenceObject::checkWriteAccess()
{
    using Privilege = FileReferenceClass::Privilege;
    if (!recordHasFile())
        toplevel()->throwIllegalOperationError(kIncorrectSequence);
    const int32_t flags = recordFlags();
    if (!(flags & (kChosenByUser | kWritablePlace)))
        return;
    if (flags & kPathAccessFile)
        FileReferenceClass::demand(toplevel(), Privilege::WriteResource);
    FileReferenceClass::demand(toplevel(),
        (flags & kTemporaryFile)          ? Privilege::Temp
            : (flags & kApplicationStore) ? Privilege::AppStore
                                          : Privilege::Write);
}

void FileReferenceObject::checkFileObjectAccess()
{
    if (!recordHasFile())
        toplevel()->throwIllegalOperationError(kIncorrectSequence);
    FileReferenceClass::demand(toplevel(), FileReferenceClass::Privilege::PathAccess);
}

// --- Natives ----------------------------------------------------------------------

void FileReferenceObject::requestPermission()
{
    // Storage is always granted here, and the answer comes at once.
    dispatchPermissionEvent(
        core()->internStringLatin1("permissionStatus"), false, false, core()->internStringLatin1("granted"));
}

String* FileReferenceObject::getName()
{
    return core()->newStringUTF8OrEmpty(knownFile().name()->c_str());
}

double FileReferenceObject::getSize()
{
    checkReadAccess();
    FileReferenceEngine& record = knownFile();
    if (!record.path())
        toplevel()->throwIllegalOperationError(kIncorrectSequence);
    CTFileManager files;
    const int64_t size = files.fileSize(VexaFileString(record.path()->c_str()));
    if (size < 0)
        toplevel()->throwIOError(files.getLastError() ? files.getLastError() : int32_t(kFileDoesNotExist));
    if (size > kLargestExactNumber)
        toplevel()->throwIOError(kFileIOError);
    return double(size);
}

String* FileReferenceObject::getType()
{
    checkReadAccess();
    const char* type = knownFile().typeText();
    return type ? core()->newStringUTF8OrEmpty(type) : nullptr;
}

String* FileReferenceObject::getCreator()
{
    // No file system here keeps creator codes.
    checkReadAccess();
    return nullptr;
}

DateObject* FileReferenceObject::date(bool creation)
{
    checkReadAccess();
    FileReferenceEngine& record = knownFile();
    double created = 0, modified = 0;
    if (!record.getDates(created, modified))
        toplevel()->throwIOError(kFileDoesNotExist);
    double time = creation ? created : modified;
    if (!std::isfinite(time) || std::fabs(time) > 8.64e15)
        time = std::numeric_limits<double>::quiet_NaN();
    return static_cast<DateClass*>(toplevel()->builtinClass(builtinlib::classes::Date))->newDate(time);
}

DateObject* FileReferenceObject::getCreationDate()
{
    return date(true);
}

DateObject* FileReferenceObject::getModificationDate()
{
    return date(false);
}

ByteArrayObject* FileReferenceObject::getData()
{
    if (contentVersion() <= 9)
        toplevel()->throwIllegalOperationError(kNotAvailable);
    FileReferenceEngine* record = engine();
    FileTransferBytes* bytes = record ? record->loadedBytes() : nullptr;
    return bytes ? static_cast<ByteArrayBytes*>(bytes)->object() : nullptr;
}

bool FileReferenceObject::browse(ArrayObject* typeFilter)
{
    CorePlayer* player = corePlayer();
    auto* pt = static_cast<PlayerToplevel*>(toplevel());
    if (!player || player->primordialPlayer() != player)
        return false;
    SecurityContext* caller = pt->currentSecurityContext();
    // Content that may not reach the network opens no dialog either.
    if (player->getRestrictionMode() == 2)
        pt->throwSandboxViolation(
            kNetworkingRefused, "FileReference.browse", caller ? caller->getUrl() : "", "");
    checkConfiguration(toplevel(), Gate::Upload);
    if (!player->isPrivilegedContext(caller))
        toplevel()->throwIllegalOperationError(kNotUserInitiated);
    FileReferenceEngine* record = engine();
    if (record->manager().hasSession())
        toplevel()->throwIllegalOperationError(kSessionOpen);
    const bool versioned = contentVersion() >= 10;
    if (versioned && !record->beginOperation(FileReferenceEngine::kBrowseOrUpload))
        toplevel()->throwIllegalOperationError(kOperationActive);
    FileFilterList filters;
    bool hasFilters;
    try {
        hasFilters = parseFilters(toplevel(), typeFilter, filters);
    } catch (const ScriptException&) {
        if (versioned)
            record->endOperation();
        throw;
    }
    record->captureCaller(caller, pt->currentScriptPlayer());
    const bool started = record->manager().browse(record, hasFilters ? &filters : nullptr);
    if (!started && versioned)
        record->endOperation();
    return started;
}

void FileReferenceObject::upload(ScriptObject* request, String* uploadDataFieldName, bool testUpload)
{
    startUpload(request, uploadDataFieldName, testUpload, false);
}

void FileReferenceObject::uploadUnencoded(ScriptObject* request)
{
    startUpload(request, nullptr, false, true);
}

void FileReferenceObject::startUpload(
    ScriptObject* request, String* fieldName, bool testUpload, bool unencoded)
{
    checkConfiguration(toplevel(), Gate::Upload);
    if (!request)
        toplevel()->throwTypeError(kNullParameter, "request");
    platformlib::URLRequestSlotsAccess<> slots(request);
    const std::string method = text(slots.m_method());
    if (unencoded) {
        if (!slots.m_method() || method == "GET")
            toplevel()->throwArgumentError(kInvalidParameter);
    } else {
        if (!fieldName)
            toplevel()->throwTypeError(kNullParameter, "uploadDataFieldName");
        if (fieldName->length() == 0)
            toplevel()->throwArgumentError(kEmptyParameter, core()->newStringLatin1("uploadDataFieldName"));
        if (method != "POST" && method != "GET")
            toplevel()->throwArgumentError(kInvalidParameter);
    }
    const Atom data = slots.m_data();
    if (atomIsObject(data) && toplevel()->builtinClass(builtinlib::classes::ByteArray)->isInstance(data))
        toplevel()->throwArgumentError(kByteArrayPostData);
    FileReferenceEngine* record = engine();
    if (!record)
        return;
    const bool versioned = contentVersion() >= 10;
    if (versioned && !record->beginOperation(FileReferenceEngine::kBrowseOrUpload))
        toplevel()->throwIllegalOperationError(kOperationActive);
    if (!(record->fileFlags() & 1)) {
        record->endOperation();
        toplevel()->throwIllegalOperationError(kIncorrectSequence);
    }
    auto* pt = static_cast<PlayerToplevel*>(toplevel());
    SecurityContext* caller = pt->currentSecurityContext();
    CorePlayer* player = corePlayer();
    const std::string url = text(slots.m_url());
    const char* api = unencoded ? "FileReference.uploadUnencoded" : "FileReference.upload";
    const int32_t verdict = player->checkURLScheme(url.c_str(), caller, 1, false);
    if (verdict != 1) {
        record->endOperation();
        pt->throwSandboxViolation(verdict, api, caller ? caller->getUrl() : "", url.c_str());
    }
    const UrlResolution resolved = player->resolveURLForContext(url.c_str(), caller);
    record->captureCaller(caller, pt->currentScriptPlayer());
    if (!resolved.isValid() || resolved.schemeKind() != UrlResolution::kHttp) {
        record->endOperation();
        dispatchIOErrorEvent(core()->internStringLatin1("ioError"), false, false, kBadProtocol,
            core()->newStringUTF8OrEmpty(url.c_str()));
        return;
    }
    record->uploadDataFieldName = unencoded ? std::string() : text(fieldName);
    // The request's data as text (URL variables give their pairs).
    record->urlVariables.clear();
    if ((unencoded || method != "GET") && data != kNullAtom && data != kUndefinedAtom)
        record->urlVariables = text(core()->atomToString(data));
    record->testUpload = testUpload;
    record->unencodedUpload = unencoded;
    record->method = unencoded ? method : std::string("POST");
    record->userAgent = text(slots.m_userAgent());
    record->contentVersion = contentVersion();
    record->useCodePage = player->useCodePage();
    record->requestUrl = resolved.text();
    record->beginUploadCheck(caller ? caller->getIdentityUrl() : "");
}

void FileReferenceObject::download(ScriptObject* request, String* defaultFileName)
{
    CorePlayer* player = corePlayer();
    auto* pt = static_cast<PlayerToplevel*>(toplevel());
    if (!player || player->primordialPlayer() != player)
        toplevel()->throwIllegalOperationError(3731);
    checkConfiguration(toplevel(), Gate::Download);
    if (!request)
        toplevel()->throwTypeError(kNullParameter, "request");
    SecurityContext* caller = pt->currentSecurityContext();
    if (!player->isPrivilegedContext(caller))
        toplevel()->throwIllegalOperationError(kNotUserInitiated);
    platformlib::URLRequestSlotsAccess<> slots(request);
    const Atom data = slots.m_data();
    if (atomIsObject(data) && toplevel()->builtinClass(builtinlib::classes::ByteArray)->isInstance(data))
        toplevel()->throwArgumentError(kByteArrayPostData);
    FileReferenceEngine* record = engine();
    if (record->manager().hasSession())
        toplevel()->throwIllegalOperationError(kSessionOpen);
    const bool versioned = contentVersion() >= 10;
    if (versioned && !record->beginOperation(FileReferenceEngine::kDownload))
        toplevel()->throwIllegalOperationError(kOperationActive);
    const std::string url = text(slots.m_url());
    const std::string name = text(defaultFileName);
    if (defaultFileName && !FileReferenceManager::isValidFileName(name)) {
        record->endOperation();
        toplevel()->throwIllegalOperationError(kProhibitedName);
    }
    const int32_t verdict = player->checkURLScheme(url.c_str(), caller, 1, false);
    if (verdict != 1) {
        record->endOperation();
        pt->throwSandboxViolation(
            verdict, "FileReference.download", caller ? caller->getUrl() : "", url.c_str());
    }
    record->urlVariables.clear();
    if (data != kNullAtom && data != kUndefinedAtom)
        record->urlVariables = text(core()->atomToString(data));
    record->captureCaller(caller, pt->currentScriptPlayer());
    const int32_t answer = record->manager().download(
        record, url, caller ? caller->getIdentityUrl() : "", defaultFileName ? &name : nullptr);
    switch (answer) {
    case FileReferenceManager::kStarted:
        return;
    case FileReferenceManager::kBadFileName:
        record->endOperation();
        toplevel()->throwIllegalOperationError(kProhibitedName);
    case FileReferenceManager::kNoFileName:
    case FileReferenceManager::kBadUrl:
        record->endOperation();
        toplevel()->throwIllegalOperationError(kBadProtocol);
    case FileReferenceManager::kSessionOpen:
        record->endOperation();
        toplevel()->throwIllegalOperationError(kSessionOpen);
    default:
        // Nothing was started (the device's alert): the reference is free.
        record->endOperation();
        return;
    }
}

void FileReferenceObject::cancel()
{
    FileReferenceEngine* record = m_engine;
    if (!record)
        return;
    record->setCancelled(true);
    record->cancelTransfer();
    record->stopLoad();
    record->stopSave();
    if (contentVersion() >= 10)
        record->endOperation();
}

void FileReferenceObject::_load()
{
    if (contentVersion() <= 9)
        toplevel()->throwIllegalOperationError(kNotAvailable);
    checkConfiguration(toplevel(), Gate::Upload);
    FileReferenceEngine* record = engine();
    if (!record)
        toplevel()->throwIllegalOperationError(kIncorrectSequence);
    if (!record->beginOperation(FileReferenceEngine::kLoad))
        toplevel()->throwIllegalOperationError(kOperationActive);
    if (!(record->fileFlags() & 1) || !record->path()
        || record->loadState() == FileReferenceEngine::kRunning) {
        record->endOperation();
        toplevel()->throwIllegalOperationError(kIncorrectSequence);
    }
    ByteArrayObject* bytes = newByteArray(toplevel());
    auto* pt = static_cast<PlayerToplevel*>(toplevel());
    record->captureCaller(pt->currentSecurityContext(), pt->currentScriptPlayer());
    if (!record->startLoad(std::make_unique<ByteArrayBytes>(bytes))) {
        record->endOperation();
        toplevel()->throwIllegalOperationError(kIncorrectSequence);
    }
    record->manager().activate(record);
}

void FileReferenceObject::_save(ByteArrayObject* data, String* defaultFileName)
{
    if (contentVersion() <= 9)
        toplevel()->throwIllegalOperationError(kNotAvailable);
    checkConfiguration(toplevel(), Gate::Download);
    CorePlayer* player = corePlayer();
    auto* pt = static_cast<PlayerToplevel*>(toplevel());
    SecurityContext* caller = pt->currentSecurityContext();
    if (player && !player->isPrivilegedContext(caller))
        toplevel()->throwIllegalOperationError(kNotUserInitiated);
    FileReferenceEngine* record = engine();
    if (!record)
        return;
    if (!record->beginOperation(FileReferenceEngine::kSave))
        toplevel()->throwIllegalOperationError(kOperationActive);
    const std::string name = text(defaultFileName);
    if (defaultFileName && !FileReferenceManager::isValidFileName(name)) {
        record->endOperation();
        toplevel()->throwIllegalOperationError(kProhibitedName);
    }
    record->captureCaller(caller, pt->currentScriptPlayer());
    record->startSave(data ? std::make_unique<ByteArrayBytes>(data) : nullptr);
    // Refused while another session runs: the save thread then leaves the
    // gate without saving, and the operation is free again.
    if (record->manager().save(record, defaultFileName ? &name : nullptr) != 1) {
        record->stopSave();
        record->endOperation();
        toplevel()->throwIllegalOperationError(kSessionOpen);
    }
}

String* FileReferenceClass::getPermissionStatus()
{
    return core()->internStringLatin1("granted");
}

const std::optional<std::string>& FileReferenceClass::privilegeName(Privilege which)
{
    if (!m_privilegesRead) {
        m_privilegesRead = true;
        // In the order of Privilege.
        static const char* const kConstants[kPrivileges] = { "FILE", "FILE_READ", "FILE_WRITE",
            "FILE_APPSTORE", "FILE_PATH_ACCESS", "FILE_TEMP", "FILE_WRITE_RESOURCE" };
        auto* pt = static_cast<PlayerToplevel*>(toplevel());
        if (ClassClosure* privileges = pt->platformClass(platformlib::classes::SecurityPrivilege)) {
            for (int i = 0; i < kPrivileges; ++i) {
                Atom value = kUndefinedAtom;
                try {
                    value = pt->getPublicProperty(
                        privileges->toAtom(), core()->internStringLatin1(kConstants[i]));
                } catch (const ScriptException&) {
                    value = kUndefinedAtom;
                }
                if (atomIsString(value) && atomPointer<String>(value))
                    m_privileges[i] = text(atomPointer<String>(value));
            }
        }
    }
    return m_privileges[int(which)];
}

void FileReferenceClass::demand(Toplevel* toplevel, Privilege which)
{
    PlayerTvmCore* core = PlayerTvmCore::of(toplevel->core());
    if (!core)
        return;
    auto* type = platformlib::FileReference_class<FileReferenceClass>(toplevel);
    const std::optional<std::string>& name = type->privilegeName(which);
    core->enforceRequestPolicy(name ? core->newStringUTF8OrEmpty(name->c_str())->toAtom() : kNullAtom);
}

// --- FileReferenceList ---------------------------------------------------------------

namespace {

// The list's session target: each chosen path becomes a new FileReference
// appended to fileList (pinned with the list while the session runs).
class ScriptFileList final : public FileListTarget {
public:
    explicit ScriptFileList(FileReferenceListObject* list)
        : m_list(list)
        , m_root(list->gc(), &m_list, sizeof m_list)
    {
        retainCounted(m_list);
    }
    ~ScriptFileList() override { releaseCounted(m_list); }
    FileReferenceEngine* addFile(const std::string& path) override
    {
        Toplevel* toplevel = m_list->toplevel();
        ClassClosure* type = platformlib::FileReference_class<ClassClosure>(toplevel);
        Atom self[1] = { type->toAtom() };
        auto* file = atomPointer<FileReferenceObject>(type->construct(0, self));
        file->setEngineFile(path, FileReferenceEngine::kFileOpened);
        FileReferenceEngine* record = file->engine();
        if (record)
            record->setFileFlags(FileReferenceEngine::kFileOpened);
        fileList()->push(file->toAtom());
        return record;
    }
    void finish(int32_t kind) override
    {
        m_list->dispatchEventOfType(
            m_list->core()->internStringLatin1(kind == FileReferenceEngine::kSelect ? "select" : "cancel"),
            false, false);
    }
    size_t count() const override { return fileList()->getLength(); }
    FileReferenceEngine* item(size_t index) const override
    {
        const Atom element = fileList()->getUintProperty(uint32_t(index));
        return atomIsObject(element) ? atomPointer<FileReferenceObject>(element)->engine() : nullptr;
    }

private:
    ArrayObject* fileList() const { return platformlib::FileReferenceListSlotsAccess<>(m_list).m_fileList(); }
    FileReferenceListObject* m_list;
    VHgc::GCRoot m_root;
};

} // namespace

bool FileReferenceListObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    EventDispatcherObject::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_slots.m_m_fileList);
    return false;
}

bool FileReferenceListObject::browse(ArrayObject* typeFilter)
{
    PlayerTvmCore* core = PlayerTvmCore::of(this->core());
    CorePlayer* player = core ? core->player() : nullptr;
    auto* pt = static_cast<PlayerToplevel*>(toplevel());
    if (!player || player->primordialPlayer() != player)
        return false;
    SecurityContext* caller = pt->currentSecurityContext();
    if (player->getRestrictionMode() == 2)
        pt->throwSandboxViolation(
            kNetworkingRefused, "FileReferenceList.browse", caller ? caller->getUrl() : "", "");
    FileReferenceObject::checkConfiguration(toplevel(), FileReferenceObject::Gate::Upload);
    if (!player->isPrivilegedContext(caller))
        toplevel()->throwIllegalOperationError(kNotUserInitiated);
    FileReferenceManager* manager = player->getFileReferenceManager();
    if (manager->hasSession())
        toplevel()->throwIllegalOperationError(kSessionOpen);
    FileFilterList filters;
    const bool hasFilters = FileReferenceObject::parseFilters(toplevel(), typeFilter, filters);
    platformlib::FileReferenceListSlotsAccess<>(this).setM_fileList(arrayClassOf(toplevel())->newArray());
    return manager->browseList(
        std::make_unique<ScriptFileList>(this), caller, hasFilters ? &filters : nullptr);
}

// --- Script halves ------------------------------------------------------------------

// public function FileReference()
void FileReference_construct(FileReferenceObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
}

// public function load():void
void FileReference_load(FileReferenceObject* self, MethodEnv*)
{
    self->_load();
}

// public function save(data:*, defaultFileName:String = null):void
void FileReference_save(FileReferenceObject* self, Atom p_data, String* p_defaultFileName, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    if (p_data == kNullAtom || p_data == kUndefinedAtom)
        toplevel->throwArgumentError(kInvalidParameter);
    ClassClosure* bytesClass = toplevel->builtinClass(builtinlib::classes::ByteArray);
    if (atomIsObject(p_data) && bytesClass->isInstance(p_data)) {
        self->_save(atomPointer<ByteArrayObject>(p_data), p_defaultFileName);
        return;
    }
    ByteArrayObject* bytes = newByteArray(toplevel);
    const StringUtf8Copy utf8(self->core()->atomToString(p_data));
    bytes->store().write(utf8.c_str(), uint32_t(utf8.length()));
    bytes->store().setPosition(0);
    self->_save(bytes, p_defaultFileName);
}

// public function FileReferenceList()
void FileReferenceList_construct(FileReferenceListObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
}

} // namespace tvmplus
