// tools/telemetry/TlmObject.h
//
// TlmClass and TlmObject: a typed object as the codec writes it (marker 10)
// and the traits that describe it. Records and replies are usually
// transient objects on the stack: the encoder numbers them but never keeps
// their addresses, which are reused.
#pragma once

#include "tools/telemetry/TlmValue.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

class TlmCodecContext;
class TlmInput;
class TlmObject;
class TlmOutput;

class TlmClass {
public:
    virtual ~TlmClass() = default;
    virtual TlmObject* createInstance(TlmCodecContext* /*context*/) { return nullptr; }
    virtual const char* className() const = 0;
    virtual int32_t memberCount() const = 0;
    virtual const char* memberName(int32_t index) const = 0;
    virtual bool isDynamic() const = 0;
    // Owned by the registry it is entered in (deleted with it).
    virtual bool isOwnedByRegistry() const { return false; }
    virtual bool isTransient() const { return false; }
};

// Traits fixed in the code: the record and reply classes.
class TlmStaticClass : public TlmClass {
public:
    TlmStaticClass(const char* name, std::initializer_list<const char*> members, bool dynamic = false)
        : m_name(name)
        , m_members(members)
        , m_dynamic(dynamic)
    {
    }
    const char* className() const override { return m_name; }
    int32_t memberCount() const override { return int32_t(m_members.size()); }
    const char* memberName(int32_t index) const override
    {
        return index >= 0 && index < memberCount() ? m_members[size_t(index)] : nullptr;
    }
    bool isDynamic() const override { return m_dynamic; }

private:
    const char* m_name;
    std::vector<const char*> m_members;
    bool m_dynamic;
};

class TlmObject : public TlmValue {
public:
    virtual TlmClass* classDescriptor() = 0;
    virtual void writeSealedMembers(TlmOutput& output) = 0;
    virtual bool readMember(TlmInput& /*input*/, const char* /*name*/) { return false; }
    virtual const char* nextDynamicMemberName() { return nullptr; }
    virtual void writeDynamicMemberValue(TlmOutput& /*output*/) { }
    virtual bool readDynamicMember(TlmInput& /*input*/, const char* /*name*/) { return false; }
    virtual bool isTransient() const { return false; }
};

// Names and values of members, one after the other (a list's named part).
class TlmMemberEnumerator {
public:
    virtual ~TlmMemberEnumerator() = default;
    virtual const char* nextName() = 0;
    virtual void writeValue(TlmOutput& output) = 0;
};
