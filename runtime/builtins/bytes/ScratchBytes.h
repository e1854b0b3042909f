// runtime/builtins/bytes/ScratchBytes.h
//
// ScratchBytes: a temporary native buffer that may fail to be had (null
// bytes() then, for the caller to raise MemoryError) and is freed when it
// goes out of scope, also when an error unwinds through it.
#pragma once

#include <cstdint>

#include "runtime/gc/FixedMalloc.h"

namespace tvmplus {

class ScratchBytes {
public:
    explicit ScratchBytes(uint64_t size)
    {
        if (size && size <= VHgc::FixedMalloc::kMaxLargeAlloc)
            m_bytes = static_cast<uint8_t*>(
                VHgc::FixedMalloc::instance()->alloc(size_t(size), VHgc::FixedMalloc::kCanFail));
    }
    ~ScratchBytes() { VHgc::FixedMalloc::instance()->free(m_bytes); }
    ScratchBytes(const ScratchBytes&) = delete;
    ScratchBytes& operator=(const ScratchBytes&) = delete;

    uint8_t* bytes() const { return m_bytes; }

private:
    uint8_t* m_bytes = nullptr;
};

} // namespace tvmplus
