// platform/linux/webview/fuzz/HtmlPagesFuzz.cpp: any bytes as a page. They are
// tokenized, built into a page, laid out at a width the first byte picks
// and painted into a small target; none of it may fault, hang or write
// outside the target.
#include "platform/linux/webview/HtmlPage.h"
#include "platform/linux/webview/PageLayout.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static webpage::PageFonts fonts;
    const int32_t width = 1 + data[0] % 200;
    const std::string_view page(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<webpage::Token> tokens;
    webpage::tokenizeInto(page, tokens);
    const webpage::Document doc = webpage::parseDocument(page);
    static const webpage::Image image { 3, 2, std::vector<uint32_t>(6, 0x80402010) };
    const webpage::Layout layout = webpage::layoutDocument(
        doc, width, fonts, [](const std::string& src) { return src.size() % 2 ? &image : nullptr; });
    std::vector<uint32_t> pixels(size_t(width) * 64);
    webpage::paintLayout(layout, fonts, pixels.data(), width, 64, width);
    return 0;
}
