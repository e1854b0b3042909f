// runtime/builtins/bytes/tests/SerialisationTestSupport.h
//
// What the object-encoding tests share: the booted library with the
// assembled program of serialisable classes (program_blocks.py,
// serialisation_programs: Point, Bag, Ext, LittleExt) loaded and its entry
// script run; values made and read as native code does; bytes written and
// read through byte arrays (one writer or reader per value, as
// writeObject and readObject use them); the outcome of a call with its
// error's class name; and what the VM console received.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gen/builtin/BuiltinBlock.h"
#include "gen/vmtest/TestBlocks.h"
#include "runtime/builtins/bytes/ByteArrayClass.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/tests/PrototypeTestSupport.h"
#include "runtime/vm/core/ApiVersions.h"
#include "runtime/vm/core/ClassIndexTable.h"
#include "runtime/vm/core/DomainEnv.h"
#include "runtime/vm/core/ScriptEnvironment.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/TextWriter.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/exec/BlockBindings.h"
#include "runtime/vm/exec/CompiledBlockDescriptor.h"
#include "runtime/vm/exec/MethodFrame.h"
#include "runtime/vm/exec/PoolEnv.h"
#include "runtime/vm/exec/VTable.h"

namespace tvmplus::serialisation_test {

using Bytes = std::vector<uint8_t>;

// What a call ended with, and the class name of the error it raised.
struct Outcome : prototype_test::Outcome {
    std::string errorClassName;
};

class ConsoleCapture final : public TextOutputStream {
public:
    void write(const char* bytes, size_t length) override { text.append(bytes, length); }
    std::string text;
};

class SerialisationFixture : public prototype_test::PrototypeFixture {
protected:
    static constexpr int32_t kProgramApiIndex = kApiIndexCount - 1;

    void SetUp() override
    {
        PrototypeFixture::SetUp();
        if (HasFatalFailure())
            return;
        const testblocks::TestBlock* block = nullptr;
        for (const testblocks::TestBlock& b : testblocks::kTestBlocks)
            if (std::string_view(b.name) == "serialisation_programs")
                block = &b;
        ASSERT_NE(block, nullptr);
        m_descriptor.block = block->bytes;
        m_descriptor.blockLength = block->size; // every body interpreted
        BlockBindings bindings(&m_descriptor);
        DomainEnv* domainEnv = toplevel()->builtinManifest()->scriptEnv()->poolEnv()->domainEnv();
        m_entry = core()->handleActionBlock(
            block->bytes, block->size, toplevel(), domainEnv, &bindings, nullptr, kProgramApiIndex);
        m_global = ScriptEnvironment::initGlobal(m_entry);
        m_globalRoot = std::make_unique<VHgc::GCRoot>(core()->gc(), &m_global, sizeof m_global);
        try {
            ScriptEnvironment::runInitializer(m_entry);
        } catch (const ScriptException& e) {
            FAIL() << "the entry script raised " << library_boot_test::errorIdOf(e) << ": " << text(e.atom());
        }
        core()->setConsoleStream(&m_console);
    }
    void TearDown() override { core()->setConsoleStream(nullptr); }

    // Everything a test does runs in a frame of the program (a
    // MethodFrameGuard over entry()), whose API version makes its public
    // names visible.
    MethodEnv* entry() const { return m_entry; }

    Multiname publicName(const char* text)
    {
        Namespace* ns = core()->internNamespace(
            core()->newNamespaceForIndex(core()->emptyString(), Namespace::kPublic, kProgramApiIndex));
        return Multiname(ns, core()->internStringLatin1(text));
    }
    Atom global(const char* name)
    {
        const Multiname m = publicName(name);
        return toplevel()->getProperty(m_global->toAtom(), &m, m_global->vtable());
    }
    ClassClosure* programClass(const char* name) { return ClassClosure::fromAtom(global(name)); }
    ScriptObject* newInstance(ClassClosure* cls)
    {
        Atom argv[1] = { kNullObjectAtom };
        return atomPointer<ScriptObject>(cls->construct(0, argv));
    }
    ScriptObject* newObject() { return newInstance(classOf(builtinlib::classes::Object)); }
    ArrayObject* newArray(std::vector<Atom> values = {})
    {
        auto* arrays = static_cast<ArrayClass*>(classOf(builtinlib::classes::Array));
        return arrays->newArrayFromValues(values.data(), uint32_t(values.size()));
    }
    ByteArrayObject* newByteArray(const Bytes& bytes = {})
    {
        auto* made = static_cast<ByteArrayObject*>(newInstance(classOf(builtinlib::classes::ByteArray)));
        if (!bytes.empty())
            made->store().write(bytes.data(), uint32_t(bytes.size()));
        made->setPosition(0);
        return made;
    }
    Atom get(Atom object, const char* name)
    {
        return toplevel()->getPublicProperty(object, core()->internStringLatin1(name));
    }
    void set(Atom object, const char* name, Atom value)
    {
        toplevel()->setPublicProperty(object, core()->internStringLatin1(name), value);
    }
    static Bytes contents(ByteArrayObject* ba)
    {
        const uint8_t* bytes = ba->store().readableBuffer();
        return bytes ? Bytes(bytes, bytes + ba->getLength()) : Bytes();
    }

    // value written as writeObject writes it.
    Bytes encode(Atom value)
    {
        ByteArrayObject* ba = newByteArray();
        ba->writeObject(value);
        return contents(ba);
    }
    // The first value of bytes, as readObject reads it.
    Atom decode(const Bytes& bytes) { return newByteArray(bytes)->readObject(); }

    template <class Run> Outcome outcome(Run&& run)
    {
        std::string className;
        Outcome out;
        static_cast<prototype_test::Outcome&>(out) = outcomeOf([&]() -> Atom {
            try {
                return run();
            } catch (const ScriptException& e) {
                if (atomIsObject(e.atom()))
                    className = textOf(atomPointer<ScriptObject>(e.atom())->traits()->name());
                throw;
            }
        });
        out.errorClassName = className;
        return out;
    }
    static void expectError(const Outcome& out, const char* className, int32_t id)
    {
        EXPECT_EQ(out.errorId, id) << out.thrown;
        EXPECT_EQ(out.errorClassName, className) << out.thrown;
    }
    std::string consoleText() const { return m_console.text; }

private:
    CompiledBlockDescriptor m_descriptor {};
    ScriptObject* m_global = nullptr;
    MethodEnv* m_entry = nullptr;
    std::unique_ptr<VHgc::GCRoot> m_globalRoot;
    ConsoleCapture m_console;
};

} // namespace tvmplus::serialisation_test
