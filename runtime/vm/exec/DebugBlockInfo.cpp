// runtime/vm/exec/DebugBlockInfo.cpp
#include "runtime/vm/exec/DebugBlockInfo.h"

#include <cstdint>

#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/HeapHashtable.h"
#include "runtime/vm/core/PoolObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/TqbEncoding.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/DebuggerMethodInfo.h"
#include "runtime/vm/exec/MethodInfo.h"
#include "runtime/vm/exec/OpcodeTable.h"
#include "runtime/vm/exec/SourceFile.h"

namespace tvmplus {

namespace {

constexpr uint32_t kSourcesCapacity = 128;
constexpr uint32_t kSourceNamesHint = 2;
// The debug kind whose string operand scanBody stores as a register's name; debug instructions of
// other kinds are decoded just to step past them.
constexpr uint8_t kDebugRegisterName = 1;
constexpr uint32_t kNamedRegisterLimit = 256;

// A cursor over one method's code that never reads at or past its end.
struct CodeCursor {
    // Next unread byte, with end one past the last readable one. scanBody first bounds the cursor
    // by the pool's data, then narrows end to the method's own code once its length is known.
    const uint8_t* p;
    const uint8_t* end;

    bool u30(uint32_t& value) { return decodeVar32(p, end, value); }
    // Compares with the bytes left instead of forming p + bytes, so a huge count can't wrap the
    // pointer. On failure p stays where it was.
    bool skip(uint64_t bytes)
    {
        if (bytes > uint64_t(end - p))
            return false;
        p += bytes;
        return true;
    }
};

} // namespace

DebugBlockInfo::DebugBlockInfo(TvmCore* core, PoolObject* pool, uint32_t size)
    : m_core(core)
    , m_pool(pool)
    , m_sourceNames(HeapHashtable::create(core->gc(), kSourceNamesHint))
    , m_sources(core->gc(), kSourcesCapacity)
    , m_records(core->gc(), pool->methodCount())
    , m_size(size)
{
}

DebugBlockInfo* DebugBlockInfo::build(TvmCore* core, PoolObject* pool, uint32_t size, String* name)
{
    auto* info = new (core->gc(), VHgc::AllocFinalized | VHgc::AllocHasPointers | VHgc::AllocZero)
        DebugBlockInfo(core, pool, size);
    if (name)
        info->setName(name);
    // The count is read once: the list's guarded length, not a field a
    // corrupt record could have changed under the walk.
    const uint32_t methods = pool->methodCount();
    // One null entry per method comes first, because scanBody stores its record by index. A method
    // without a body keeps its null, and the index stays equal to the method id that recordOf
    // looks up.
    for (uint32_t i = 0; i < methods; ++i)
        info->m_records.add(nullptr);
    for (uint32_t i = 0; i < methods; ++i) {
        MethodInfo* method = pool->getMethodInfo(i);
        // The result of scanBody is dropped: a malformed body keeps what was gathered before the
        // fault, and the walk goes on with the next method.
        if (method && method->bodyPosition())
            info->scanBody(i);
    }
    return info;
}

DebugBlockInfo::~DebugBlockInfo()
{
    releaseFieldOfDying(this, &m_name);
}

SourceFile* DebugBlockInfo::sourceAt(int32_t i) const
{
    return i >= 0 && uint32_t(i) < m_sources.length() ? m_sources.get(uint32_t(i)) : nullptr;
}

SourceFile* DebugBlockInfo::sourceNamed(String* name) const
{
    if (!name)
        return nullptr;
    // Names are keyed by their interned string's atom, as in addSource, so equal text finds the
    // same entry. A result that is no int atom means the name is unknown.
    const Atom index = m_sourceNames->get(m_core->internString(name)->toAtom());
    return atomIsInt(index) ? sourceAt(int32_t(atomIntValue(index))) : nullptr;
}

void DebugBlockInfo::addSource(SourceFile* file)
{
    // The list grows first, since the stored index is its new length minus one: the first file
    // gets 0.
    m_sources.add(file);
    m_sourceNames->add(
        m_core->internString(file->name())->toAtom(), intToAtom(int32_t(m_sources.length() - 1)), nullptr);
}

DebuggerMethodInfo* DebugBlockInfo::record(uint32_t i) const
{
    return i < m_records.length() ? m_records.get(i) : nullptr;
}

DebuggerMethodInfo* DebugBlockInfo::recordOf(const MethodInfo* method) const
{
    // Method ids index this pool's records alone, so a method of another pool must give null. The
    // sign is tested before the cast to unsigned.
    return method && method->pool() == m_pool && method->methodId() >= 0
        ? record(uint32_t(method->methodId()))
        : nullptr;
}

void DebugBlockInfo::setName(String* name)
{
    storeCountedField(gc(), this, &m_name, name);
}

// Walks one body's instructions, collecting register names, source files and lines. Returns false
// when the bytes run out or an operand can't be decoded.
bool DebugBlockInfo::scanBody(uint32_t i)
{
    MethodInfo* method = m_pool->getMethodInfo(i);
    CodeCursor c { method->bodyPosition(), m_pool->dataEnd() };
    // Maximum stack, local count, initial and maximum scope depth.
    uint32_t header[4];
    for (uint32_t& word : header)
        if (!c.u30(word))
            return false;
    uint32_t codeLength = 0;
    if (!c.u30(codeLength))
        return false;
    // Debug instructions name registers by one byte: a record needs no
    // more names than that, whatever local count the body claims.
    const int32_t registerCount = int32_t(header[1] < kNamedRegisterLimit ? header[1] : kNamedRegisterLimit);
    DebuggerMethodInfo* record = DebuggerMethodInfo::create(m_core, registerCount, 0);
    record->setFile(this);
    // Stored before the code is walked, so a method with empty or broken code still has a record.
    setRecord(i, record);
    if (codeLength == 0)
        return true;
    if (codeLength > uint64_t(c.end - c.p))
        return false;
    c.end = c.p + codeLength;

    const uint8_t* const blockStart = m_pool->dataStart();
    // Starts null for each body: line instructions before its first valid file instruction are
    // dropped.
    SourceFile* current = nullptr;
    while (c.p < c.end) {
        // Kept because the operands move c.p; a line is recorded at its instruction's offset from
        // the block's start, not the method's.
        const uint8_t* const insn = c.p;
        const uint8_t opcode = *c.p++;
        // An unknown opcode has no known length, so the walk can't find the next instruction and
        // stops with what it has.
        if (!isValidOpcode(opcode))
            return true;
        uint32_t a = 0;
        uint32_t b = 0;
        bool ok = true;
        switch (opcode) {
        case OP_lookupswitch:
            // A 3-byte default offset, a count, then count + 1 case offsets of 3 bytes: a count of
            // 2 skips 9 more bytes. The product is taken in 64 bits so it can't wrap.
            ok = c.skip(3) && c.u30(a) && a < kU30Limit && c.skip(3 * (uint64_t(a) + 1));
            break;
        case OP_debug: {
            if (c.end - c.p < 1)
                return false;
            const uint8_t kind = *c.p++;
            if (!c.u30(a) || c.end - c.p < 1)
                return false;
            const uint8_t reg = *c.p++;
            ok = c.u30(b);
            if (ok && kind == kDebugRegisterName && a > 0 && a < m_pool->stringCount()
                && reg < record->registerCount())
                record->setRegisterName(reg, m_core->internString(m_pool->getString(a)));
            break;
        }
        case OP_debugline:
            ok = c.u30(a);
            if (ok && current && a <= uint32_t(INT32_MAX))
                current->addLine(int32_t(a), method, record, uint32_t(insn - blockStart));
            break;
        case OP_debugfile:
            ok = c.u30(a);
            if (ok && a > 0 && a < m_pool->stringCount()) {
                String* name = m_core->internString(m_pool->getString(a));
                // A file already named by an earlier method is reused, so one SourceFile gathers
                // lines from several bodies.
                current = sourceNamed(name);
                if (!current) {
                    current = SourceFile::create(gc(), name);
                    addSource(current);
                }
            }
            break;
        case OP_pushbyte:
            // The operand is one raw byte; read as a variable-length number, a value with the high
            // bit set would take following bytes too.
            ok = c.skip(1);
            break;
        default:
            if (isBranchOpcode(opcode)) {
                ok = c.skip(3);
                break;
            }
            for (int k = 0; ok && k < opcodeInfo(opcode).operandCount; ++k)
                ok = c.u30(a);
            break;
        }
        if (!ok)
            return false;
    }
    return true;
}

void DebugBlockInfo::setRecord(uint32_t i, DebuggerMethodInfo* record)
{
    m_records.set(i, record);
}

} // namespace tvmplus
