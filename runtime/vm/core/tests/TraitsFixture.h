// runtime/vm/core/tests/TraitsFixture.h
//
// Classes for traits tests without a bytecode parser: a pool whose
// multinames, methods and named types are filled directly, and instance
// records written into the pool's bytes as the block format has them.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "runtime/gc/GCRoot.h"
#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/PoolObject.h"
#include "runtime/vm/core/ScriptErrorRaise.h"
#include "runtime/vm/core/TraitRecordReader.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TraitsBindings.h"
#include "runtime/vm/core/tests/CoreFixture.h"
#include "runtime/vm/core/tests/ErrorToplevelFixture.h"
#include "runtime/vm/exec/MethodInfo.h"

namespace tvmplus {

// One declaration of a class, as the test writes it.
struct Decl {
    TraitKind kind;
    const char* name;
    const char* type = nullptr; // slots: a named type, or null for *
    uint8_t attributes = 0; // TraitRecord::kFinal, kOverride
    uint32_t slotId = 0;
    uint32_t methodFlags = 0; // MethodInfo flags of methods, getters, setters
    Namespace* ns = nullptr; // the public namespace when null
    uint32_t metadata = 0; // metadata entries (indices 1..n) to attach
    const char* returnType = nullptr; // methods: a named return type, or null for *
    uint8_t valueKind = 0; // slots: a constant kind needing no table (true, false, null), or 0 for none
    // Methods: the parameters' type names ("*" for untyped); the last
    // `optional` of them default to null.
    std::vector<const char*> params = {};
    uint32_t optional = 0;
};

class TraitsFixture : public CoreFixture {
protected:
    static constexpr uint32_t kMaxNames = 64;
    static constexpr uint32_t kMaxMethods = 64;

    TraitsFixture()
    {
        m_bytes.reserve(1 << 16); // positions into it must stay put
        m_pool = PoolObject::create(core(), m_bytes.data(), m_bytes.capacity(), 0);
        m_pool->setMultinameCount(kMaxNames);
        m_pool->setMethodCount(kMaxMethods);
        m_roots.push_back(m_pool);
        m_public = core()->publicNamespace();
        // The builtin types slots are declared with.
        object = namedType("Object", kBuiltinObject, nullptr);
        for (auto [name, type] : { std::pair { "int", kBuiltinInt }, { "uint", kBuiltinUint },
                 { "Boolean", kBuiltinBoolean }, { "Number", kBuiltinNumber }, { "String", kBuiltinString } })
            namedType(name, type, object);
    }
    ~TraitsFixture() override { m_root.reset(); }

    // A multiname index for a public name.
    uint32_t nameIndex(const char* text, Namespace* ns = nullptr)
    {
        const std::string key = std::string(text) + "#" + std::to_string(reinterpret_cast<uintptr_t>(ns));
        for (uint32_t i = 0; i < m_names.size(); ++i)
            if (m_names[i] == key)
                return i + 1;
        m_names.push_back(key);
        const uint32_t index = uint32_t(m_names.size());
        m_pool->setMultiname(index, Multiname(ns ? ns : m_public, core()->internStringLatin1(text)));
        return index;
    }

    // A class of the pool without declarations, known by name to the pool.
    Traits* namedType(const char* name, BuiltinType type, Traits* base)
    {
        Traits* t = makeClass(name, base, {});
        t->setBuiltinType(type);
        m_pool->addNamedTraits(core()->internStringLatin1(name), m_public, t);
        return t;
    }

