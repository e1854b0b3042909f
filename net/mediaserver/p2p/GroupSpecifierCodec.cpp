// net/mediaserver/p2p/GroupSpecifierCodec.cpp
#include "net/mediaserver/p2p/GroupSpecifierCodec.h"

#include "net/mediaserver/p2p/BytesToHex.h"
#include "net/p2p/base/P2PRandomSource.h"
#include "net/p2p/base/P2PSha256.h"

#include <cctype>
#include <cmath>
#include <regex>
#include <vector>

namespace groupspec {

namespace {

GroupspecResult failure(GroupspecError error, const char* message = "")
{
    GroupspecResult result;
    result.status.error = error;
    result.status.message = message;
    return result;
}

GroupspecResult success(std::string text)
{
    GroupspecResult result;
    result.text = std::move(text);
    return result;
}

// The script's integer conversion of a number: NaN and infinities give 0,
// fractions are truncated, the rest wraps to 32 bits.
int32_t toInt32(double value)
{
    if (!std::isfinite(value))
        return 0;
    const double truncated = std::trunc(value);
    // Reduced while still a double, because a large value would not fit the 64-bit integer.
    // Negative remainders are lifted by 2^32 first: -1.5 truncates to -1, becomes 4294967295 and
    // comes back as -1, while 4294967297 gives 1.
    const double wrapped = std::fmod(truncated, 4294967296.0);
    const uint32_t bits = uint32_t(int64_t(wrapped < 0 ? wrapped + 4294967296.0 : wrapped));
    return int32_t(bits);
}

// Decimal digits as a number, saturating far above every valid value.
int64_t decimal(const std::string& digits)
{
    int64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + (c - '0');
        // Returning early keeps further digits from overflowing, and the result is still large
        // enough for the callers' range checks to refuse. An empty text gives 0.
        if (value > (int64_t(1) << 40))
            return int64_t(1) << 40;
    }
    return value;
}

// On failure `out` is left as it was and the reason goes to *error, which is not touched on
// success.
bool appendHexByte(std::string& out, int64_t value, GroupspecResult* error)
{
    GroupspecResult digits = hexByte(value);
    if (!digits.ok()) {
        *error = digits;
        return false;
    }
    out += digits.text;
    return true;
}

// High byte first: 1935 is 7 * 256 + 143 and gives "078f". The quotient catches a port that is too
// large, as 65536 / 256 is 256, which hexByte refuses.
bool appendPort(std::string& out, int64_t port, GroupspecResult* error)
{
    return appendHexByte(out, port / 256, error) && appendHexByte(out, port & 0xff, error);
}

struct Token {
    enum Kind { kDoubleColon, kPunctuation, kQuad, kHex } kind;
    std::string text;
};

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A dotted quad (\d+\.\d+\.\d+\.\d+) starting at i: its length, or 0.
size_t quadAt(const std::string& s, size_t i)
{
    size_t j = i;
    for (int part = 0; part < 4; ++part) {
        if (part) {
            if (j >= s.size() || s[j] != '.')
                return 0;
            ++j;
        }
        const size_t start = j;
        while (j < s.size() && isDigit(s[j]))
            ++j;
        if (j == start)
            return 0;
    }
    return j - i;
}

// The global match of (::)|([:\[\]])|(\d+\.\d+\.\d+\.\d+)|([0-9a-fA-F]+):
// at each position the first alternative that matches; characters that
// match none are skipped.
std::vector<Token> tokens(const std::string& s)
{
    std::vector<Token> out;
    size_t i = 0;
    while (i < s.size()) {
        // Has to be tried before the single colon, or "::" would come out as two separators and
        // the gap would be missed.
        if (s.compare(i, 2, "::") == 0) {
            out.push_back({ Token::kDoubleColon, "::" });
            i += 2;
        } else if (s[i] == ':' || s[i] == '[' || s[i] == ']') {
            out.push_back({ Token::kPunctuation, std::string(1, s[i]) });
            ++i;
        } else if (size_t n = quadAt(s, i)) {
            out.push_back({ Token::kQuad, s.substr(i, n) });
            i += n;
        } else if (std::isxdigit(static_cast<unsigned char>(s[i]))) {
            size_t j = i;
            while (j < s.size() && std::isxdigit(static_cast<unsigned char>(s[j])))
                ++j;
            out.push_back({ Token::kHex, s.substr(i, j - i) });
            i = j;
        } else {
            ++i;
        }
    }
    return out;
}

} // namespace

