// The timelines the player placed and owns.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

class ScriptThread;

// Kept in the order they were placed, which their teardown keeps; any one
// is taken out without a search, since content that makes and drops many
// clips (a row of thumbnails) leaves thousands placed ahead of each one
// that goes. Each timeline keeps its own slot (ScriptThread::placedSlot):
// a hash of the slots cost a page of thumbnails more than the placing.
class PlacedTimelines {
public:
    PlacedTimelines();
    ~PlacedTimelines();
    PlacedTimelines(const PlacedTimelines&) = delete;
    PlacedTimelines& operator=(const PlacedTimelines&) = delete;

    ScriptThread* adopt(std::unique_ptr<ScriptThread> thread);
    // The timeline, out of the list; null when the list does not hold it.
    std::unique_ptr<ScriptThread> take(const ScriptThread* thread);
    size_t size() const { return m_live; }
    // The list is empty before the first timeline ends (in placing order),
    // so a teardown that starts a collection finds nothing half taken.
    void clear();

private:
    std::vector<std::unique_ptr<ScriptThread>> m_owned; // null where taken out
    size_t m_live = 0;
};
