// runtime/vm/core/ByteArray.h
//
// ByteArray: the growable, position-addressed byte store of the runtime.
// Script byte arrays embed one (ByteArrayObject); native code uses it as a
// scratch or receive buffer; domain memory (DomainEnv) reads its bytes, so
// it lives in the VM. The typed readers and writers (DataInput, DataOutput)
// run over it in the builtin classes.
//
// Its storage is a counted ByteArrayBuffer, which several stores may hold
// when the array is shareable; the reference is kept XOR the process's
// buffer cookie. Storage may be a copy-on-write view of bytes that a
// collected owner keeps (an embedded asset): the first write makes a
// private copy. Domain-memory environments subscribe (weakly) and are told
// the new address and length whenever the bytes move or resize.
//
// Errors are raised through the store's toplevel: MemoryError 1000 for
// growth to 0xFFFFE000 bytes or more, a position + count past 32 bits or a
// failed allocation; EOFError 2030 for reads past the length; RangeError
// 1506 for shrinking or clearing domain memory. Every check happens before
// any change, so a refused operation leaves the store as it was.
//
// Invariants:
//  1. length <= capacity < 0xFFFFE000; newly allocated storage is zero
//     beyond the bytes copied into it.
//  2. While the store has subscribers its length is at least 1,024 and its
//     bytes are its own (never copy-on-write).
//  3. Every subscriber has been told the current bytes and length.
//  4. The storage the store owns (not copy-on-write) is reported to the
//     collector as external memory, exactly its capacity.
//  5. An old array is freed only when the change that replaced it commits
//     (ByteArrayGrower), so a write whose source lies in the old bytes
//     copies correctly.
//  6. The copy-on-write owner is a collected object that is not counted
//     (a plain traced or scanned allocation); the store keeps it alive.
//
// The subscriber list and the owner are collected references: a store must
// sit where the collector finds them (gcTrace of the object that embeds it,
// or a root).
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "runtime/vm/core/ByteArrayBuffer.h"
#include "runtime/vm/core/WeakRefList.h"

namespace VHgc {
class GC;
}

namespace tvmplus {

class DomainEnv;
class Toplevel;

class ByteArray {
public:
    static constexpr uint32_t kMinSubscribedLength = 1024;
    // Lengths and capacities stay below this.
    static constexpr uint32_t kLengthLimit = 0xFFFFE000;
    static constexpr uint32_t kMinCapacity = 4096;
    // The script length setter's step for large arrays (24 MiB).
    static constexpr uint32_t kLargeStep = 0x1800000;

    // An empty store.
    explicit ByteArray(Toplevel* toplevel);
    // A copy of other: the same storage when other is shareable, else an
    // owned copy of its bytes (MemoryError 1000 when that cannot be had).
    ByteArray(Toplevel* toplevel, const ByteArray& other);
    // A store over buffer (one more reference to it).
    ByteArray(Toplevel* toplevel, ByteArrayBuffer* buffer, bool shareable);
    ~ByteArray();
    ByteArray(const ByteArray&) = delete;
    ByteArray& operator=(const ByteArray&) = delete;

    Toplevel* toplevel() const { return m_toplevel; }

    // --- Queries ------------------------------------------------------------------

    uint32_t getLength() const { return buffer()->length(); }
    uint32_t getCapacity() const { return buffer()->capacity(); }
    uint32_t getPosition() const { return m_position; }
    // Any value; reads beyond the length then raise EOFError.
    void setPosition(uint32_t position) { m_position = position; }
    uint32_t bytesAvailable() const
    {
        const uint32_t length = getLength();
        return m_position < length ? length - m_position : 0;
    }
    uint32_t available() const { return bytesAvailable(); }
    // The bytes for reading and writing: copy-on-write bytes are first made
    // the store's own, so the pointer is always writable.
    uint8_t* getBuffer();
    // The bytes for reading only: never copies (copy-on-write bytes are
    // read where they are). Null when there are none.
    const uint8_t* readableBuffer() const { return buffer()->array(); }
    // The bytes from the position on and how many there are, for a reader
    // that takes a whole value in place: the storage record is decoded and
    // its guard words checked once, not once for the length and again for
    // the bytes. `at` is meaningful only when `left` is not 0; both hold
    // until anything changes the store.
    struct Readable {
        const uint8_t* at;
        uint32_t left;
    };
    [[gnu::always_inline]] Readable readableAtPosition() const
    {
        const ByteArrayBuffer* own = buffer();
        const uint32_t length = own->length();
        if (m_position >= length) [[unlikely]]
            return { nullptr, 0 };
        return { own->array() + m_position, length - m_position };
    }
    // The byte at index, writable; the length first grows to index + 1 when
    // it is shorter (index 0xFFFFFFFF: MemoryError 1000).
    uint8_t* writableByteAt(uint32_t index);
    // The capacity when the store owns its bytes, else 0 (memory reports).
    uint32_t ownedStorageSize() const;
    bool isCopyOnWrite() const { return buffer()->copyOnWrite(); }
    const void* copyOnWriteOwner() const { return m_copyOnWriteOwner; }

