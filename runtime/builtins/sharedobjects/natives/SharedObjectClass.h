// runtime/builtins/sharedobjects/natives/SharedObjectClass.h
//
// SharedObjectClass: the class object of vexa.net.SharedObject. It holds
// defaultObjectEncoding (3 when made) and decides once, when it is made,
// whether the device's backup leaves local shared objects out
// (preventBackup): never for an API version below 29; otherwise only when
// both "#SharedObjects" folders, the application's and the second store's,
// are marked as excluded from backup. A folder that does not exist counts
// as not excluded.
//
// The platform answers for the folders through the query it registers;
// without one no folder is excluded.
#pragma once

#include "player/events/natives/EventDispatcherObject.h"
#include "runtime/builtins/classes/ClassClosure.h"

namespace tvmplus {

// The two folders whose backup attribute decides.
enum class SharedObjectFolder { Application, SecondStore };
// 1 excluded from backup, 0 not, -1 the folder does not exist.
using BackupExclusionQuery = int (*)(SharedObjectFolder folder);
// Any thread, before the first SharedObject class is made; null withdraws it.
void registerBackupExclusionQuery(BackupExclusionQuery query);

class SharedObjectObject final : public EventDispatcherObject {
public:
    using EventDispatcherObject::EventDispatcherObject;
};

class SharedObjectClass final : public ClassClosure {
public:
    using InstanceType = SharedObjectObject;
    explicit SharedObjectClass(VTable* cvtable);

    uint32_t getDefaultObjectEncoding() const { return m_defaultObjectEncoding; }
    void setDefaultObjectEncoding(uint32_t value) { m_defaultObjectEncoding = value; }
    bool getPreventBackup() const { return m_preventBackup; }

private:
    bool m_preventBackup = false;
    uint32_t m_defaultObjectEncoding = 3;
};

} // namespace tvmplus
