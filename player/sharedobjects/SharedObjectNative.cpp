// player/sharedobjects/SharedObjectNative.cpp: the legacy entry
// of shared objects (legacy class 2106) and the records it makes, whose
// members live in a legacy data object and are written in encoding 0.
//
// A legacy record belongs to its peer: the peer's native data is the record
// and its release function deletes it, so a record never outlives the
// object that legacy code holds. Its data object is the peer's member
// "data"; a peer whose "data" no longer holds a shared-object data object
// writes nothing (the file keeps what it had rather than being emptied).
#include <cstdlib>
#include <memory>
#include <string>

#include "legacy/objects/LegacyMemberRecord.h"
#include "legacy/objects/LegacyNativeCall.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/NativeDispatcherTable.h"
#include "legacy/objects/SharedObject.h"
#include "net/access/SecurityContext.h"
#include "net/access/UrlResolution.h"
#include "player/core/CorePlayer.h"
#include "player/core/legacy/StringRep16.h"
#include "player/core/net/LegacyMemberCall.h"
#include "player/core/platform/CTGlobals.h"
#include "player/sharedobjects/BigEndianWriter.h"
#include "player/sharedobjects/SharedObjectRecord.h"
#include "player/sharedobjects/SharedObjectStore.h"
#include "player/sharedobjects/Zmf0Writer.h"

