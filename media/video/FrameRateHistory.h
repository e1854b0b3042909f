// media/video/FrameRateHistory.h
//
// FrameRateHistory: the recent frame arrivals of a media source, newest
// first, about one second of them. It decides whether a frame arriving now
// may be taken at a target rate and measures frame and data rates. It does
// no locking; the holder's lock covers it.
#pragma once

#include <cstdint>

class FrameRateHistory {
public:
    // Milliseconds; the process's elapsed clock unless a test gives its own.
    using Clock = int64_t (*)();

    FrameRateHistory();
    explicit FrameRateHistory(Clock clock)
        : m_clock(clock)
    {
    }
    ~FrameRateHistory() { clear(); }
    FrameRateHistory(const FrameRateHistory&) = delete;
    FrameRateHistory& operator=(const FrameRateHistory&) = delete;

    void clear();
    // Whether a frame arriving now may be taken at fps; a taken frame is
    // recorded with value 1 and its time written to outTime (when given).
    // A rate of 0 or less sets no limit.
    bool accept(int64_t* outTime, double fps);
    // value: 1 taken, 0 dropped, or a byte count.
    void record(uint64_t value, double fps);
    void rates(double* frameRate, double* dataRate) const;

    int64_t last() const { return m_last; }
    int32_t nodeCount() const;

private:
    struct Node {
        Node* next;
        uint64_t interval;
        uint64_t value;
    };
    void recordAt(int64_t now, uint64_t value, double fps);

    Clock m_clock;
    Node* m_head = nullptr;
    // 0: nothing recorded yet.
    int64_t m_last = 0;
};
