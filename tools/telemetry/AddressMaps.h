// tools/telemetry/AddressMaps.h
//
// The samplers' open-addressing tables keyed by address: method record ->
// method id (AddressIdMap), address -> address-sized value (AddressMap),
// stored call stack -> stack id (StackIdMap, keys compared by content).
// A power-of-two array of {value, key} entries; key 0 is an empty entry,
// key 1 a tombstone. The probe steps 1, 2, 3, ... from the home index, and
// an insertion rehashes first once three quarters are used (tombstones
// included), so a probe always meets an empty entry.
#pragma once

#include <cstddef>
#include <cstdint>

namespace telemetry {

struct AddressEntry {
    uintptr_t value;
    uintptr_t key;
};

class AddressTable {
public:
    explicit AddressTable(uint32_t capacity);
    ~AddressTable();
    AddressTable(const AddressTable&) = delete;
    AddressTable& operator=(const AddressTable&) = delete;

    uint32_t capacity() const { return m_capacity; }
    uint32_t used() const { return m_used; }
    uint32_t tombstones() const { return m_tombstones; }
    uint32_t live() const { return m_used - m_tombstones; }

    // Frees the array: capacity, used and tombstones 0.
    void clear();
    // Empties the table without freeing: the next insertion makes a fresh
    // array of 8.
    void reset();

protected:
    using HashFn = uint32_t (*)(uintptr_t key);
    using EqualFn = bool (*)(uintptr_t a, uintptr_t b);

    uint32_t findSlot(uintptr_t key, HashFn hash, EqualFn equal) const;
    uintptr_t find(uintptr_t key, HashFn hash, EqualFn equal) const;
    bool has(uintptr_t key, HashFn hash, EqualFn equal) const;
    void put(uintptr_t key, uintptr_t value, HashFn hash, EqualFn equal);
    uintptr_t remove(uintptr_t key, bool shrink, HashFn hash, EqualFn equal);

private:
    // False when a removal's shrink could not allocate (the table stays).
    bool rehash(bool forRemoval, HashFn hash);
    void freeArray();

    AddressEntry* m_entries = nullptr;
    uint32_t m_capacity = 0;
    uint32_t m_used = 0;
    uint32_t m_tombstones = 0;
};

uint32_t hashAddress(uintptr_t address);

class AddressIdMap final : public AddressTable {
public:
    explicit AddressIdMap(uint32_t capacity = 16)
        : AddressTable(capacity)
    {
    }
    // 0 when absent (0 never names anything).
    uint32_t get(const void* key) const { return uint32_t(find(uintptr_t(key), hashAddress, same)); }
    void put(const void* key, uint32_t value) { AddressTable::put(uintptr_t(key), value, hashAddress, same); }

private:
    static bool same(uintptr_t a, uintptr_t b) { return a == b; }
};

class AddressMap final : public AddressTable {
public:
    explicit AddressMap(uint32_t capacity = 16)
        : AddressTable(capacity)
    {
    }
    uintptr_t get(const void* key) const { return find(uintptr_t(key), hashAddress, same); }
    // Values may be 0, so presence is read from the key.
    bool contains(const void* key) const { return has(uintptr_t(key), hashAddress, same); }
    void put(const void* key, uintptr_t value)
    {
        AddressTable::put(uintptr_t(key), value, hashAddress, same);
    }
    // The old value (0 when absent).
    uintptr_t remove(const void* key, bool shrink = false)
    {
        return AddressTable::remove(uintptr_t(key), shrink, hashAddress, same);
    }

private:
    static bool same(uintptr_t a, uintptr_t b) { return a == b; }
};

// Keys point at a stored stack: its depth, then depth method ids.
class StackIdMap final : public AddressTable {
public:
    explicit StackIdMap(uint32_t capacity = 16)
        : AddressTable(capacity)
    {
    }
    uint32_t get(const uint32_t* stack) const
    {
        return uint32_t(find(uintptr_t(stack), hashStack, sameStack));
    }
    void put(const uint32_t* stack, uint32_t id)
    {
        AddressTable::put(uintptr_t(stack), id, hashStack, sameStack);
    }

    static uint32_t hashStack(uintptr_t key);

private:
    static bool sameStack(uintptr_t a, uintptr_t b);
};

} // namespace telemetry
