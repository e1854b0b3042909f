// legacy/objects/text/LegacyTextEntry.cpp: the start-up registration of
// the legacy text classes with the dispatcher table.
#include "legacy/objects/text/LegacyTextNatives.h"

void installLegacyTextNatives()
{
    static constexpr struct {
        uint32_t classNumber;
        LegacyNativeDispatcher dispatcher;
    } kRows[] = {
        { kNativeClassTextFormat, textFormatNative },
        { kNativeClassTextField, textFieldNative },
        { kNativeClassStyleSheet, styleSheetNative },
        { kNativeClassTextSnapshot, textSnapshotNative },
    };
    for (const auto& row : kRows)
        registerNativeDispatcher(row.classNumber, row.dispatcher);
}
