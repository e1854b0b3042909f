// player/core/vm/BytecodeBlockDescriptors.h
//
// bytecodeBlockDescriptor: the descriptor under which the VM loads a block
// of bytecode that a movie carries (a block with no compiled methods). The
// VM keeps its per-core pools in a block's descriptor, so descriptors are
// process-wide, like those of the program's compiled blocks: one per block,
// made on first use and kept for the process. A block is known by its
// address, length and a digest of its bytes, so bytes that come back at an
// address of earlier ones are a block of their own. The bytes must live as
// long as any core that loaded them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tvmplus {

struct CompiledBlockDescriptor;

CompiledBlockDescriptor* bytecodeBlockDescriptor(const uint8_t* bytes, size_t length);

} // namespace tvmplus
