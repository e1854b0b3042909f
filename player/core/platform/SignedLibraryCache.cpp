#include "player/core/platform/SignedLibraryCache.h"

#include "net/access/Sha256.h"
#include "player/core/CorePlayer.h"
#include "player/core/base/NumberText.h"
#include "player/core/base/VexaString.h"
#include "player/core/platform/CTGlobals.h"
#include "player/core/platform/PlayerFileRoutines.h"
#include "player/core/platform/PlayerSettings.h"
#include "runtime/gc/SystemAlloc.h"
#include "runtime/gc/platform/PlatformServices.h"
#include "runtime/gc/platform/WallClock.h"

#include <algorithm>
#include <cstring>

namespace {

// A whole record: flag, time, count and the two 64-digit fields with their
// NULs come to about 150 bytes, so a reader of 130 would never see the
// stored key whole.
constexpr size_t kRecordReadBytes = 256;

constexpr char kNameAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";

std::string upperHex(const uint8_t* bytes, size_t n)
{
    std::string text;
    for (size_t i = 0; i < n; ++i) {
        text += VexaString::hexDigitUpper(bytes[i] >> 4);
        text += VexaString::hexDigitUpper(bytes[i] & 15);
    }
    return text;
}

// The NUL-terminated fields of up to max bytes at the start of a file.
std::vector<std::string> readFields(CTFileManager& files, const VexaFileString& path, size_t max)
{
    std::vector<std::string> fields;
    std::string bytes(max, '\0');
    std::unique_ptr<CTFile> file = files.openForReading(path);
    if (!file)
        return fields;
    bytes.resize(file->read(bytes.data(), max));
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\0', start);
        if (end == std::string::npos)
            end = bytes.size();
        fields.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    return fields;
}

// Leading decimal digits, 0 without any.
uint64_t decimalPrefix(const std::string& text)
{
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        value = value * 10 + uint64_t(c - '0');
    }
    return value;
}

// A raised frame-blocked flag for a scope, put back on every path.
class FrameBlockedScope {
public:
    explicit FrameBlockedScope(CorePlayer* player)
        : m_player(player)
        , m_was(player->frameBlocked())
    {
        player->setFrameBlocked(true);
    }
    ~FrameBlockedScope() { m_player->setFrameBlocked(m_was); }

private:
    CorePlayer* m_player;
    bool m_was;
};

} // namespace

SignedLibraryCache::SignedLibraryCache(CorePlayer* player, const char* subdirectory)
    : m_player(player)
    , m_files(player->globals() ? player->globals()->brokerMode() : 0)
{
    VexaFileString base;
    if (!m_files.getTemporaryPlayerDirectory(base))
        return;
    base.appendComponent(subdirectory);
    if (!m_files.createDirectory(base))
        return;
    if (auto scan = m_files.openDirectory(base)) {
        std::string name;
        int kind = 0;
        while (scan->next(name, kind)) {
            if (kind == CTFileManager::kDirectory && name.size() == 8) {
                m_directory = base;
                m_directory.appendComponent(name.c_str());
                break;
            }
        }
    }
    if (m_directory.isEmpty()) {
        uint8_t random[8];
        if (!tvmplus::readRandomBytes(random, sizeof random))
            return;
        char name[9];
        for (size_t i = 0; i < 8; ++i)
            name[i] = kNameAlphabet[random[i] & 31];
        name[8] = 0;
        VexaFileString directory = base;
        directory.appendComponent(name);
        if (!m_files.createDirectory(directory))
            return;
        m_directory = directory;
    }
    m_sizeFile = inDirectory("cacheSize.txt");
}

VexaFileString SignedLibraryCache::inDirectory(const std::string& name) const
{
    if (m_directory.isEmpty())
        return VexaFileString();
    VexaFileString path = m_directory;
    path.appendComponent(name.c_str());
    return path;
}

