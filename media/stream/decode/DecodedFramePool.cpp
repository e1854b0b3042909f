// media/stream/decode/DecodedFramePool.cpp
#include "media/stream/decode/DecodedFramePool.h"

DecodedFramePool::DecodedFramePool(MediaDecoder* owner, uint32_t capacity)
    : m_capacity(capacity)
    , m_owner(owner)
{
    m_ready.reserve(8);
    m_free.reserve(8);
    for (uint32_t i = 0; i < capacity; ++i)
        m_free.push_back(new DecodedFrame {});
}

DecodedFramePool::~DecodedFramePool()
{
    for (auto* list : { &m_ready, &m_free })
        for (DecodedFrame* record : *list) {
            if (m_owner && !record->empty())
                m_owner->releaseFrame(*record);
            delete record;
        }
}

void DecodedFramePool::giveBack(DecodedFrame* record)
{
    *record = DecodedFrame {};
    m_free.push_back(record);
}

bool DecodedFramePool::put(const DecodedFrame& frame, int32_t now)
{
    std::vector<DecodedFrame> unshown;
    bool stored = false;
    {
        TMutex::Hold hold(m_lock);
        while (!m_ready.empty() && m_ready.back() && m_ready.back()->time >= frame.time) {
            unshown.push_back(*m_ready.back());
            giveBack(m_ready.back());
            m_ready.pop_back();
        }
        if (m_ready.size() <= m_capacity && !m_free.empty()) {
            DecodedFrame* record = m_free.back();
            m_free.pop_back();
            *record = frame;
            m_ready.push_back(record);
            collectLate(now, unshown);
            stored = true;
        }
    }
    releaseAll(unshown);
    return stored;
}

void DecodedFramePool::collectLate(int32_t now, std::vector<DecodedFrame>& late)
{
    while (m_ready.size() >= 2 && now >= m_ready[1]->time) {
        late.push_back(*m_ready.front());
        giveBack(m_ready.front());
        m_ready.erase(m_ready.begin());
        ++m_dropped;
    }
}

void DecodedFramePool::releaseAll(std::vector<DecodedFrame>& frames)
{
    // Outside the pool's lock: releaseFrame takes the decoder lock, which
    // the video thread holds while it puts pictures here.
    if (m_owner)
        for (DecodedFrame& frame : frames)
            m_owner->releaseFrame(frame);
}

void DecodedFramePool::dropLate(int32_t now)
{
    std::vector<DecodedFrame> late;
    {
        TMutex::Hold hold(m_lock);
        collectLate(now, late);
    }
    releaseAll(late);
}

bool DecodedFramePool::take(int32_t now, DecodedFrame& out, bool force)
{
    std::vector<DecodedFrame> late;
    bool taken = false;
    {
        TMutex::Hold hold(m_lock);
        if (!m_ready.empty() && now != kAnyFrameTime)
            collectLate(now, late);
        if (!m_ready.empty()) {
            int64_t due = (int64_t(m_ready.front()->time) + m_lastTakenTime) >> 1;
            if (now == kAnyFrameTime || force || now >= due) {
                DecodedFrame* first = m_ready.front();
                m_ready.erase(m_ready.begin());
                out = *first;
                m_lastTakenTime = first->time;
                giveBack(first);
                taken = true;
            }
        }
    }
    releaseAll(late);
    return taken;
}

void DecodedFramePool::flush()
{
    std::vector<DecodedFrame> unshown;
    {
        TMutex::Hold hold(m_lock);
        for (DecodedFrame* record : m_ready) {
            unshown.push_back(*record);
            giveBack(record);
        }
        m_ready.clear();
        m_lastTakenTime = 0;
    }
    releaseAll(unshown);
}
bool DecodedFramePool::hasFreeRecord()
{
    TMutex::Hold hold(m_lock);
    return !m_free.empty();
}

uint32_t DecodedFramePool::droppedCount()
{
    TMutex::Hold hold(m_lock);
    return m_dropped;
}

uint32_t DecodedFramePool::readyCount()
{
    TMutex::Hold hold(m_lock);
    return uint32_t(m_ready.size());
}