// Seven bits a byte, highest group first, with the top bit set on all but the last: 300 is 2 * 128
// + 44 and gives "822c". Zero still gives one byte, "00".
std::string vlu(uint64_t n)
{
    std::vector<uint8_t> bytes { uint8_t(n & 0x7f) };
    for (n >>= 7; n; n >>= 7)
        bytes.insert(bytes.begin(), uint8_t(0x80 | (n & 0x7f)));
    return bytesToHex(bytes.data(), bytes.size());
}

GroupspecResult hexByte(int64_t n)
{
    if (n < 0 || n > 255)
        return failure(GroupspecError::kRange);
    const uint8_t byte = uint8_t(n);
    return success(bytesToHex(&byte, 1));
}

std::string toOption(uint32_t code, const std::string& value)
{
    // The length counts bytes, not digits, and covers the code as well as the value. `value` must
    // be hexadecimal text with an even number of digits: code 5 with "abcd" gives "0305abcd".
    const std::string body = vlu(code) + value;
    return vlu(body.size() / 2) + body;
}

std::string bytesHex(const std::string& bytes)
{
    return bytesToHex(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

GroupspecResult inetPtoHex4(const std::string& address, PortArgument port)
{
    static const std::regex kBracketedWithPort(R"(\[(\d+)\.(\d+)\.(\d+)\.(\d+)\]:(\d+))");
    static const std::regex kWithPort(R"((\d+)\.(\d+)\.(\d+)\.(\d+):(\d+))");
    static const std::regex kBracketed(R"(\[(\d+)\.(\d+)\.(\d+)\.(\d+)\])");
    static const std::regex kPlain(R"((\d+)\.(\d+)\.(\d+)\.(\d+))");
    std::smatch match;
    int64_t portValue = 0;
    // Without a port argument the text must carry the port itself. With one, the argument is used
    // and a port in the text is passed over. The patterns are searched for, so other text around
    // the address does not matter.
    if (!port) {
        if (!std::regex_search(address, match, kBracketedWithPort)
            && !std::regex_search(address, match, kWithPort))
            return failure(GroupspecError::kArgument, "Invalid address");
        portValue = decimal(match[5].str());
    } else {
        if (!std::regex_search(address, match, kBracketed) && !std::regex_search(address, match, kPlain))
            return failure(GroupspecError::kArgument, "Invalid address");
        portValue = toInt32(*port);
    }
    std::string text;
    GroupspecResult error;
    for (int i = 1; i <= 4; ++i)
        if (!appendHexByte(text, decimal(match[i].str()), &error))
            return error;
    if (!appendPort(text, portValue, &error))
        return error;
    return success(text);
}

GroupspecResult inetPtoHex6(const std::string& address, PortArgument port)
{
    const std::vector<Token> list = tokens(address);
    if (list.empty())
        return failure(GroupspecError::kArgument);
    // Groups before "::" collect in `head` and those after it in `tail`; the gap is filled with
    // zeros at the end. "[ff02::1]:1935" leaves "ff02" and "0001", so 24 zeros go between them,
    // and "078f" follows.
    std::string head, tail;
    bool colon = false, doubleColon = false, afterBracket = false;
    // A port argument of 0 gives way to a port in the text, while any other makes a port in the
    // text an error.
    const bool portArgument = port && toInt32(*port) != 0;
    std::optional<int64_t> portValue;
    if (port)
        portValue = toInt32(*port);
    bool portToken = false;
    GroupspecResult error;
    for (const Token& token : list) {
        if (token.text == "]") {
            afterBracket = true;
        } else if (token.kind == Token::kDoubleColon) {
            // A second "::" is refused, since the zeros could not be shared out between two gaps.
            if (doubleColon)
                return failure(GroupspecError::kRange);
            colon = doubleColon = true;
        } else if (token.text == ":") {
            colon = true;
        } else if (token.text == "[") {
        } else if (afterBracket) {
            if (portArgument || portToken)
                return failure(GroupspecError::kArgument);
            portToken = true;
            portValue = decimal(token.text);
        } else if (token.kind == Token::kQuad) {
            if (!colon || (!doubleColon && head.size() != 24))
                return failure(GroupspecError::kArgument);
            size_t start = 0;
            for (int i = 0; i < 4; ++i) {
                const size_t dot = token.text.find('.', start);
                // The last part has no dot after it and takes the rest of the text.
                const std::string part
                    = token.text.substr(start, dot == std::string::npos ? dot : dot - start);
                if (!appendHexByte(tail, decimal(part), &error))
                    return error;
                start = dot + 1;
            }
            afterBracket = true;
        } else {
            // Parsed in base 16, with a ceiling far above any group.
            uint64_t value = 0;
            for (char c : token.text) {
                value = value * 16
                    + uint64_t(
                        std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::tolower(c) - 'a' + 10));
                if (value > 0xffffff)
                    value = 0xffffff;
            }
            if (value > 0xffff)
                return failure(GroupspecError::kRange);
            std::string& part = doubleColon ? tail : head;
            // Each group is widened to four digits, so 1 becomes "0001". The results need no check
            // because the value is at most 0xffff.
            appendHexByte(part, int64_t(value >> 8), &error);
            appendHexByte(part, int64_t(value & 0xff), &error);
            afterBracket = false;
        }
    }
    if (!colon)
        return failure(GroupspecError::kArgument);
    if (head.size() + tail.size() > 32)
        return failure(GroupspecError::kRange);
    head.append(32 - head.size() - tail.size(), '0');
    // Fails when neither the argument nor the text gave a port.
    if (!portValue)
        return failure(GroupspecError::kArgument);
    if (*portValue < 0 || *portValue > 65535)
        return failure(GroupspecError::kRange);
    std::string text = head + tail;
    // Cannot fail, as the range was tested just above.
    appendPort(text, *portValue, &error);
    return success(text);
}

GroupspecResult encodeIPMulticastAddress(
    const std::string& address, PortArgument port, const std::string& source)
{
    // The IPv6 reading is tried first and the IPv4 one only after it fails. If both fail, the
    // caller sees the IPv4 error.
    bool six = true;
    GroupspecResult encoded = inetPtoHex6(address, port);
    if (!encoded.ok()) {
        six = false;
        encoded = inetPtoHex4(address, port);
        if (!encoded.ok())
            return encoded;
    }
    std::string text = encoded.text;
    if (!source.empty()) {
        // The source must be of the same family as the address. The port 0 is passed only because
        // the parsers insist on one; its four digits are cut off again below.
        GroupspecResult from = six ? inetPtoHex6(source, 0.0) : inetPtoHex4(source, 0.0);
        if (!from.ok())
            return from;
        text += from.text.substr(0, from.text.size() - 4);
    }
    return success(toOption(kIpMulticastAddress, text));
}

std::string sha256Hex(const std::string& bytes)
{
    uint8_t digest[p2p::P2PSha256::kDigestBytes] = {};
    p2p::P2PSha256::digest(bytes.data(), uint32_t(bytes.size()), digest);
    return bytesToHex(digest, sizeof digest);
}

std::string saltedSha256(const std::string& salt, const std::string& data)
{
    // Without a salt the result is the hash alone, 64 digits. With one, the hash covers salt and
    // data together and the salt's own digits stand in front: a 4-byte salt gives 8 + 64 digits.
    if (salt.empty())
        return sha256Hex(data);
    return bytesHex(salt) + sha256Hex(salt + data);
}

std::optional<std::string> cryptoRandomString(uint32_t n, p2p::P2PRandomSource* random)
{
    // The limit is the size of the buffer below. A count of 0 gives empty text without drawing
    // from the source, but a null source fails even then.
    if (n > 32 || !random)
        return std::nullopt;
    uint8_t bytes[32] = {};
    if (n && !random->fill(bytes, n))
        return std::nullopt;
    return bytesToHex(bytes, n);
}

} // namespace groupspec