int64_t SignedLibraryCache::getLimit()
{
    CTGlobals* globals = m_player->globals();
    int64_t limit = int64_t(kDefaultLimit);
    if (globals && globals->config().isLocalFileReadDisabledFor(m_player->currentSecurityContext())) {
        limit = 0;
    } else if (m_cachedLimit >= 0) {
        limit = m_cachedLimit;
    } else if (globals && globals->config().assetCacheSizeConfigured) {
        limit = int64_t(globals->config().assetCacheSize) * 1048576;
    } else {
        FrameBlockedScope blocked(m_player);
        int32_t kilobytes = m_player->settings().getInteger("secureCrossDomainCacheSize");
        if (kilobytes != -1)
            limit = int64_t(kilobytes) * 1024;
    }
    return std::max<int64_t>(limit, 0);
}

char* SignedLibraryCache::lookup(const uint8_t digest[32], const char* keyText)
{
    m_lastLimit = getLimit();
    if (m_lastLimit == 0 || m_directory.isEmpty())
        return nullptr;
    std::string name = upperHex(digest, 20);
    VexaFileString library = inDirectory(name + ".qmz");
    VexaFileString record = inDirectory(name + ".heu");
    if (!m_files.exists(library))
        return nullptr;
    std::string key;
    uint8_t keyDigest[kSha256Bytes];
    if (keyText && sha256(keyText, std::strlen(keyText), keyDigest))
        key = upperHex(keyDigest, kSha256Bytes);
    touchRecord(record, upperHex(digest, 32), key);
    return VexaString::duplicateCString(library.getUtf8());
}

void SignedLibraryCache::touchRecord(
    const VexaFileString& recordPath, const std::string& digestHex, const std::string& newKey)
{
    int flag = 0;
    int32_t count = 1;
    std::string storedKey;
    if (m_files.exists(recordPath)) {
        std::vector<std::string> fields = readFields(m_files, recordPath, kRecordReadBytes);
        if (fields.size() > 0)
            flag = int(decimalPrefix(fields[0]) & 0xFF);
        if (fields.size() > 2)
            count = int32_t(uint32_t(decimalPrefix(fields[2])) + 1);
        if (fields.size() > 4)
            storedKey = fields[4];
    }
    writeRecord(recordPath, flag, count, digestHex, false, newKey, storedKey);
}

void SignedLibraryCache::writeRecord(const VexaFileString& recordPath, int originFlag, int32_t useCount,
    const std::string& digestHex, bool newEntry, const std::string& newKey, const std::string& storedKey)
{
    if (originFlag == 0 && !newEntry)
        originFlag = storedKey.size() == 64 && newKey.size() == 64 && storedKey != newKey ? 1 : 0;
    std::unique_ptr<CTFile> file = m_files.openForWriting(recordPath, CTFileManager::kTruncate);
    if (!file)
        return;
    char* time = numberToNewCString(tvmplus::currentTimeMillisDouble());
    std::string fields[]
        = { std::to_string(originFlag), time ? time : "0", std::to_string(useCount), digestHex };
    VHgc::systemFree(time);
    for (const std::string& field : fields)
        file->write(field.c_str(), field.size() + 1);
    if (newKey.size() == 64)
        file->write(newKey.c_str(), newKey.size() + 1);
    file.reset();
    if (newEntry)
        addToSize(int64_t(kBlockSize));
}

uint64_t SignedLibraryCache::addToSize(int64_t delta)
{
    uint64_t total = 0;
    if (m_files.exists(m_sizeFile)) {
        std::vector<std::string> fields = readFields(m_files, m_sizeFile, 20);
        if (!fields.empty())
            total = decimalPrefix(fields[0]);
    }
    total += uint64_t(delta);
    std::string text = std::to_string(total);
    writeBytesToFile(m_files, m_sizeFile, text.c_str(), text.size() + 1, CTFileManager::kTruncate);
    return total;
}

