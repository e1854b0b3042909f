// render/bitmap/filters/natives/BitmapFilterObject.h
//
// BitmapFilterObject: the native half of vexa.filters.BitmapFilter and the
// base of the ten filter classes' halves. A filter object embeds the native
// filter record its properties edit; whoever applies the filter (a display
// object's filters, BitmapData's applyFilter and generateFilterRect) asks
// the object to prepare the record, then takes it with getFilter and either
// works on it in place or stores a clone.
//
// Invariants:
//  1. getFilter answers the same record for the object's whole life; the
//     object never hands out its ownership.
//  2. A plain BitmapFilter has no record: getFilter answers null and
//     getFilterType -1, and its users refuse it as not a filter.
#pragma once

#include "render/bitmap/filters/BitmapFilter.h"
#include "runtime/vm/core/ScriptObject.h"

#include <cstdint>

namespace tvmplus {

class BitmapDataObject;
class PlayerToplevel;

class BitmapFilterObject : public ScriptObject {
public:
    BitmapFilterObject(VTable* vtable, ScriptObject* delegate)
        : ScriptObject(vtable, delegate)
    {
    }

    // The record this object edits; null for a plain BitmapFilter.
    virtual SBitmapFilter* getFilter() { return nullptr; }
    // The record's kind (FilterType); -1 without one.
    virtual int32_t getFilterType() { return -1; }
    // Readies the record before it is used on source (null when there is
    // no source bitmap); may raise. Nothing for every kind but the shader
    // filter.
    virtual void prepareFilter(BitmapDataObject* source) { (void)source; }

    PlayerToplevel* playerToplevel() const;
};

// A new script object of the record's class, made through its class with
// no arguments and then given the record's parameters, so that it reads
// back the record even where the constructor's defaults differ.
ScriptObject* createScriptObject(PlayerToplevel* toplevel, const SBitmapFilter& record);

} // namespace tvmplus