using namespace groupspec;

GroupspecStatus GroupSpecifierText::construct(const std::string& name, int qmvVersion)
{
    // Checked before anything is changed, so a refused name leaves the object as it was.
    if (name.empty()) {
        GroupspecStatus status;
        status.error = GroupspecError::kArgument;
        status.message = "Name can not be empty";
        return status;
    }
    m_tag = toOption(kName, bytesHex(name));
    m_unique.clear();
    // Everything is reset, so that constructing the same object again carries nothing over from
    // its earlier use.
    setRoutingEnabled(false);
    setMulticastEnabled(false);
    setObjectReplicationEnabled(false);
    setPostingEnabled(false);
    setPublishPassword("", "");
    setPostingPassword("", "");
    clearIPMulticastAddresses();
    clearBootstrapPeers();
    setServerChannelEnabled(false);
    setPeerToPeerDisabled(false);
    setIpMulticastMemberUpdatesEnabled(false);
    // The version is written into the text only when it is above 1, so below 18 no version option
    // appears.
    m_minGroupspecVersion = qmvVersion >= 18 ? 2 : 1;
    return {};
}

void GroupSpecifierText::setPublishPassword(const std::string& password, const std::string& salt)
{
    // The password and its hash are set and cleared together. The first holds the password itself
    // in hexadecimal, and groupspecWithoutAuthorizations() puts only the hash in its text.
    if (password.empty()) {
        m_publishAuth.clear();
        m_publishAuthHash.clear();
        return;
    }
    m_publishAuth = toOption(kPublishAuth, bytesHex(password));
    m_publishAuthHash = toOption(kPublishAuthHash, saltedSha256(salt, password));
}

