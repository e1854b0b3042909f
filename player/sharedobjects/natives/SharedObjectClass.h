// player/sharedobjects/natives/SharedObjectClass.h
//
// SharedObjectClass: the class object of vexa.net.SharedObject, and
// SharedObjectObject, its instances' native half.
//
// The class holds defaultObjectEncoding (3 when made) and whether the
// device's backup leaves local shared objects out (preventBackup): never
// for an API version below 29; otherwise only when both "#SharedObjects"
// folders, the application's and the second store's, are marked as
// excluded from backup, a folder that does not exist counting as the value
// last set (read from the folders once, when the class is made). Setting
// it marks the folders that exist. The platform answers for the folders
// through the query it registers; without one no folder exists.
//
// deleteAll and getDiskUsage are only for trusted code (the player's own
// settings pages); any other caller gets IllegalOperationError 2014.
//
// getLocal answers the one live object of a key (the key ignores ASCII
// case; the secure flag is part of it) or makes one, whose file is read
// into its data at once. It asks the legacy shared-object entry (class
// 2106) first to find the open object (202), and only when none is open
// makes the script object with its peer, a legacy wrapper of it, and has
// the entry make its record (302). An instance owns its record
// (BoundSharedObject): an object made with `new` has none, and every
// operation that needs one raises Error 2159. flush goes to the entry
// (code 2) through the peer; the record's status reaches script code as a
// "netStatus" event.
#pragma once

#include <memory>

#include "net/access/bridge/NetScriptObject.h"
#include "player/sharedobjects/SharedObjectStore.h"
#include "runtime/builtins/classes/ClassClosure.h"

namespace tvmplus {

class BoundSharedObject;
class NetConnectionObject;

// The two folders whose backup attribute decides.
enum class SharedObjectFolder { Application, SecondStore };
// 1 excluded from backup, 0 not, -1 the folder does not exist.
using BackupExclusionQuery = int (*)(SharedObjectFolder folder);
// Sets the attribute of a folder that exists.
using BackupExclusionSetter = void (*)(SharedObjectFolder folder, bool excluded);
// Any thread, before the first SharedObject class is made; null withdraws
// them. Without them no folder exists.
void registerBackupExclusionQuery(BackupExclusionQuery query, BackupExclusionSetter setter = nullptr);
BackupExclusionQuery registeredBackupExclusionQuery();
BackupExclusionSetter registeredBackupExclusionSetter();
// Lets the legacy shared-object entry make the records of script objects
// (at start-up).
void installScriptSharedObjects();

class SharedObjectObject final : public NetScriptObject {
public:
    SharedObjectObject(VTable* vtable, ScriptObject* delegate);
    ~SharedObjectObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    Atom getData() const { return m_data->toAtom(); }
    uint32_t getObjectEncoding();
    void setObjectEncoding(uint32_t value);
    Atom getClient();
    void setClient(Atom value);
    uint32_t getSize();
    String* flush(int32_t minDiskSpace);
    void clear();
    void close();
    void setDirty(String* propertyName);
    void setProperty(String* propertyName, Atom value);
    void connect(NetConnectionObject* myConnection, String* params);
    // A call of the handler named by the first argument, on every
    // subscriber of a connected remote object.
    void send(const Atom* argv, uint32_t argc);
    void setFps(double updatesPerSecond);
    Atom invoke(uint32_t index, const Atom* argv, uint32_t argc)
    {
        return NetScriptObject::invoke(index, argv, argc);
    }
    Atom invokeWithArgsArray(uint32_t index, ArrayObject* args)
    {
        return NetScriptObject::invokeWithArgsArray(index, args);
    }
    // "onStatus" of the peer is a "netStatus" event (not cancelable) with
    // the first argument as its info; other callbacks as any net object's.
    bool invokeBridgeCallback(const char* name, const ScriptAtom* args, int32_t count, ScriptObject* target,
        ScriptAtom* result) override;

    // The encoding members are written in, without the record check: a
    // remote object's is its connection's, or NetConnection's default
    // while it has none.
    uint32_t encoding();
    ScriptObject* data() const { return m_data; }
    // A new, empty data object.
    void replaceData();
    BoundSharedObject* record() const { return m_record.get(); }
    // The change list a remote message is building, kept where the
    // collector sees it; null between messages.
    ScriptObject* pendingChanges() const { return m_pendingChanges; }
    void setPendingChanges(ScriptObject* list);
    void attachRecord(std::unique_ptr<BoundSharedObject> record);

private:
    BoundSharedObject& requireRecord();

    ScriptObject* m_data = nullptr;
    ScriptObject* m_client = nullptr; // null: the object itself
    ScriptObject* m_pendingChanges = nullptr;
    uint32_t m_objectEncoding = 3;
    std::unique_ptr<BoundSharedObject> m_record;
};

class SharedObjectClass final : public ClassClosure {
public:
    using InstanceType = SharedObjectObject;
    explicit SharedObjectClass(VTable* cvtable);

    uint32_t getDefaultObjectEncoding() const { return m_defaultObjectEncoding; }
    void setDefaultObjectEncoding(uint32_t value) { m_defaultObjectEncoding = value; }
    bool getPreventBackup() const;
    void setPreventBackup(bool value);
    // After a step that may have made a "#SharedObjects" folder (which the
    // device backs up like any new folder): when preventBackup reads other
    // than readBefore, readBefore is set again.
    void keepPreventBackup(bool readBefore);
    int32_t deleteAll(String* url) { return usageOperation(url, true); }
    int32_t getDiskUsage(String* url) { return usageOperation(url, false); }
    SharedObjectObject* getLocal(String* name, String* localPath, bool secure);
    SharedObjectObject* getRemote(String* name, String* remotePath, Atom persistence, bool secure);

private:
    // The live object of the request's key, or a new one with flags, read
    // from its file when it persists here. api names the caller in a
    // sandbox error.
    SharedObjectObject* open(String* name, const char* api, SharedObjectRequest& request, uint16_t flags);
    // The disk usage left of url's content, after deleting it first.
    int32_t usageOperation(String* url, bool deleting);
    bool backupExclusionApplies() const;

    bool m_preventBackup = false;
    uint32_t m_defaultObjectEncoding = 3;
};

} // namespace tvmplus
