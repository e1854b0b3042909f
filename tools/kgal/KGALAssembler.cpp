// tools/kgal/KGALAssembler.cpp
#include "tools/kgal/KGALAssembler.h"

#include "render/3d/kgal/KGALFormat.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace kgal {

namespace {

// Turns KGAL program text into bytes, one line at a time. assembleKGAL strips comments, demands a
// header line first and hands each later line to token, which finds the opcode, splits the
// operands at commas and passes them to destination and source. Those two take a register off the
// front of their text with registerAt, then read what is left as a mask, a swizzle or sampler
// options. A helper that cannot read its text reports only failure; assembleKGAL words the error
// and adds the line number.
struct RegisterName {
    const char* code;
    uint8_t type;
};
// Longer codes first: "ic" before "i".
constexpr RegisterName kRegisterNames[] = {
    { "ic", kInternalConstant },
    { "it", kInternalTemporary },
    { "ar", kAddressRegister },
    { "a", kAttribute },
    { "c", kConstant },
    { "t", kTemporary },
    { "o", kOutput },
    { "v", kVarying },
    { "s", kSampler },
    { "d", kDepthOutput },
    { "i", kInstanceId },
};

// A keyword and the field value it stands for, looked up by named.
struct Named {
    const char* name;
    uint32_t value;
};
constexpr Named kWraps[] = { { "clamp", 0 }, { "repeat", 1 } };
constexpr Named kMips[] = { { "none", 0 }, { "nearest", 1 }, { "linear", 2 } };
constexpr Named kFilters[] = { { "nearest", 0 }, { "linear", 1 } };
constexpr Named kDims[] = { { "2d", 0 }, { "cube", 1 } };

std::string trim(const std::string& text)
{
    size_t b = 0;
    size_t e = text.size();
    // The cast keeps a negative char from reaching isspace, which is undefined. A carriage return
    // counts as space, so CRLF line ends are trimmed too.
    while (b < e && std::isspace(uint8_t(text[b])))
        ++b;
    while (e > b && std::isspace(uint8_t(text[e - 1])))
        --e;
    return text.substr(b, e - b);
}

bool number(const std::string& text, uint64_t& out, int base = 10)
{
    // On an empty string strtoull stops at the terminator, which the end test below would accept
    // as 0.
    if (text.empty())
        return false;
    char* end = nullptr;
    out = std::strtoull(text.c_str(), &end, base);
    // The whole text must be used up: "12" passes, "12x" does not.
    return end && *end == 0;
}

int component(char c)
{
    const char* p = std::strchr("xyzw", c);
    // strchr also finds the terminator, so without the test of c a zero char would come back as
    // component 4.
    return c && p ? int(p - "xyzw") : -1;
}

// A register code and number at the start of text; the rest is left.
bool registerAt(std::string& text, uint8_t& type, uint16_t& number)
{
    for (const RegisterName& name : kRegisterNames) {
        const size_t n = std::strlen(name.code);
        // A digit must follow the code at once, so "c[" is no match here and source handles that
        // form itself.
        if (text.compare(0, n, name.code) != 0 || text.size() <= n || !std::isdigit(uint8_t(text[n])))
            continue;
        size_t end = n;
        while (end < text.size() && std::isdigit(uint8_t(text[end])))
            ++end;
        type = name.type;
        number = uint16_t(std::strtoul(text.c_str() + n, nullptr, 10));
        // "t12.xy" gives kTemporary and 12 and leaves ".xy" for the caller to read.
        text = text.substr(end);
        return true;
    }
    return false;
}

bool mask(const std::string& suffix, uint8_t& out)
{
    out = 0;
    for (char c : suffix) {
        const int i = component(c);
        if (i < 0)
            return false;
        // Component n sets bit n, so "xz" gives 1 | 4 = 5 and the order of the letters does not
        // matter.
        out |= uint8_t(1u << i);
    }
    // A dot with no letters after it ends here with 0 and is refused.
    return out != 0;
}

bool swizzle(const std::string& letters, uint8_t& out)
{
    if (letters.empty() || letters.size() > 4)
        return false;
    out = 0;
    int last = 0;
    for (size_t i = 0; i < 4; ++i) {
        // Past the last letter, last keeps its value and fills the remaining slots: "xyz" is read
        // as x, y, z, z, or 0xA4 at two bits a slot.
        if (i < letters.size() && (last = component(letters[i])) < 0)
            return false;
        out |= uint8_t(last << (2 * i));
    }
    return true;
}

bool named(const std::string& value, const Named* table, size_t count, uint64_t& out)
{
    for (size_t i = 0; i < count; ++i)
        if (value == table[i].name) {
            out = table[i].value;
            return true;
        }
    // A number outside the table passes here, so the range check is left to samplerOptions.
    return number(value, out);
}

bool samplerOptions(const std::string& options, Sampler& s)
{
    std::stringstream list(options);
    std::string item;
    while (std::getline(list, item, ',')) {
        item = trim(item);
        const size_t eq = item.find('=');
        // Only the ends of the item are trimmed, so spaces around '=' stay in the key or value and
        // the item is refused. Without '=' the value is empty, which no key accepts.
        const std::string key = item.substr(0, eq);
        const std::string value = eq == std::string::npos ? std::string() : item.substr(eq + 1);
        uint64_t v = 0;
        // An unknown key leaves this false and fails at the range test.
        bool ok = false;
        int shift = 0;
        if (key == "dim")
            ok = named(value, kDims, 2, v), shift = 44;
        else if (key == "wrap")
            ok = named(value, kWraps, 2, v), shift = 52;
        else if (key == "mip")
            ok = named(value, kMips, 3, v), shift = 56;
        else if (key == "filter")
            ok = named(value, kFilters, 2, v), shift = 60;
        else if (key == "format")
            ok = number(value, v), shift = 40;
        else if (key == "special")
            ok = number(value, v), shift = 48;
        else if (key == "bias")
            ok = number(value, v), shift = 16;
        // bias has eight bits and the other fields four. Checking before the shift keeps a value
        // from spilling into the next field.
        if (!ok || v > (shift == 16 ? 0xFFu : 0xFu))
            return false;
        s.bits |= v << shift;
    }
    return true;
}

bool destination(std::string text, Token& t)
{
    uint8_t type = 0;
    uint16_t n = 0;
    if (!registerAt(text, type, n))
        return false;
    t.destType = type;
    t.destNumber = n;
    // With no suffix all four components are written: 1 + 2 + 4 + 8.
    t.destMask = 15;
    if (text.empty())
        return true;
    return text[0] == '.' && mask(text.substr(1), t.destMask);
}

bool source(std::string text, uint64_t& bits)
{
    Source s;
    uint8_t type = 0;
    uint16_t n = 0;
    // Matching at position 0 only makes this a prefix test.
    const bool indirect = text.rfind("c[", 0) == 0;
    if (!indirect && !registerAt(text, type, n))
        return false;
    if (indirect) {
        // c[tN.x+off]: the index register, its component and the offset.
        const size_t open = text.find('[');
        const size_t close = text.find(']');
        if (close == std::string::npos)
            return false;
        std::string inside = text.substr(open + 1, close - open - 1);
        uint8_t indexType = 0;
        uint16_t indexNumber = 0;
        // For "c[t2.w+5]" registerAt takes t2 and leaves ".w+5", so the component is at index 1
        // and the '+' at index 2.
        if (!registerAt(inside, indexType, indexNumber) || inside.size() < 2 || inside[0] != '.')
            return false;
        const int c = component(inside[1]);
        uint64_t offset = 0;
        if (c < 0
            || (inside.size() > 2 && (inside[2] != '+' || !number(inside.substr(3), offset) || offset > 255)))
            return false;
        s.setType(kConstant);
        // The number field holds the index register's number here, 2 for t2, and not that of a
        // constant.
        s.setNumber(indexNumber);
        s.setIndexType(indexType);
        s.setIndexComponent(uint8_t(c));
        s.setOffset(uint8_t(offset));
        // The top bit marks the source as indirect.
        s.bits |= 1ull << 63;
        text = text.substr(close + 1);
    } else {
        s.setType(type);
        s.setNumber(n);
    }
    if (type == kSampler) {
        // Type and number are already set and keep their places in a sampler, so only the options
        // remain to be added.
        Sampler sampler { s.bits };
        if (!text.empty()) {
            if (text.front() != '<' || text.back() != '>'
                || !samplerOptions(text.substr(1, text.size() - 2), sampler))
                return false;
        }
        bits = sampler.bits;
        return true;
    }
    // The default .xyzw at two bits each: 0 | 1 << 2 | 2 << 4 | 3 << 6.
    uint8_t sw = 0xE4;
    if (!text.empty() && (text[0] != '.' || !swizzle(text.substr(1), sw)))
        return false;
    s.setSwizzle(sw);
    bits = s.bits;
    return true;
}

bool opcodeOf(const std::string& name, uint32_t& op)
{
    uint64_t n = 0;
    // A name that starts with "op" but has no number after it still gets its chance in the table.
    if (name.rfind("op", 0) == 0 && number(name.substr(2), n) && n <= 0xFFFFFFFFu) {
        op = uint32_t(n);
        return true;
    }
    for (const KGALOpcodeInfo& info : kKGALOpcodes)
        if (name == info.name && name != "___") {
            op = info.opcode;
            return true;
        }
    return false;
}

// The operands after the opcode: no-destination opcodes start with their
// sources.
bool token(const std::string& line, Token& t)
{
    std::stringstream words(line);
    std::string name;
    words >> name;
    if (name == "raw") {
        uint64_t v[6];
        std::string w[6];
        // The first four numbers are decimal and the two source words hexadecimal. They go into
        // the token as fields, past the opcode table and the register checks.
        for (int i = 0; i < 6; ++i)
            if (!(words >> w[i]) || !number(w[i], v[i], i >= 4 ? 16 : 10))
                return false;
        t.opcode = uint32_t(v[0]);
        t.destNumber = uint16_t(v[1]);
        t.destMask = uint8_t(v[2]);
        t.destType = uint8_t(v[3]);
        t.a.bits = v[4];
        t.b.bits = v[5];
        return true;
    }
    if (!opcodeOf(name, t.opcode))
        return false;
    std::string rest;
    std::getline(words, rest);
    std::vector<std::string> operands;
    // Commas inside a sampler's <...> belong to it.
    int depth = 0;
    std::string current;
    for (char c : rest) {
        if (c == '<')
            ++depth;
        if (c == '>')
            --depth;
        // In "t0, s2<dim=cube,mip=linear>" only the first comma splits, as depth is 1 at the
        // second.
        if (c == ',' && depth == 0) {
            operands.push_back(trim(current));
            current.clear();
            continue;
        }
        current += c;
    }
    if (!trim(current).empty())
        operands.push_back(trim(current));
    size_t next = 0;
    // op<N> can give any 32-bit opcode, so the bound is tested before hasNoDestination is asked.
    const bool noDestination = t.opcode < kOpcodeCount && hasNoDestination(t.opcode);
    if (!noDestination && t.opcode != kEls && t.opcode != kEif) {
        if (operands.empty() || !destination(operands[0], t))
            return false;
        next = 1;
    }
    uint64_t* sources[2] = { &t.a.bits, &t.b.bits };
    // i counts sources and next counts operands; they differ by one when a destination came first.
    // A third source is refused.
    for (size_t i = 0; next < operands.size(); ++i, ++next)
        if (i >= 2 || !source(operands[next], *sources[i]))
            return false;
    return true;
}

} // namespace

