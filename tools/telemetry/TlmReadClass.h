// tools/telemetry/TlmReadClass.h
//
// TlmReadClass: traits as a stream carried them. For a class the registry
// knows, instances are that class's; for any other, generic objects that
// keep the members read.
#pragma once

#include "tools/telemetry/TlmObject.h"

#include <string>
#include <vector>

class TlmReadClass final : public TlmClass {
public:
    TlmReadClass(std::string name, TlmClass* registered, int32_t declaredMembers, bool dynamic)
        : m_name(std::move(name))
        , m_registered(registered)
        , m_declared(declaredMembers)
        , m_dynamic(dynamic)
    {
    }

    TlmObject* createInstance(TlmCodecContext* context) override;
    const char* className() const override
    {
        return m_registered ? m_registered->className() : m_name.c_str();
    }
    int32_t memberCount() const override { return int32_t(m_members.size()); }
    const char* memberName(int32_t index) const override
    {
        return index >= 0 && index < memberCount() ? m_members[size_t(index)].c_str() : nullptr;
    }
    bool isDynamic() const override { return m_dynamic; }
    int32_t declaredMembers() const { return m_declared; }
    void addMemberName(std::string name)
    {
        if (int32_t(m_members.size()) < m_declared)
            m_members.push_back(std::move(name));
    }

private:
    std::string m_name;
    TlmClass* m_registered;
    int32_t m_declared;
    bool m_dynamic;
    std::vector<std::string> m_members;
};
