// player/core/vm/BytecodeBlockDescriptors.cpp
#include "player/core/vm/BytecodeBlockDescriptors.h"

#include <map>
#include <memory>
#include <mutex>
#include <tuple>

#include "runtime/vm/exec/CompiledBlockDescriptor.h"

namespace tvmplus {

namespace {

// Digests a block's bytes and uses the result, with address and length, to find or make its
// descriptor in one mutex-guarded map.
uint64_t digestOf(const uint8_t* bytes, size_t length)
{
    uint64_t hash = 0xcbf29ce484222325u; // 64-bit FNV-1a
    for (size_t i = 0; i < length; ++i)
        hash = (hash ^ bytes[i]) * 0x100000001b3u;
    return hash;
}

using Key = std::tuple<const uint8_t*, size_t, uint64_t>;

} // namespace

CompiledBlockDescriptor* bytecodeBlockDescriptor(const uint8_t* bytes, size_t length)
{
    static std::mutex lock;
    // Never destroyed: pools of cores that outlive static destruction still
    // name their descriptors.
    static auto* descriptors = new std::map<Key, std::unique_ptr<CompiledBlockDescriptor>>();
    // Hashing reads the whole block, so it is done before the lock is taken.
    const Key key { bytes, length, digestOf(bytes, length) };
    std::lock_guard<std::mutex> hold(lock);
    // A new key gets an empty pointer here, which marks first use. The descriptor is a separate
    // heap object, so the returned pointer stays valid through later insertions.
    std::unique_ptr<CompiledBlockDescriptor>& slot = (*descriptors)[key];
    if (!slot) {
        slot = std::make_unique<CompiledBlockDescriptor>();
        slot->block = bytes;
        slot->blockLength = length;
    }
    return slot.get();
}

} // namespace tvmplus
