// runtime/vm/exec/TqbParserMethods.cpp: method signatures, metadata and
// method bodies.
#include <string>

#include "runtime/vm/core/PoolObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BlockBindings.h"
#include "runtime/vm/exec/ExecutionPolicy.h"
#include "runtime/vm/exec/MethodInfo.h"
#include "runtime/vm/exec/TqbParser.h"
#include "runtime/vm/exec/TqbRecords.h"

namespace tvmplus {

void TqbParser::parseMethodInfos()
{
    const uint32_t count = m_reader.readCount();
    VHgc::GC* gc = m_core->gc();
    m_pool->m_methods.allocate(gc, m_pool, count, true);
    const bool recordNames = m_core->config().recordMethodNames;
    if (recordNames)
        m_pool->m_methodNames.allocate(gc, m_pool, count, false);

    for (uint32_t i = 0; i < count; ++i) {
        // 1. The record: types are only checked here.
        const uint8_t* position = m_reader.position();
        const uint32_t paramCount = m_reader.readU30();
        readMultinameIndex(); // result type
        for (uint32_t k = 0; k < paramCount; ++k)
            readMultinameIndex();
        const uint32_t nameIndex = m_reader.readU30();
        const uint8_t flags = m_reader.readByte();

        // 2. A native method needs its implementation, except where no
        // method runs (verify-only), which makes the pool privileged.
        const NativeMethodEntry* native = nullptr;
        if (flags & kTqbMethodNative) {
            native = m_bindings->nativeMethod(i);
            if (!native) {
                if (!m_core->config().verifyOnly)
                    raiseVerifyError(m_core, m_toplevel, kErrNativeNotAllowed);
                m_pool->m_privileged = true;
            }
        }

        // 3, 4. Otherwise its compiled function, when the block has one.
        MethodInfo* method = MethodInfo::create(gc, int32_t(i), m_pool, position, flags, native);
        if (!native) {
            if (CompiledMethodProc function = m_bindings->compiledMethod(i))
                method->setCompiled(function, m_bindings->compiledInvoker(i));
        }
        if (m_bindings->takesArgumentVector(i))
            method->setTakesArgumentVector();
        storeField(gc, m_pool->m_methods.data(), &m_pool->m_methods[i], method);

        // 5. The method's name, when names are kept.
        if (recordNames)
            m_pool->m_methodNames[i] = int32_t(nameIndex);

        // 6. Optional values (decoded when the signature is built) and
        // parameter names.
        if (flags & kTqbMethodHasOptional) {
            const uint32_t optionalCount = m_reader.readU30();
            if (optionalCount == 0 || optionalCount > paramCount)
                m_reader.fail();
            for (uint32_t k = 0; k < optionalCount; ++k) {
                m_reader.readU30();
                m_reader.readByte();
            }
        }
        if (flags & kTqbMethodHasParamNames) {
            for (uint32_t k = 0; k < paramCount; ++k)
                m_reader.readU30();
        }
    }
}

void TqbParser::parseMetadata()
{
    const uint32_t count = m_reader.readCount();
    m_pool->m_metadataPositions.allocate(m_core->gc(), m_pool, count, false);
    m_metadataNames.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        m_pool->m_metadataPositions[i] = m_reader.offset();
        const uint32_t nameIndex = m_reader.readU30();
        if (nameIndex == 0 || nameIndex >= m_pool->stringCount())
            indexOutOfRange(nameIndex, m_pool->stringCount());
        m_metadataNames[i] = m_pool->getString(nameIndex);
        const uint32_t pairs = m_reader.readCount();
        for (uint32_t k = 0; k < pairs; ++k) {
            m_reader.readU30();
            m_reader.readU30();
        }
    }
}