    // --- Size -----------------------------------------------------------------------

    // fromLengthSetter: the script length setter's rule (exact capacity for
    // an empty store, 24 MiB steps for large sizes); native callers pass
    // false. RangeError 1506 below 1,024 bytes while domain memory.
    void setLength(uint32_t newLength, bool fromLengthSetter = false);
    // Capacity at least n by the growth rule; the length stays.
    void ensureCapacity(uint32_t n);
    // Frees the storage (RangeError 1506 while domain memory); the caller
    // resets the position.
    void clear();
    // Points the store at count bytes that owner keeps, copy-on-write.
    void setCopyOnWriteData(const void* owner, const uint8_t* bytes, uint32_t count);

    // --- Stream primitives -----------------------------------------------------------

    // count bytes from the position (overlap-safe); EOFError 2030, nothing
    // consumed, when fewer are available.
    void read(void* dst, uint32_t count);
    // count bytes at the position, growing as needed; src may lie inside
    // the store's own bytes. Inline for the common cases: a write within
    // the length, or an append within the capacity to bytes the store
    // alone holds and no subscriber watches, changes no storage, so it
    // needs no resize transaction.
    void write(const void* src, uint32_t count)
    {
        if (count == 0) [[unlikely]] {
            uint32_t length;
            if (!goesInPlace(buffer(), m_position, length))
                writeOutOfPlace(src, 0);
            return;
        }
        // The storage does not change in place, so src (even inside it)
        // is still intact when it is copied.
        if (uint8_t* at = claimInPlace(count)) [[likely]] {
            std::memmove(at, src, count);
            return;
        }
        writeOutOfPlace(src, count);
    }
    // The inline cases of write for a writer that fills the bytes itself:
    // where the count (at least 1) bytes at the position go, the position
    // and length already advanced as write advances them; the caller
    // stores exactly count bytes there before anything else touches the
    // store. Null (the store unchanged) when write would take its general
    // path. One check then covers a whole value instead of each byte.
    [[gnu::always_inline]] uint8_t* claimInPlace(uint32_t count)
    {
        ByteArrayBuffer* own = buffer();
        const uint64_t end = uint64_t(m_position) + count;
        uint32_t length;
        if (!goesInPlace(own, end, length)) [[unlikely]]
            return nullptr;
        uint8_t* at = own->array() + m_position;
        if (end > length)
            own->setLength(uint32_t(end));
        m_position = uint32_t(end);
        return at;
    }
    // write of one byte: the same cases inline, without a copy call.
    void writeOneByte(uint8_t byte)
    {
        if (uint8_t* at = claimInPlace(1)) [[likely]] {
            *at = byte;
            return;
        }
        writeOutOfPlace(&byte, 1);
    }

    // --- Atomics ------------------------------------------------------------------------

    // Compare-and-swap of the aligned 32-bit word at offset; answers the
    // word read (expected on success). RangeError 1506 for an offset that is
    // unaligned or leaves fewer than 4 bytes.
    int32_t compareAndSwapInt(uint32_t offset, int32_t expected, int32_t newValue);
    // Sets the length by the length-setter rule only when it equals
    // expected; answers the length read. Error 1506 below 1,024 bytes while
    // domain memory.
    uint32_t compareAndSwapLength(uint32_t expected, uint32_t newLength);

    // --- Sharing ------------------------------------------------------------------------

    bool isShareable() const { return m_isShareable; }
    // Shareable is for good: nothing unmarks it.
    void makeShareable() { m_isShareable = true; }
    // Shareable and held by another store too.
    bool isShared() const { return m_isShareable && buffer()->refCount() > 1; }
    bool nativeBusy() const { return m_nativeBusy; }
    void setNativeBusy(bool busy) { m_nativeBusy = busy; }
    ByteArrayBuffer* bufferRecord() const { return buffer(); }
    // The store takes buffer (one more reference) as its storage and
    // becomes shareable; what it held goes as with its destruction. For a
    // new store that stands for storage another worker shares.
    void adoptSharedBuffer(ByteArrayBuffer* shared);

    // --- Domain memory --------------------------------------------------------------------

    bool hasSubscribers() const { return !m_subscribers.isEmpty(); }
    bool wasDomainMemory() const { return m_wasDomainMemory; }
    void markSubscribed() { m_wasDomainMemory = true; }
    // False, doing nothing, when the store is shorter than 1,024 bytes.
    // Otherwise env is (re)appended and told the bytes at once.
    bool addSubscriber(DomainEnv* env);
    // Whether env was subscribed; the store stops being domain memory with
    // its last subscriber.
    bool removeSubscriber(DomainEnv* env);
    // Tells every live subscriber the current bytes; drops the dead ones.
    void notifySubscribers();

