// net/mediaserver/local/LocalConnectionBlock.cpp
#include "net/mediaserver/local/LocalConnectionBlock.h"

#include <cstring>
#include <string_view>

namespace {

// Keeps the listener table and the single message slot inside a block of memory that several
// players share. A sender's writeMessage fills the slot, then looks the target name up through
// readMessageTarget and listenerVersion to decide whether the message may stay; a receiver reads
// it with peekMessage and empties the slot with clearMessage. The public operations that use
// m_block take a LocalConnectionLock first, and since holds nest they can call one another. Table
// walks go string by string through stringLength, which stops them at the block's end when a
// closing NUL is missing.
char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Only A to Z are folded, so any other byte, such as part of a UTF-8 sequence, has to match
// exactly.
bool equalNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    return true;
}

// The suffix strings of an entry ("::3", "::1") are the ones that begin
// with "::"; names never do, since a connect refuses names with ':'.
bool isSuffix(const char* text, int32_t length)
{
    return length >= 2 && text[0] == ':' && text[1] == ':';
}

} // namespace

// Copied with memcpy because m_block is a plain byte pointer with no promise of alignment. The
// offset is not checked, so pass only the fixed header offsets.
uint32_t LocalConnectionBlock::word(int32_t offset) const
{
    uint32_t value;
    std::memcpy(&value, m_block + offset, sizeof value);
    return value;
}

void LocalConnectionBlock::setWord(int32_t offset, uint32_t value)
{
    std::memcpy(m_block + offset, &value, sizeof value);
}

// Zeroing does most of the work: a length word of 0 is an empty slot, and a 0 byte at kTableOffset
// is the empty string that closes an empty table.
void LocalConnectionBlock::initialise(uint8_t* block)
{
    std::memset(block, 0, size_t(kBlockSize));
    const uint32_t one = 1;
    std::memcpy(block, &one, sizeof one);
    std::memcpy(block + 4, &one, sizeof one);
}

bool LocalConnectionBlock::isValid(const uint8_t* block)
{
    uint32_t format;
    std::memcpy(&format, block, sizeof format);
    return format == 1;
}

// A result of 0 is the table's closing string and -1 means damage or the block's end. Walkers may
// pass an offset equal to kBlockSize after a last string that fills the block; the range test
// turns that into -1.
int32_t LocalConnectionBlock::stringLength(int32_t offset) const
{
    if (offset < kTableOffset || offset >= kBlockSize)
        return -1;
    const void* nul = std::memchr(m_block + offset, 0, size_t(kBlockSize - offset));
    return nul ? int32_t(static_cast<const uint8_t*>(nul) - (m_block + offset)) : -1;
}

int32_t LocalConnectionBlock::tableEnd() const
{
    for (int32_t at = kTableOffset;;) {
        const int32_t length = stringLength(at);
        if (length < 0)
            return -1;
        if (length == 0)
            return at;
        at += length + 1;
    }
}

// Walks entries in table order and leaves found untouched when it returns false. A matching name
// that is hidden from the caller does not end the search, because the same name may stand again
// further on for another sandbox type.
bool LocalConnectionBlock::findEntry(const char* name, int32_t sandboxType, Entry& found) const
{
    const std::string_view wanted(name);
    for (int32_t at = kTableOffset;;) {
        const int32_t length = stringLength(at);
        if (length <= 0)
            return false;
        const char* text = reinterpret_cast<const char*>(m_block + at);
        const int32_t next = at + length + 1;
        // A suffix met where a name should start belongs to no entry, so it is stepped over alone.
        if (isSuffix(text, length)) {
            at = next;
            continue;
        }
        // The name's own suffixes: the version, then the sandbox.
        int32_t end = next;
        char suffixes[2] = { 0, 0 };
        int32_t suffixCount = 0;
        // At most two suffixes are taken, and the loop also stops at the next name, the closing
        // empty string or damage. In each case end stays on the first string not consumed, which
        // is where the walk resumes.
        while (suffixCount < 2) {
            const int32_t suffixLength = stringLength(end);
            if (suffixLength < 0 || !isSuffix(reinterpret_cast<const char*>(m_block + end), suffixLength))
                break;
            suffixes[suffixCount++] = suffixLength > 2 ? char(m_block[end + 2]) : 0;
            end += suffixLength + 1;
        }
        if (equalNoCase(std::string_view(text, size_t(length)), wanted)) {
            // Local-with-file callers see no remote or local-with-network
            // listener, and remote or local-with-network callers no
            // local-with-file one.
            const char k = suffixes[1];
            // The stored digit is the type plus one: '1' is type 0, '2' type 1, '3' type 2. For
            // "chat", "::3", "::2" a caller of type 1 gets version 3, while callers of type 0 or 2
            // walk on. An entry lacking either suffix is hidden from nobody, nor is any entry from
            // a caller of type 3.
            const bool hidden = suffixCount == 2
                && ((sandboxType == 1 && (k == '1' || k == '3'))
                    || ((sandboxType == 0 || sandboxType == 2) && k == '2'));
            if (!hidden) {
                found.start = at;
                found.end = end;
                const char v = suffixes[0];
                found.version = suffixCount == 0 ? 1 : (v >= '0' && v <= '9' ? v - '0' : 1);
                return true;
            }
        }
        at = end;
    }
}

