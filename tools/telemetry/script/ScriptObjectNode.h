// tools/telemetry/script/ScriptObjectNode.h
//
// ScriptObjectNode: a typed object of the codec that writes itself from a
// live script object when the encoder reaches it: the sealed members its
// class descriptor names, then (for a dynamic class) the enumerable
// properties the object-encoding settings' dynamic property writer gives,
// or the object's own. Not transient: the encoder tracks it by address, so
// an object met twice goes once and then by reference.
#pragma once

#include "runtime/gc/GCRoot.h"
#include "runtime/vm/core/Atom.h"
#include "tools/telemetry/TlmObject.h"

#include <memory>
#include <string>
#include <vector>

namespace tvmplus {

class ForwardConversionCache;
class ScriptObject;
class Toplevel;

// The traits of one object, made per object and written inline each time.
class ScriptClassDescriptor final : public TlmClass {
public:
    ScriptClassDescriptor(std::string name, std::vector<std::string> members, bool dynamic);
    const char* className() const override { return m_name.c_str(); }
    int32_t memberCount() const override { return int32_t(m_members.size()); }
    const char* memberName(int32_t index) const override;
    bool isDynamic() const override { return m_dynamic; }
    bool isTransient() const override { return true; }

private:
    std::string m_name;
    std::vector<std::string> m_members;
    bool m_dynamic;
};

// The enumerable properties of a script object from a start index whose
// names are not empty and whose values are no functions.
class DynamicPropertyIterator final : public TlmMemberEnumerator {
public:
    DynamicPropertyIterator(Toplevel* toplevel, int32_t qmvVersion, ScriptObject* object, int32_t start,
        ForwardConversionCache* cache);
    const char* nextName() override;
    void writeValue(TlmOutput& output) override;

private:
    Toplevel* m_toplevel;
    int32_t m_qmvVersion;
    ScriptObject* m_object;
    int32_t m_index;
    ForwardConversionCache* m_cache;
    std::string m_name;
    Atom m_value = 0;
};

class ScriptObjectNode final : public TlmObject {
public:
    // cache: the conversion's, used while it lives; once it is freed (or
    // with none) each member is converted on its own.
    ScriptObjectNode(
        Toplevel* toplevel, int32_t qmvVersion, ScriptObject* object, ForwardConversionCache* cache);
    ~ScriptObjectNode() override;

    TlmClass* classDescriptor() override { return &m_descriptor; }
    void writeSealedMembers(TlmOutput& output) override;
    const char* nextDynamicMemberName() override;
    void writeDynamicMemberValue(TlmOutput& output) override;

private:
    static ScriptClassDescriptor describe(Toplevel* toplevel, ScriptObject* object);
    // The object whose properties are the dynamic members.
    ScriptObject* dynamicSource();

    Toplevel* m_toplevel;
    int32_t m_qmvVersion;
    // Kept alive while the node waits to be written.
    Atom m_roots[2] = { 0, 0 };
    VHgc::GCRoot m_root;
    // The conversion's cache while it lives, else null.
    ForwardConversionCache* cache() const { return m_cacheLifetime.expired() ? nullptr : m_cache; }

    ForwardConversionCache* m_cache;
    std::weak_ptr<void> m_cacheLifetime;
    ScriptClassDescriptor m_descriptor;
    DynamicPropertyIterator* m_iterator = nullptr;
};

} // namespace tvmplus
