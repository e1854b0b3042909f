// runtime/vm/core/tests/MirroredUnits.h
//
// A read-only run of `count` equal UTF-16 units, as long as the length
// limits need (over a gigabyte), in little physical memory: one 1 MiB
// buffer of the unit is mapped again and again, side by side, over one
// reserved range.
#pragma once

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tvmplus {

class MirroredUnits {
public:
    MirroredUnits(int32_t count, char16_t unit)
        : m_count(count)
    {
        const size_t chunks = (size_t(count) * sizeof(char16_t) + kChunkBytes - 1) / kChunkBytes;
        m_bytes = chunks * kChunkBytes;
        const int fd = memfd_create("mirrored-units", 0);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(ftruncate(fd, off_t(kChunkBytes)), 0);
        const std::vector<char16_t> chunk(kChunkBytes / sizeof(char16_t), unit);
        EXPECT_EQ(pwrite(fd, chunk.data(), kChunkBytes, 0), ssize_t(kChunkBytes));
        void* range = mmap(nullptr, m_bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        EXPECT_NE(range, MAP_FAILED);
        m_base = static_cast<char*>(range);
        for (size_t k = 0; k < chunks; ++k)
            EXPECT_NE(mmap(m_base + k * kChunkBytes, kChunkBytes, PROT_READ, MAP_SHARED | MAP_FIXED, fd, 0),
                MAP_FAILED);
        close(fd);
    }
    ~MirroredUnits() { munmap(m_base, m_bytes); }
    MirroredUnits(const MirroredUnits&) = delete;
    MirroredUnits& operator=(const MirroredUnits&) = delete;

    const char16_t* units() const { return reinterpret_cast<const char16_t*>(m_base); }
    int32_t count() const { return m_count; }

private:
    static constexpr size_t kChunkBytes = size_t(1) << 20;
    int32_t m_count;
    size_t m_bytes = 0;
    char* m_base = nullptr;
};

} // namespace tvmplus
