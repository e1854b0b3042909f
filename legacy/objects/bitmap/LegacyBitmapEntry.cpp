// legacy/objects/bitmap/LegacyBitmapEntry.cpp: the start-up registration
// of the legacy bitmap data and filter classes with the dispatcher table,
// and of the displacement filter's reader of legacy map bitmaps.
#include "legacy/objects/NativeDispatcherTable.h"
#include "legacy/objects/bitmap/LegacyBitmapNatives.h"
#include "render/bitmap/bitmapdata/BitmapDataMap.h"
#include "render/bitmap/filters/FilterArguments.h"

#include <memory>

namespace {

std::shared_ptr<DisplacementMap> legacyMapOf(CorePlayer* player, ScriptAtom value)
{
    BitmapDataCore* core = nativeBitmapOfValue(player, value);
    return core && core->hasPixels() ? std::make_shared<BitmapDataMap>(core) : nullptr;
}

} // namespace

void installLegacyBitmapNatives()
{
    static constexpr struct {
        uint32_t classNumber;
        LegacyNativeDispatcher dispatcher;
    } kRows[] = {
        { kNativeClassBitmapData, bitmapDataNative },
        { kNativeClassDropShadowFilter, dropShadowFilterNative },
        { kNativeClassBlurFilter, blurFilterNative },
        { kNativeClassGlowFilter, glowFilterNative },
        { kNativeClassBevelFilter, bevelFilterNative },
        { kNativeClassGradientFilters, gradientFilterNative },
        { kNativeClassConvolutionFilter, convolutionFilterNative },
        { kNativeClassColorMatrixFilter, colorMatrixFilterNative },
        { kNativeClassDisplacementMapFilter, displacementMapFilterNative },
        { kNativeClassFilterClone, filterCloneNative },
        { kNativeClassDrawing, drawingNative },
        { kNativeClassMovieClip, movieClipNative },
    };
    for (const auto& row : kRows)
        registerNativeDispatcher(row.classNumber, row.dispatcher);
    setLegacyDisplacementMapReader(legacyMapOf);
}
