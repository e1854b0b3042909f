// runtime/vm/core/TraitRecordReader.h
//
// TraitRecordReader: walks the trait records of one traits table in a
// block's bytes, bounds-checked against the block's end. The parser has
// scanned the table once already, so a failure here means the bytes are
// not what was verified; the reader then stops and says so (ok() false).
//
// Record: u30 name index; kind byte (kind in bits 0-3; 0x10 final, 0x20
// override, 0x40 has metadata); then by kind
//   slot 0, const 6        u30 slot id, u30 type name, u30 value index and,
//                          when the value index is not 0, a value kind byte
//   method 1, getter 2,    u30 dispatch id (not used: ids are computed),
//   setter 3               u30 method index
//   class 4                u30 slot id, u30 class index
//   function 5             u30 slot id, u30 method index (refused by the
//                          parser; passed over here)
// and with the metadata bit, u30 count and that many u30 metadata indices.
#pragma once

#include <cstdint>

namespace tvmplus {

enum TraitKind : uint8_t {
    kTraitSlot = 0,
    kTraitMethod = 1,
    kTraitGetter = 2,
    kTraitSetter = 3,
    kTraitClass = 4,
    kTraitFunction = 5,
    kTraitConst = 6,
};

struct TraitRecord {
    static constexpr uint8_t kFinal = 0x10;
    static constexpr uint8_t kOverride = 0x20;
    static constexpr uint8_t kMetadata = 0x40;

    uint32_t nameIndex = 0;
    TraitKind kind = kTraitSlot;
    uint8_t attributes = 0;
    uint32_t slotId = 0;
    uint32_t typeIndex = 0;
    uint32_t valueIndex = 0;
    uint8_t valueKind = 0;
    uint32_t methodIndex = 0;
    uint32_t classIndex = 0;
    // The metadata count's position (after the kind's fields), or null.
    const uint8_t* metadata = nullptr;

    bool isSlotLike() const { return kind == kTraitSlot || kind == kTraitConst || kind == kTraitClass; }
    bool isMethodLike() const { return kind == kTraitMethod || kind == kTraitGetter || kind == kTraitSetter; }
    bool hasOverride() const { return attributes & kOverride; }
};

class TraitRecordReader {
public:
    // A reader at a traits table (its u30 count) ending before end.
    TraitRecordReader(const uint8_t* table, const uint8_t* end);

    // The position of the traits table of an instance record that starts
    // at record: after the name, base name, flags, protected namespace,
    // interfaces and initialiser. Null when the bytes run out.
    static const uint8_t* instanceTraitsTable(const uint8_t* record, const uint8_t* end);
    // After one u30 (the initialiser of a class or script record).
    static const uint8_t* afterU30(const uint8_t* p, const uint8_t* end);
    // A u30 (below 2^30), advancing p; false when malformed or out of bytes.
    static bool readU30(const uint8_t*& p, const uint8_t* end, uint32_t& value);

    uint32_t count() const { return m_count; }
    // The next record; false at the end of the table or on malformed bytes.
    bool next(TraitRecord& out);
    bool ok() const { return m_ok; }

private:
    const uint8_t* m_p;
    const uint8_t* m_end;
    uint32_t m_count = 0;
    uint32_t m_read = 0;
    bool m_ok = true;
};

} // namespace tvmplus
