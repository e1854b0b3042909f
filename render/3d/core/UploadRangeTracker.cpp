// render/3d/core/UploadRangeTracker.cpp
#include "render/3d/core/UploadRangeTracker.h"

// Starts with the whole buffer as one missing range, or none for an empty buffer, and cuts each
// accepted upload out of the list until nothing is left.
void UploadRangeTracker::reset(int32_t total)
{
    m_total = total;
    m_missing.clear();
    if (total > 0)
        m_missing.push_back({ 0, total });
}

bool UploadRangeTracker::markUploaded(int32_t start, int32_t count)
{
    // 64-bit sums: a start near the top of the range must not wrap into it.
    if (start < 0 || count < 0 || start > m_total || int64_t(start) + count > m_total)
        return false;
    if (count == 0)
        return true;
    const int32_t end = start + count;
    std::vector<Range> kept;
    // One upload can split at most one range: [0, 10) less [3, 5) leaves [0, 3) and [5, 10).
    kept.reserve(m_missing.size() + 1);
    for (const Range& r : m_missing) {
        if (r.end <= start || r.start >= end) {
            kept.push_back(r);
            continue;
        }
        if (r.start < start)
            kept.push_back({ r.start, start });
        if (r.end > end)
            kept.push_back({ end, r.end });
    }
    m_missing.swap(kept);
    return true;
}
