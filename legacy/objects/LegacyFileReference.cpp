// legacy/objects/LegacyFileReference.cpp: the legacy FileReference and
// FileReferenceList natives over the player's file reference manager.
#include "legacy/objects/LegacyFileReference.h"

#include "legacy/objects/LegacyMemberRecord.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "net/access/SecurityContext.h"
#include "net/access/UrlResolution.h"
#include "net/access/url/FileReferenceManager.h"
#include "player/core/CorePlayer.h"
#include "player/core/SecurityContextScope.h"
#include "player/core/platform/CTGlobals.h"
#include "runtime/gc/GCRoot.h"
#include "runtime/gc/SystemAlloc.h"

#include <memory>

namespace legacyfilereference {

namespace {

const char* const kPropertyNames[]
    = { "name", "type", "size", "modificationDate", "creationDate", "creator", "postData" };
constexpr uint32_t kPropertyGetters[]
    = { kName, kType, kSize, kModificationDate, kCreationDate, kCreator, kPostDataGet };
constexpr uint32_t kPropertySetters[]
    = { kNoSetter, kNoSetter, kNoSetter, kNoSetter, kNoSetter, kNoSetter, kPostDataSet };

std::string textOf(CorePlayer& player, const ScriptAtom& value)
{
    char* text = player.valueToNewCString(value);
    std::string out = text ? text : "";
    VHgc::systemFree(text);
    return out;
}

ScriptAtom stringAtom(CorePlayer& player, const std::string& text)
{
    ScriptAtom atom = ScriptAtom::undefined();
    atom.setString(&player, text.c_str(), player.currentQMVVersion());
    return atom;
}

// The engine's target: the object while it lives (its release function
// clears the cell), pinned while an operation runs.
class LegacyTarget final : public FileReferenceTarget {
public:
    LegacyTarget(CorePlayer* player, LegacyScriptObject* object)
        : m_player(player)
        , m_object(object)
        , m_root(player->gc(), &m_pin, sizeof m_pin)
    {
    }
    ~LegacyTarget() override { unpin(); }
    void clear()
    {
        unpin();
        m_object = nullptr;
        m_holds = 0;
    }
    LegacyScriptObject* object() const { return m_object; }
    bool resolves() const override { return m_object != nullptr; }
    void hold() override { adjust(1); }
    void release() override { adjust(-1); }
    void holdTransfer() override { adjust(1); }
    void releaseTransfer() override { adjust(-1); }
    void managerGone() override
    {
        if (m_object) {
            m_object->setNativeReleaseFunction(nullptr);
            m_object->setNativeData(nullptr);
        }
        clear();
    }
    void deliver(FileReferenceEngine& engine, int32_t kind, int32_t code) override
    {
        const char* handler = nullptr;
        bool sandbox = false;
        switch (kind) {
        case FileReferenceEngine::kSelect:
        case FileReferenceEngine::kSelectKeepBusy:
            handler = "onSelect";
            break;
        case FileReferenceEngine::kCancel:
            handler = "onCancel";
            break;
        case FileReferenceEngine::kOpen:
        case FileReferenceEngine::kUploadOpen:
            handler = "onOpen";
            break;
        case FileReferenceEngine::kError:
        case FileReferenceEngine::kUploadError:
            if (code == FileReferenceEngine::kIOErrorCode)
                handler = "onIOError";
            else if (code == FileReferenceEngine::kSecurityErrorCode)
                handler = "onSecurityError", sandbox = true;
            break;
        case FileReferenceEngine::kComplete:
            handler = "onComplete";
            break;
        case FileReferenceEngine::kHttpStatus: {
            ScriptAtom arguments[2] = { ScriptAtom::object(m_object), ScriptAtom::undefined() };
            arguments[1].setNumber(m_player, double(code));
            broadcast(engine, "onHTTPError", arguments, 2);
            return;
        }
        case FileReferenceEngine::kUploadCompleteData: {
            ScriptAtom arguments[2]
                = { ScriptAtom::object(m_object), stringAtom(*m_player, engine.uploadResponse) };
            broadcast(engine, "onUploadCompleteData", arguments, 2);
            return;
        }
        case FileReferenceEngine::kTransferError:
            handler = "onIOError";
            break;
        default:
            break;
        }
        if (!handler)
            return;
        ScriptAtom arguments[2] = { ScriptAtom::object(m_object), ScriptAtom::undefined() };
        if (sandbox)
            arguments[1] = stringAtom(*m_player, "securitySandboxError");
        broadcast(engine, handler, arguments, sandbox ? 2 : 1);
    }
    void deliverProgress(FileReferenceEngine& engine, uint64_t done, uint64_t total) override
    {
        ScriptAtom arguments[3]
            = { ScriptAtom::object(m_object), ScriptAtom::undefined(), ScriptAtom::undefined() };
        arguments[1].setNumber(m_player, double(done));
        arguments[2].setNumber(m_player, double(total));
        broadcast(engine, "onProgress", arguments, 3);
    }

private:
    void broadcast(
        FileReferenceEngine& engine, const char* handler, const ScriptAtom* arguments, int32_t count)
    {
        if (!m_object)
            return;
        SecurityContextScope scope(m_player, engine.caller());
        m_player->broadcastMessage(m_object, m_player->internString(handler), arguments, count, false);
        m_player->doActions(1);
    }
    // Pinned for marking (the root) and for the zero-count reaps (the
    // count).
    void adjust(int delta)
    {
        m_holds = std::max(0, m_holds + delta);
        if (m_holds > 0 && !m_pin && m_object) {
            m_pin = m_object;
            m_pin->incrementRef();
        } else if (m_holds == 0) {
            unpin();
        }
    }
    void unpin()
    {
        if (LegacyScriptObject* pinned = m_pin) {
            m_pin = nullptr;
            pinned->decrementRef();
        }
    }
    CorePlayer* m_player;
    LegacyScriptObject* m_object;
    LegacyScriptObject* m_pin = nullptr;
    int m_holds = 0;
    VHgc::GCRoot m_root;
};

void releaseEngine(LegacyScriptObject*, void* nativeData)
{
    // The engine stays with the manager until it prunes it; its object is
    // gone, so no event reaches anybody.
    auto* engine = static_cast<FileReferenceEngine*>(nativeData);
    if (auto* target = static_cast<LegacyTarget*>(engine ? engine->target() : nullptr))
        target->clear();
}

void installProperties(LegacyScriptObject* object)
{
    for (size_t i = 0; i < std::size(kPropertyNames); ++i)
        object->addNativePropertyByName(
            kPropertyNames[i], &nativeMethod, kPropertyGetters[i], kPropertySetters[i], 0);
}

// A fresh engine as the object's native data.
FileReferenceEngine* bindEngine(CorePlayer& player, LegacyScriptObject* object)
{
    if (FileReferenceEngine* old = engineOf(object)) {
        releaseEngine(object, old);
        object->setNativeReleaseFunction(nullptr);
    }
    FileReferenceEngine* engine
        = player.getFileReferenceManager()->createEngine(std::make_unique<LegacyTarget>(&player, object));
    object->setKind(kKindFileReference);
    object->setNativeData(engine);
    object->setNativeReleaseFunction(&releaseEngine);
    return engine;
}

void captureObjectCaller(FileReferenceEngine& engine, LegacyScriptObject* object)
{
    SecurityContext* context = object->getSecurityContextPtr();
    engine.captureCaller(context, context ? context->movie() : nullptr);
}

// The host the allow-lists compare: the object's own context's.
std::string hostOf(LegacyScriptObject* object)
{
    SecurityContext* context = object->getSecurityContextPtr();
    return context ? context->url().bareHost() : std::string();
}

bool uploadDisabled(CorePlayer& player, LegacyScriptObject* object)
{
    CTGlobals* globals = player.globals();
    return globals && globals->config().isFileUploadDisabledFor(player.currentSecurityContext())
        && !globals->isUploadDomainEnabled(hostOf(object).c_str());
}

bool downloadDisabled(CorePlayer& player, LegacyScriptObject* object)
{
    CTGlobals* globals = player.globals();
    return globals && globals->config().isFileDownloadDisabledFor(player.currentSecurityContext())
        && !globals->isDownloadDomainEnabled(hostOf(object).c_str());
}

bool localReadDisabled(CorePlayer& player)
{
    CTGlobals* globals = player.globals();
    return globals && globals->config().isLocalFileReadDisabledFor(player.currentSecurityContext());
}

bool mayOpenDialog(CorePlayer& player)
{
    return player.getRestrictionMode() != 2 && player.isPrivilegedContext(player.currentSecurityContext());
}

// Argument 0 (the type list) parsed; false when given and refused.
bool typeList(LegacyNativeCall& call, std::optional<FileFilterList>& out)
{
    if (call.argumentCount < 1) {
        out.reset();
        return true;
    }
    if (!call.arguments[0].isObject())
        return false;
    FileFilterList triples;
    if (!parseLegacyTypeList(*call.player, call.arguments[0].objectValue(), triples))
        return false;
    out = std::move(triples);
    return true;
}

void browse(LegacyNativeCall& call, LegacyScriptObject*, FileReferenceEngine& engine)
{
    call.result.setBoolean(false);
    CorePlayer& player = *call.player;
    if (!mayOpenDialog(player))
        return;
    std::optional<FileFilterList> filters;
    if (!typeList(call, filters))
        return;
    captureObjectCaller(engine, static_cast<LegacyTarget*>(engine.target())->object());
    call.result.setBoolean(engine.manager().browse(&engine, filters ? &*filters : nullptr));
}

void upload(LegacyNativeCall& call, LegacyScriptObject* object, FileReferenceEngine& engine)
{
    call.result.setBoolean(false);
    CorePlayer& player = *call.player;
    if (!(engine.fileFlags() & 1) || call.argumentCount < 1)
        return;
    std::string field = "Filedata";
    if (call.argumentCount >= 2) {
        field = textOf(player, call.arguments[1]);
        if (field.empty() || field == "null")
            return;
    }
    const bool testUpload = call.argumentCount >= 3 && player.valueToBoolean(call.arguments[2]);
    SecurityContext* context = object->getSecurityContextPtr();
    const std::string text = textOf(player, call.arguments[0]);
    UrlResolution base(context ? context->getIdentityUrl() : "");
    UrlResolution url;
    if (text.empty() || !url.resolve(text.c_str(), base)) {
        engine.dispatchEvent(FileReferenceEngine::kUploadError, FileReferenceEngine::kIOErrorCode);
        return;
    }
    if (player.checkURLScheme(url.text().c_str(), context, 1, false) != 1) {
        engine.dispatchEvent(FileReferenceEngine::kUploadError, FileReferenceEngine::kSecurityErrorCode);
        return;
    }
    engine.uploadDataFieldName = field;
    engine.testUpload = testUpload;
    engine.requestUrl = url.text();
    captureObjectCaller(engine, object);
    engine.beginUploadCheck(context ? context->getIdentityUrl() : "");
    call.result.setBoolean(true);
}

void download(LegacyNativeCall& call, LegacyScriptObject* object, FileReferenceEngine& engine)
{
    call.result.setBoolean(false);
    CorePlayer& player = *call.player;
    if (!player.isPrivilegedContext(player.currentSecurityContext()) || call.argumentCount < 1)
        return;
    const std::string url = textOf(player, call.arguments[0]);
    std::optional<std::string> name;
    if (!url.empty() && call.argumentCount >= 2) {
        name = textOf(player, call.arguments[1]);
        if (!FileReferenceManager::isValidFileName(*name))
            return;
    }
    SecurityContext* context = object->getSecurityContextPtr();
    captureObjectCaller(engine, object);
    if (player.checkURLScheme(url.c_str(), context, 1, false) != 1) {
        engine.dispatchEvent(FileReferenceEngine::kError, FileReferenceEngine::kSecurityErrorCode);
        return;
    }
    const int32_t answer = engine.manager().download(
        &engine, url, context ? context->getIdentityUrl() : "", name ? &*name : nullptr);
    call.result.setBoolean(answer == FileReferenceManager::kStarted);
}

void getter(LegacyNativeCall& call, FileReferenceEngine& engine)
{
    CorePlayer& player = *call.player;
    switch (call.methodId) {
    case kName:
        if (engine.name())
            call.result = stringAtom(player, *engine.name());
        break;
    case kType:
        if (engine.path())
            if (const char* type = engine.typeText())
                call.result = stringAtom(player, type);
        break;
    case kSize:
        if (engine.path()) {
            uint64_t size = 0;
            engine.getSize(size);
            call.result.setNumber(&player, double(size));
        }
        break;
    case kModificationDate:
    case kCreationDate: {
        double created = 0, modified = 0;
        if (!engine.path() || !engine.getDates(created, modified))
            break;
        LegacyScriptObject* date = player.newLegacyObject(0);
        date->setKind(kKindDate);
        date->setNativeData(new double(call.methodId == kCreationDate ? created : modified));
        date->setNativeReleaseFunction(
            [](LegacyScriptObject*, void* data) { delete static_cast<double*>(data); });
        player.setProtoFromGlobalClassName(date, "Date", false);
        call.result.setObject(date);
        break;
    }
    case kCreator:
        // No file system here keeps creator codes.
        break;
    case kPostDataGet:
        if (!engine.urlVariables.empty())
            call.result = stringAtom(player, engine.urlVariables);
        break;
    case kPostDataSet:
        if (call.argumentCount >= 1 && call.arguments[0].isText()) {
            const std::string text = textOf(player, call.arguments[0]);
            if (!text.empty() && text != "null")
                engine.urlVariables = text;
        }
        break;
    default:
        break;
    }
}

// Objects among the arguments become their texts where the method reads
// texts.
void coerceArguments(LegacyNativeCall& call)
{
    CorePlayer& player = *call.player;
    if (call.methodId == kUpload || call.methodId == kDownload) {
        for (int32_t i = 0; i < std::min(call.argumentCount, int32_t(2)); ++i)
            player.coerceObjectToStringInPlace(call.arguments[i]);
    } else if (call.methodId == kPostDataSet && call.argumentCount >= 1) {
        player.coerceObjectToStringInPlace(call.arguments[0]);
    }
}

// The list's session target: chosen files become FileReference objects
// pushed onto its fileList; the list hears "onSelect" or "onCancel".
class LegacyList final : public FileListTarget {
public:
    LegacyList(CorePlayer* player, LegacyScriptObject* list)
        : m_player(player)
        , m_list(list)
        , m_root(player->gc(), &m_list, sizeof m_list)
    {
        m_list->incrementRef();
    }
    ~LegacyList() override { m_list->decrementRef(); }
    FileReferenceEngine* addFile(const std::string& path) override
    {
        LegacyMemberRecord* member = m_list->findMemberByName("fileList");
        if (!member || !member->value.isObject())
            return nullptr;
        LegacyScriptObject* file = m_player->newLegacyObject(0);
        m_player->setProtoFromGlobalClassName(file, "FileReference", false);
        installProperties(file);
        FileReferenceEngine* engine = bindEngine(*m_player, file);
        captureObjectCaller(*engine, m_list);
        engine->setPath(path);
        engine->setName(FileReferenceManager::fileNameFromUrl(path));
        engine->refresh();
        engine->setFileFlags(FileReferenceEngine::kFileOpened);
        member->value.objectValue()->push(ScriptAtom::object(file), 0);
        return engine;
    }
    void finish(int32_t kind) override
    {
        ScriptAtom argument = ScriptAtom::object(m_list);
        SecurityContextScope scope(m_player, m_list->getSecurityContextPtr());
        m_player->broadcastMessage(m_list,
            m_player->internString(kind == FileReferenceEngine::kSelect ? "onSelect" : "onCancel"), &argument,
            1, false);
        m_player->doActions(1);
    }
    size_t count() const override { return 0; }
    FileReferenceEngine* item(size_t) const override { return nullptr; }
    bool activatesSelection() const override { return false; }

private:
    CorePlayer* m_player;
    LegacyScriptObject* m_list;
    VHgc::GCRoot m_root;
};

} // namespace

FileReferenceEngine* engineOf(LegacyScriptObject* object)
{
    if (!object || object->kind() != kKindFileReference)
        return nullptr;
    return static_cast<FileReferenceEngine*>(object->nativeData());
}

bool parseLegacyTypeList(CorePlayer& player, LegacyScriptObject* list, FileFilterList& out)
{
    out.clear();
    if (!list)
        return false;
    const int32_t length = list->getLength();
    if (length <= 0 || length >= 1024)
        return false;
    std::optional<bool> withMacType;
    for (int32_t i = 0; i < length; ++i) {
        ScriptAtom element = ScriptAtom::undefined();
        list->getElementAt(i, &element);
        if (!element.isObject() || !element.objectValue())
            return false;
        LegacyScriptObject* entry = element.objectValue();
        LegacyMemberRecord* description = entry->findMemberByName("description");
        LegacyMemberRecord* extension = entry->findMemberByName("extension");
        if (!description || !extension)
            return false;
        const std::string descriptionText = textOf(player, description->value);
        const std::string extensionText = textOf(player, extension->value);
        if (descriptionText.empty() || extensionText.empty())
            return false;
        LegacyMemberRecord* macType = entry->findMemberByName("macType");
        // Present on every element or on none.
        if (!withMacType)
            withMacType = macType != nullptr;
        else if (*withMacType != (macType != nullptr))
            return false;
        std::string macText;
        if (macType) {
            macText = textOf(player, macType->value);
            if (macText.empty())
                return false;
        }
        out.push_back({ descriptionText, extensionText, macText });
    }
    return true;
}

void nativeMethod(LegacyNativeCall& call)
{
    if (!call.player || !call.thisValue.isObject())
        return;
    LegacyScriptObject* object = call.thisValue.objectValue();
    if (!object)
        return;
    CorePlayer& player = *call.player;
    if (call.methodId == kConstructor) {
        installProperties(object);
        if (object->isUnboundPlainObject())
            bindEngine(player, object);
        return;
    }
    FileReferenceEngine* engine = engineOf(object);
    if (!engine)
        return;
    coerceArguments(call);
    // Read disabled, or both transfers disabled: nothing answers.
    if (localReadDisabled(player) || (downloadDisabled(player, object) && uploadDisabled(player, object))) {
        call.result.setBoolean(false);
        return;
    }
    switch (call.methodId) {
    case kBrowse:
        if (uploadDisabled(player, object)) {
            call.result.setBoolean(false);
            return;
        }
        browse(call, object, *engine);
        break;
    case kUpload:
        if (uploadDisabled(player, object)) {
            call.result.setBoolean(false);
            return;
        }
        upload(call, object, *engine);
        break;
    case kDownload:
        if (downloadDisabled(player, object)) {
            call.result.setBoolean(false);
            return;
        }
        download(call, object, *engine);
        break;
    case kCancel:
        engine->setCancelled(true);
        engine->cancelTransfer();
        break;
    default:
        getter(call, *engine);
        break;
    }
}

void listMethod(LegacyNativeCall& call)
{
    if (!call.player || !call.thisValue.isObject() || call.methodId != kBrowse)
        return;
    LegacyScriptObject* list = call.thisValue.objectValue();
    if (!list)
        return;
    CorePlayer& player = *call.player;
    call.result.setBoolean(false);
    if (localReadDisabled(player) || uploadDisabled(player, list) || !mayOpenDialog(player))
        return;
    std::optional<FileFilterList> filters;
    if (!typeList(call, filters))
        return;
    ScriptAtom fresh = ScriptAtom::undefined();
    fresh.setObject(player.newArray(0));
    list->setMemberByName("fileList", fresh, 0);
    call.result.setBoolean(
        player.getFileReferenceManager()->browseList(std::make_unique<LegacyList>(&player, list),
            list->getSecurityContextPtr(), filters ? &*filters : nullptr));
}

} // namespace legacyfilereference
