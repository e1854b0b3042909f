// player/sharedobjects/natives/SharedObjectClass.cpp: the class
// object and getLocal.
#include "player/sharedobjects/natives/SharedObjectClass.h"

#include <atomic>

#include "gen/platform/PlatformBlock.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/NativeDispatcherTable.h"
#include "net/access/SecurityContext.h"
#include "net/access/bridge/LegacyValueConversion.h"
#include "player/core/CorePlayer.h"
#include "player/core/SecurityContextScope.h"
#include "player/core/net/LegacyMemberCall.h"
#include "player/core/platform/CTGlobals.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/sharedobjects/natives/BoundSharedObject.h"
#include "player/sharedobjects/natives/Utf8Text.h"

namespace tvmplus {

namespace {

// The first API version whose shared objects may stay out of backups.
constexpr int32_t kFirstBackupExclusionVersion = 29;
constexpr int32_t kCannotCreate = 2134;
constexpr int32_t kNetworkingDisallowed = 2;
constexpr int32_t kSandboxNetworking = 8;
constexpr int32_t kIncorrectType = 2005;
constexpr int32_t kNotAvailable = 2014;
// Codes of the legacy shared-object entry.
constexpr int32_t kFindLocal = 202;
constexpr int32_t kCreateLocal = 302;

std::atomic<BackupExclusionQuery> g_query { nullptr };
std::atomic<BackupExclusionSetter> g_setter { nullptr };

constexpr SharedObjectFolder kFolders[]
    = { SharedObjectFolder::Application, SharedObjectFolder::SecondStore };

} // namespace

void registerBackupExclusionQuery(BackupExclusionQuery query, BackupExclusionSetter setter)
{
    g_query.store(query, std::memory_order_release);
    g_setter.store(setter, std::memory_order_release);
}

BackupExclusionQuery registeredBackupExclusionQuery()
{
    return g_query.load(std::memory_order_acquire);
}

BackupExclusionSetter registeredBackupExclusionSetter()
{
    return g_setter.load(std::memory_order_acquire);
}

SharedObjectClass::SharedObjectClass(VTable* cvtable)
    : ClassClosure(cvtable)
{
    // The value a missing folder counts as, remembered from the folders.
    m_preventBackup = getPreventBackup();
}

bool SharedObjectClass::backupExclusionApplies() const
{
    auto* core = dynamic_cast<PlayerTvmCore*>(this->core());
    CorePlayer* player = core ? core->player() : nullptr;
    return player && player->apiLevel() >= kFirstBackupExclusionVersion;
}

bool SharedObjectClass::getPreventBackup() const
{
    if (!backupExclusionApplies())
        return false;
    BackupExclusionQuery query = g_query.load(std::memory_order_acquire);
    for (SharedObjectFolder folder : kFolders) {
        const int attribute = query ? query(folder) : -1;
        if (attribute == -1 ? !m_preventBackup : attribute != 1)
            return false;
    }
    return true;
}

void SharedObjectClass::setPreventBackup(bool value)
{
    m_preventBackup = value;
    if (!backupExclusionApplies())
        return;
    BackupExclusionQuery query = g_query.load(std::memory_order_acquire);
    BackupExclusionSetter setter = g_setter.load(std::memory_order_acquire);
    if (!query || !setter)
        return;
    for (SharedObjectFolder folder : kFolders)
        if (query(folder) != -1)
            setter(folder, value);
}

void SharedObjectClass::keepPreventBackup(bool readBefore)
{
    if (getPreventBackup() != readBefore)
        setPreventBackup(readBefore);
}

int32_t SharedObjectClass::usageOperation(String* url, bool deleting)
{
    auto* toplevel = static_cast<PlayerToplevel*>(this->toplevel());
    toplevel->checkNull(url, "url");
    SecurityContext* context = toplevel->currentSecurityContext();
    if (!context || !context->isTrusted())
        toplevel->throwIllegalOperationError(kNotAvailable);
    CorePlayer* player = static_cast<PlayerTvmCore*>(core())->player();
    sharedObjectListOf(player);
    return SharedObject::usageForUrl(player, utf8Text(url), deleting);
}

SharedObjectObject* SharedObjectClass::getLocal(String* name, String* localPath, bool secure)
{
    auto* toplevel = static_cast<PlayerToplevel*>(this->toplevel());
    toplevel->checkNull(name, "name");
    SecurityContext* context = toplevel->currentSecurityContext();
    CorePlayer* player = static_cast<PlayerTvmCore*>(core())->player();
    if (player->getRestrictionMode() == kNetworkingDisallowed && !context->isTrusted())
        toplevel->throwSandboxViolation(
            kSandboxNetworking, "SharedObject.getLocal", context->getUrl(), nullptr);
    // The player asks about the caller's content.
    SecurityContextScope callers(player, context);
    sharedObjectListOf(player);
    const LegacyNativeDispatcher entry = findNativeDispatcher(kNativeClassSharedObject);
    ScriptAtom arguments[4]
        = { ScriptAtom::undefined(), convertTvmAtomToScriptAtom(toplevel, name->toAtom(), nullptr),
              localPath ? convertTvmAtomToScriptAtom(toplevel, localPath->toAtom(), nullptr)
                        : ScriptAtom::undefined(),
              secure ? ScriptAtom::boolean(true) : ScriptAtom::undefined() };

    // The open object of this key answers its peer, which wraps it.
    const ScriptAtom found
        = runWithOwnerSecurityContext(player, entry, nullptr, nullptr, kFindLocal, arguments + 1, 3)
              .resolved();
    if (found.isObject() && found.objectValue()->kind() == kKindBridged) {
        const Atom owner = Atom(found.objectValue()->bridgedValue());
        if (auto* open = atomIsObject(owner)
                ? dynamic_cast<SharedObjectObject*>(atomPointer<ScriptObject>(owner))
                : nullptr)
            return open;
    }

    Atom argv[1] = { toAtom() };
    auto* object = atomPointer<SharedObjectObject>(construct(0, argv));
    LegacyScriptObject* peer = player->newLegacyObject(0);
    peer->setBridgedValue(uint64_t(object->toAtom()));
    object->adoptPeer(peer, int32_t(kNativeClassSharedObject));
    arguments[0] = ScriptAtom::object(peer);
    // Making the record makes the store's folders the first time.
    const bool preventBackup = getPreventBackup();
    const ScriptAtom made
        = runWithOwnerSecurityContext(player, entry, peer, object, kCreateLocal, arguments, 4);
    keepPreventBackup(preventBackup);
    if (!(made == ScriptAtom::boolean(true)))
        toplevel->throwError(kCannotCreate);
    return object;
}

SharedObjectObject* SharedObjectClass::getRemote(
    String* name, String* remotePath, Atom persistence, bool secure)
{
    auto* toplevel = static_cast<PlayerToplevel*>(this->toplevel());
    toplevel->checkNull(name, "name");
    const bool persistsHere = atomIsString(persistence) && !atomIsNull(persistence);
    if (!atomIsBoolean(persistence) && !persistsHere)
        toplevel->throwArgumentError(
            kIncorrectType, core()->internStringLatin1("2"), core()->internStringLatin1("String or Boolean"));
    SharedObjectRequest request;
    request.name = utf8Text(name);
    request.remote = true;
    request.remoteUri = SharedObjectStore::extractRemoteUri(utf8Text(remotePath));
    // A text names the local path of the object's copy on this device.
    request.hasLocalPath = persistsHere;
    request.localPath = persistsHere ? utf8Text(atomPointer<String>(persistence)) : std::string();
    request.secure = secure;
    uint16_t flags = secure ? SharedObject::kSecure : 0;
    if (persistsHere)
        flags |= SharedObject::kPersistent | SharedObject::kServerPersistent;
    else if (persistence == kTrueAtom)
        flags |= SharedObject::kServerPersistent;
    return open(name, "SharedObject.getRemote", request, flags);
}

SharedObjectObject* SharedObjectClass::open(
    String* name, const char* api, SharedObjectRequest& request, uint16_t flags)
{
    auto* toplevel = static_cast<PlayerToplevel*>(this->toplevel());
    toplevel->checkNull(name, "name");
    SecurityContext* context = toplevel->currentSecurityContext();
    CorePlayer* player = static_cast<PlayerTvmCore*>(core())->player();
    // The player asks about the caller's content.
    SecurityContextScope callers(player, context);
    if (player->getRestrictionMode() == kNetworkingDisallowed && !context->isTrusted())
        toplevel->throwSandboxViolation(kSandboxNetworking, api, context->getUrl(), nullptr);

    SharedObjectList& list = sharedObjectListOf(player);
    SharedObject::describeCaller(request, player, context);
    // A secure object belongs to content that came over "https:" only; one
    // kept on this device, to content the player lets keep shared objects.
    const bool secureAllowed = !request.secure || SharedObject::isHttpsUrl(context->getUrl());
    const bool storageAllowed
        = !(flags & SharedObject::kPersistent) || player->allowsCrossDomainLocalStorage();

    // The one live object of this key.
    request.create = false;
    SharedObjectPaths lookup;
    if (secureAllowed && storageAllowed && SharedObjectStore::resolvePaths(request, list.roots(), lookup)) {
        SharedObject* found = request.remote ? list.findRemote(lookup.objectKey, request.remoteUri,
                                  flags & SharedObject::kServerPersistent, request.secure)
                                             : list.find(lookup.objectKey, request.secure);
        if (auto* open = dynamic_cast<BoundSharedObject*>(found)) {
            // The open object keeps its copy on this device, or none, as
            // it was made.
            if ((found->flags() ^ flags) & SharedObject::kPersistent)
                found->reportStatus("SharedObject.BadPersistence", "error");
            return open->scriptObject();
        }
    }

    Atom argv[1] = { toAtom() };
    auto* object = atomPointer<SharedObjectObject>(construct(0, argv));
    request.create = true;
    SharedObjectPaths paths;
    if (!secureAllowed || !storageAllowed || !SharedObjectStore::resolvePaths(request, list.roots(), paths)) {
        SharedObject::reportFailed(player);
        toplevel->throwError(kCannotCreate);
    }
    auto record = std::make_unique<BoundSharedObject>(list, std::move(paths), request.name, flags, object);
    BoundSharedObject* bound = record.get();
    bound->setRemoteUri(request.remoteUri);
    object->attachRecord(std::move(record));
    list.add(bound);
    if (bound->isPersistent())
        bound->readFile();
    return object;
}

namespace scriptrecords {

SharedObject* makeScriptRecord(SharedObjectList& list, SharedObjectPaths paths, std::string name,
    uint16_t flags, LegacyScriptObject* peer)
{
    const Atom wrapped = Atom(peer->bridgedValue());
    auto* object = atomIsObject(wrapped)
        ? dynamic_cast<SharedObjectObject*>(atomPointer<ScriptObject>(wrapped))
        : nullptr;
    // Only an object of this peer without a record takes one.
    if (!object || object->record() || object->peer() != peer)
        return nullptr;
    auto record = std::make_unique<BoundSharedObject>(list, std::move(paths), std::move(name), flags, object);
    BoundSharedObject* bound = record.get();
    object->attachRecord(std::move(record));
    return bound;
}

} // namespace scriptrecords

void installScriptSharedObjects()
{
    SharedObject::registerScriptRecordMaker(&scriptrecords::makeScriptRecord);
}

SharedObjectList& sharedObjectListOf(CorePlayer* player)
{
    if (auto* list = dynamic_cast<SharedObjectList*>(player->sharedObjectList()))
        return *list;
    auto list = std::make_unique<SharedObjectList>(player);
    SharedObjectList& made = *list;
    player->adoptSharedObjectList(std::move(list));
    return made;
}

} // namespace tvmplus
