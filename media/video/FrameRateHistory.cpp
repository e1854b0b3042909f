// media/video/FrameRateHistory.cpp: frame pacing and rate measurement.
#include "media/video/FrameRateHistory.h"

#include "platform/ios/ElapsedMillis.h"
#include "runtime/gc/SystemAlloc.h"

namespace {

int64_t elapsedClock()
{
    return getElapsedMillis();
}

} // namespace

FrameRateHistory::FrameRateHistory()
    : m_clock(elapsedClock)
{
}

void FrameRateHistory::clear()
{
    m_last = 0;
    while (m_head) {
        Node* next = m_head->next;
        VHgc::systemFree(m_head);
        m_head = next;
    }
}

bool FrameRateHistory::accept(int64_t* outTime, double fps)
{
    const int64_t now = m_clock();
    if (fps > 0) {
        const double target = 1000.0 / fps;
        const uint64_t gap = uint64_t(now - m_last);
        if (double(gap) < target) {
            // A short gap still passes while the history's average, this gap
            // included, keeps to the rate: early frames make up for late ones.
            double sum = double(gap);
            int64_t count = 1;
            for (const Node* n = m_head; n; n = n->next, ++count)
                sum += double(n->interval);
            if (sum / double(count) < target)
                return false;
        }
    }
    if (outTime)
        *outTime = now;
    recordAt(now, 1, fps);
    return true;
}

void FrameRateHistory::record(uint64_t value, double fps)
{
    recordAt(m_clock(), value, fps);
}

void FrameRateHistory::recordAt(int64_t now, uint64_t value, double fps)
{
    if (m_last != 0) {
        auto* node = static_cast<Node*>(VHgc::systemAlloc(sizeof(Node)));
        *node = { m_head, uint64_t(now - m_last), value };
        m_head = node;
    }
    m_last = now;
    // Keep about a second of frames: cut after the fps-th node once a
    // non-zero one has been seen, so runs of drops keep their history.
    int64_t position = 0;
    bool seenValue = false;
    for (Node* n = m_head; n; n = n->next) {
        ++position;
        seenValue = seenValue || n->value != 0;
        if (double(position) >= fps && seenValue) {
            Node* older = n->next;
            n->next = nullptr;
            while (older) {
                Node* next = older->next;
                VHgc::systemFree(older);
                older = next;
            }
            break;
        }
    }
}

void FrameRateHistory::rates(double* frameRate, double* dataRate) const
{
    uint64_t frames = 0, span = 0, total = 0;
    for (const Node* n = m_head; n; n = n->next) {
        frames += n->value != 0;
        span += n->interval;
        total += n->value;
    }
    if (frameRate)
        *frameRate = span ? double(frames) * 1000.0 / double(span) : 0.0;
    if (dataRate)
        *dataRate = span && frames ? double(total) * 1000.0 / double(span) : 0.0;
}

int32_t FrameRateHistory::nodeCount() const
{
    int32_t count = 0;
    for (const Node* n = m_head; n; n = n->next)
        ++count;
    return count;
}
