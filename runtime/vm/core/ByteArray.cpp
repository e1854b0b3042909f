// runtime/vm/core/ByteArray.cpp
#include "runtime/vm/core/ByteArray.h"

#include <algorithm>
#include <cstring>

#include "gen/errors/ErrorIds.h"
#include "runtime/gc/FixedMalloc.h"
#include "runtime/gc/GC.h"
#include "runtime/vm/core/DomainEnv.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

namespace {
// Byte-array storage in the collector's external-memory accounts.
constexpr int kByteArrayMemory = 0;
} // namespace

// --- Construction ------------------------------------------------------------------

ByteArray::ByteArray(Toplevel* toplevel)
    : m_toplevel(toplevel)
    , m_gc(toplevel->core()->gc())
    , m_subscribers(m_gc)
{
    setBufferRecord(ByteArrayBuffer::create());
}

ByteArray::ByteArray(Toplevel* toplevel, const ByteArray& other)
    : m_toplevel(toplevel)
    , m_gc(toplevel->core()->gc())
    , m_subscribers(m_gc)
{
    // A shareable source hands over its buffer record itself, so both stores then work on the same
    // bytes and length; any other source is copied into a private record.
    if (other.m_isShareable) {
        ByteArrayBuffer* shared = other.buffer();
        shared->retain();
        setBufferRecord(shared);
        m_isShareable = true;
        return;
    }
    const uint32_t capacity = other.getCapacity();
    const uint32_t length = other.getLength();
    uint8_t* array = nullptr;
    if (capacity) {
        array = allocateStorage(capacity);
        if (!array)
            throwMemoryError();
        // Only the bytes up to the length are copied. The rest of the capacity is already zero,
        // because allocateStorage asks for zeroed memory.
        std::memcpy(array, other.readableBuffer(), length);
    }
    ByteArrayBuffer* own = ByteArrayBuffer::create();
    own->set(array, capacity, length, false);
    setBufferRecord(own);
}

ByteArray::ByteArray(Toplevel* toplevel, ByteArrayBuffer* buffer, bool shareable)
    : m_toplevel(toplevel)
    , m_gc(toplevel->core()->gc())
    , m_subscribers(m_gc)
    , m_isShareable(shareable)
{
    buffer->retain();
    setBufferRecord(buffer);
    // freeStorage will later subtract this capacity from the collector's account, so a
    // non-shareable holder of owned bytes adds it here to keep the account balanced.
    if (!shareable && !buffer->copyOnWrite())
        m_gc->addExternalAllocation(buffer->capacity(), kByteArrayMemory);
}

ByteArray::~ByteArray()
{
    if (VHgc::MemoryListener* listener = m_gc->memoryListener())
        listener->reportBufferDestroyed(this);
    ByteArrayBuffer* own = buffer();
    // The last holder frees the storage with its report.
    if (own->refCount() == 1) {
        freeStorage(own->array(), own->capacity(), own->copyOnWrite());
        // Emptying the record before the release leaves no pointer to the freed bytes in it.
        own->set(nullptr, 0, 0, false);
    }
    own->release();
    m_bufferWord = 0;
    m_copyOnWriteOwner = nullptr;
    m_wasDomainMemory = false;
    // Inside a sweep the list's storage may die with the store: let go of
    // it unread.
    if (!m_gc->isSweeping() && !m_gc->isDestroying())
        m_subscribers.destroy();
    else
        m_subscribers.abandon();
}

void ByteArray::gcTrace(VHgc::GC* gc) const
{
    m_subscribers.gcTrace(gc);
    // Tracing the owner keeps it alive for as long as this store borrows its bytes.
    gc->traceObjectPointer(m_copyOnWriteOwner);
    gc->traceObjectPointer(m_toplevel);
}

// --- Queries -----------------------------------------------------------------------

uint8_t* ByteArray::getBuffer()
{
    // The caller may write through the returned pointer, so borrowed bytes are first replaced by a
    // private copy. The pointer holds only until the storage next changes.
    if (buffer()->copyOnWrite()) [[unlikely]]
        makePrivate();
    return buffer()->array();
}

