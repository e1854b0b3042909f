// tools/telemetry/TlmMetricFilter.cpp
#include "tools/telemetry/TlmMetricFilter.h"

#include <cstring>

struct TlmMetricFilter::Node {
    std::string segment;
    bool enabled;
    // Children, first child first.
    std::vector<std::unique_ptr<Node>> children;
};

namespace {

// A final "*" and a "." right before it, or a final "." alone, do not count.
size_t effectiveLength(std::string_view name)
{
    size_t n = name.size();
    if (n && name[n - 1] == '*') {
        --n;
        if (n && name[n - 1] == '.')
            --n;
    } else if (n && name[n - 1] == '.') {
        --n;
    }
    return n;
}

} // namespace

TlmMetricFilter::TlmMetricFilter()
    : m_root(std::make_unique<Node>(Node { "*", true, {} }))
{
}

TlmMetricFilter::~TlmMetricFilter() = default;

int TlmMetricFilter::segmentCount(std::string_view pattern)
{
    int n = 1;
    for (char c : pattern)
        n += c == '.';
    return n;
}

TlmMetricFilter::Match TlmMetricFilter::match(const Node& node, std::string_view name, bool root) const
{
    if (root)
        return !name.empty() && name[0] == '*' ? Match::Exact : Match::Prefix;
    const size_t l = node.segment.size();
    const size_t effective = effectiveLength(name);
    if (effective < l || name.compare(0, l, node.segment) != 0)
        return Match::None;
    if (effective == l)
        return Match::Exact;
    return name[l] == '.' ? Match::Prefix : Match::None;
}

// 1 or 0 when a node of the list decides, -1 when none matches.
int TlmMetricFilter::decide(const std::vector<std::unique_ptr<Node>>& list, std::string_view name) const
{
    for (const auto& node : list) {
        const Match m = match(*node, name, false);
        if (m == Match::None)
            continue;
        if (m == Match::Prefix && !node->children.empty()) {
            const int below = decide(node->children, name.substr(node->segment.size() + 1));
            if (below >= 0)
                return below;
        }
        return node->enabled ? 1 : 0;
    }
    return -1;
}

bool TlmMetricFilter::lookup(std::string_view name) const
{
    if (match(*m_root, name, true) == Match::Exact)
        return m_root->enabled;
    const int below = decide(m_root->children, name);
    return below >= 0 ? below == 1 : m_root->enabled;
}

bool TlmMetricFilter::lookupCached(const char* name)
{
    std::string key(name);
    for (char& c : key)
        if (c >= 'A' && c <= 'Z')
            c = char(c + 32);
    auto it = m_cache.find(key);
    if (it != m_cache.end() && it->second.version == m_changes)
        return it->second.state;
    const bool state = lookup(name);
    m_cache[key] = Cached { state, m_changes };
    return state;
}

std::unique_ptr<TlmMetricFilter::Node> TlmMetricFilter::chain(
    std::string_view pattern, bool parentState, bool state) const
{
    const size_t dot = pattern.find('.');
    if (dot != std::string_view::npos && dot + 1 < pattern.size() && pattern[dot + 1] != '*') {
        auto node = std::make_unique<Node>(Node { std::string(pattern.substr(0, dot)), parentState, {} });
        node->children.push_back(chain(pattern.substr(dot + 1), parentState, state));
        return node;
    }
    return std::make_unique<Node>(Node { std::string(pattern.substr(0, dot)), state, {} });
}

bool TlmMetricFilter::collapse(Node& node)
{
    for (const auto& child : node.children)
        if (child->enabled != node.enabled || !child->children.empty())
            return false;
    node.children.clear();
    return true;
}

TlmMetricFilter::Outcome TlmMetricFilter::setAt(
    Node& node, std::string_view name, bool root, bool state, bool& changed, bool& collapsing)
{
    const Match m = match(node, name, root);
    if (m == Match::None)
        return Outcome::None;
    if (m == Match::Exact) {
        if (node.enabled != state || !node.children.empty())
            changed = true;
        node.children.clear();
        node.enabled = state;
        collapsing = changed;
        return Outcome::Exact;
    }
    const std::string_view rest = root ? name : name.substr(node.segment.size() + 1);
    Outcome below = Outcome::None;
    for (auto& child : node.children) {
        below = setAt(*child, rest, false, state, changed, collapsing);
        if (below != Outcome::None)
            break;
    }
    if (below == Outcome::None) {
        node.children.insert(node.children.begin(), chain(rest, node.enabled, state));
        changed = true;
        return Outcome::Added;
    }
    if (below == Outcome::Exact && collapsing)
        collapsing = collapse(node);
    return below;
}

bool TlmMetricFilter::set(std::string_view pattern, bool state)
{
    if (segmentCount(pattern) > kMaxSegments)
        return false;
    bool changed = false, collapsing = false;
    setAt(*m_root, pattern, true, state, changed, collapsing);
    if (changed)
        ++m_changes;
    return true;
}

uint32_t TlmMetricFilter::sizeOf(const Node& node)
{
    uint32_t size = uint32_t(node.segment.size()) + 32;
    for (const auto& child : node.children)
        size += sizeOf(*child);
    return size;
}

uint32_t TlmMetricFilter::sizeEstimate() const
{
    return sizeOf(*m_root) + 8 * uint32_t(m_cache.size()) + 80;
}
