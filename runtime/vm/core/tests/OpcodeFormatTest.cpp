// runtime/vm/core/tests/OpcodeFormatTest.cpp
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/OpcodeFormat.h"
#include "runtime/vm/core/StringBuffer.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/tests/CoreFixture.h"
#include "runtime/vm/exec/OpcodeTable.h"

namespace tvmplus {
namespace {

// A pool of a few constants of each kind; entry 0 of every table is unused.
class TablePool : public OpcodeFormatPool {
public:
    // The counts include entry 0. With two ints, index 1 is the last usable one and index 2 runs
    // past the end. The constant and multiname tables treat index 0 as invalid too, while methods
    // and classes are looked up from index 0.
    uint32_t intCount() const override { return uint32_t(ints.size()); }
    int32_t intAt(uint32_t i) const override { return ints[i]; }
    uint32_t uintCount() const override { return uint32_t(uints.size()); }
    uint32_t uintAt(uint32_t i) const override { return uints[i]; }
    uint32_t doubleCount() const override { return uint32_t(doubles.size()); }
    double doubleAt(uint32_t i) const override { return doubles[i]; }
    uint32_t stringCount() const override { return uint32_t(strings.size()); }
    String* stringAt(uint32_t i) const override { return strings[i]; }
    uint32_t namespaceCount() const override { return uint32_t(namespaces.size()); }
    Namespace* namespaceAt(uint32_t i) const override { return namespaces[i]; }
    uint32_t methodCount() const override { return uint32_t(methodNames.size()); }
    String* methodNameAt(uint32_t i) const override { return methodNames[i]; }
    uint32_t classCount() const override { return uint32_t(classes.size()); }
    const Traits* classTraitsAt(uint32_t i) const override { return classes[i]; }
    // Indexes 1 and 2 are valid; the cases below use 0, 7 and 133 as refused ones.
    uint32_t multinameCount() const override { return 3; }
    // The text carries the index, so an expected "mn2" proves which operand reached the pool.
    void writeMultiname(TextWriter& w, uint32_t i) const override { w.writeCString("mn").writeUint(i); }

    std::vector<int32_t> ints { 0, -7 };
    // 4000000000 does not fit in an int32_t: printed as signed it would read -294967296.
    std::vector<uint32_t> uints { 0, 4000000000u };
    // 0.25 is exact in binary, so its text has no rounding digits.
    std::vector<double> doubles { 0, 0.25 };
    std::vector<String*> strings;
    std::vector<Namespace*> namespaces;
    std::vector<String*> methodNames;
    std::vector<const Traits*> classes;
};

class OpcodeFormatTest : public CoreFixture {
protected:
    OpcodeFormatTest()
    {
        // Interned: the pool's tables are not scanned, and the intern tables
        // keep their entries through reaps.
        m_pool.strings = { nullptr, core()->internStringLatin1("hello") };
        m_pool.namespaces = { nullptr,
            core()->internNamespace(
                core()->newNamespaceOfKind(core()->internStringLatin1("urn:x"), Namespace::kPublic)) };
        // Entry 0 has a name and entry 1 is null, which must print as "null"; index 2 is past the
        // end. These are three different results.
        m_pool.methodNames = { core()->internStringLatin1("Main/run"), nullptr };
        // The pool keeps a bare pointer to the member declared after it, which is why it is filled
        // in the constructor body, when both exist.
        m_pool.classes = { &m_traits };
    }

    // The text of the instruction in code, placed at location.
    std::string format(std::vector<uint8_t> code, int32_t location = 100)
    {
        StringBuffer buffer(gc());
        TextWriter writer(&buffer, core());
        // The code must hold at least the opcode, since code[0] is read here. The start pointer is
        // the opcode itself, not its first operand, and the end pointer is one past the last byte.
        TvmCore::formatOpcode(writer, code.data(), code.data() + code.size(), code[0], location, m_pool);
        return std::string(buffer.c_str(), size_t(buffer.length()));
    }

