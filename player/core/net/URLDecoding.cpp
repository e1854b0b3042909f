// player/core/net/URLDecoding.cpp: decoding of URL-encoded text.
#include "player/core/net/URLDecoding.h"

#include "platform/ios/ConvertToUtf8.h"
#include "player/core/base/VexaString.h"
#include "runtime/gc/SystemAlloc.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

// The length of the UTF-8 sequence a byte leads (1 for any other byte).
int utf8SequenceLength(uint8_t b)
{
    // Continuation bytes, 0x80 to 0xBF, count as 1 just as ASCII does, and so does 0xF8 and above.
    // For example 0xC3 gives 2 and 0xE2 gives 3.
    if (b < 0xC0)
        return 1;
    if (b < 0xE0)
        return 2;
    if (b < 0xF0)
        return 3;
    return b < 0xF8 ? 4 : 1;
}

bool isSeparator(uint8_t c)
{
    return c == '%' || c == '&' || c == '+' || c == '=';
}

// The malformed escape at p ('%' and at least one more byte) skipped: '%'
// and the next byte when that is no hexadecimal digit, else '%' and both
// bytes, never past the end of the text.
const char* skipMalformedEscape(const char* p)
{
    // The caller has already seen that p[1] is not NUL, so p + 2 is at most the terminator. "%zz"
    // loses two characters and its second 'z' is read as text.
    if (!VexaString::isHexDigit(uint8_t(p[1])))
        return p + 2;
    // "%4z" goes whole, while "%4" at the end of the text stops on the NUL.
    return p[2] ? p + 3 : p + 2;
}

std::string fromCodePage(const std::string& bytes)
{
    // The result is a system allocation that must be released here with systemFree; on null the
    // bytes are returned unconverted.
    char* utf8 = convertToUtf8(bytes.c_str(), kTextSystemCodePage, false);
    if (!utf8)
        return bytes;
    std::string converted(utf8);
    VHgc::systemFree(utf8);
    return converted;
}

void appendFromCodePage(VexaString& out, const std::string& bytes)
{
    char* utf8 = convertToUtf8(bytes.c_str(), kTextSystemCodePage, false);
    if (!utf8) {
        out.append(bytes.c_str());
        return;
    }
    out.append(utf8);
    VHgc::systemFree(utf8);
}

} // namespace

const char* decodeURLChar(const char* p, VexaString& out, const URLDecodeOptions& options)
{
    const uint8_t b = uint8_t(*p);
    if (b == 0)
        return p;
    // A lead byte takes its whole sequence along, and the bytes after it are copied as they stand,
    // so none of them is read as '+' or '%'. A NUL ends the sequence early, which keeps the
    // position inside the text.
    if (options.version >= 6 && !options.raw) {
        const int sequence = utf8SequenceLength(b);
        if (sequence != 1) {
            int i = 0;
            for (; i < sequence && p[i]; ++i)
                out.appendChar(p[i]);
            return p + i;
        }
    }
    if (b == '+') {
        out.appendChar(options.keepSeparators ? '+' : ' ');
        return p + 1;
    }
    if (b != '%') {
        out.appendChar(b);
        return p + 1;
    }
    // A lone '%' at the end is dropped. Past this test p[2] can be read, since it is at worst the
    // terminator.
    if (!p[1])
        return p + 1;
    uint8_t c = 0;
    if (VexaString::decodeHexPair(uint8_t(p[1]), uint8_t(p[2]), &c) != 2)
        return skipMalformedEscape(p);
    // This comes before the run handling, so a zero byte never starts a code-page run.
    if (c == 0 && (options.version > 8 || options.keepNul)) {
        out.appendN(p, 3);
        return p + 3;
    }
    // "%26" stays "%26" here, so that a later split at '&' can tell it from a real separator.
    if (options.keepSeparators && isSeparator(c)) {
        out.appendN(p, 3);
        return p + 3;
    }
    if (!options.codePageRuns || c == 0) {
        out.appendChar(c);
        return p + 3;
    }
    // A run of escapes: the bytes of one code-page text.
    std::string run(1, char(c));
    const char* q = p + 3;
    // The run ends at the first character that is not '%', or at a '%' that ends the text, which
    // the next call then drops.
    while (q[0] == '%' && q[1]) {
        uint8_t next = 0;
        if (VexaString::decodeHexPair(uint8_t(q[1]), uint8_t(q[2]), &next) != 2)
            return skipMalformedEscape(q); // the bytes collected so far are dropped
        // q still points at this escape, so the bytes before it are converted now and the next
        // call decodes the escape by the single-unit rules above.
        if (next == 0 || (options.keepSeparators && isSeparator(next)))
            break;
        run += char(next);
        q += 3;
    }
    appendFromCodePage(out, run);
    return q;
}

void decodeURLText(const char* text, VexaString& out, const URLDecodeOptions& options)
{
    if (!text)
        return;
    // The loop ends because each call on a non-NUL byte moves at least one byte forward and none
    // passes the terminator.
    for (const char* p = text; *p;)
        p = decodeURLChar(p, out, options);
}

std::string unescapeMultiByteText(const std::string& text, bool convertRuns, bool convertAll)
{
    std::string out;
    const size_t length = text.size();
    size_t i = 0;
    while (i < length) {
        if (text[i] != '%') {
            out += text[i++];
            continue;
        }
        // A run of whole escapes is one text's bytes.
        std::string run;
        // The bound i + 2 < length keeps both digits inside the text. "%41%42c" collects "AB" and
        // leaves i at 'c'. Whole runs are gathered because one multi-byte character may be spread
        // over several escapes.
        while (i + 2 < length && text[i] == '%' && VexaString::isHexDigit(uint8_t(text[i + 1]))
            && VexaString::isHexDigit(uint8_t(text[i + 2]))) {
            // The first digit is the high half: "%4A" gives 4 * 16 + 10 = 74, the letter 'J'.
            run += char(VexaString::hexCharValue(uint8_t(text[i + 1])) * 16
                + VexaString::hexCharValue(uint8_t(text[i + 2])));
            i += 3;
        }
        if (!run.empty()) {
            out += convertRuns ? fromCodePage(run) : run;
            continue;
        }
        // Reached only when the '%' at i begins no whole escape. "%zz" advances by 2 and keeps the
        // last 'z', "%4z" advances by 3, and the minimum stops a short escape at the end.
        const bool firstIsDigit = i + 1 < length && VexaString::isHexDigit(uint8_t(text[i + 1]));
        i = std::min(length, i + (firstIsDigit ? 3 : 2));
    }
    return convertAll ? fromCodePage(out) : out;
}

bool isPrintCommand(const char* url)
{
    return VexaString::matchPrefixAfterSpace(url, "Print:")
        || VexaString::matchPrefixAfterSpace(url, "PrintAsBitmap:");
}

std::string decodeUploadVariable(const std::string& text, int32_t version, bool codePage)
{
    VexaString decoded;
    URLDecodeOptions options;
    options.version = version;
    options.codePageRuns = codePage;
    decodeURLText(text.c_str(), decoded, options);
    // The length is passed along so that the result does not depend on a terminator; a null buffer
    // becomes an empty string.
    return decoded.c_str() ? std::string(decoded.c_str(), size_t(decoded.length())) : std::string();
}