uint8_t* ByteArray::writableByteAt(uint32_t index)
{
    if (index >= getLength()) {
        // index + 1 would wrap to 0 here and cut the array to nothing instead of extending it.
        if (index == UINT32_MAX)
            throwMemoryError();
        setLength(index + 1);
    }
    return getBuffer() + index;
}

uint32_t ByteArray::ownedStorageSize() const
{
    const ByteArrayBuffer* own = buffer();
    return own->copyOnWrite() ? 0 : own->capacity();
}

// --- Storage --------------------------------------------------------------------------

void ByteArray::throwMemoryError() const
{
    m_toplevel->throwMemoryError(errors::kError1000);
}

// Returns null both for a capacity of 0 and for a failed allocation, so callers must look at the
// capacity to tell them apart. Only a successful allocation is charged to the collector's account.
uint8_t* ByteArray::allocateStorage(uint32_t capacity)
{
    if (capacity == 0)
        return nullptr;
    auto* array = static_cast<uint8_t*>(VHgc::FixedMalloc::instance()->alloc(
        capacity, VHgc::FixedMalloc::kZero | VHgc::FixedMalloc::kCanFail));
    if (array)
        m_gc->addExternalAllocation(capacity, kByteArrayMemory);
    return array;
}

// With an isolate the change runs as a safepoint task; without one it runs directly on the calling
// thread.
void ByteArray::runSharedChange(void (*run)(void*), void* body)
{
    IsolateRef* isolate = m_toplevel->core()->isolateRef();
    if (!isolate) {
        run(body);
        return;
    }
    isolate->runSafepointTask(run, body);
}

void ByteArray::adoptSharedBuffer(ByteArrayBuffer* shared)
{
    ByteArrayBuffer* own = buffer();
    if (own == shared)
        return;
    shared->retain();
    // As the sole holder, this store must free the old bytes itself. If others still hold the
    // record, its storage stays untouched and only this reference is dropped.
    if (own->refCount() == 1) {
        freeStorage(own->array(), own->capacity(), own->copyOnWrite());
        own->set(nullptr, 0, 0, false);
    }
    own->release();
    setBufferRecord(shared);
    m_isShareable = true;
    m_position = 0;
}

void ByteArray::freeStorage(uint8_t* array, uint32_t capacity, bool copyOnWrite)
{
    // Borrowed bytes belong to their owner and were never charged to the account, so they are
    // neither freed nor subtracted.
    if (!array || copyOnWrite)
        return;
    m_gc->removeExternalAllocation(capacity, kByteArrayMemory);
    VHgc::FixedMalloc::instance()->free(array);
}

void ByteArray::setOwner(const void* owner)
{
    m_gc->writeBarrierAnyAddress(&m_copyOnWriteOwner);
    m_copyOnWriteOwner = owner;
}

void ByteArray::reportStorageChanged()
{
    if (VHgc::MemoryListener* listener = m_gc->memoryListener())
        listener->reportBufferChanged(this);
}

// Moves the contents to new storage but does not free the old array: the caller must have a
// ByteArrayGrower in scope, whose destructor does that once the change is done. A failed
// allocation throws before the record is touched, so the old contents survive.
void ByteArray::reallocate(uint32_t newCapacity)
{
    ByteArrayBuffer* own = buffer();
    const bool copyOnWrite = own->copyOnWrite();
    // An equal capacity still needs the copy when the bytes are borrowed; makePrivate depends on
    // this.
    if (newCapacity == own->capacity() && !copyOnWrite)
        return;
    if (newCapacity >= kLengthLimit)
        throwMemoryError();
    uint8_t* array = allocateStorage(newCapacity);
    if (!array && newCapacity)
        throwMemoryError();
    const uint32_t length = own->length();
    // Shrinking can cut into the contents: a length of 30 moved to a capacity of 10 keeps 10
    // bytes, and the recorded length drops to 10 with it.
    const uint32_t kept = std::min(newCapacity, length);
    if (kept) // a capacity of 0 has no storage at all
        std::memcpy(array, own->array(), kept);
    own->set(array, newCapacity, std::min(newCapacity, length), false);
    setOwner(nullptr);
    reportStorageChanged();
}

