// runtime/builtins/bytes/tests/ByteArrayTestSupport.h
//
// What the byte-array tests share: a booted library, new byte arrays from
// the class object (as script new makes them), arrays holding given bytes,
// their content, and calls of their methods through the method table, as
// script calls make them.
#pragma once

#include <string>
#include <vector>

#include "gen/builtin/ByteArray.h"
#include "runtime/builtins/bytes/ByteArrayClass.h"
#include "runtime/builtins/tests/PrototypeTestSupport.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/exec/VTable.h"

namespace tvmplus::bytearray_test {

// What a call ended with, and the class name of the error it raised.
struct Outcome : prototype_test::Outcome {
    std::string errorClassName;
};

class ByteArrayFixture : public prototype_test::PrototypeFixture {
protected:
    ByteArrayClass* byteArrayClass()
    {
        return static_cast<ByteArrayClass*>(classOf(builtinlib::classes::ByteArray));
    }

    ByteArrayObject* newByteArray()
    {
        Atom argv[1] = { kNullObjectAtom };
        const Atom made = byteArrayClass()->construct(0, argv);
        return dynamic_cast<ByteArrayObject*>(atomPointer<ScriptObject>(made));
    }
    ByteArrayObject* bytesOf(const std::vector<uint8_t>& bytes)
    {
        ByteArrayObject* ba = newByteArray();
        ba->store().write(bytes.data(), uint32_t(bytes.size()));
        ba->setPosition(0);
        return ba;
    }
    static std::vector<uint8_t> contents(ByteArrayObject* ba)
    {
        const uint8_t* bytes = ba->store().readableBuffer();
        return bytes ? std::vector<uint8_t>(bytes, bytes + ba->getLength()) : std::vector<uint8_t>();
    }

    // Method dispatchId of ba, called as script code calls it.
    Outcome invoke(ByteArrayObject* ba, uint32_t dispatchId, std::vector<Atom> args = {})
    {
        std::vector<Atom> argv { ba->toAtom() };
        argv.insert(argv.end(), args.begin(), args.end());
        return capture([&] {
            return callDispatchedMethod(ba->vtable(), dispatchId, int32_t(args.size()), argv.data());
        });
    }
    // What a native call raised (or nothing).
    template <class Run> Outcome outcome(Run&& run)
    {
        return capture([&] {
            run();
            return kUndefinedAtom;
        });
    }
    template <class Run> Outcome capture(Run&& run)
    {
        std::string className;
        Outcome out;
        static_cast<prototype_test::Outcome&>(out) = outcomeOf([&]() -> Atom {
            try {
                return run();
            } catch (const ScriptException& e) {
                if (atomIsObject(e.atom()) && !atomIsNull(e.atom()))
                    className = textOf(atomPointer<ScriptObject>(e.atom())->traits()->name());
                throw;
            }
        });
        out.errorClassName = className;
        return out;
    }
    // The error a call ended with, by its class's name (as the thrown
    // value's text shows it) and its id.
    static void expectError(const Outcome& out, const char* className, int32_t id)
    {
        EXPECT_EQ(out.errorId, id) << out.thrown;
        EXPECT_EQ(out.errorClassName, className) << out.thrown;
    }
    Atom str(const char* text) { return core()->newStringLatin1(text)->toAtom(); }
    String* string(const char* text) { return core()->newStringLatin1(text); }
};

} // namespace tvmplus::bytearray_test
