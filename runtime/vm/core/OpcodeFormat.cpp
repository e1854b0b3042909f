// runtime/vm/core/OpcodeFormat.cpp
#include "runtime/vm/core/OpcodeFormat.h"

#include "runtime/vm/core/TextWriter.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/OpcodeTable.h"

namespace tvmplus {

// Reads a variable-length integer, low seven bits first, where a set top bit means another byte
// follows: 0xAC 0x02 gives 0x2C + (2 << 7) = 300. The cursor moves past each byte read, even when
// the function then fails; on failure value holds only the bits gathered so far, so callers must
// test the result.
bool readU30(const uint8_t*& cursor, const uint8_t* end, uint32_t& value)
{
    value = 0;
    for (int shift = 0; shift < 35; shift += 7) {
        if (cursor >= end)
            return false;
        const uint8_t b = *cursor++;
        // A fifth byte always ends the number, whatever its top bit. It is masked with 0xFF, but
        // the shift by 28 in 32 bits keeps just its low four bits.
        value |= uint32_t(b & (shift == 28 ? 0xFF : 0x7F)) << shift;
        if (b < 0x80 || shift == 28)
            return true;
    }
    return true;
}

namespace {

// Reads operands up to the end of the code; once a read runs past it, every
// further read gives 0 and ok() stays false.
class OperandReader {
public:
    OperandReader(const uint8_t* cursor, const uint8_t* end)
        : m_cursor(cursor)
        , m_end(end)
    {
    }