// An "ExecPolicy" entry on a method trait: its "OSR" key sets the loop count
// at which the method is compiled on the stack.
void TqbParser::applyExecPolicy(uint32_t metadataIndex, MethodInfo* method)
{
    const uint8_t* p = m_pool->metadataPosition(metadataIndex);
    decodeVar32Unchecked(p); // the name, checked by parseMetadata
    const uint32_t pairs = decodeVar32Unchecked(p);
    for (uint32_t k = 0; k < pairs; ++k) {
        const uint32_t key = decodeVar32Unchecked(p);
        const uint32_t value = decodeVar32Unchecked(p);
        const uint32_t strings = m_pool->stringCount();
        if (key >= strings || value >= strings)
            m_reader.fail();
        if (key == 0 || m_pool->getString(key) != m_osrKeyName)
            continue;
        const uint32_t threshold = osrValue(value);
        if (m_core->config().osrEnabled && !method->isNative())
            ExecutionPolicy::setOsrThreshold(method, threshold);
    }
}

// The unsigned decimal number a value string holds; anything else is
// refused.
uint32_t TqbParser::osrValue(uint32_t stringIndex)
{
    if (stringIndex != 0 && stringIndex == m_osrCacheIndex)
        return m_osrCacheValue;
    const String* text = m_pool->getString(stringIndex);
    if (text->isEmpty())
        m_reader.fail();
    uint64_t value = 0;
    for (int32_t i = 0; i < text->length(); ++i) {
        const uint32_t c = text->charCodeAt(i);
        if (c < '0' || c > '9')
            m_reader.fail();
        value = value * 10 + (c - '0');
        if (value > UINT32_MAX)
            m_reader.fail();
    }
    m_osrCacheIndex = stringIndex;
    m_osrCacheValue = uint32_t(value);
    return m_osrCacheValue;
}

void TqbParser::parseMethodBodies()
{
    const uint32_t count = m_reader.readCount();
    for (uint32_t i = 0; i < count; ++i) {
        // 1. The header; the code is skipped, the handlers only checked.
        MethodInfo* method = readMethod();
        const uint8_t* bodyPosition = m_reader.position();
        for (int k = 0; k < 4; ++k) // max stack, locals, initial and maximum scope depth
            m_reader.readU30();
        const uint32_t codeLength = m_reader.readU30();
        if (codeLength >= m_reader.remaining())
            m_reader.fail();
        m_reader.skip(codeLength);
        const uint32_t handlers = m_reader.readU30();
        for (uint32_t k = 0; k < handlers; ++k) {
            m_reader.readU30(); // from
            m_reader.readU30(); // to
            m_reader.readU30(); // target
            readMultinameIndex(); // type, 0 = any
            const uint32_t name = m_reader.readU30();
            if (name >= m_pool->multinameCount())
                indexOutOfRange(name, m_pool->multinameCount());
        }
        if (handlers)
            method->setFlag(MethodInfo::kHasExceptions);

        // 2. A bytecode method keeps the position of its one body. A
        // compiled method runs its compiled form; a second body of it only
        // re-reads the activation traits.
        if (method->isBytecode()) {
            const Traits* declarer = method->declaringTraits();
            if (declarer && declarer->isInterface())
                raiseVerifyError(
                    m_core, m_toplevel, kErrInterfaceMethodBody, std::to_string(method->methodId()));
            if (method->bodyPosition())
                raiseVerifyError(m_core, m_toplevel, kErrDuplicateBody, std::to_string(method->methodId()));
            method->setBodyPosition(bodyPosition);
        }

        // 3. The activation traits.
        const uint8_t* traitsPosition = m_reader.position();
        const bool hasTraits = m_reader.readU30() != 0;
        if (hasTraits || method->hasFlag(MethodInfo::kNeedActivation)) {
            m_reader.seek(traitsPosition);
            TypeSpec spec { TraitsKind::Activation };
            spec.sizeofInstance = kPlainObjectSize;
            method->setActivationTraits(parseTraits(spec));
        }
    }
}

} // namespace tvmplus