bool assembleKGAL(const std::string& text, std::vector<uint8_t>& out, std::string& error)
{
    // Earlier contents are dropped even if assembly then fails; after a failure on a later line,
    // out holds the header and the tokens read so far.
    out.clear();
    std::stringstream lines(text);
    std::string line;
    int lineNumber = 0;
    bool header = false;
    while (std::getline(lines, line)) {
        ++lineNumber;
        // With no '#' find returns npos and substr keeps the whole line. Blank and comment lines
        // are still counted, so errors match the source's numbering.
        line = trim(line.substr(0, line.find('#')));
        if (line.empty())
            continue;
        if (!header) {
            std::stringstream words(line);
            std::string kind, version;
            uint64_t v = 0;
            if (!(words >> kind >> version) || (kind != "vertex" && kind != "fragment") || !number(version, v)
                || v > 0xFFFFFFFFu) {
                error = std::to_string(lineNumber) + ": expected \"vertex VERSION\" or \"fragment VERSION\"";
                return false;
            }
            // Seven bytes: magic, version with its low byte first, type id and program kind.
            // Version 3 is stored as 3, 0, 0, 0.
            out = { kMagic, uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24), kProgramTypeId,
                uint8_t(kind == "fragment" ? kFragment : kVertex) };
            header = true;
            continue;
        }
        Token t;
        if (!token(line, t)) {
            error = std::to_string(lineNumber) + ": cannot read \"" + line + "\"";
            return false;
        }
        const size_t at = out.size();
        out.resize(at + kTokenSize);
        // The address is taken after the resize, which may have moved the buffer.
        t.write(out.data() + at);
    }
    if (!header) {
        error = "no header line";
        return false;
    }
    return true;
}

} // namespace kgal
