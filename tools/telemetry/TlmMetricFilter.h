// tools/telemetry/TlmMetricFilter.h
//
// TlmMetricFilter: which metric names the host wants, as a tree of dotted
// segments under the root "*", each node on or off. A name's state is that
// of the deepest node whose path is a prefix of the name by whole segments.
// The change counter lets an untouched filter pass everything unwalked; the
// cache answers repeated names until the next change. Patterns deeper than
// kMaxSegments are refused: building and walking the tree costs a level of
// native stack per segment.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TlmMetricFilter {
public:
    static constexpr int kMaxSegments = 32;

    TlmMetricFilter();
    ~TlmMetricFilter();

    // False (and nothing changed) for a pattern of too many segments.
    bool set(std::string_view pattern, bool state);
    bool lookup(std::string_view name) const;
    bool lookupCached(const char* name);
    int32_t changeCounter() const { return m_changes; }
    // Pattern texts, 32 per node, 8 per cached name, and 80.
    uint32_t sizeEstimate() const;

    static int segmentCount(std::string_view pattern);

private:
    struct Node;
    enum class Match { None, Exact, Prefix };
    enum class Outcome { None, Exact, Added };

    Match match(const Node& node, std::string_view name, bool root) const;
    int decide(const std::vector<std::unique_ptr<Node>>& list, std::string_view name) const;
    Outcome setAt(Node& node, std::string_view name, bool root, bool state, bool& changed, bool& collapsing);
    std::unique_ptr<Node> chain(std::string_view pattern, bool parentState, bool state) const;
    static bool collapse(Node& node);
    static uint32_t sizeOf(const Node& node);

    std::unique_ptr<Node> m_root;
    struct Cached {
        bool state;
        int32_t version;
    };
    std::unordered_map<std::string, Cached> m_cache;
    int32_t m_changes = 0;
};