int32_t LocalConnectionBlock::listenerVersion(const char* name, int32_t sandboxType)
{
    LocalConnectionLock hold(*this);
    Entry entry;
    if (!hold.held() || !findEntry(name, sandboxType, entry))
        return 0;
    return entry.version;
}

// The lock taken here is released on return, so a caller that wants to use the pointers must
// already hold it. Prefix and suffix are tested separately and may overlap: "aba" matches prefix
// "ab" with suffix "ba". A null one matches everything.
std::vector<const char*> LocalConnectionBlock::listListeners(const char* prefix, const char* suffix)
{
    std::vector<const char*> names;
    LocalConnectionLock hold(*this);
    if (!hold.held())
        return names;
    const std::string_view head(prefix ? prefix : ""), tail(suffix ? suffix : "");
    for (int32_t at = kTableOffset;;) {
        const int32_t length = stringLength(at);
        if (length <= 0)
            break;
        const char* text = reinterpret_cast<const char*>(m_block + at);
        const std::string_view entry(text, size_t(length));
        if (!(length >= 2 && text[1] == ':') && entry.size() >= head.size() && entry.size() >= tail.size()
            && equalNoCase(entry.substr(0, head.size()), head)
            && equalNoCase(entry.substr(entry.size() - tail.size()), tail))
            names.push_back(text);
        at += length + 1;
    }
    return names;
}

bool LocalConnectionBlock::removeListener(const char* name, int32_t sandboxType)
{
    LocalConnectionLock hold(*this);
    Entry entry;
    if (!hold.held() || !findEntry(name, sandboxType, entry))
        return false;
    // Taken before anything moves: -1 for an unclosed table is also below entry.end, so damage
    // leaves the block unchanged.
    const int32_t end = tableEnd();
    if (end < entry.end)
        return false;
    // The rest of the table, its closing NUL with it, moves down; the bytes
    // it leaves are cleared.
    const int32_t moved = end + 1 - entry.end;
    // The ranges can overlap, hence memmove. With an entry at 40976 to 40989 and the table closing
    // at 41000, 12 bytes move down to 40976 and the 13 bytes from 40988 through 41000 are cleared.
    std::memmove(m_block + entry.start, m_block + entry.end, size_t(moved));
    std::memset(m_block + entry.start + moved, 0, size_t(entry.end - entry.start));
    return true;
}

bool LocalConnectionBlock::addListener(const char* name, int32_t sandboxType, char version)
{
    LocalConnectionLock hold(*this);
    Entry entry;
    // A name is refused if an entry visible to this sandbox type already has it; an entry hidden
    // from the type does not stand in the way.
    if (!hold.held() || !name || !*name || findEntry(name, sandboxType, entry))
        return false;
    const int32_t end = tableEnd();
    if (end < 0)
        return false;
    const size_t nameLength = std::strlen(name);
    // name NUL "::V" NUL "::K" NUL, then the closing NUL at the block's last
    // byte at the latest.
    const size_t needed = nameLength + 1 + 4 + 4 + 1;
    // For "chat" needed is 4 + 1 + 4 + 4 + 1 = 14, counted from the old closing NUL, which the
    // name's first byte overwrites.
    if (size_t(end) + needed > size_t(kBlockSize))
        return false;
    uint8_t* at = m_block + end;
    std::memcpy(at, name, nameLength + 1);
    at += nameLength + 1;
    const uint8_t suffixes[] = { ':', ':', uint8_t(version), 0, ':', ':', uint8_t('1' + sandboxType), 0, 0 };
    std::memcpy(at, suffixes, sizeof suffixes);
    return true;
}