uint64_t SignedLibraryCache::computeSize()
{
    if (m_files.exists(m_sizeFile)) {
        std::vector<std::string> fields = readFields(m_files, m_sizeFile, 10);
        return fields.empty() ? 0 : decimalPrefix(fields[0]);
    }
    // Each library counts its blocks and one block for its record.
    uint64_t total = 0;
    if (auto scan = m_files.openDirectory(m_directory)) {
        std::string name;
        int kind = 0;
        while (scan->next(name, kind)) {
            if (kind != CTFileManager::kFile || name.size() < 4
                || name.compare(name.size() - 4, 4, ".qmz") != 0)
                continue;
            int64_t size = m_files.fileSize(inDirectory(name));
            if (size >= 0)
                total += blocksFor(size) + kBlockSize;
        }
    }
    return addToSize(int64_t(total));
}

std::vector<SignedLibraryCache::Entry> SignedLibraryCache::collectEntries(bool allEntries)
{
    std::vector<Entry> entries(1);
    auto scan = m_files.openDirectory(m_directory);
    if (!scan)
        return entries;
    std::string name;
    int kind = 0;
    while (scan->next(name, kind)) {
        if (kind != CTFileManager::kFile || name.empty() || name.back() != 'u')
            continue;
        std::vector<std::string> fields = readFields(m_files, inDirectory(name), kRecordReadBytes);
        int flag = fields.empty() ? 0 : int(decimalPrefix(fields[0]) & 0xFF);
        if (!allEntries && flag != 0)
            continue;
        Entry entry;
        double time = 0;
        if (fields.size() > 1)
            textToNumber(fields[1].c_str(), &time, false);
        entry.time = time;
        entry.count = fields.size() > 2 ? int32_t(decimalPrefix(fields[2])) : 0;
        entry.name = fields.size() > 3 ? fields[3].substr(0, 40) : std::string();
        entries.push_back(std::move(entry));
    }
    return entries;
}

uint64_t SignedLibraryCache::evict(std::vector<Entry>& entries, uint64_t currentSize)
{
    m_lastLimit = getLimit();
    const int64_t first = int64_t(currentSize) - int64_t(float(m_lastLimit) * 0.6f);
    int64_t target = first;
    std::vector<size_t> order(entries.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(
        order.begin(), order.end(), [&](size_t a, size_t b) { return entries[a].time < entries[b].time; });
    for (size_t position = 1; position < order.size() && target > 0; ++position) {
        const Entry& entry = entries[order[position]];
        if (entry.name.empty())
            continue;
        VexaFileString library = inDirectory(entry.name + ".qmz");
        int64_t size = m_files.fileSize(library);
        if (size >= 0 && m_files.deleteFile(library))
            target -= int64_t(blocksFor(size));
        if (m_files.deleteFile(inDirectory(entry.name + ".heu")))
            target -= int64_t(kBlockSize);
    }
    return uint64_t(std::clamp<int64_t>(first - target, 0, 4294967295));
}

uint64_t SignedLibraryCache::trim(bool allEntries, uint64_t currentSize)
{
    m_lastLimit = getLimit();
    std::vector<Entry> entries = collectEntries(allEntries);
    if (entries.size() >= 2)
        evict(entries, currentSize);
    m_files.deleteFile(m_sizeFile);
    return computeSize();
}

uint64_t SignedLibraryCache::removeStrayFiles()
{
    if (auto scan = m_files.openDirectory(m_directory)) {
        std::string name;
        int kind = 0;
        std::vector<std::string> stray;
        while (scan->next(name, kind))
            if (name.size() != 44)
                stray.push_back(name);
        for (const std::string& file : stray)
            m_files.deleteFile(inDirectory(file));
    }
    m_files.deleteFile(m_sizeFile);
    return computeSize();
}

void SignedLibraryCache::enforceLimit()
{
    m_lastLimit = getLimit();
    const uint64_t limit = uint64_t(m_lastLimit);
    uint64_t size = computeSize();
    if (limit >= size)
        return;
    size = trim(false, size);
    if (limit >= size)
        return;
    size = removeStrayFiles();
    if (limit >= size)
        return;
    trim(true, size);
}