void GroupSpecifierText::setPostingPassword(const std::string& password, const std::string& salt)
{
    if (password.empty()) {
        m_postingAuth.clear();
        m_postingAuthHash.clear();
        return;
    }
    m_postingAuth = toOption(kPostingAuth, bytesHex(password));
    m_postingAuthHash = toOption(kPostingAuthHash, saltedSha256(salt, password));
}

GroupspecStatus GroupSpecifierText::addIPMulticastAddress(
    const std::string& address, PortArgument port, const std::string& source)
{
    GroupspecResult option = encodeIPMulticastAddress(address, port, source);
    // Options carry their own length, so they can simply be joined. A refused address leaves the
    // list unchanged, and a repeated one is added again.
    if (option.ok())
        m_ipMulticastAddresses += option.text;
    return option.status;
}

void GroupSpecifierText::addBootstrapPeer(const std::string& peerId)
{
    // Unlike the name, the id is not converted: it must already be hexadecimal text.
    m_bootstrapPeers += toOption(kBootstrapPeer, peerId);
}

bool GroupSpecifierText::makeUnique(p2p::P2PRandomSource* random)
{
    // 32 random bytes become a second option with the name's code, beside m_tag. If the source
    // fails, the earlier suffix stays.
    std::optional<std::string> suffix = cryptoRandomString(32, random);
    if (!suffix)
        return false;
    m_unique = toOption(kName, *suffix);
    return true;
}

std::string GroupSpecifierText::groupspecWithoutAuthorizations() const
{
    std::string text = "G:";
    if (m_minGroupspecVersion > 1)
        text += toOption(kMinVersion, vlu(uint64_t(m_minGroupspecVersion)));
    // The order is fixed so that equal settings give equal text. The two password options
    // themselves are left out.
    text += m_routing + m_multicast + m_objectReplication + m_posting + m_publishAuthHash + m_postingAuthHash
        + m_openServerChannel + m_disablePeerToPeer + m_tag + m_unique + m_ipMulticastMemberUpdates;
    // A zero length ends the options. It cannot be mistaken for one, because toOption always
    // counts at least the code's byte. The extras follow after it.
    text += "00";
    return text + groupspecExtras();
}
