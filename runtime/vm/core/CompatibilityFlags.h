// runtime/vm/core/CompatibilityFlags.h
//
// CompatibilityFlags: the behaviour switches of content of one version, a
// collected record of 24 bits (low 16 first, then bits 16 to 23). Code that
// behaves differently for older content reads the bits of the running
// code's record (TvmCore::currentCompatibilityFlags).
//
// The core makes the record (TvmCore::createCompatibilityFlags); a host may
// derive a longer record that carries further bits of its own after these.
// Records hold no collected pointers.
#pragma once

#include <cstdint>

#include "runtime/gc/GCObject.h"

namespace tvmplus {

// The host's display timer restarts when the application becomes active
// and slows when it resigns (bit 22; no version row of the core sets it,
// so only a record a host derives or sets can carry it).
inline constexpr uint32_t kCompatRestartDisplayOnActivation = uint32_t(1) << 22;

class CompatibilityFlags : public VHgc::GCObject {
public:
    explicit CompatibilityFlags(uint32_t bits)
        : m_low(uint16_t(bits))
        , m_high(uint8_t(bits >> 16))
    {
    }

    // The switches of content of version: the OR of every row the version
    // reaches (versions below 2 have none).
    static uint32_t bitsForVersion(int32_t version);

    uint32_t bits() const { return uint32_t(m_low) | uint32_t(m_high) << 16; }
    bool has(uint32_t flag) const { return (bits() & flag) != 0; }

private:
    uint16_t m_low;
    uint8_t m_high;
};

} // namespace tvmplus
