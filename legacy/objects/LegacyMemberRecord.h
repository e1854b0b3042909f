// legacy/objects/LegacyMemberRecord.h
//
// LegacyMemberRecord: one member of a legacy object, three words in the
// object's member array:
//
//   value           RCScriptAtom
//   debugger words  two 16-bit values an active debugger session supplies
//   name word       the name's interned StringRep16, or with bit 2 set the
//                   member's ExtendedMemberRecord; bits 0 and 1 hold the
//                   attributes 0x1 and 0x2; 0 marks a cleared record
//
// Attributes above bit 1 and the serialisation flags live in the extended
// record, made the first time a member needs one.
#pragma once

#include "legacy/objects/RCScriptAtom.h"
#include "runtime/gc/GCObject.h"

#include <cstdint>

namespace VHgc {
class GC;
}

// Attribute bits of a member.
enum LegacyMemberAttribute : uint32_t {
    kMemberDontEnum = 0x1,
    kMemberDontDelete = 0x2,
    kMemberReadOnly = 0x4,
    kMemberLocal = 0x20,
    kMemberHiddenBelow6 = 0x80,
    kMemberClearedOnStore = 0x100,
    kMemberHiddenFrom6 = 0x400,
    kMemberHooked = 0x800,
    kMemberHiddenFrom7 = 0x1000,
    kMemberHiddenFrom8 = 0x2000,
    kMemberHiddenFrom9 = 0x4000,
    kMemberVersionBits = 0x80 | 0x400 | 0x1000 | 0x2000 | 0x4000,
};

// Set flags of LegacyScriptObject::setMember beyond the attribute bits.
enum LegacySetFlag : uint32_t {
    kSetForce = 0x40, // write a read-only member; never kept as an attribute
    kSetNoInheritedSetters = 0x200,
};

class StringRep16;

class ExtendedMemberRecord : public VHgc::GCObject {
public:
    StringRep16* name = nullptr;
    uint8_t serialisationFlags = 0;
    uint16_t attributes = 0; // the bits above bit 1
};

struct LegacyMemberRecord {
    static constexpr uintptr_t kLowAttributes = 3;
    static constexpr uintptr_t kExtendedBit = 4;

    RCScriptAtom value;
    uint16_t debuggerWord1 = 0;
    uint16_t debuggerWord2 = 0;
    uint32_t reserved = 0;
    uintptr_t nameWord = 0;

    bool isCleared() const { return nameWord == 0; }
    ExtendedMemberRecord* extended() const
    {
        return (nameWord & kExtendedBit) ? reinterpret_cast<ExtendedMemberRecord*>(nameWord & ~uintptr_t(7))
                                         : nullptr;
    }
    StringRep16* nameString() const
    {
        if (ExtendedMemberRecord* ext = extended())
            return ext->name;
        return reinterpret_cast<StringRep16*>(nameWord & ~uintptr_t(7));
    }
    // The name as a name value; undefined for a cleared record.
    ScriptAtom getName() const
    {
        return isCleared() ? ScriptAtom::undefined() : ScriptAtom::name(nameString());
    }
    uint32_t getAttributes() const
    {
        uint32_t bits = uint32_t(nameWord & kLowAttributes);
        if (ExtendedMemberRecord* ext = extended())
            bits |= ext->attributes;
        return bits;
    }
    // container is the member array holding this record.
    void addAttributes(VHgc::GC* gc, const void* container, uint32_t bits);
    void clearAttributes(uint32_t mask);
    uint8_t getSerialisationFlags() const;
    void setSerialisationFlags(VHgc::GC* gc, const void* container, uint8_t flags);
    bool isSerialisationFlag0() const { return getSerialisationFlags() & 1; }
    bool isSerialisationFlag1() const { return getSerialisationFlags() & 2; }
    void setSerialisationFlag0(VHgc::GC* gc, const void* container)
    {
        setSerialisationFlags(gc, container, uint8_t(getSerialisationFlags() | 1));
    }
    // Writes the name without attributes and without a barrier (the legacy
    // serialisation, while it rebuilds members).
    void setNameRaw(ScriptAtom name) { nameWord = reinterpret_cast<uintptr_t>(name.resolved().getPointer()); }

private:
    ExtendedMemberRecord* ensureExtended(VHgc::GC* gc, const void* container);
};

static_assert(sizeof(LegacyMemberRecord) == 24);

// The member array: a collected header followed by capacity records.
class LegacyMemberArray : public VHgc::GCObject {
public:
    static LegacyMemberArray* create(VHgc::GC* gc, uint32_t capacity);
    uint32_t capacity() const { return m_capacity; }
    LegacyMemberRecord* records() { return reinterpret_cast<LegacyMemberRecord*>(this + 1); }
    LegacyMemberRecord& at(uint32_t index) { return records()[index]; }

private:
    explicit LegacyMemberArray(uint32_t capacity)
        : m_capacity(capacity)
    {
    }
    uint32_t m_capacity;
    // Keeps the records that follow the header 8-byte aligned.
    [[maybe_unused]] uint32_t m_reserved = 0;
};
