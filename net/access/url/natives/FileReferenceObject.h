// net/access/url/natives/FileReferenceObject.h
//
// FileReferenceObject: the native half of vexa.net.FileReference (and the
// base of File's). It owns one FileReferenceEngine of the player's
// FileReferenceManager, made on first use and destroyed with the object;
// the natives check the caller, the administrator's switches and the
// request, fill the engine and start its operation. The engine's events
// come back through a target of this object, inside the caller's security
// context.
// FileReferenceListObject: vexa.net.FileReferenceList, whose browse fills
// fileList through the manager's multiple-file session.
//
// Invariants:
//  1. m_engine is null or an engine of m_manager whose target points back
//     here; the object's destructor or the manager's end clears both sides.
//  2. Every synchronous refusal is raised before any state changes, except
//     where the busy operation is released first so a later call may start.
#pragma once

#include "gen/platform/FileReference.h"
#include "gen/platform/FileReferenceList.h"
#include "net/access/url/FileReferenceManager.h"
#include "player/events/natives/EventClasses.h"
#include "player/events/natives/EventDispatcherObject.h"

#include <optional>
#include <string>

class CorePlayer;

namespace tvmplus {

class ArrayObject;
class ByteArrayObject;
class DateObject;
class FileReferenceTargetCell;

class FileReferenceObject : public EventDispatcherObject {
public:
    FileReferenceObject(VTable* vtable, ScriptObject* delegate)
        : EventDispatcherObject(vtable, delegate)
    {
    }
    ~FileReferenceObject() override;

    // The engine, made through the player's manager on first use; null
    // without a player.
    FileReferenceEngine* engine();
    FileReferenceEngine* engineIfAny() const { return m_engine; }
    // A subclass gives a new engine what it already knows of its file.
    virtual void fillEngine(FileReferenceEngine&) { }
    // A dialog chose the engine's file, just before "select": a subclass
    // that keeps its own record takes it over.
    virtual void adoptChosenFile(FileReferenceEngine&) { }
    CorePlayer* corePlayer() const;
    // The manager went first: nothing is left to remove.
    void managerGone();
    // File's record: the engine is reset to path (its name the last step)
    // with the flag byte flags | 0x0F.
    void setEngineFile(const std::string& path, int32_t flags);
    // A filter Array as text triples: at most 1048576 elements are looked
    // at, each a FileFilter with non-empty description and extension, all
    // with a macType or none (ArgumentError 2097 otherwise); null or
    // empty: no filters (false).
    static bool parseFilters(Toplevel* toplevel, ArrayObject* typeFilter, FileFilterList& out);
    // A "vhs.cfg" switch that forbids the operation for the calling code:
    // IllegalOperationError 2086. upload: FileUploadDisable (with its
    // domain list); download: FileDownloadDisable; both with
    // LocalFileReadDisable.
    enum class Gate { Upload, Download };
    static void checkConfiguration(Toplevel* toplevel, Gate gate);

    // --- Privilege checks of the file record (each throws) -------------------------
    // The record they look at: a FileReference's engine; a File keeps its
    // own path and flag byte.
    virtual bool recordHasFile();
    virtual int32_t recordFlags();
    // IllegalOperationError 2037 without a file; a file the user chose
    // passes; else a temporary file needs FILE_TEMP, one of the
    // application's store FILE_APPSTORE, a path-access file passes for
    // application content only, any other needs FILE_READ.
    void checkReadAccess();
    // 2037 without a file; a file neither chosen by the user nor in a
    // writable place passes; a path-access file first needs
    // FILE_WRITE_RESOURCE, then FILE_TEMP, FILE_APPSTORE or FILE_WRITE.
    void checkWriteAccess();
    // 2037 without a file; else FILE_PATH_ACCESS.
    void checkFileObjectAccess();

    // --- Natives (declaration order) --------------------------------------------
    void requestPermission();
    String* getName();
    double getSize();
    String* getType();
    String* getCreator();
    DateObject* getCreationDate();
    DateObject* getModificationDate();
    ByteArrayObject* getData();
    bool browse(ArrayObject* typeFilter);
    void upload(ScriptObject* request, String* uploadDataFieldName, bool testUpload);
    void uploadUnencoded(ScriptObject* request);
    void download(ScriptObject* request, String* defaultFileName);
    void cancel();
    void _load();
    void _save(ByteArrayObject* data, String* defaultFileName);

private:
    // IllegalOperationError 2037 unless a file is known.
    FileReferenceEngine& knownFile();
    void startUpload(ScriptObject* request, String* fieldName, bool testUpload, bool unencoded);
    DateObject* date(bool creation);
    int32_t contentVersion() const;

    FileReferenceEngine* m_engine = nullptr;
    FileReferenceManager* m_manager = nullptr;
    FileReferenceTargetCell* m_cell = nullptr;
};

class FileReferenceClass : public EventDispatcherClass {
public:
    using InstanceType = FileReferenceObject;
    explicit FileReferenceClass(VTable* cvtable)
        : EventDispatcherClass(cvtable)
    {
    }
    // Storage is always granted on this platform.
    String* getPermissionStatus();

    // The file privileges, by the SecurityPrivilege constants that name them.
    enum class Privilege { File, Read, Write, AppStore, PathAccess, Temp, WriteResource };
    static constexpr int kPrivileges = 7;
    // The calling code's privilege through the application's request
    // policy, which throws its refusal (a SecurityError naming it). A name
    // SecurityPrivilege lacks is asked as null, which the policy refuses.
    static void demand(Toplevel* toplevel, Privilege which);
    // The privilege's name as SecurityPrivilege declares it, read once;
    // none when it declares no String.
    const std::optional<std::string>& privilegeName(Privilege which);

private:
    std::optional<std::string> m_privileges[kPrivileges];
    bool m_privilegesRead = false;
};

class FileReferenceListObject final : public EventDispatcherObject {
public:
    using EventDispatcherObject::EventDispatcherObject;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;
    platformlib::FileReferenceListSlots m_slots {};

    // --- Natives (declaration order) --------------------------------------------
    bool browse(ArrayObject* typeFilter);
};

class FileReferenceListClass final : public EventDispatcherClass {
public:
    using InstanceType = FileReferenceListObject;
    explicit FileReferenceListClass(VTable* cvtable)
        : EventDispatcherClass(cvtable)
    {
    }
};

} // namespace tvmplus
