// render/3d/core/UploadRangeTracker.h
//
// UploadRangeTracker: the parts of a buffer that were never uploaded, as
// ascending half-open ranges. A buffer with any range left is refused by
// the draw-state validation.
#pragma once

#include <cstdint>
#include <vector>

class UploadRangeTracker {
public:
    struct Range {
        int32_t start;
        int32_t end;
    };

    // The whole buffer [0, total) is missing.
    void reset(int32_t total);
    // Removes [start, start + count); false (nothing changed) for a range
    // outside the buffer.
    bool markUploaded(int32_t start, int32_t count);
    bool complete() const { return m_missing.empty(); }
    int32_t total() const { return m_total; }
    const std::vector<Range>& missing() const { return m_missing; }

private:
    int32_t m_total = 0;
    std::vector<Range> m_missing;
};