namespace tvmplus {

namespace sharedobjectnative {

constexpr int32_t kNetworkingDisallowed = 2;

enum Operation : uint32_t {
    kConnect = 0,
    kFlush = 2,
    kSetFps = 5,
    kFindLocal = 202,
    kFindRemote = 203,
    kCreateLocal = 204,
    kCreateRemote = 205,
    kDeleteAll = 206,
    kGetDiskUsage = 207,
    kCreateLocalBound = 302,
    kCreateRemoteBound = 303,
};

std::string text(CorePlayer* player, ScriptAtom value)
{
    StringRep16* string = player->valueToString16(value);
    char* bytes = string ? string->toUtf8() : nullptr;
    std::string result = bytes ? bytes : "";
    std::free(bytes);
    return result;
}

ScriptAtom argument(const LegacyNativeCall& call, int32_t index)
{
    return index < call.argumentCount ? call.arguments[index] : ScriptAtom::undefined();
}

bool isTrue(ScriptAtom value)
{
    return value.word == ScriptAtom::boolean(true).word;
}

SharedObjectList* listOf(CorePlayer* player)
{
    return player ? dynamic_cast<SharedObjectList*>(player->sharedObjectList()) : nullptr;
}

// Legacy content may keep shared objects: a trusted context always, others
// unless the container disallows networking; and only content the player
// lets store them.
bool mayKeepObjects(CorePlayer* player, SecurityContext* context)
{
    const bool trusted = context && context->isTrusted();
    if (!trusted && player->getRestrictionMode() == kNetworkingDisallowed)
        return false;
    return player->allowsCrossDomainLocalStorage();
}

SharedObject::ScriptRecordMaker g_scriptRecordMaker = nullptr;

// Code 2 on the object whose peer is the call's this: only a persistent
// record answers, true when written (or nothing to write), false when not.
void flushOfPeer(LegacyNativeCall& call)
{
    CorePlayer* player = call.player;
    SharedObjectList* list = listOf(player);
    LegacyScriptObject* peer = player->toLegacyObject(call.thisValue);
    SharedObject* record = list && peer ? list->findByPeer(peer) : nullptr;
    if (!record || !record->isPersistent())
        return;
    const ScriptAtom minimum = argument(call, 0);
    double size = minimum.isNumeric() ? minimum.numberValue() : 0;
    if (!(size > 0))
        size = 0;
    const int32_t bytes = size >= 2147483647.0 ? 2147483647 : int32_t(size);
    call.result = ScriptAtom::boolean(record->flush(false, bytes) == 1);
}

void releaseRecord(LegacyScriptObject*, void* record)
{
    // The data object may be going in the same reap: what is dirty was
    // written by flush, the frame's service pass or the reset, not here.
    delete static_cast<SharedObject*>(record);
}

void recordChange(LegacyScriptObject* data, ScriptAtom, bool)
{
    if (SharedObjectList* list = listOf(data->player()))
        if (SharedObject* record = list->findByLegacyData(data))
            record->noteDataChanged();
}

} // namespace sharedobjectnative

using namespace sharedobjectnative;

void SharedObject::registerScriptRecordMaker(ScriptRecordMaker maker)
{
    g_scriptRecordMaker = maker;
}

void SharedObject::installLegacyNative()
{
    registerSharedObjectNative(&SharedObject::dispatchNativeCall);
    ::SharedObject::setChangeRecorder(&recordChange);
}

bool SharedObject::isHttpsUrl(const char* url)
{
    while (*url == ' ' || *url == '\t')
        ++url;
    static const char kHttps[] = "https:";
    for (size_t i = 0; i + 1 < sizeof kHttps; ++i) {
        char c = url[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != kHttps[i])
            return false;
    }
    return true;
}

void SharedObject::reportFailed(CorePlayer* player)
{
    LegacyScriptObject* global = player->getGlobalObject(true);
    LegacyMemberRecord* system = global ? global->findMemberByName("System") : nullptr;
    if (!system || !system->value.resolved().isObject())
        return;
    LegacyScriptObject* info = player->newLegacyObject(4);
    info->setStringByName("code", "SharedObject.Failed");
    info->setStringByName("level", "error");
    info->setStringByName("description", "Could not create shared object.");
    const ScriptAtom value = ScriptAtom::object(info);
    callLegacyMember(player, system->value.resolved().objectValue(), nullptr, "onStatus", &value, 1);
}

void SharedObject::describeCaller(SharedObjectRequest& request, CorePlayer* player, SecurityContext* context)
{
    if (context) {
        request.movieUrl = context->getUrl();
        request.sandboxType = context->sandboxType();
        request.exactDomain = context->usesExactDomain();
        request.trusted = context->isTrusted();
        // The caller's data is kept under the name of its origin: once
        // named, the exactSettings switch that chose the name cannot change.
        std::string origin;
        UrlResolution(context->getUrl(), nullptr, false).getDomainLabel(origin, context, false);
    }
    CTGlobals* globals = player ? player->globals() : nullptr;
    request.makerHost = globals ? globals->settingsHost() : std::string();
}

int32_t SharedObject::usageForUrl(CorePlayer* player, std::string url, bool deleting)
{
    // The settings pages name a domain as "http://a.<domain>".
    if (url.starts_with("http://a."))
        url = "http://" + url.substr(9);
    SharedObjectList* list = listOf(player);
    if (!list) {
        player->adoptSharedObjectList(std::make_unique<SharedObjectList>(player));
        list = listOf(player);
    }
    CTGlobals* globals = player->globals();
    const SharedObjectStore::ProtectedFolders folders = SharedObjectStore::protectedFoldersFor(list->roots(),
        globals ? globals->settingsUrl() : std::string(), globals ? globals->settingsHost() : std::string());
    if (deleting)
        SharedObjectStore::deleteAllForUrl(*list, url, folders);
    return SharedObjectStore::diskUsageForUrl(*list, url, folders);
}

void SharedObject::coerceNativeArguments(LegacyNativeCall& call)
{
    CorePlayer* player = call.player;
    switch (call.methodId) {
    case kConnect:
    case kCreateLocal:
    case kCreateRemote:
    case kCreateLocalBound:
    case kCreateRemoteBound:
        if (call.argumentCount >= 2)
            call.arguments[1] = player->toStringAtom(call.arguments[1]);
        break;
    case kSetFps:
        if (call.argumentCount >= 1)
            call.arguments[0] = player->newNumberAtom(player->toNumber(call.arguments[0], false));
        break;
    case kFindLocal:
    case kFindRemote:
        if (call.argumentCount >= 1)
            call.arguments[0] = player->toStringAtom(call.arguments[0]);
        break;
    default:
        break;
    }
}

void SharedObject::dispatchNativeCall(LegacyNativeCall& call)
{
    CorePlayer* player = call.player;
    if (!player)
        return;
    coerceNativeArguments(call);
    SecurityContext* context = player->currentSecurityContext();
    const uint32_t operation = uint32_t(call.methodId);

    if (operation == kFlush) {
        flushOfPeer(call);
        return;
    }
    if (operation == kDeleteAll || operation == kGetDiskUsage) {
        const ScriptAtom url = argument(call, 0);
        if (context && context->isTrusted() && url.isText())
            call.result
                = player->newNumberAtom(usageForUrl(player, text(player, url), operation == kDeleteAll));
        return;
    }

    const bool remote = operation == kFindRemote || operation == kCreateRemote;
    const bool forScript = operation == kCreateLocalBound;
    const bool creating = operation == kCreateLocal || operation == kCreateRemote || forScript;
    if (!remote && !creating && operation != kFindLocal)
        return;
    call.result = creating ? ScriptAtom::boolean(false) : ScriptAtom::null();

    // Creating reads the peer first; finding has no peer.
    const int32_t first = creating ? 1 : 0;
    const ScriptAtom name = argument(call, first);
    const ScriptAtom path = argument(call, first + 1);
    // A remote object's persistence: a text keeps a copy on this device
    // (and on the server), true on the server only.
    const ScriptAtom persistence = remote ? argument(call, first + 2) : ScriptAtom::undefined();
    const bool secure = isTrue(argument(call, first + (remote ? 3 : 2)));
    const bool persistsHere = remote ? persistence.isText() : true;
    const bool trusted = context && context->isTrusted();

    SharedObjectRequest request;
    describeCaller(request, player, context);
    request.name = text(player, name);
    request.remote = remote;
    if (remote) {
        request.remoteUri
            = SharedObjectStore::extractRemoteUri(path.isText() ? text(player, path) : std::string());
        request.hasLocalPath = persistsHere;
        request.localPath = persistsHere ? text(player, persistence) : std::string();
    } else {
        request.hasLocalPath = path.isText();
        request.localPath = path.isText() ? text(player, path) : std::string();
    }
    request.secure = secure;
    const bool secureAllowed = !secure || (context && isHttpsUrl(context->getUrl()));
    const bool storageAllowed = !persistsHere || mayKeepObjects(player, context);
    uint16_t flags = secure ? kSecure : 0;
    if (!remote)
        flags |= kPersistent | kLocal;
    else if (persistsHere)
        flags |= kPersistent | kServerPersistent;
    else if (isTrue(persistence))
        flags |= kServerPersistent;

    if (!creating) {
        if (!trusted && player->getRestrictionMode() == kNetworkingDisallowed)
            return;
        if (!storageAllowed || !secureAllowed || name.isUndefined() || (remote && call.argumentCount < 2))
            return;
        SharedObjectList* list = listOf(player);
        request.create = false;
        SharedObjectPaths lookup;
        if (!list || !SharedObjectStore::resolvePaths(request, list->roots(), lookup))
            return;
        SharedObject* found = remote
            ? list->findRemote(lookup.objectKey, request.remoteUri, flags & kServerPersistent, secure)
            : list->find(lookup.objectKey, secure);
        if (!found || !found->legacyObject())
            return;
        if (remote && ((found->flags() ^ flags) & kPersistent))
            found->reportStatus("SharedObject.BadPersistence", "error");
        call.result = ScriptAtom::object(found->legacyObject());
        return;
    }

    // A remote object asked for over "https:" by other content is made
    // without the secure flag.
    if (remote && !secureAllowed) {
        flags &= uint16_t(~kSecure);
        request.secure = false;
    }
    const ScriptAtom peerValue = argument(call, 0);
    LegacyScriptObject* peer = peerValue.isObject() ? peerValue.objectValue() : nullptr;
    // Only an unbound plain object becomes a legacy record's peer: another's
    // native data must not be replaced. A script object's peer is the
    // wrapper of that object, whose record the script classes make.
    const bool peerFits = forScript ? peer && peer->kind() == kKindBridged && g_scriptRecordMaker
                                    : peer && peer->isUnboundPlainObject();
    if (!peerFits || call.argumentCount < 3)
        return;
    SharedObjectList* list = listOf(player);
    if (!list) {
        player->adoptSharedObjectList(std::make_unique<SharedObjectList>(player));
        list = listOf(player);
    }
    request.create = !remote || persistsHere;
    SharedObjectPaths paths;
    const bool refused = (!trusted && player->getRestrictionMode() == kNetworkingDisallowed)
        || !storageAllowed || (!remote && !secureAllowed) || name.isUndefined()
        || (remote && request.remoteUri.empty())
        || (remote && !SharedObjectStore::validateRemotePath(request.remoteUri, request.movieUrl))
        || !SharedObjectStore::resolvePaths(request, list->roots(), paths);
    if (refused) {
        reportFailed(player);
        return;
    }
    SharedObject* record = nullptr;
    if (forScript) {
        // The peer stays the wrapper: the find answers it, and it converts
        // back to the script object.
        record = g_scriptRecordMaker(*list, std::move(paths), request.name, flags, peer);
        if (!record)
            return;
        record->m_legacyObject = peer;
        record->setRemoteUri(request.remoteUri);
    } else {
        record = new SharedObject(*list, std::move(paths), request.name, flags);
        record->m_legacyObject = peer;
        record->setRemoteUri(request.remoteUri);
        peer->setNativeData(record);
        peer->setNativeReleaseFunction(&releaseRecord);
        peer->setKind(kKindSharedObject);
    }
    list->add(record);
    record->resetData();
    if (record->isPersistent())
        record->readFile();
    call.result = ScriptAtom::boolean(true);
}

LegacyScriptObject* SharedObject::legacyData() const
{
    if (!m_legacyObject)
        return nullptr;
    LegacyMemberRecord* member = m_legacyObject->findMemberByName("data");
    const ScriptAtom value = member ? member->value.resolved() : ScriptAtom::undefined();
    if (!value.isObject() || value.objectValue()->kind() != kKindSharedObjectData)
        return nullptr;
    return value.objectValue();
}

void SharedObject::noteDataChanged()
{
    if (isPersistent())
        m_dirty = true;
    if (isRemote())
        m_changesToSend = true;
}

void SharedObject::resetData()
{
    if (!m_legacyObject)
        return;
    CorePlayer* player = m_legacyObject->player();
    LegacyScriptObject* data = player->newLegacyObject(0);
    data->setKind(kKindSharedObjectData);
    m_legacyObject->setMember(player->internString("data"), ScriptAtom::object(data),
        kMemberDontDelete | kMemberReadOnly | kSetForce);
    m_dirtyImage.clear();
}

bool SharedObject::writeBody(BigEndianWriter& out)
{
    LegacyScriptObject* data = legacyData();
    if (!data) {
        out.setError();
        return false;
    }
    Zmf0Writer writer(data->player(), false);
    const bool wrote = writer.writeSharedObjectBody(data, m_version);
    // A body the buffer could not hold whole must not reach the file.
    if (writer.buffer().error()) {
        out.setError();
        return false;
    }
    out.writeBytes(writer.buffer().data(), writer.buffer().size());
    return wrote;
}

bool SharedObject::readBody(BigEndianWriter& in, int64_t end)
{
    const int64_t start = in.position();
    LegacyScriptObject* data = legacyData();
    if (end <= start || !data)
        return true;
    Zmf0Writer reader(in.data() + start, int32_t(end - start), data->player(), false);
    uint32_t version = 0;
    // Members read are what the file holds: no change to write or send.
    const bool dirty = m_dirty;
    const bool changesToSend = m_changesToSend;
    const bool whole = reader.readSharedObjectBody(data, end - start, version);
    m_dirty = dirty;
    m_changesToSend = changesToSend;
    m_version = version;
    in.setPosition(end);
    return whole;
}

SharedObject* SharedObjectList::findByPeer(const LegacyScriptObject* peer) const
{
    for (SharedObject* record : m_records)
        if (record->legacyObject() == peer)
            return record;
    return nullptr;
}

SharedObject* SharedObjectList::findByLegacyData(const LegacyScriptObject* data) const
{
    for (SharedObject* record : m_records)
        if (record->legacyObject() && record->legacyData() == data)
            return record;
    return nullptr;
}

} // namespace tvmplus
