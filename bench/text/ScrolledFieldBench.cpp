// bench/text/ScrolledFieldBench.cpp
//
// Drawing a field of 2,000 lines in a device font (measured by the font
// engine): scrolled to its middle in a box of ten lines, beside the same
// text in a box tall enough to draw every line. A
// scrolled field draws only the lines of its window, so its time stays
// that of its ten lines whatever the text's length. Items are lines drawn.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSmoke.h"
#include "platform/ios/text/CTDeviceTextContext.h"
#include "player/movie/ScriptPlayer.h"
#include "text/classic/EditTextCharacter.h"
#include "text/classic/RichEdit.h"

namespace {

constexpr int32_t kLineTwips = 280; // a line of 12-point text, leading included

struct LongField {
    ScriptPlayer movie { nullptr };
    std::vector<uint8_t> record { uint8_t(RichEdit::kMultiline), 0, 0 }; // device fonts
    std::unique_ptr<RichEdit> field;

    LongField(int32_t lines, int32_t shownLines)
    {
        installPlatformTextRenderer();
        movie.setVersion(RichEdit::kNewestVersion);
        EditTextCharacter character;
        character.bounds = SRECT { 0, 8000, 0, shownLines * kLineTwips + 80 };
        character.data = record.data();
        character.length = int32_t(record.size());
        character.movie = &movie;
        field = std::make_unique<RichEdit>(nullptr, nullptr, character);
        field->currentCharFormat.setFace("Liberation Sans", RichEdit::kNewestVersion);
        field->currentCharFormat.size = -240;
        field->savedCharFormat = field->currentCharFormat;
        // A field without a node takes its box from the caller.
        field->setTextBounds(character.bounds);
        std::string text;
        for (int32_t i = 0; i < lines; ++i)
            text += "line " + std::to_string(i) + "\r";
        field->setHtmlText(text.c_str(), false);
    }
};

void BM_DrawScrolledToItsMiddle(benchmark::State& state)
{
    const int32_t lines = int32_t(vhbench::smokeOr(2000, 100));
    LongField text(lines, 10);
    text.field->setScrollV(lines / 2);
    for (auto _ : state)
        text.field->drawField(nullptr, nullptr, nullptr, nullptr);
    state.SetItemsProcessed(int64_t(state.iterations()) * 10);
    state.counters["scrollV"] = double(text.field->scrollV);
}
BENCHMARK(BM_DrawScrolledToItsMiddle)->Unit(benchmark::kMicrosecond);

void BM_DrawEveryLine(benchmark::State& state)
{
    const int32_t lines = int32_t(vhbench::smokeOr(2000, 100));
    LongField text(lines, lines + 1);
    for (auto _ : state)
        text.field->drawField(nullptr, nullptr, nullptr, nullptr);
    state.SetItemsProcessed(int64_t(state.iterations()) * lines);
}
BENCHMARK(BM_DrawEveryLine)->Unit(benchmark::kMicrosecond);

} // namespace
