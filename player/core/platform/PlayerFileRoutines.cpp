/*
 * Reads, decodes and writes files through a CTFileManager, and settles the paths and directories
 * they need. Reading text runs in two steps: the raw bytes are loaded into one system-allocated
 * buffer, then decoded into a second one that the caller receives. The routines keep no state
 * between calls, and each CTFile is held by a unique_ptr, so early returns close it too.
 */
#include "player/core/platform/PlayerFileRoutines.h"

#include "platform/ios/ConvertToUtf8.h"
#include "runtime/gc/SystemAlloc.h"

#include <cstring>

char* readWholeFile(CTFileManager& files, const VexaFileString& path, size_t* length)
{
    std::unique_ptr<CTFile> file = files.openForReading(path);
    if (!file)
        return nullptr;
    int64_t size = file->size();
    // A size of 0 passes and gives a buffer of just two NULs with *length 0, so an empty file can
    // be told from a failure, which is null.
    if (size < 0 || uint64_t(size) > 4294967295u)
        return nullptr;
    char* data = static_cast<char*>(VHgc::systemAlloc(size_t(size) + 2, VHgc::kSystemAllocCanFail));
    if (!data)
        return nullptr;
    // A short read must free the buffer here, as the caller only gets null; *length stays
    // unwritten.
    if (file->read(data, size_t(size)) != size_t(size)) {
        VHgc::systemFree(data);
        return nullptr;
    }
    // Two zero bytes end the buffer for 16-bit text as well as for 8-bit text.
    data[size] = 0;
    data[size + 1] = 0;
    *length = size_t(size);
    return data;
}

char* decodeTextToUtf8(const char* raw, size_t rawLength, size_t* length)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(raw);
    const bool utf8 = rawLength >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF;
    const bool utf16 = rawLength >= 2
        && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF));
    // The rest after the signature, copied with a zero unit after it (an odd
    // last byte of UTF-16 is dropped), since the conversion reads up to one.
    size_t skip = utf8 ? 3 : utf16 ? 2 : 0;
    size_t body = rawLength - skip;
    // For example, 7 raw bytes starting FF FE leave a body of 5, which becomes 4: two whole units.
    if (utf16)
        body &= ~size_t(1);
    char* copy = static_cast<char*>(VHgc::systemAlloc(body + 2, VHgc::kSystemAllocCanFail));
    if (!copy)
        return nullptr;
    std::memcpy(copy, raw + skip, body);
    copy[body] = 0;
    copy[body + 1] = 0;
    // The copy itself becomes the result, so it must not reach the systemFree below. Its length is
    // the byte count, so embedded NULs are kept.
    if (utf8) {
        *length = body;
        return copy;
    }
    // One byte is enough to pick the byte order, since utf16 has already matched the full pair.
    int encoding = !utf16  ? kTextSystemCodePage
        : bytes[0] == 0xFE ? kTextUtf16BigEndian
                           : kTextUtf16LittleEndian;
    char* text = convertToUtf8(copy, encoding, false);
    VHgc::systemFree(copy);
    if (text)
        *length = std::strlen(text);
    return text;
}

char* readTextFile(CTFileManager& files, const VexaFileString& path, size_t* length)
{
    size_t rawLength = 0;
    char* raw = readWholeFile(files, path, &rawLength);
    if (!raw)
        return nullptr;
    char* text = decodeTextToUtf8(raw, rawLength, length);
    // Decoding works on its own copy, so the raw buffer is freed whether or not it succeeded.
    VHgc::systemFree(raw);
    return text;
}

bool readBytesFromFile(CTFileManager& files, const VexaFileString& path, void* buffer, size_t count)
{
    std::unique_ptr<CTFile> file = files.openForReading(path);
    return file && file->read(buffer, count) == count;
}

size_t writeBytesToFile(
    CTFileManager& files, const VexaFileString& path, const void* data, size_t count, int mode)
{
    std::unique_ptr<CTFile> file = files.openForWriting(path, mode);
    // A result below count means a partial write; 0 is also what an empty write returns, so it
    // does not prove that opening failed.
    return file ? file->write(data, count) : 0;
}

bool ensureParentDirectory(CTFileManager& files, const VexaFileString& path)
{
    VexaFileString parent = path.parentPath();
    return !parent.isEmpty() && files.createDirectory(parent);
}

bool resolvePathCaseStable(CTFileManager& files, const VexaFileString& path, VexaFileString& out)
{
    VexaFileString current = path;
    for (int round = 0; round < 30; ++round) {
        VexaFileString next;
        if (!files.resolvePathCase(current, next))
            return false;
        // Settled means a round returned its own input. Spellings that keep alternating run out of
        // rounds and fail, with out untouched.
        if (next == current) {
            out = next;
            return true;
        }
        current = next;
    }
    return false;
}

bool isValidOpenMode(uint32_t flags)
{
    // For example, 0x12 passes, 0x11 fails because 0x10 comes without write, and 0x06 fails
    // because 4 lies outside 0xF3.
    if (!(flags & 3))
        return false;
    if ((flags & 0xF0) && !(flags & 2))
        return false;
    return (flags & ~uint32_t(0xF3)) == 0;
}

bool getLogDirectory(CTFileManager& files, VexaFileString& out)
{
    // Cleared first, so out is empty after any failure; it is set only once the directory call has
    // succeeded.
    out.clear();
    VexaFileString documents;
    if (!files.getDocumentsDirectory(documents))
        return false;
    documents.appendComponent("Logs");
    if (!files.createDirectory(documents))
        return false;
    out = documents;
    return true;
}
