// render/software/drawing/BitmapSource.cpp: the registered BitmapData
// resolver and bitmap fills from script values.
#include "render/software/drawing/BitmapSource.h"

#include <atomic>

namespace graphics {

namespace {

// Holds the one resolver shared by the whole process and uses it to turn a script bitmap into a
// fill or an error. The pointer is atomic, so it can be set on one thread while another reads it.
std::atomic<BitmapResolver> g_resolver { nullptr };

} // namespace

void setBitmapResolver(BitmapResolver resolver)
{
    g_resolver.store(resolver);
}

BitmapResolver bitmapResolver()
{
    return g_resolver.load();
}

GraphicsError bitmapStyleOf(SObject* node, bool isLine, tvmplus::BitmapDataObject* bitmap,
    const ScriptMatrix* matrix, bool repeat, bool smooth)
{
    // Tested before the bitmap: without a node even a null bitmap gives the default result, not
    // error 2007.
    if (!node)
        return {};
    if (!bitmap)
        return GraphicsError { kNullParameter, "bitmap" };
    // Loaded once into a local, so the null test and the call use the same pointer even if another
    // resolver is stored in between.
    const BitmapResolver resolve = bitmapResolver();
    const BitmapLookup found = resolve ? resolve(bitmap) : BitmapLookup { BitmapLookup::kNotBitmapData };
    switch (found.status) {
    case BitmapLookup::kNull:
        return GraphicsError { kNullParameter, "bitmap" };
    case BitmapLookup::kFound:
        // A lookup that reports kFound but has no core falls through to the invalid bitmap error.
        if (found.core)
            return bitmapStyle(node, isLine, found.core, matrix, repeat, smooth);
        break;
    default:
        break;
    }
    return GraphicsError { kInvalidBitmapData, nullptr };
}

} // namespace graphics