    TablePool m_pool;
    Traits m_traits { kBuiltinObject, nullptr };
};

// Each byte gives seven bits, lowest group first, and its high bit says that another follows: 0x80
// 0x01 is 0 + (1 << 7) = 128. Four full bytes give 28 bits, so a fifth of 0x0F fills the remaining
// four.
TEST_F(OpcodeFormatTest, U30Operands)
{
    struct Case {
        std::vector<uint8_t> bytes;
        // False when the bytes run out before one with a clear high bit.
        bool complete;
        uint32_t value;
        size_t consumed;
    };
    const Case kCases[] = {
        { { 0x05 }, true, 5, 1 },
        { { 0x7F, 0x01 }, true, 127, 1 },
        { { 0x80, 0x01 }, true, 128, 2 },
        { { 0xFF, 0xFF, 0xFF, 0xFF, 0x0F }, true, 0xFFFFFFFFu, 5 },
        { { 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01 }, true, 0xFFFFFFFFu, 5 }, // the fifth byte ends it
        { { 0x80, 0x80 }, false, 0, 2 },
        { {}, false, 0, 0 },
    };
    for (const Case& c : kCases) {
        const uint8_t* cursor = c.bytes.data();
        uint32_t value = 0;
        EXPECT_EQ(readU30(cursor, c.bytes.data() + c.bytes.size(), value), c.complete);
        // The value is compared only after a complete read; the cursor is checked either way, as a
        // failed read still moves past the bytes it used.
        if (c.complete) {
            EXPECT_EQ(value, c.value);
        }
        EXPECT_EQ(size_t(cursor - c.bytes.data()), c.consumed);
    }
}

TEST_F(OpcodeFormatTest, Instructions)
{
    // The class has no name to print, so its text holds the address of m_traits and must be built
    // at run time. Sixteen characters of prefix, up to sixteen hex digits and the terminator fit
    // in 40.
    char traitsText[40];
    std::snprintf(traitsText, sizeof traitsText, "newclass Traits@%llx",
        static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(&m_traits)));
    struct Case {
        std::vector<uint8_t> code;
        std::string expected;
    };
    // Branch offsets are signed 24-bit, low byte first, and count from the end of the four-byte
    // instruction: 0x10 at location 100 gives 100 + 4 + 16 = 120. The pushshort operand is a U30:
    // 0xFE 0x03 is 126 + 3 * 128 = 510. An out-of-range newclass yields no text at all, not even
    // its name.
    const Case kCases[] = {
        { { OP_getproperty, 2 }, "getproperty mn2" },
        { { OP_coerce, 0 }, "coerce invalid multiname index 0" },
        { { OP_findpropstrict, 0x85, 0x01 }, "findpropstrict invalid multiname index 133" },
        { { OP_jump, 0x10, 0x00, 0x00 }, "jump 120" },
        { { OP_iffalse, 0xFC, 0xFF, 0xFF }, "iffalse 100" }, // -4: back onto itself
        { { OP_ifnlt, 0x00, 0x00, 0x80 }, "ifnlt -8388504" }, // the most negative offset
        { { OP_pushbyte, 0xFE }, "pushbyte -2" },
        { { OP_pushshort, 0xFE, 0x03 }, "pushshort 510" },
        { { OP_pushint, 1 }, "pushint -7" },
        { { OP_pushint, 0 }, "pushint invalid index=0" },
        { { OP_pushuint, 1 }, "pushuint 4000000000" },
        { { OP_pushuint, 2 }, "pushuint invalid index=2" },
        { { OP_pushdouble, 1 }, "pushdouble 0.25" },
        { { OP_pushdouble, 9 }, "pushdouble invalid_index=9" },
        { { OP_pushnamespace, 1 }, "pushnamespace urn:x" },
        { { OP_pushstring, 1 }, "pushstring \"hello\"" },
        { { OP_debugfile, 2 }, "debugfile invalid string index=2" },
        { { OP_newfunction, 0 }, "newfunction method_id=0 Main/run" },
        { { OP_newfunction, 1 }, "newfunction method_id=1 null" },
        { { OP_newfunction, 2 }, "newfunction invalid method_id=2" },
        { { OP_callstatic, 0, 3 }, "callstatic method_id=0 argc=3 Main/run" },
        { { OP_callstatic, 5, 1 }, "callstatic invalid method_id=5 argc=1" },
        { { OP_callproperty, 1, 2 }, "callproperty mn1 2" },
        { { OP_callpropvoid, 7, 0 }, "callpropvoid invalid multiname index 7 0" },
        { { OP_newclass, 0 }, traitsText },
        { { OP_newclass, 1 }, "" },
        { { OP_getlocal, 3 }, "getlocal 3" },
        { { OP_hasnext2, 1, 2 }, "hasnext2 1 2" },
        { { OP_debug, 1, 0, 2, 0 }, "debug" },
        { { OP_add }, "add" },
        { { 0x3F }, "0x3F" },
        { { OP_findpropglobal, 1 }, "findpropglobal" },
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(opcodeInfo(c.code[0]).name);
        EXPECT_EQ(format(c.code), c.expected);
    }
}

// Unlike the plain branches, all targets here count from the opcode's own location, so +10 at 100
// gives 110, not 114. maxcase is the highest case index, hence one more offset than its value.
TEST_F(OpcodeFormatTest, LookupSwitch)
{
    // default +10, two cases (maxcase 1): -4 and +20, all from the opcode.
    const std::vector<uint8_t> code = { OP_lookupswitch, 10, 0, 0, 1, 0xFC, 0xFF, 0xFF, 20, 0, 0 };
    EXPECT_EQ(format(code), "lookupswitch default:110 maxcase:1 96 120");
    // The case table runs past the end of the code.
    const std::vector<uint8_t> cut(code.begin(), code.end() - 1);
    // Only the last offset lost a byte, yet neither case is printed: one "invalid" replaces the
    // whole list, including the first case, which is intact.
    EXPECT_EQ(format(cut), "lookupswitch default:110 maxcase:1 invalid");
    // A count whose high bits are set keeps its low 26 bits.
    EXPECT_EQ(format({ OP_lookupswitch, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F }),
        "lookupswitch default:100 maxcase:67108863 invalid");
}

// Operands cut off by the end of the code are never read past it.
TEST_F(OpcodeFormatTest, TruncatedOperands)
{
    // The offset needs three bytes and has one.
    EXPECT_EQ(format({ OP_jump, 0x10 }), "jump invalid");
    // The high bit of 0x80 promises a byte that is not there.
    EXPECT_EQ(format({ OP_getproperty, 0x80 }), "getproperty invalid");
    // The multiname index is complete but the argument count is missing, so the readable operand
    // is not printed either.
    EXPECT_EQ(format({ OP_callproperty, 1 }), "callproperty invalid");
    EXPECT_EQ(format({ OP_pushbyte }), "pushbyte invalid");
    EXPECT_EQ(format({ OP_lookupswitch, 0, 0 }), "lookupswitch invalid");
    // No operands are expected, so code ending right after this opcode is complete.
    EXPECT_EQ(format({ OP_add }), "add");
}

} // namespace
} // namespace tvmplus
