// runtime/vm/exec/SourceFile.cpp
#include "runtime/vm/exec/SourceFile.h"

#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/exec/DebuggerMethodInfo.h"
#include "runtime/vm/exec/MethodInfo.h"

namespace tvmplus {

namespace {
constexpr uint32_t kFunctionsCapacity = 128;
}

SourceFile::SourceFile(VHgc::GC* gc)
    : m_functions(gc, kFunctionsCapacity)
{
}

SourceFile* SourceFile::create(VHgc::GC* gc, String* name)
{
    // Allocated as finalized so that the destructor runs and gives back the counted reference to
    // the name.
    auto* file = new (gc, VHgc::AllocFinalized | VHgc::AllocHasPointers | VHgc::AllocZero) SourceFile(gc);
    storeCountedField(gc, file, &file->m_name, name);
    return file;
}

SourceFile::~SourceFile()
{
    releaseFieldOfDying(this, &m_name);
}

MethodInfo* SourceFile::functionAt(int32_t i) const
{
    // The sign is tested before the cast, so only non-negative values reach the unsigned
    // comparison. With three methods, 2 is the last valid index; 3 and -1 both give null.
    return i >= 0 && uint32_t(i) < m_functions.length() ? m_functions.get(uint32_t(i)) : nullptr;
}

bool SourceFile::setBreakpoint(int32_t line)
{
    // The code-line test must come first: it stops a line without code from ever entering
    // m_breakpoints.
    return m_codeLines.test(line) && m_breakpoints.set(line);
}

bool SourceFile::clearBreakpoint(int32_t line)
{
    if (!m_breakpoints.test(line))
        return false;
    m_breakpoints.clear(line);
    return true;
}

// Calls for methods A, A, B list A and B once each; the order A, B, A would list A twice.
void SourceFile::addLine(int32_t line, MethodInfo* method, DebuggerMethodInfo* record, uint32_t offset)
{
    // A method's lines arrive together (the scan walks one body at a time),
    // so a method already listed is the last one.
    if (m_functions.isEmpty() || m_functions.last() != method)
        m_functions.add(method);
    // Without a record, the method and line are still entered.
    if (record) {
        record->seeLine(line);
        record->seeOffset(offset);
    }
    m_codeLines.set(line);
}

} // namespace tvmplus