bool LocalConnectionBlock::readMessageTarget(char* buffer, size_t size)
{
    LocalConnectionLock hold(*this);
    const uint8_t* data;
    int32_t length;
    if (!hold.held() || !peekMessage(data, length) || size == 0)
        return false;
    // Held in 64 bits so that a four-byte length near its maximum cannot wrap when the header size
    // or the NUL is added below.
    uint64_t textLength;
    int32_t header;
    // Markers 2 and 12 are the AMF0 string and long string, with big-endian lengths of two and
    // four bytes. The bytes 2, 0, 4, then "chat" give textLength 4 and header 3, so the message
    // needs at least 7 bytes and the buffer 5.
    if (data[0] == 2 && length >= 3) {
        textLength = (uint64_t(data[1]) << 8) | data[2];
        header = 3;
    } else if (data[0] == 12 && length >= 5) {
        textLength
            = (uint64_t(data[1]) << 24) | (uint64_t(data[2]) << 16) | (uint64_t(data[3]) << 8) | data[4];
        header = 5;
    } else {
        return false;
    }
    if (uint64_t(header) + textLength > uint64_t(length) || textLength + 1 > size)
        return false;
    std::memcpy(buffer, data + header, size_t(textLength));
    buffer[textLength] = 0;
    return true;
}

int32_t LocalConnectionBlock::writeMessage(
    const uint8_t* data, int32_t length, int32_t senderVersion, int32_t expectedVersion, int32_t sandboxType)
{
    LocalConnectionLock hold(*this);
    if (!hold.held())
        return kBusy;
    // A send the slot could not hold is refused, not left pending for ever.
    if (length <= 0 || length > kMaxMessage)
        return kRefused;
    // An occupied slot is never overwritten; kBusy tells the sender to try again later.
    if (word(kLengthOffset) != 0)
        return kBusy;
    setWord(kStampOffset, lockTime());
    // The length has to be in place before readMessageTarget runs, since that reads the message
    // back through peekMessage, which sees a length of 0 as an empty slot.
    setWord(kLengthOffset, uint32_t(length));
    std::memcpy(m_block + kMessageOffset, data, size_t(length));
    char target[1024];
    if (!readMessageTarget(target, sizeof target))
        return kWritten;
    const int32_t version = listenerVersion(target, sandboxType);
    if (version == 0) {
        clearMessage();
        return kRefused;
    }
    // The layout was chosen earlier, so the listener may have changed since. A sender of version
    // 11 that expected layout 3 and now finds 4 is refused; one of version 8 is accepted with
    // either.
    if (senderVersion < 9 || version == expectedVersion)
        return kWritten;
    // Senders of version 9 and 10 leave the mismatched message in the slot.
    if (senderVersion > 10)
        clearMessage();
    return kRefused;
}

bool LocalConnectionBlock::clearMessage()
{
    LocalConnectionLock hold(*this);
    if (!hold.held())
        return false;
    // Only the stamp and length are reset; the message bytes stay until the next write covers
    // them.
    setWord(kStampOffset, 0);
    setWord(kLengthOffset, 0);
    return true;
}

bool LocalConnectionBlock::purgeStaleMessage()
{
    LocalConnectionLock hold(*this);
    if (!hold.held() || word(kLengthOffset) == 0)
        return false;
    // Unsigned subtraction stays right when the tick counter wraps: a stamp of 0xFFFFFFF0 read at
    // 0x10 is 32 ticks old. With the default timeout of 300, an age of exactly 300 is still kept.
    if (lockTime() - word(kStampOffset) <= messageTimeout())
        return false;
    char target[1024];
    if (readMessageTarget(target, sizeof target)) {
        // Each removal shortens the table, so the walk ends.
        while (removeListener(target, 3)) { }
    }
    clearMessage();
    return true;
}

bool LocalConnectionBlock::peekMessage(const uint8_t*& data, int32_t& length)
{
    LocalConnectionLock hold(*this);
    if (!hold.held())
        return false;
    const uint32_t stored = word(kLengthOffset);
    // Rejecting 0 here lets readMessageTarget read the first byte without a check of its own.
    if (stored == 0 || stored > uint32_t(kMaxMessage))
        return false;
    data = m_block + kMessageOffset;
    length = int32_t(stored);
    return true;
}
