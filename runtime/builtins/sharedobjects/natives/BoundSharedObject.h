// runtime/builtins/sharedobjects/natives/BoundSharedObject.h
//
// BoundSharedObject: the record of a shared object that script code made.
// Its members are the data object's dynamic properties that are not
// functions, in enumeration order, each a name, a value and a flag byte
// (0), after the u32 object encoding: encoding 3 (or any value above 2)
// writes names as encoding-3 strings without marker and encoding-3
// values, any other encoding u16 names and encoding-0 values. One writer
// serves the whole body, so later members refer to earlier strings and
// objects.
//
// Reading uses the file's own encoding word and leaves the object's
// encoding alone. A member that cannot be read ends the load with the
// members read so far kept; the error goes to the player's uncaught-error
// report.
#pragma once

#include "runtime/builtins/sharedobjects/SharedObjectRecord.h"

namespace tvmplus {

class SharedObjectObject;

class BoundSharedObject final : public SharedObject {
public:
    BoundSharedObject(SharedObjectList& list, SharedObjectPaths paths, std::string name, uint16_t flags,
        SharedObjectObject* object);

    SharedObjectObject* scriptObject() const { return m_object; }
    bool writeBody(BigEndianWriter& out) override;
    void readBody(BigEndianWriter& in, int64_t end) override;
    void resetData() override;

private:
    // Not counted: the object owns this record.
    SharedObjectObject* m_object;
};

// The player's list of records, made on first use and owned by the player.
SharedObjectList& sharedObjectListOf(CorePlayer* player);

} // namespace tvmplus