    // Writes an instance record with the declarations and makes its Traits.
    Traits* makeClass(const char* name, Traits* base, const std::vector<Decl>& decls,
        TraitsKind kind = TraitsKind::Instance, Namespace* protectedNs = nullptr,
        uint16_t sizeofInstance = 32, std::vector<Traits*> interfaces = {})
    {
        // Signature records of the methods that declare a return type or
        // parameters: parameter count, result type, parameter types, name,
        // flags, then the optional parameters' defaults.
        std::vector<const uint8_t*> signatures;
        for (const Decl& d : decls) {
            const bool hasRecord = d.returnType || !d.params.empty();
            signatures.push_back(hasRecord ? m_bytes.data() + m_bytes.size() : nullptr);
            if (!hasRecord)
                continue;
            const auto typeIndex
                = [&](const char* type) { return std::string(type) == "*" ? 0 : nameIndex(type); };
            u30(uint32_t(d.params.size()));
            u30(d.returnType ? typeIndex(d.returnType) : 0);
            for (const char* p : d.params)
                u30(typeIndex(p));
            u30(0);
            byte(d.optional ? uint8_t(MethodInfo::kHasOptional) : uint8_t(0));
            if (d.optional) {
                u30(d.optional);
                for (uint32_t i = 0; i < d.optional; ++i) {
                    u30(1);
                    byte(kConstantNull); // needs no table entry
                }
            }
        }
        const size_t start = m_bytes.size();
        u30(nameIndex(name));
        u30(0); // base name: the tests pass the base directly
        byte(protectedNs ? 0x08 : 0x00); // flags
        if (protectedNs)
            u30(1);
        u30(0); // no interfaces
        u30(0); // initialiser
        u30(uint32_t(decls.size()));
        for (size_t k = 0; k < decls.size(); ++k) {
            const Decl& d = decls[k];
            u30(nameIndex(d.name, d.ns));
            byte(uint8_t(d.kind | d.attributes | (d.metadata ? TraitRecord::kMetadata : 0)));
            if (d.kind == kTraitSlot || d.kind == kTraitConst) {
                u30(d.slotId);
                u30(d.type ? nameIndex(d.type) : 0);
                // Kinds true, false and null ignore the index; it only has
                // to be non-zero.
                u30(d.valueKind ? 1 : 0);
                if (d.valueKind)
                    byte(d.valueKind);
            } else {
                u30(0); // dispatch id
                u30(newMethod(d, signatures[k]));
            }
            if (d.metadata) {
                lastMetadata = m_bytes.data() + m_bytes.size();
                u30(d.metadata);
                for (uint32_t i = 1; i <= d.metadata; ++i)
                    u30(i);
            }
        }
        if (m_bytes.size() > m_bytes.capacity())
            ADD_FAILURE() << "test block overflow";
        Traits* t = Traits::newTraits(gc(), m_pool, base, sizeofInstance, 0, m_bytes.data() + start, kind,
            interfaces.data(), uint32_t(interfaces.size()));
        t->setNames(m_public, core()->internStringLatin1(name), protectedNs);
        m_roots.push_back(t);
        return t;
    }

    // A name index written into the pool's bytes, where a catch scope's
    // exception type is read from.
    const uint8_t* typeNameAt(const char* type)
    {
        const size_t at = m_bytes.size();
        u30(type ? nameIndex(type) : 0);
        return m_bytes.data() + at;
    }

    MethodInfo* method(uint32_t index) { return m_pool->getMethodInfo(index); }
    PoolObject* pool() { return m_pool; }
    uint32_t methodsMade() const { return m_methodCount; }

    // A toplevel, made on first use: with one, errors are raised, not
    // passed over.
    Toplevel* toplevel()
    {
        if (!m_errorToplevel)
            m_errorToplevel = std::make_unique<error_test::ErrorToplevel>(core());
        return m_errorToplevel->get();
    }

    // Runs body and answers the VerifyError it raised, or 0.
    template <class Body> static int32_t verifyErrorOf(Body&& body)
    {
        const error_test::RaisedScriptError e = error_test::raisedErrorOf(body);
        if (e.raised) {
            EXPECT_EQ(e.classNumber, kClassVerifyError) << e.message;
        }
        return e.id;
    }

    Traits* object = nullptr;
    // Where the last declaration written with metadata has its list.
    const uint8_t* lastMetadata = nullptr;

private:
    void byte(uint8_t b) { m_bytes.push_back(b); }
    void u30(uint32_t v)
    {
        do {
            const uint8_t b = v & 0x7F;
            v >>= 7;
            byte(v ? uint8_t(b | 0x80) : b);
        } while (v);
    }
    uint32_t newMethod(const Decl& d, const uint8_t* signature)
    {
        uint32_t flags = d.methodFlags | (d.optional ? uint32_t(MethodInfo::kHasOptional) : 0u);
        if (d.kind == kTraitGetter)
            flags |= MethodInfo::kIsGetter;
        if (d.kind == kTraitSetter)
            flags |= MethodInfo::kIsSetter;
        if (d.attributes & TraitRecord::kFinal)
            flags |= MethodInfo::kFinal;
        const uint32_t index = m_methodCount++;
        MethodInfo* m = nullptr;
        if (signature) {
            m = MethodInfo::create(gc(), int32_t(index), m_pool, signature, 0, nullptr);
            m->setFlag(flags);
        } else {
            m = MethodInfo::create(gc(), nullptr, flags);
        }
        m_pool->setMethod(index, m);
        return index;
    }

    std::vector<uint8_t> m_bytes;
    std::vector<std::string> m_names;
    std::vector<void*> m_roots;
    // The pool and the Traits the test made stay alive through this root.
    std::unique_ptr<VHgc::GCRoot> m_root = nullptr;
    PoolObject* m_pool = nullptr;
    Namespace* m_public = nullptr;
    uint32_t m_methodCount = 0;
    std::unique_ptr<error_test::ErrorToplevel> m_errorToplevel;

public:
    // Roots everything made so far (call before collecting).
    void rootAll()
    {
        m_root = std::make_unique<VHgc::GCRoot>(gc(), m_roots.data(), m_roots.size() * sizeof(void*));
    }
};

} // namespace tvmplus
