// platform/api/files/FileValueBodies.cpp: the script halves of the small
// classes of the file API: the open modes, the browse filter, the file
// list event, and the storage volumes, which this platform never reports.
#include "gen/platform/FileFilter.h"
#include "gen/platform/FileListEvent.h"
#include "gen/platform/FileMode.h"
#include "gen/platform/OutputProgressEvent.h"
#include "gen/platform/StorageVolume.h"
#include "gen/platform/StorageVolumeChangeEvent.h"
#include "gen/platform/StorageVolumeInfo.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/events/natives/EventBodySupport.h"
#include "runtime/vm/exec/BodyScope.h"

#include <limits>

namespace tvmplus {

using eventbodies::cloneAs;
using eventbodies::constructEventBase;
using eventbodies::formatEvent;

void FileMode_construct(ScriptObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
}

// The strings go into their slots as passed, null included. A filter built from just a description
// and an extension therefore reads back a null macType.
void FileFilter_construct(
    ScriptObject* self, String* p_description, String* p_extension, String* p_macType, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    platformlib::FileFilterSlotsAccess<> slots(self);
    slots.setDescription(p_description);
    slots.setExtension(p_extension);
    slots.setMacType(p_macType);
}

void FileListEvent_construct(EventObject* self, String* p_type, bool p_bubbles, bool p_cancelable,
    ArrayObject* p_files, MethodEnv* env)
{
    BodyScope s(env);
    constructEventBase(env, self, { s.atom(p_type), s.atom(p_bubbles), s.atom(p_cancelable) });
    platformlib::FileListEventSlotsAccess<>(self).setFiles(p_files);
}

// The list holds what this class adds to type, bubbles and cancelable. A further event property
// would have to be named here as well as stored by the constructor.
EventObject* FileListEvent_clone(EventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return cloneAs(s, platformlib::FileListEvent_class(s.toplevel()), self, { "files" });
}

void OutputProgressEvent_construct(EventObject* self, String* p_type, bool p_bubbles, bool p_cancelable,
    double p_bytesPending, double p_bytesTotal, MethodEnv* env)
{
    BodyScope s(env);
    platformlib::OutputProgressEventSlotsAccess<> fields(self);
    // Anything that reads the counts while the base constructor runs sees NaN, the value an
    // ActionScript Number variable has before its first assignment.
    fields.setM_bytesPending(std::numeric_limits<double>::quiet_NaN());
    fields.setM_bytesTotal(std::numeric_limits<double>::quiet_NaN());
    constructEventBase(env, self, { s.atom(p_type), s.atom(p_bubbles), s.atom(p_cancelable) });
    // The caller's counts replace NaN once the base constructor has returned. If it throws, both
    // fields stay NaN.
    fields.setM_bytesPending(p_bytesPending);
    fields.setM_bytesTotal(p_bytesTotal);
}

EventObject* OutputProgressEvent_clone(EventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return cloneAs(
        s, platformlib::OutputProgressEvent_class(s.toplevel()), self, { "bytesPending", "bytesTotal" });
}

// eventPhase is among the names here, while StorageVolumeChangeEvent_toString leaves it out, so
// the two lists are not interchangeable.
String* OutputProgressEvent_toString(EventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return formatEvent(s, self, "OutputProgressEvent",
        { "type", "bubbles", "cancelable", "eventPhase", "bytesPending", "bytesTotal" });
}

// Nothing is checked or converted: a null drive, for instance, is stored as null. Slot names
// differ from what script sees; the value put in rootDir_ is read back as rootDirectory.
void StorageVolume_construct(ScriptObject* self, FileObject* p_rootDirPath, String* p_name, bool p_writable,
    bool p_removable, String* p_fileSysType, String* p_drive, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    platformlib::StorageVolumeSlotsAccess<> slots(self);
    slots.setRootDir_(p_rootDirPath);
    slots.setName_(p_name);
    slots.setIsWritable_(p_writable);
    slots.setIsRemovable_(p_removable);
    slots.setFileSystemType_(p_fileSysType);
    slots.setDrive_(p_drive);
}

void StorageVolumeChangeEvent_construct(EventObject* self, String* p_type, bool p_bubbles, bool p_cancelable,
    FileObject* p_rootDirectory, ScriptObject* p_volume, MethodEnv* env)
{
    BodyScope s(env);
    constructEventBase(env, self, { s.atom(p_type), s.atom(p_bubbles), s.atom(p_cancelable) });
    // Script knows the volume_ slot as storageVolume. The clone and toString bodies below go by
    // the script names, so renaming a slot does not affect their lists, but renaming a property
    // does.
    platformlib::StorageVolumeChangeEventSlotsAccess<> slots(self);
    slots.setRootDirectory_(p_rootDirectory);
    slots.setVolume_(p_volume);
}

// The clone shares the root directory and the volume (no copies).
EventObject* StorageVolumeChangeEvent_clone(EventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return cloneAs(s, platformlib::StorageVolumeChangeEvent_class(s.toplevel()), self,
        { "rootDirectory", "storageVolume" });
}

String* StorageVolumeChangeEvent_toString(EventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return formatEvent(s, self, "StorageVolumeChangeEvent",
        { "type", "bubbles", "cancelable", "rootDirectory", "storageVolume" });
}

// Construction succeeds although isSupported is false, so a script can hold an instance and call
// getStorageVolumes on it.
void StorageVolumeInfo_construct(EventDispatcherObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
}

// A static getter: its receiver is the class closure, so script can ask before it has any
// instance.
bool StorageVolumeInfo_get_isSupported(ClassClosure*, MethodEnv*)
{
    return false;
}

EventDispatcherObject* StorageVolumeInfo_get_storageVolumeInfo(ClassClosure*, MethodEnv*)
{
    return nullptr;
}

// The answer is null, not an empty Array. A script that takes its length without first looking at
// isSupported gets a null reference error.
ArrayObject* StorageVolumeInfo_getStorageVolumes(EventDispatcherObject*, MethodEnv*)
{
    return nullptr;
}

} // namespace tvmplus
