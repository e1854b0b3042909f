// render/software/filters/ListedFilter.h
//
// ListedFilter: a bitmap filter as a filter list sees it: the list's
// links, its kind, a copy and a comparison. The bitmap filters derive
// their records from it; the list owns what it links and deletes it
// through the virtual destructor.
#pragma once

#include "render/software/surfaces/RenderResourceList.h"

#include <cstdint>

class ListedFilter : public RenderResourceNode {
public:
    // The filter kind (0 to 7 are the identifiers of movie records).
    virtual int32_t filterType() const = 0;
    // The kind byte of the legacy script class (28 to 36).
    virtual int32_t classNumber() const = 0;
    // The script class's qualified name.
    virtual const char* className() const = 0;
    // A filter of the same kind and parameters, without links.
    virtual ListedFilter* clone() const = 0;
    // Same kind and parameters; other is a filter of any kind.
    virtual bool sameAs(const ListedFilter& other) const = 0;

    // Links of the FilterList that owns the filter.
    ListedFilter* nextFilter = nullptr;
    ListedFilter* prevFilter = nullptr;

protected:
    ListedFilter()
        : RenderResourceNode(nullptr)
    {
    }
};