    uint32_t u30()
    {
        uint32_t value = 0;
        // m_ok is tested first, so nothing more is consumed after a failure. The partial value of
        // a failed read is replaced by 0 below.
        if (m_ok && !readU30(m_cursor, m_end, value))
            m_ok = false;
        return m_ok ? value : 0;
    }
    uint8_t u8()
    {
        if (!m_ok || m_cursor >= m_end) {
            m_ok = false;
            return 0;
        }
        return *m_cursor++;
    }
    int32_t s24()
    {
        // Low byte first. Separate statements fix the order of the three reads, which a single
        // expression joined with | would leave open.
        uint32_t v = u8();
        v |= uint32_t(u8()) << 8;
        v |= uint32_t(u8()) << 16;
        // Flipping bit 23 and subtracting it maps 0..0xFFFFFF to -0x800000..0x7FFFFF: bytes FF FF
        // FF become 0x7FFFFF - 0x800000 = -1.
        return int32_t(v ^ 0x800000) - 0x800000; // sign-extend bit 23
    }
    bool ok() const { return m_ok; }
    // Relies on the cursor never passing the end; a negative difference would turn into a huge
    // count.
    uint64_t remaining() const { return uint64_t(m_end - m_cursor); }

private:
    const uint8_t* m_cursor;
    const uint8_t* m_end;
    bool m_ok = true;
};

// How an instruction's operands are shown.
enum class Form : uint8_t {
    Generic, // the operands as numbers
    Multiname, // a multiname index
    Branch, // an s24 offset from the next instruction
    LookupSwitch,
    PushByte,
    PushInt,
    PushUint,
    PushNamespace,
    PushDouble,
    PushString, // also debugfile
    MethodIndex, // newfunction, callstatic
    CallMultiname, // a multiname index and an argument count
    NewClass,
};

// An opcode whose operands are one or two u30 values works without a case here, as Generic. Any
// other layout needs its own form, handled in both switches of formatOpcode.
constexpr Form formOf(uint8_t opcode)
{
    switch (opcode) {
    case OP_getsuper:
    case OP_setsuper:
    case OP_findpropstrict:
    case OP_findproperty:
    case OP_finddef:
    case OP_setproperty:
    case OP_getproperty:
    case OP_initproperty:
    case OP_deleteproperty:
    case OP_coerce:
    case OP_astype:
    case OP_istype:
        return Form::Multiname;
    case OP_lookupswitch:
        return Form::LookupSwitch;
    case OP_pushbyte:
        return Form::PushByte;
    case OP_pushint:
        return Form::PushInt;
    case OP_pushuint:
        return Form::PushUint;
    case OP_pushnamespace:
        return Form::PushNamespace;
    case OP_pushdouble:
        return Form::PushDouble;
    case OP_pushstring:
    case OP_debugfile:
        return Form::PushString;
    case OP_newfunction:
    case OP_callstatic:
        return Form::MethodIndex;
    case OP_callsuper:
    case OP_callproperty:
    case OP_callproplex:
    case OP_callsupervoid:
    case OP_callpropvoid:
        return Form::CallMultiname;
    case OP_newclass:
        return Form::NewClass;
    default:
        return isBranchOpcode(opcode) ? Form::Branch : Form::Generic;
    }
}

// A pool constant at index, or the invalid form: index 0 names no constant.
template <typename WriteValue>
void writeConstant(
    TextWriter& w, uint32_t index, uint32_t count, const char* invalid, WriteValue&& writeValue)
{
    // Valid indices run from 1 to count - 1. The pool is read inside writeValue, so an index out
    // of range never reaches it.
    if (index == 0 || index >= count)
        w.writeCString(invalid).writeUint(index);
    else
        writeValue();
}

} // namespace

// Writes no leading space in either case; formatOpcode puts one before the call.
void TvmCore::formatMultinameIndex(TextWriter& writer, uint32_t index, const OpcodeFormatPool& pool)
{
    if (index == 0 || index >= pool.multinameCount())
        writer.writeCString("invalid multiname index ").writeUint(index);
    else
        pool.writeMultiname(writer, index);
}

// Works in two passes over the same form: the first switch reads the operands, the second prints
// them. The opcode is taken from the argument, not from the byte at instruction, which must lie
// before codeEnd. The location serves only to turn relative offsets into printed targets.
void TvmCore::formatOpcode(TextWriter& w, const uint8_t* instruction, const uint8_t* codeEnd, uint8_t opcode,
    int32_t location, const OpcodeFormatPool& pool)
{
    const OpcodeInfo& info = opcodeInfo(opcode);
    // An opcode without operands becomes Generic, which then reads nothing and prints the name
    // alone.
    const Form form = info.operandCount > 0 ? formOf(opcode) : Form::Generic;
    OperandReader r(instruction + 1, codeEnd);
    // Offsets are 24-bit and locations 32-bit: targets fit in 64 bits.
    const int64_t here = location;

    // Operands first: an instruction cut off by the end of the code shows
    // none of them.
    uint32_t a = 0, b = 0;
    int32_t offset = 0;
    switch (form) {
    case Form::Branch:
        offset = r.s24();
        break;
    case Form::LookupSwitch:
        offset = r.s24();
        // Only the low 26 bits count, both for the printed maxcase and for the number of targets.
        a = r.u30() & 0x3FFFFFF;
        break;
    case Form::PushByte:
        a = r.u8();
        break;
    case Form::MethodIndex:
        a = r.u30();
        if (opcode == OP_callstatic)
            b = r.u30();
        break;
    case Form::CallMultiname:
        a = r.u30();
        b = r.u30();
        break;
    case Form::Generic:
        if (info.operandCount == 1 || info.operandCount == 2)
            a = r.u30();
        if (info.operandCount == 2)
            b = r.u30();
        break;
    // The remaining forms all start from a single u30 index.
    default:
        a = r.u30();
        break;
    }
    // For a lookupswitch this covers the default offset and the case count only; its targets are
    // checked while printing.
    if (!r.ok()) {
        w.writeCString(info.name).writeCString(" invalid");
        return;
    }
    // Has to come before the name is written. Class indices start at 0, unlike those of pool
    // constants.
    if (form == Form::NewClass && a >= pool.classCount())
        return; // an unknown class prints nothing at all

    w.writeCString(info.name);
    switch (form) {
    case Form::Generic:
        if (info.operandCount == 1 || info.operandCount == 2)
            w.writeChar(' ').writeUint(a);
        if (info.operandCount == 2)
            w.writeChar(' ').writeUint(b);
        return;
    case Form::Multiname:
        w.writeChar(' ');
        formatMultinameIndex(w, a, pool);
        return;
    case Form::Branch:
        // The 4 is the opcode byte plus three offset bytes: at location 10, an offset of 6 shows
        // 20 and an offset of -4 shows 10.
        w.writeChar(' ').writeInt64(here + 4 + offset);
        return;
    case Form::LookupSwitch: {
        // Here every target is relative to the lookupswitch itself.
        w.writeCString(" default:").writeInt64(here + offset).writeCString(" maxcase:").writeUint(a);
        // The operand is the highest case index, so maxcase 2 has three targets.
        const uint64_t targets = uint64_t(a) + 1;
        // Each target takes three bytes. Without this check, targets past the end would read as 0
        // and print as the instruction's own location, up to 2^26 times.
        if (r.remaining() < 3 * targets) {
            w.writeCString(" invalid");
            return;
        }
        for (uint64_t i = 0; i < targets; ++i)
            w.writeChar(' ').writeInt64(here + r.s24());
        return;
    }
    case Form::PushByte:
        // The byte is signed: 0xFF shows as -1.
        w.writeChar(' ').writeInt(int8_t(a));
        return;
    case Form::PushInt:
        writeConstant(
            w, a, pool.intCount(), " invalid index=", [&] { w.writeChar(' ').writeInt(pool.intAt(a)); });
        return;
    case Form::PushUint:
        writeConstant(
            w, a, pool.uintCount(), " invalid index=", [&] { w.writeChar(' ').writeUint(pool.uintAt(a)); });
        return;
    case Form::PushNamespace:
        writeConstant(w, a, pool.namespaceCount(),
            " invalid index=", [&] { w.writeChar(' ').writeNamespace(pool.namespaceAt(a)); });
        return;
    case Form::PushDouble:
        writeConstant(w, a, pool.doubleCount(),
            " invalid_index=", [&] { w.writeChar(' ').writeDouble(pool.doubleAt(a)); });
        return;
    case Form::PushString:
        writeConstant(w, a, pool.stringCount(), " invalid string index=", [&] {
            w.writeCString(" \"").writeString(pool.stringAt(a)).writeChar('"');
        });
        return;
    case Form::MethodIndex: {
        // Method index 0 is valid. An index out of range still shows its number and argument
        // count, but no name is looked up for it.
        const bool valid = a < pool.methodCount();
        if (!valid)
            w.writeCString(" invalid");
        w.writeCString(" method_id=").writeUint(a);
        if (opcode == OP_callstatic)
            w.writeCString(" argc=").writeUint(b);
        if (valid) {
            String* name = pool.methodNameAt(a);
            w.writeChar(' ');
            if (name)
                w.writeString(name);
            else
                w.writeCString("null");
        }
        return;
    }
    // The argument count is printed even when the multiname index is invalid.
    case Form::CallMultiname:
        w.writeChar(' ');
        formatMultinameIndex(w, a, pool);
        w.writeChar(' ').writeUint(b);
        return;
    case Form::NewClass:
        w.writeChar(' ').writeTraits(pool.classTraitsAt(a));
        return;
    }
}

} // namespace tvmplus