// Makes room for at least the requested bytes and leaves the length alone. Doubling keeps repeated
// appends cheap: from a capacity of 6000, a request for 6001 gives 12000. With exact set, a first
// allocation takes just the requested size, without the kMinCapacity floor.
void ByteArray::grow(uint32_t requested, bool exact)
{
    if (requested >= kLengthLimit)
        throwMemoryError();
    const uint32_t capacity = getCapacity();
    if (capacity >= requested) {
        if (isCopyOnWrite())
            reallocate(capacity);
        return;
    }
    // In 64 bits, so a doubled capacity of 0xFFFFE000 or more is refused
    // rather than wrapped.
    uint64_t grown = std::max<uint64_t>(uint64_t(capacity) * 2, requested);
    if (!(capacity == 0 && exact) && grown < kMinCapacity)
        grown = kMinCapacity;
    if (grown >= kLengthLimit)
        throwMemoryError();
    reallocate(uint32_t(grown));
}

// Every byte between the length and the capacity is zero, so that a longer
// length or a write past the end shows zeros, never what a shorter length
// cut off. (Code that fills the storage past the length, as the coders do,
// sets a length that covers what it wrote.)
void ByteArray::zeroCutOffBytes(uint32_t newLength, uint32_t oldLength)
{
    // A reallocation may already have made the capacity smaller than the old length, so the
    // clearing must stop at whichever is lower.
    const uint32_t end = std::min(oldLength, getCapacity());
    if (newLength < end && !isCopyOnWrite())
        std::memset(buffer()->array() + newLength, 0, end - newLength);
}

void ByteArray::makePrivate()
{
    changeStorage([&] {
        ByteArrayGrower grower(*this);
        reallocate(getCapacity());
    });
}

void ByteArray::ensureCapacity(uint32_t n)
{
    changeStorage([&] {
        ByteArrayGrower grower(*this);
        grow(n, false);
    });
}

void ByteArray::setLength(uint32_t newLength, bool fromLengthSetter)
{
    changeStorage([&] { setLengthInChange(newLength, fromLengthSetter); });
}

// The body of setLength, for callers already inside changeStorage. The subscriber check comes
// first, so a refused length leaves the store as it was.
void ByteArray::setLengthInChange(uint32_t newLength, bool fromLengthSetter)
{
    if (newLength < kMinSubscribedLength && hasSubscribers())
        m_toplevel->throwRangeError(errors::kError1506);
    ByteArrayGrower grower(*this);
    const uint32_t length = getLength();
    // Rounds up to a whole step: 24 MiB + 1 byte becomes 48 MiB, while 0 stays 0 and releases all
    // the storage. Near kLengthLimit the rounded size could be refused although the length itself
    // fits, so the plain length is used.
    if (fromLengthSetter && (newLength >= kLargeStep || length >= kLargeStep)) {
        // Large arrays move in 24 MiB steps, and this is the one way that
        // gives memory back short of clear.
        uint64_t target = (uint64_t(newLength) + kLargeStep - 1) / kLargeStep * kLargeStep;
        if (target >= kLengthLimit)
            target = newLength;
        if (target != getCapacity() || isCopyOnWrite())
            reallocate(uint32_t(target));
    } else if (getCapacity() < newLength || (isCopyOnWrite() && newLength > length)) {
        // Borrowed bytes are never written or shown past their length: a
        // longer length takes a private copy first.
        grow(newLength, fromLengthSetter);
    }
    zeroCutOffBytes(newLength, length);
    buffer()->setLength(newLength);
    if (m_position > newLength)
        m_position = newLength;
}

