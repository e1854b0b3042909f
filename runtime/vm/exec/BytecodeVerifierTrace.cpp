// runtime/vm/exec/BytecodeVerifierTrace.cpp: the verifier's trace ("verify"
// verbose word): instructions, frame states, merges, scope types.
#include <cstring>

#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/OpcodeFormat.h"
#include "runtime/vm/core/PoolObject.h"
#include "runtime/vm/core/TextWriter.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BytecodeVerifier.h"
#include "runtime/vm/exec/MethodInfo.h"
#include "runtime/vm/exec/PoolFormatView.h"
#include "runtime/vm/exec/ScopeTraitsChain.h"

namespace tvmplus {

namespace {

// Width of the label column in printState, counted in characters with the offset and its colon, so
// the state lists line up under each other.
constexpr int kLabelColumns = 23;
constexpr int32_t kShownStackEntries = 20;

} // namespace

void BytecodeVerifier::printDashes()
{
    m_core->console().writeCString("------------------------------------\n");
}

// Accepts a null type, which stands for untyped, so callers can pass an entry's type without
// testing it first.
void BytecodeVerifier::printType(TextWriter& out, const Traits* type)
{
    if (type)
        type->printName(out);
    else
        out.writeChar('*');
}

void BytecodeVerifier::printEntry(const FrameEntry& entry)
{
    TextWriter& out = m_core->console();
    printType(out, entry.type);
    // An untyped entry gets no mark even when nonNull is set, and leaving here also keeps the
    // switch below from reading through a null type.
    if (!entry.nonNull || !entry.type)
        return;
    // The not-null mark "~" is left off these builtin types, so it shows up only on the remaining
    // types.
    switch (entry.type->builtinType()) {
    case kBuiltinInt:
    case kBuiltinUint:
    case kBuiltinNumber:
    case kBuiltinBoolean:
    case kBuiltinNull:
    case kBuiltinVoid:
        return;
    default:
        out.writeChar('~');
    }
}

// Prints one state as a line: entries below scopeStart in brackets, the scope stack in braces, the
// operand stack in parentheses. A negative offset leaves the number out.
void BytecodeVerifier::printState(const char* label, int64_t offset, const FrameState* state)
{
    TextWriter& out = m_core->console();
    char text[64] = {};
    int length = int(std::strlen(label));
    std::memcpy(text, label, size_t(length));
    if (offset >= 0) {
        const std::string digits = std::to_string(offset) + ":";
        std::memcpy(text + length, digits.data(), digits.size());
        length += int(digits.size());
    }
    out.writeBytes(text, size_t(length));
    // With label "at " and offset 12 the text is "at 12:", 6 characters, so 17 spaces follow; a
    // text of 23 or more gets none.
    for (int i = length; i < kLabelColumns; ++i)
        out.writeChar(' ');
    out.writeChar('[');
    for (int32_t i = 0; i < state->scopeStart; ++i) {
        if (i)
            out.writeChar(' ');
        printEntry(state->entries[i]);
    }
    out.writeCString("] {");
    for (int32_t i = 0; i < state->scopeCount; ++i) {
        if (i)
            out.writeChar(' ');
        printEntry(state->entries[state->scopeStart + i]);
    }
    out.writeCString("} (");
    int32_t first = 0;
    // Only the top 20 entries of a deep stack are shown. The number after the dots is an index
    // into entries, not a stack depth: with stackStart 6 and stackCount 25, first is 5 and "...11:
    // " is printed.
    if (state->stackCount > kShownStackEntries) {
        first = state->stackCount - kShownStackEntries;
        out.writeCString("...").writeInt(state->stackStart + first).writeCString(": ");
    }
    for (int32_t i = first; i < state->stackCount; ++i) {
        if (i > first)
            out.writeChar(' ');
        printEntry(state->entries[state->stackStart + i]);
    }
    out.writeChar(')');
    // The two marks are independent, so a block reached both ways ends in " B E".
    if (state->backwardTarget)
        out.writeCString(" B");
    if (state->handlerTarget)
        out.writeCString(" E");
    out.writeChar('\n');
}

void BytecodeVerifier::printOuterScope()
{
    TextWriter& out = m_core->console();
    out.writeCString("  outer-scope = ");
    const ScopeTraitsChain* chain = m_method->declaringScope();
    // A missing chain prints "null", which keeps it distinct from an empty chain, printed as "[]".
    if (!chain) {
        out.writeCString("null\n");
        return;
    }
    printScopeTypes(out, chain);
    out.writeChar('\n');
}

void BytecodeVerifier::printScopeTypes(TextWriter& out, const ScopeTraitsChain* chain)
{
    out.writeChar('[');
    for (uint32_t i = 0; i < chain->size(); ++i) {
        if (i)
            out.writeChar(' ');
        if (Traits* t = chain->entryTraits(i))
            t->printName(out);
        else
            out.writeCString("*!");
    }
    out.writeChar(']');
}

void BytecodeVerifier::printInstruction(const uint8_t* pc, const uint8_t* next)
{
    (void)next;
    TextWriter& out = m_core->console();
    // The narrowing loses nothing for a pc inside the code, since the code length is itself an
    // int32_t.
    const int32_t offset = int32_t(offsetOf(pc));
    out.writeCString("  ").writeInt(offset).writeChar(':');
    PoolFormatView view(m_pool);
    TvmCore::formatOpcode(out, pc, codeEnd(), *pc, offset, view);
    out.writeChar('\n');
}

} // namespace tvmplus
