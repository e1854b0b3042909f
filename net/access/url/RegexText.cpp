// net/access/url/RegexText.cpp: regular expressions over byte strings.
#include "net/access/url/RegexText.h"

// Wraps the 8-bit PCRE2 library; each call compiles its pattern, runs it and frees everything
// again, so nothing is cached between calls. match, split and replace build a Matcher on the
// stack, check ok() and then call run, reading the offsets before another run overwrites them.
// split and replace loop over the subject, moving the search start on after each match. escape and
// withLiteral only prepare pattern text and do not touch the library. The code unit width has to
// be defined before pcre2.h is included, since that header picks its function names by it.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>

namespace RegexText {

namespace {

struct CodeDeleter {
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchDataDeleter {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
struct MatchContextDeleter {
    void operator()(pcre2_match_context* context) const { pcre2_match_context_free(context); }
};

// Any other letter is no option: the pattern does not compile.
constexpr uint32_t kBadOption = ~0u;

// Null options give 0. An unknown letter gives kBadOption, which has all bits set and so cannot be
// formed by the four flags: "is" gives caseless and dot-all, "ig" is refused.
uint32_t optionBits(const char* options)
{
    uint32_t bits = 0;
    for (const char* p = options; p && *p; ++p) {
        switch (*p) {
        case 'i':
            bits |= PCRE2_CASELESS;
            break;
        case 'm':
            bits |= PCRE2_MULTILINE;
            break;
        case 's':
            bits |= PCRE2_DOTALL;
            break;
        case 'x':
            bits |= PCRE2_EXTENDED;
            break;
        default:
            return kBadOption;
        }
    }
    return bits;
}

// One compiled pattern with its match data and a bounded match context.
class Matcher {
public:
    // Each early return leaves the pointers null, which ok() reports; run must not be called then.
    Matcher(const std::string& pattern, const char* options)
    {
        int error = 0;
        PCRE2_SIZE offset = 0;
        const uint32_t bits = optionBits(options);
        if (bits == kBadOption)
            return;
        m_code.reset(pcre2_compile(
            reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), bits, &error, &offset, nullptr));
        if (!m_code)
            return;
        m_data.reset(pcre2_match_data_create_from_pattern(m_code.get(), nullptr));
        // If the context cannot be made, ok() is false, so no pattern runs without the match
        // limit.
        m_context.reset(pcre2_match_context_create(nullptr));
        if (m_context)
            pcre2_set_match_limit(m_context.get(), kMatchLimit);
    }
    bool ok() const { return m_code && m_data && m_context; }

    // Negative on failure, 0 no match, else the number of pairs set.
    int run(const char* subject, size_t length, size_t start)
    {
        const int rc = pcre2_match(m_code.get(), reinterpret_cast<PCRE2_SPTR>(subject), length, start, 0,
            m_data.get(), m_context.get());
        if (rc == PCRE2_ERROR_NOMATCH)
            return 0;
        // 0 from PCRE2 means a match with more groups than there are pairs to hold them; it counts
        // as one pair. Errors, the match limit among them, all become -1.
        return rc < 0 ? -1 : (rc == 0 ? 1 : rc);
    }
    // The array belongs to m_data: the next run overwrites it, and it dies with the Matcher.
    const PCRE2_SIZE* ovector() const { return pcre2_get_ovector_pointer(m_data.get()); }
    uint32_t pairCount() const { return pcre2_get_ovector_count(m_data.get()); }

private:
    std::unique_ptr<pcre2_code, CodeDeleter> m_code;
    std::unique_ptr<pcre2_match_data, MatchDataDeleter> m_data;
    std::unique_ptr<pcre2_match_context, MatchContextDeleter> m_context;
};

} // namespace

int match(const std::string& pattern, const char* options, const char* subject, size_t length,
    std::vector<std::string>* groups, size_t* start)
{
    Matcher matcher(pattern, options);
    if (!matcher.ok() || !subject)
        return -1;
    const int rc = matcher.run(subject, length, 0);
    if (rc <= 0)
        return rc;
    if (start)
        *start = matcher.ovector()[0];
    // Without groups the answer is the pair count from run; with groups it is 1.
    if (!groups)
        return rc;
    groups->clear();
    const PCRE2_SIZE* pairs = matcher.ovector();
    // Goes by the pattern's own group count, not by rc, which stops at the last group that took
    // part. "(a)|(b)" on "a" gives rc 2 but three entries: "a", "a" and an empty one.
    for (uint32_t i = 0; i < matcher.pairCount(); ++i) {
        const PCRE2_SIZE from = pairs[2 * i];
        const PCRE2_SIZE to = pairs[2 * i + 1];
        if (from == PCRE2_UNSET || to < from)
            groups->emplace_back();
        else
            groups->emplace_back(subject + from, to - from);
    }
    return 1;
}

// A subject without a match comes back as one piece, so success answers at least 1. With "a*" on
// "ba" the empty match at 0 is passed over, the match at 1 ends the piece "b", and an empty last
// piece follows: the answer is 2.
int split(const std::string& pattern, const char* options, const char* subject, size_t length,
    std::vector<std::string>& pieces)
{
    pieces.clear();
    Matcher matcher(pattern, options);
    if (!matcher.ok() || !subject)
        return -1;
    size_t pieceStart = 0;
    size_t searchFrom = 0;
    while (searchFrom <= length) {
        // The whole subject goes in with a start offset, not a shifted pointer, so anchors and
        // look-behinds still see the bytes before it.
        const int rc = matcher.run(subject, length, searchFrom);
        if (rc < 0)
            return -1;
        if (rc == 0)
            break;
        const size_t from = matcher.ovector()[0];
        const size_t to = matcher.ovector()[1];
        if (to == from) {
            // An empty match splits nothing; look one byte further.
            searchFrom = to + 1;
            continue;
        }
        pieces.emplace_back(subject + pieceStart, from - pieceStart);
        pieceStart = to;
        searchFrom = to;
    }
    pieces.emplace_back(subject + pieceStart, length - pieceStart);
    return int(pieces.size());
}

// Unlike split, an empty match counts here: "x*" on "ab" with "-" gives "-a-b-" and answers 3.
// After an error out holds what was built so far.
int replace(const std::string& pattern, const char* options, const char* subject, size_t length,
    const std::string& replacement, std::string& out)
{
    out.clear();
    Matcher matcher(pattern, options);
    if (!matcher.ok() || !subject)
        return -1;
    size_t copied = 0;
    size_t searchFrom = 0;
    int replaced = 0;
    while (searchFrom <= length) {
        const int rc = matcher.run(subject, length, searchFrom);
        if (rc < 0)
            return -1;
        if (rc == 0)
            break;
        const size_t from = matcher.ovector()[0];
        const size_t to = matcher.ovector()[1];
        out.append(subject + copied, from - copied);
        out += replacement;
        ++replaced;
        copied = to;
        // After an empty match the search must move on by a byte or it would find the same match
        // for ever. The byte stepped over is copied to out here, and copied moves past it so that
        // it is not written twice.
        searchFrom = to == from ? to + 1 : to;
        if (to == from && from < length) {
            out += subject[from];
            copied = from + 1;
        }
    }
    if (copied < length)
        out.append(subject + copied, length - copied);
    return replaced;
}

std::string escape(const std::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 2);
    for (char c : text) {
        // Unsigned, so that bytes from 128 up give hex digit indexes of 0 to 15.
        const uint8_t byte = uint8_t(c);
        const bool word
            = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        // Letters and digits must stay bare, because a backslash would give many of them a
        // meaning, as in "\d". "a.b" and a line feed become "a\.b\x0A".
        if (word) {
            out += c;
        } else if (byte >= 32 && byte <= 126) {
            out += '\\';
            out += c;
        } else {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        }
    }
    return out;
}

// pattern must not be null. Only the first "%s" is replaced, and a pattern without one comes back
// unchanged.
std::string withLiteral(const char* pattern, const std::string& literal)
{
    std::string text(pattern);
    const size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, escape(literal));
    return text;
}

} // namespace RegexText