void ByteArray::clear()
{
    if (hasSubscribers())
        m_toplevel->throwRangeError(errors::kError1506);
    changeStorage([&] {
        ByteArrayBuffer* own = buffer();
        // No grower is needed to free the old bytes here: subscribers were ruled out above, so no
        // domain environment has to be told of the change.
        freeStorage(own->array(), own->capacity(), own->copyOnWrite());
        own->set(nullptr, 0, 0, false);
        reportStorageChanged();
        setOwner(nullptr);
    });
}

void ByteArray::setCopyOnWriteData(const void* owner, const uint8_t* bytes, uint32_t count)
{
    // Clearing first frees the old storage and throws if there are subscribers. It also resets the
    // owner, so the new owner has to be set afterwards.
    clear();
    buffer()->set(const_cast<uint8_t*>(bytes), count, count, true);
    setOwner(owner);
}

// --- Stream primitives ---------------------------------------------------------------

void ByteArray::read(void* dst, uint32_t count)
{
    // The check precedes the copy, so a read that asks for too much changes neither dst nor the
    // position.
    if (bytesAvailable() < count)
        m_toplevel->throwEOFError(errors::kError2030);
    if (count)
        std::memmove(dst, readableBuffer() + m_position, count);
    m_position += count;
}

void ByteArray::writeOutOfPlace(const void* src, uint32_t count)
{
    // Summed in 64 bits: position 0xFFFFFFF0 plus 0x20 bytes gives 0x100000010 and is refused,
    // where 32 bits would wrap to 0x10 and overwrite the start.
    const uint64_t end = uint64_t(m_position) + count;
    if (end > UINT32_MAX)
        throwMemoryError();
    // Overwriting owned bytes within the length moves no storage and changes no length, so it
    // needs neither changeStorage nor a notice to subscribers.
    if (end <= getLength() && !isCopyOnWrite()) [[likely]] {
        if (count)
            std::memmove(buffer()->array() + m_position, src, count);
        m_position = uint32_t(end);
        return;
    }
    writeSlow(src, count, uint32_t(end));
}

void ByteArray::writeSlow(const void* src, uint32_t count, uint32_t end)
{
    changeStorage([&] {
        // The old bytes stay allocated until the grower commits, so src may
        // lie inside them.
        ByteArrayGrower grower(*this);
        if (end > getCapacity() || isCopyOnWrite())
            grow(end, false);
        // If the position lies past the length, the gap reads as zeros: length 4, position 10 and
        // 2 bytes give length 12, with bytes 4 to 9 zero.
        if (count)
            std::memmove(buffer()->array() + m_position, src, count);
        if (end > getLength())
            buffer()->setLength(end);
    });
    m_position = end;
}

// --- Atomics ----------------------------------------------------------------------------

