// render/bitmap/filters/natives/FilterObjectsEntry.cpp: a display
// object's filter list to and from script filter objects.
#include "render/bitmap/filters/natives/FilterObjectsEntry.h"

#include "player/core/vm/PlayerToplevel.h"
#include "player/display/natives/DisplayFilterHooks.h"
#include "render/bitmap/filters/FilterListEntry.h"
#include "render/bitmap/filters/natives/BitmapFilterObject.h"
#include "render/bitmap/filters/natives/ShaderFilterRuntime.h"
#include "render/software/filters/FilterList.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/TvmCore.h"

#include <memory>

namespace {

using tvmplus::ArrayObject;
using tvmplus::PlayerToplevel;

constexpr int32_t kIncorrectTypeError = 2005;

ArrayObject* toArray(PlayerToplevel* toplevel, const FilterList* list)
{
    ArrayObject* out = tvmplus::arrayClassOf(toplevel)->newArray(0);
    uint32_t i = 0;
    // Every filter a list holds is a bitmap filter.
    for (ListedFilter* listed = list ? list->first() : nullptr; listed; listed = listed->nextFilter) {
        tvmplus::ScriptObject* object
            = tvmplus::createScriptObject(toplevel, *static_cast<const SBitmapFilter*>(listed));
        out->setUintProperty(i++, object ? object->toAtom() : tvmplus::kNullObjectAtom);
    }
    return out;
}

tvmplus::BitmapFilterObject* asFilterObject(tvmplus::Atom value)
{
    if (!tvmplus::atomIsObject(value))
        return nullptr;
    return dynamic_cast<tvmplus::BitmapFilterObject*>(tvmplus::atomPointer<tvmplus::ScriptObject>(value));
}

// A list under construction is freed when an element raises.
FilterList* fromArray(PlayerToplevel* toplevel, ArrayObject* value)
{
    auto list = std::make_unique<FilterList>();
    const uint32_t length = value ? value->getLengthProperty() : 0;
    for (uint32_t i = 0; i < length; ++i) {
        tvmplus::BitmapFilterObject* filter = asFilterObject(value->getUintProperty(i));
        // A plain BitmapFilter has no record and counts as no filter.
        if (!filter || !filter->getFilter()) {
            tvmplus::TvmCore* core = toplevel->core();
            toplevel->throwArgumentError(
                kIncorrectTypeError, core->internStringLatin1("0"), core->internStringLatin1("Filter"));
        }
        filter->prepareFilter(nullptr);
        list->append(filter->getFilter()->clone());
    }
    return list.release();
}

int32_t count(const FilterList* list)
{
    return list ? list->count() : 0;
}

} // namespace

void installFilterObjects()
{
    // The lists a node keeps are made and freed through the filter-list
    // hooks, which the records' reader installs.
    installFilterListReader();
    tvmplus::DisplayFilterHooks hooks;
    hooks.toArray = toArray;
    hooks.fromArray = fromArray;
    hooks.count = count;
    tvmplus::setDisplayFilterHooks(hooks);
    tvmplus::installShaderFilterInterpreter();
}
