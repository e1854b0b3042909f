// runtime/builtins/bytes/ByteArrayTransferItem.h
//
// ByteArrayTransferItem: a byte array on its way to another worker. A
// shareable array travels by reference to its storage record, so both
// workers then hold the same storage; any other array travels as a copy of
// its bytes. Each item has an id from one process-wide counter (1 to
// 2^52 - 1, then 1 again). In each toplevel one object stands for one
// storage record (the shared-storage map) and one for one item (the item
// map), so an item or a shared storage yields the same object every time.
// Position, byte order and object encoding do not travel: a received array
// starts at position 0, big-endian, object encoding 3.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/workers/TransferItem.h"

namespace tvmplus {

class ByteArrayBuffer;
class ByteArrayObject;

class ByteArrayTransferItem final : public TransferItem {
public:
    // Registers array in its toplevel's map for what the item carries.
    static std::unique_ptr<TransferItem> make(ByteArrayObject* array);
    ~ByteArrayTransferItem() override;

    Atom createOnReceiver(Toplevel* toplevel) override;
    bool shareable() const { return m_shared != nullptr; }
    uint64_t id() const { return m_id; }

private:
    ByteArrayTransferItem() = default;
    static uint64_t nextId();
    ByteArrayObject* newByteArray(Toplevel* toplevel);

    uint64_t m_id = 0;
    ByteArrayBuffer* m_shared = nullptr; // counted; null for a copy
    std::vector<uint8_t> m_copy;
};

} // namespace tvmplus