    // --- Replacing the storage whole (compression) -------------------------------------

    // What the store held; the detached bytes stay allocated and reported.
    struct Storage {
        uint8_t* array = nullptr;
        uint32_t capacity = 0;
        uint32_t length = 0;
        bool copyOnWrite = false;
        uint32_t position = 0;
        const void* owner = nullptr;
    };
    // Empties the store (no bytes, position 0, no owner) and answers what it
    // held, which the caller keeps on its stack until it restores or drops it.
    Storage detachStorage();
    // Frees what the store holds now and puts prior back exactly.
    void restoreStorage(const Storage& prior);
    // The new storage stays: subscribers are told when the bytes or the
    // length changed, and prior's bytes are freed unless copy-on-write.
    void dropDetachedStorage(const Storage& prior);

    // --- Collector -----------------------------------------------------------------------

    // For the exact tracer of the object that embeds the store.
    void gcTrace(VHgc::GC* gc) const;

private:
    friend class ByteArrayGrower;

    // Whether a write from the position to end changes no storage: it lies
    // within the capacity of bytes that are the store's own, and either
    // stays within the length or appends to bytes no one else holds or
    // watches (an append to shared or watched bytes takes the general path,
    // which runs it as a storage change and tells the subscribers). length
    // is set to the length read when the answer is true.
    bool goesInPlace(const ByteArrayBuffer* own, uint64_t end, uint32_t& length) const
    {
        if (end > own->capacity() || own->copyOnWrite())
            return false;
        length = own->length();
        return end <= length || (m_position <= length && !isShared() && m_subscribers.isEmpty());
    }

    ByteArrayBuffer* buffer() const
    {
        return reinterpret_cast<ByteArrayBuffer*>(m_bufferWord ^ bufferCookie());
    }
    void setBufferRecord(ByteArrayBuffer* buffer)
    {
        m_bufferWord = reinterpret_cast<uintptr_t>(buffer) ^ bufferCookie();
    }

    // Runs a change of the storage. Storage held by several workers may
    // change only while the others stand at a safepoint: this is the one
    // place where such a change becomes the isolate group's safepoint task.
    template <class Change> void changeStorage(Change&& change)
    {
        if (!isShared()) {
            change();
            return;
        }
        using Body = std::remove_reference_t<Change>;
        runSharedChange([](void* body) { (*static_cast<Body*>(body))(); }, &change);
    }
    // A change of storage another store holds too: in a VM that runs a
    // worker isolate, a safepoint task of its group (whose exceptions come
    // out here); elsewhere at once.
    void runSharedChange(void (*run)(void*), void* body);

    [[noreturn]] void throwMemoryError() const;
    // The growth rule: capacity at least requested (doubling, 4 KB floor;
    // exact keeps requested for an empty store), copy-on-write bytes made
    // private. Call inside a ByteArrayGrower.
    void zeroCutOffBytes(uint32_t newLength, uint32_t oldLength);
    void grow(uint32_t requested, bool exact);
    // New zeroed storage of newCapacity holding the bytes below the old
    // length; the old array is freed when the grower commits.
    void reallocate(uint32_t newCapacity);
    void makePrivate();
    // Any write the inline path does not take.
    void writeOutOfPlace(const void* src, uint32_t count);
    void writeSlow(const void* src, uint32_t count, uint32_t end);
    void setLengthInChange(uint32_t newLength, bool fromLengthSetter);
    // Storage of capacity bytes, zeroed and reported; null when the
    // allocator has none.
    uint8_t* allocateStorage(uint32_t capacity);
    void freeStorage(uint8_t* array, uint32_t capacity, bool copyOnWrite);
    void setOwner(const void* owner);
    void reportStorageChanged();
    bool removeEntry(DomainEnv* env);

    Toplevel* m_toplevel;
    VHgc::GC* m_gc;
    WeakRefList<DomainEnv*> m_subscribers;
    const void* m_copyOnWriteOwner = nullptr;
    uint32_t m_position = 0;
    uintptr_t m_bufferWord = 0;
    bool m_isShareable = false;
    bool m_nativeBusy = false;
    bool m_wasDomainMemory = false;
};

// The resize transaction: records the array and length when a change
// begins; when the change ends (also by an exception), tells the
// subscribers if either moved and frees the old array if it was replaced.
class ByteArrayGrower {
public:
    explicit ByteArrayGrower(ByteArray& store);
    ~ByteArrayGrower();
    ByteArrayGrower(const ByteArrayGrower&) = delete;
    ByteArrayGrower& operator=(const ByteArrayGrower&) = delete;

private:
    ByteArray& m_store;
    uint8_t* m_oldArray;
    uint32_t m_oldLength;
    uint32_t m_oldCapacity;
    bool m_oldCopyOnWrite;
};

} // namespace tvmplus
