// runtime/vm/core/tests/DomainFixture.h
//
// A chain of domains (root, middle, leaf) on a test core, pools loaded into
// them, stand-in class definitions and scripts, and names in a public and
// a second namespace.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <vector>

#include "runtime/gc/GCRoot.h"
#include "runtime/vm/core/DefinitionLookup.h"
#include "runtime/vm/core/Domain.h"
#include "runtime/vm/core/DomainEnv.h"
#include "runtime/vm/core/HeapHashtable.h"
#include "runtime/vm/core/MultinameHashtable.h"
#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/PoolObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/tests/CoreFixture.h"
#include "runtime/vm/exec/MethodEnv.h"
#include "runtime/vm/exec/MethodInfo.h"

namespace tvmplus {

// A script object that stands for class and type objects.
class DomainTestObject : public ScriptObject {
public:
    using ScriptObject::ScriptObject;
    Atom defaultValue() override { return kUndefinedAtom; }
    String* defaultStringValue() override { return nullptr; }
};

class DomainFixture : public CoreFixture {
protected:
    static constexpr int kRoot = 0, kMiddle = 1, kLeaf = 2;

    DomainFixture()
    {
        domains[kRoot] = Domain::create(core(), nullptr);
        domains[kMiddle] = Domain::create(core(), domains[kRoot]);
        domains[kLeaf] = Domain::create(core(), domains[kMiddle]);
        publicNs = core()->publicNamespace();
        otherNs = Namespace::create(
            gc(), kUndefinedAtom, core()->internStringLatin1("other"), Namespace::kPackageInternal, 0);
        privateNs = Namespace::create(gc(), 0, core()->internStringLatin1("private"), Namespace::kPrivate, 0);
        m_keep.assign({ domains[kRoot], domains[kMiddle], domains[kLeaf], otherNs, privateNs });
        rootKept();
    }
    ~DomainFixture() override { m_root.reset(); }

    String* name(const char* text) { return core()->internStringLatin1(text); }
    // A class definition: a stand-in Traits that lives as long as the test.
    Traits* newClass() { return &m_classes.emplace_back(kBuiltinObject, nullptr); }
    PoolObject* newPool(Domain* domain)
    {
        PoolObject* pool = PoolObject::create(core(), m_noBytes, 0, 0);
        pool->setDomain(domain);
        keep(pool);
        return pool;
    }
    // A script of pool: its initialiser.
    MethodInfo* newScript(PoolObject* pool)
    {
        MethodInfo* script = MethodInfo::create(gc(), 0, pool, nullptr, 0, nullptr);
        keep(script);
        return script;
    }
    MethodEnv* newScriptEnv(MethodInfo* script)
    {
        auto* env = new (gc(), VHgc::AllocZero | VHgc::AllocHasPointers) MethodEnv(script);
        keep(env);
        return env;
    }
    // Not kept: a counted object lives while counted references hold it.
    DomainTestObject* newObject() { return new (gc(), kCountedObjectFlags) DomainTestObject(nullptr); }
    DomainEnv* newEnv(Domain* domain, DomainEnv* parent)
    {
        DomainEnv* env = DomainEnv::create(core(), domain, parent);
        keep(env);
        return env;
    }
    void keep(void* object)
    {
        m_keep.push_back(object);
        rootKept();
    }
    static bool holds(
        const MultinameHashtable* table, const String* n, const Namespace* ns, const void* value)
    {
        return table->get(n, ns) == reinterpret_cast<uintptr_t>(value);
    }

    Domain* domains[3] = {};
    Namespace* publicNs = nullptr;
    Namespace* otherNs = nullptr;
    Namespace* privateNs = nullptr;

private:
    void rootKept()
    {
        m_root = std::make_unique<VHgc::GCRoot>(gc(), m_keep.data(), m_keep.size() * sizeof(void*));
    }

    std::deque<Traits> m_classes;
    std::vector<void*> m_keep;
    std::unique_ptr<VHgc::GCRoot> m_root;
    uint8_t m_noBytes[8] = {};
};

} // namespace tvmplus
