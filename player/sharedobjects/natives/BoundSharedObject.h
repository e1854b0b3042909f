// player/sharedobjects/natives/BoundSharedObject.h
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
// encoding alone. Members that stop short of the record's end, or one that
// cannot be read, make the body unreadable: the record then sets the file
// aside, with one console line, and opens empty.
//
// A remote object keeps each member's sync flag by name; its changes go as
// request-change events (the value in the object's encoding, encoding 3
// after marker 17) or request-remove events for null and undefined. What
// the server sends comes back as a "sync" SyncEvent whose change list has
// one object per member ({name, code, oldValue}); a change of a member
// with a change not yet confirmed is "reject".
#pragma once

#include <functional>
#include <map>

#include "player/sharedobjects/SharedObjectRecord.h"
#include "runtime/vm/core/Atom.h"

namespace tvmplus {

class ScriptBridgedZmf0Reader;
class SharedObjectObject;

class BoundSharedObject final : public SharedObject {
public:
    BoundSharedObject(SharedObjectList& list, SharedObjectPaths paths, std::string name, uint16_t flags,
        SharedObjectObject* object);

    SharedObjectObject* scriptObject() const { return m_object; }
    bool writeBody(BigEndianWriter& out) override;
    bool readBody(BigEndianWriter& in, int64_t end) override;
    void resetData() override;

    // A member to be written and, for a remote object, sent.
    void setSyncFlag(const std::string& name);
    // The arguments, each as an encoding-0 value, as a call of the
    // subscribers' handler (the first argument names it).
    void sendCall(const Atom* argv, uint32_t argc);
    int32_t messageType() const override;

protected:
    bool writeChanges(BigEndianWriter& out) override;
    void beginSync() override;
    bool changeMember(BigEndianWriter& body, int32_t messageType) override;
    void successMember(const std::string& name) override;
    void clearMembers() override;
    bool removeMember(const std::string& name) override;
    void endSync(bool notify) override;
    void resendAll() override;
    // The client's (else the object's) function of the name the event
    // gives, called with the event's arguments; its errors are reported.
    void callHandler(BigEndianWriter& body) override;
    // The status reaches the script object as the peer's "onStatus": a
    // "netStatus" event of an info object with code and level. One of
    // level "error" that no listener hears also goes to the connection.
    void onStatus(const std::string& code, const std::string& level) override;

private:
    // Runs work over a reader of the rest of body; a script error it raises
    // is reported as uncaught and answers false, as does a record that left
    // its player.
    bool readReporting(BigEndianWriter& body, const std::function<void(ScriptBridgedZmf0Reader&)>& work);
    void addChange(const std::string& name, const char* code, const Atom* oldValue);
    uint8_t takeFlag(const std::string& name);

    // Member name (UTF-8) to its sync flag; clean members have none.
    std::map<std::string, uint8_t> m_sync;
    // Not counted: the object owns this record.
    SharedObjectObject* m_object;
};

// The player's list of records, made on first use and owned by the player.
SharedObjectList& sharedObjectListOf(CorePlayer* player);

} // namespace tvmplus
