// player/core/platform/ConfigDomainList.h
//
// ConfigDomainList: a list of texts from configuration lines (domains,
// hosts, movie paths), newest first: each line pushes its value onto the
// front.
#pragma once

#include "player/core/base/VexaString.h"

#include <forward_list>

class ConfigDomainList {
public:
    void pushFront(const char* text) { m_items.emplace_front(text); }
    void clear() { m_items.clear(); }
    bool empty() const { return m_items.empty(); }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    std::forward_list<VexaString> m_items;
};
