// runtime/vm/exec/TqbParser.cpp: finding the block, the parse in section
// order, and the index readers every section uses.
#include "runtime/vm/exec/TqbParser.h"

#include <string>

#include "runtime/vm/core/PoolObject.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BlockBindings.h"
#include "runtime/vm/exec/CompiledBlockRegistry.h"
#include "runtime/vm/exec/MethodInfo.h"

namespace tvmplus {

int32_t TqbParser::checkVersion(const uint8_t* bytes, size_t length)
{
    if (length < 4)
        return kErrCorruptBlock;
    const uint32_t version = decodeVersionWord(bytes);
    if (version == kVersion46_16 || version == kVersion47_12 || version == kStubVersion)
        return 0;
    return kErrNotATqbFile;
}

PoolObject* TqbParser::decodeBlock(TvmCore* core, const uint8_t* bytes, size_t length, Toplevel* toplevel,
    Domain* domain, BlockBindings* bindings, int32_t apiVersion)
{
    // 1. The header.
    if (const int32_t error = checkVersion(bytes, length)) {
        if (error == kErrNotATqbFile) {
            const uint32_t version = decodeVersionWord(bytes);
            raiseVerifyError(core, toplevel, kErrNotATqbFile, std::to_string(version >> 16),
                std::to_string(version & 0xFFFF));
        }
        raiseCorruptBlock(core, toplevel);
    }
    const bool isStub = decodeVersionWord(bytes) == kStubVersion;

    // 2. Without bindings: a stub naming a compiled block, parsed in its
    // place. Nothing else reaches the VM without a descriptor.
    if (!bindings) {
        if (!isStub || length != kStubSize)
            raiseCorruptBlock(core, toplevel);
        CompiledBlockDescriptor* descriptor = findCompiledBlock(bytes + 4);
        if (!descriptor)
            raiseCorruptBlock(core, toplevel);
        BlockBindings found(descriptor);
        return decodeBlock(
            core, descriptor->block, size_t(descriptor->blockLength), toplevel, domain, &found, apiVersion);
    }
    // A descriptor's block is a whole block, never another stub.
    if (isStub)
        raiseCorruptBlock(core, toplevel);

    // 3. A block this core has parsed already.
    if (PoolObject* pool = findCompiledBlockPool(bindings->descriptor(), core))
        return pool;

    // 4. Parse; only a pool whose parse succeeded is recorded.
    TqbParser parser(core, bytes, length, toplevel, domain, bindings, apiVersion);
    PoolObject* pool = parser.parse();
    // 5. Method numbers unique in the core.
    pool->m_methodIdBase = core->takeMethodIds(pool->methodCount());
    pool->m_descriptor = bindings->descriptor(); // the pool leaves the list when it dies
    addCompiledBlockPool(bindings->descriptor(), pool, core);
    return pool;
}

TqbParser::TqbParser(TvmCore* core, const uint8_t* bytes, size_t length, Toplevel* toplevel, Domain* domain,
    BlockBindings* bindings, int32_t apiVersion)
    : m_core(core)
    , m_toplevel(toplevel)
    , m_domain(domain)
    , m_reader(bytes, bytes + length, core, toplevel)
    , m_bindings(bindings)
    , m_apiVersion(apiVersion)
{
    m_reader.skip(4); // the version word
    m_objectType = core->objectTraits();
    m_classType = core->classTraits();
    m_functionType = core->functionTraits();
    m_execPolicyName = core->internStringLatin1("ExecPolicy");
    m_needsDxnsName = core->internStringLatin1("NeedsDxns");
    m_osrKeyName = core->internStringLatin1("OSR");
}

PoolObject* TqbParser::parse()
{
    // Bindings and metadata built from an earlier pool may name what this
    // one redefines.
    m_core->bindingsCache().flush();
    m_core->metadataCache().flush();

    parseConstantPool();
    parseMethodInfos();
    parseMetadata();
    parseInstances();
    parseClasses();
    parseScripts();
    parseMethodBodies();
    commitDefinitions();
    return m_pool;
}

// --- Index readers -------------------------------------------------------------------

void TqbParser::indexOutOfRange(uint32_t index, uint32_t count) const
{
    raiseVerifyError(m_core, m_toplevel, kErrCpoolIndexRange, std::to_string(index), std::to_string(count));
}

uint32_t TqbParser::readMultinameIndex()
{
    const uint32_t index = m_reader.readU30();
    if (index >= m_pool->multinameCount() && index != 0)
        indexOutOfRange(index, m_pool->multinameCount());
    return index;
}

uint32_t TqbParser::readNamespaceIndex()
{
    const uint32_t index = m_reader.readU30();
    if (index >= m_pool->namespaceCount() && index != 0)
        indexOutOfRange(index, m_pool->namespaceCount());
    return index;
}

MethodInfo* TqbParser::readMethod()
{
    const uint32_t index = m_reader.readU30();
    if (index >= m_pool->methodCount())
        raiseVerifyError(m_core, m_toplevel, kErrMethodInfoExceedsCount, std::to_string(index),
            std::to_string(m_pool->methodCount()));
    MethodInfo* method = m_pool->getMethodInfo(index);
    if (!method)
        raiseVerifyError(m_core, m_toplevel, kErrMethodInfoUndefined, std::to_string(index));
    return method;
}

} // namespace tvmplus
