// runtime/builtins/tests/ReflectionProgramFixture.h
//
// The booted library with the test block reflection_programs loaded over it
// (runtime/vm/exec/tests/reflection_blocks.py): script classes with
// variables, constants, getters, a setter, metadata, toJSON methods and
// Proxy subclasses, whose bodies are interpreted. Tests construct them by
// name and read members as script code does.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "gen/vmtest/TestBlocks.h"
#include "runtime/builtins/tests/PrototypeTestSupport.h"
#include "runtime/gc/GCRoot.h"
#include "runtime/vm/core/ApiVersions.h"
#include "runtime/vm/core/ClassIndexTable.h"
#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/ScriptEnvironment.h"
#include "runtime/vm/exec/BlockBindings.h"
#include "runtime/vm/exec/CompiledBlockDescriptor.h"
#include "runtime/vm/exec/MethodEnv.h"
#include "runtime/vm/exec/MethodFrame.h"
#include "runtime/vm/exec/PoolEnv.h"

namespace tvmplus::reflection_program {

using prototype_test::Outcome;

// Loads a script program over the booted library and lets tests create its classes and reach
// members by name. SetUp finds the block, loads it, creates the script's global object and runs
// the initialiser; the helpers depend on all of that having succeeded. They share the entry
// environment, whose frame must be live during a lookup, and the global, where class names are
// resolved. Names come from programName(), which uses the same API index the block is loaded with.
class ReflectionProgramFixture : public prototype_test::PrototypeFixture {
protected:
    // Used both for loading the block and for building names; with two different indexes a name
    // might not match the program's definitions.
    static constexpr int32_t kProgramApiIndex = kApiIndexCount - 1;

    void SetUp() override
    {
        PrototypeFixture::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so this one has to
        // stop by itself before it uses the core.
        if (HasFatalFailure())
            return;
        const testblocks::TestBlock* block = nullptr;
        for (const testblocks::TestBlock& b : testblocks::kTestBlocks)
            if (std::string_view(b.name) == "reflection_programs")
                block = &b;
        ASSERT_NE(block, nullptr);
        m_descriptor.block = block->bytes;
        m_descriptor.blockLength = block->size; // no compiled methods: every body is interpreted
        BlockBindings bindings(&m_descriptor);
        // The program is loaded into the library's own domain environment, so its classes can
        // refer to the builtin ones.
        DomainEnv* domainEnv = toplevel()->builtinManifest()->scriptEnv()->poolEnv()->domainEnv();
        m_entry = core()->handleActionBlock(
            block->bytes, block->size, toplevel(), domainEnv, &bindings, nullptr, kProgramApiIndex);
        // The order matters: the global is made, then rooted, and only then does the initialiser
        // run, since script code can allocate and so start a collection.
        m_global = ScriptEnvironment::initGlobal(m_entry);
        // The root covers the m_global field itself, which lies in the fixture, outside the
        // collected heap, where the collector would not otherwise find it.
        m_globalRoot = std::make_unique<VHgc::GCRoot>(core()->gc(), &m_global, sizeof m_global);
        const Outcome created = outcomeOf([&] { return ScriptEnvironment::runInitializer(m_entry); });
        ASSERT_EQ(created.errorId, 0) << created.message << created.thrown;
    }

    // The namespace carries kProgramApiIndex, and both it and the text are interned.
    Multiname programName(const char* text)
    {
        Namespace* ns = core()->internNamespace(
            core()->newNamespaceForIndex(core()->emptyString(), Namespace::kPublic, kProgramApiIndex));
        return Multiname(ns, core()->internStringLatin1(text));
    }
    // new Name() of a class the program defines.
    Atom make(const char* className)
    {
        MethodFrameGuard frame(m_entry);
        const Multiname m = programName(className);
        const Atom cls = toplevel()->getProperty(m_global->toAtom(), &m, m_global->vtable());
        // The class is its own receiver in slot 0; the count of 0 leaves it out.
        Atom argv[1] = { cls };
        return atomPointer<ScriptObject>(cls)->construct(0, argv);
    }
    // object.name as the program reads it.
    Atom read(Atom object, const char* name)
    {
        // object must be a non-null object, because its vtable is read for the lookup.
        MethodFrameGuard frame(m_entry);
        const Multiname m = programName(name);
        return toplevel()->getProperty(object, &m, atomPointer<ScriptObject>(object)->vtable());
    }
    void write(Atom object, const char* name, Atom value)
    {
        MethodFrameGuard frame(m_entry);
        const Multiname m = programName(name);
        toplevel()->setProperty(object, &m, value, atomPointer<ScriptObject>(object)->vtable());
    }
    MethodEnv* entry() const { return m_entry; }

private:
    // Zeroed at first; SetUp sets just the block and its length.
    CompiledBlockDescriptor m_descriptor {};
    ScriptObject* m_global = nullptr;
    MethodEnv* m_entry = nullptr;
    // Declared after m_global and so destroyed before it, while the memory it covers still exists.
    std::unique_ptr<VHgc::GCRoot> m_globalRoot;
};

} // namespace tvmplus::reflection_program
