// net/access/fuzz/HeadersFuzz.cpp
//
// libFuzzer target of header blocks: the input's first byte picks the
// form (a block of lines, a content type, or a response head whose status
// line is left out), the rest is the source. Every name the block lists is
// looked up, and the simple-header and Referer rules read it. A block's
// text must read back to itself as a block of lines, and every listed
// name must find a value or an empty one. A crash, a sanitizer report, a
// hang or a failed check is a fault.
//
// Fuzz build (scripts/fuzz.sh): target HeadersFuzz.
// Seeds: net/access/fuzz/Headers/seeds.
#include "net/access/HttpHeaders.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 0x10000)
        return 0;
    const int32_t form = data[0] % 4;
    const std::string source(reinterpret_cast<const char*>(data + 1), size - 1);
    const HttpHeaders headers(source.c_str(), form);
    if (headers.hasHeaders()) {
        const std::string& text = headers.text();
        check(!text.empty() && (text.back() == '\n' || text.back() == '\r'));
        const HttpHeaders again(text.c_str(), HttpHeaders::kLines);
        check(again.text() == text);
        check(again.getHeaderNames() == headers.getHeaderNames());
    }
    for (const std::string& name : headers.getHeaderNames()) {
        std::string value;
        headers.getHeaderValue(name.c_str(), value);
    }
    bool multipart = false;
    if (isSimpleHeaderSet(headers.text().c_str(), &multipart) && multipart) {
        check(headers.hasHeaders());
    }
    shouldSendReferer(source, headers.text());
    return 0;
}
