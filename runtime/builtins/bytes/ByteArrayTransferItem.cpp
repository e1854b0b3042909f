// runtime/builtins/bytes/ByteArrayTransferItem.cpp
#include "runtime/builtins/bytes/ByteArrayTransferItem.h"

#include <atomic>

#include "gen/builtin/ByteArray.h"
#include "runtime/builtins/bytes/ByteArrayClass.h"
#include "runtime/builtins/bytes/ByteArrayObject.h"
#include "runtime/vm/core/Toplevel.h"

namespace tvmplus {

uint64_t ByteArrayTransferItem::nextId()
{
    constexpr uint64_t kLast = (uint64_t(1) << 52) - 1;
    static std::atomic<uint64_t> counter { 0 };
    uint64_t current = counter.load(std::memory_order_relaxed);
    uint64_t next = 0;
    do
        next = current >= kLast ? 1 : current + 1;
    while (!counter.compare_exchange_weak(current, next, std::memory_order_acq_rel));
    return next;
}

std::unique_ptr<TransferItem> ByteArrayTransferItem::make(ByteArrayObject* array)
{
    std::unique_ptr<ByteArrayTransferItem> item(new ByteArrayTransferItem());
    item->m_id = nextId();
    ByteArray& store = array->store();
    Toplevel* toplevel = array->toplevel();
    if (store.isShareable()) {
        // Bytes that are someone else's become the array's own first, so
        // that both workers share the one private copy.
        if (store.isCopyOnWrite())
            store.getBuffer();
        ByteArrayBuffer* shared = store.bufferRecord();
        shared->retain();
        item->m_shared = shared;
        toplevel->registerSharedByteArray(shared, array);
    } else {
        const uint8_t* bytes = store.readableBuffer();
        item->m_copy.assign(bytes, bytes + (bytes ? store.getLength() : 0));
        toplevel->registerTransferredByteArray(item->m_id, array);
    }
    return item;
}

ByteArrayTransferItem::~ByteArrayTransferItem()
{
    if (m_shared)
        m_shared->release();
}

ByteArrayObject* ByteArrayTransferItem::newByteArray(Toplevel* toplevel)
{
    Atom argv[1] = { kNullObjectAtom };
    auto* array = atomPointer<ByteArrayObject>(builtinlib::ByteArray_new(toplevel, 0, argv));
    array->stream().setObjectEncoding(3);
    array->stream().setEndian(DataIOBase::kBigEndian);
    return array;
}

Atom ByteArrayTransferItem::createOnReceiver(Toplevel* toplevel)
{
    if (m_shared) {
        if (ScriptObject* found = toplevel->findSharedByteArray(m_shared))
            return found->toAtom();
        ByteArrayObject* array = newByteArray(toplevel);
        array->store().adoptSharedBuffer(m_shared);
        toplevel->registerSharedByteArray(m_shared, array);
        return array->toAtom();
    }
    if (ScriptObject* found = toplevel->findTransferredByteArray(m_id))
        return found->toAtom();
    ByteArrayObject* array = newByteArray(toplevel);
    if (!m_copy.empty()) {
        array->store().write(m_copy.data(), uint32_t(m_copy.size()));
        array->store().setPosition(0);
    }
    toplevel->registerTransferredByteArray(m_id, array);
    return array->toAtom();
}

} // namespace tvmplus