int32_t ByteArray::compareAndSwapInt(uint32_t offset, int32_t expected, int32_t newValue)
{
    const uint32_t length = getLength();
    // The length test must come first, since length - 4 would wrap for a shorter array. A length
    // of 8 admits offsets 0 and 4.
    if (length < 4 || offset > length - 4 || (offset & 3) != 0)
        m_toplevel->throwRangeError(errors::kError1506);
    auto* word = reinterpret_cast<int32_t*>(getBuffer() + offset);
    int32_t seen = expected;
    // On a mismatch the builtin stores the word it found in seen; on success seen still equals
    // expected. Either way the caller gets the previous value.
    __atomic_compare_exchange_n(word, &seen, newValue, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return seen;
}

uint32_t ByteArray::compareAndSwapLength(uint32_t expected, uint32_t newLength)
{
    if (newLength < kMinSubscribedLength && hasSubscribers())
        m_toplevel->throwError(errors::kError1506);
    uint32_t seen = 0;
    // The comparison and the new length belong to one change, hence setLengthInChange rather than
    // setLength, which would start a second. The swap took place exactly when the returned length
    // equals expected.
    changeStorage([&] {
        seen = getLength();
        if (seen == expected)
            setLengthInChange(newLength, true);
    });
    return seen;
}

// --- Domain memory -----------------------------------------------------------------------

bool ByteArray::addSubscriber(DomainEnv* env)
{
    if (getLength() < kMinSubscribedLength)
        return false;
    // Domain memory writes straight into the bytes: they must be our own.
    uint8_t* bytes = getBuffer();
    // Dropping an earlier entry first keeps a repeated subscription from listing the same
    // environment twice.
    removeEntry(env);
    m_subscribers.add(env);
    env->setDomainMemoryRange(bytes, getLength());
    return true;
}

bool ByteArray::removeSubscriber(DomainEnv* env)
{
    const bool found = removeEntry(env);
    if (m_subscribers.isEmpty())
        m_wasDomainMemory = false;
    return found;
}

// Gives each live subscriber the current address and length, since environments hold the raw range
// and would otherwise go on using the old one.
void ByteArray::notifySubscribers()
{
    for (uint32_t i = 0; i < m_subscribers.length();) {
        if (DomainEnv* env = m_subscribers.get(i)) {
            env->setDomainMemoryRange(buffer()->array(), getLength());
            ++i;
        } else {
            // The environment is gone. The index is not advanced, because removal puts the next
            // entry to visit in this place.
            m_subscribers.removeAt(i);
        }
    }
    if (m_subscribers.isEmpty())
        m_wasDomainMemory = false;
}

bool ByteArray::removeEntry(DomainEnv* env)
{
    const int32_t i = m_subscribers.indexOf(env);
    if (i < 0)
        return false;
    m_subscribers.removeAt(uint32_t(i));
    return true;
}

// --- Replacing the storage whole ---------------------------------------------------------

ByteArray::Storage ByteArray::detachStorage()
{
    ByteArrayBuffer* own = buffer();
    Storage prior { own->array(), own->capacity(), own->length(), own->copyOnWrite(), m_position,
        m_copyOnWriteOwner };
    own->set(nullptr, 0, 0, false);
    m_position = 0;
    setOwner(nullptr);
    return prior;
}

void ByteArray::restoreStorage(const Storage& prior)
{
    ByteArrayBuffer* own = buffer();
    // Whatever was built in the meantime is discarded before the earlier bytes, position and owner
    // return.
    freeStorage(own->array(), own->capacity(), own->copyOnWrite());
    own->set(prior.array, prior.capacity, prior.length, prior.copyOnWrite);
    m_position = prior.position;
    setOwner(prior.owner);
}

void ByteArray::dropDetachedStorage(const Storage& prior)
{
    // Subscribers must receive the new range before the old bytes are freed below, or they would
    // be left pointing at released memory.
    if (buffer()->array() != prior.array || getLength() != prior.length)
        notifySubscribers();
    freeStorage(prior.array, prior.capacity, prior.copyOnWrite);
    reportStorageChanged();
}

// --- ByteArrayGrower -------------------------------------------------------------------

ByteArrayGrower::ByteArrayGrower(ByteArray& store)
    : m_store(store)
{
    // Remembers the storage as it was before the change. The old capacity and the borrowed flag
    // are needed too, because by the time the old array is freed the record describes the new one.
    const ByteArrayBuffer* own = store.buffer();
    m_oldArray = own->array();
    m_oldLength = own->length();
    m_oldCapacity = own->capacity();
    m_oldCopyOnWrite = own->copyOnWrite();
}

ByteArrayGrower::~ByteArrayGrower()
{
    const ByteArrayBuffer* own = m_store.buffer();
    // A new length alone also counts, since subscribers hold the length with the address. As in
    // dropDetachedStorage, the notice goes out before the old array is freed.
    if (own->array() != m_oldArray || own->length() != m_oldLength)
        m_store.notifySubscribers();
    if (m_oldArray && m_oldArray != own->array())
        m_store.freeStorage(m_oldArray, m_oldCapacity, m_oldCopyOnWrite);
}

} // namespace tvmplus
