// platform/api/sql/CodecVfs.cpp
#include "platform/api/sql/CodecVfs.h"

#include <openssl/crypto.h>
#include <sqlite3.h>

#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <vector>

namespace sqlengine {

namespace {

// The smallest page the engine writes; journal headers sit at multiples of
// it, journal pages never do (each follows its 4-byte page number).
constexpr int64_t kMinPage = 512;

} // namespace

namespace codecfiles {

// What a database's files share: its codec and its page format as last
// seen in page 1's clear header bytes.
struct DatabaseState {
    // Empty for a database opened without a token, until attachCodec sets one; activeCodec then
    // returns null and pages pass unchanged.
    std::shared_ptr<PageCodec> codec;
    // 0 means not learned yet: readMain then fetches the header itself before it decrypts.
    int32_t pageSize = 0;
    int32_t reserve = 0;
};

// Chosen in xOpen and used by xRead and xWrite to pick the path; kOther goes straight to the
// system's file.
enum class Kind { kOther, kMain, kJournal };

} // namespace codecfiles

using codecfiles::DatabaseState;
using codecfiles::Kind;

// The state behind an open file, reached through CodecFile::state. xOpen allocates it, and either
// xClose or one of xOpen's own failure paths deletes it.
struct CodecVfs::RawFile {
    Kind kind = Kind::kOther;
    // Memory for the system layer's file object, sized in xOpen from that layer's szOsFile. It
    // must not be resized afterwards, because real points into it.
    std::vector<uint8_t> storage;
    sqlite3_file* real = nullptr;
    // Shared by the main file and its rollback journal, so a format learned through the main file
    // serves the journal too, and the state lives until the last holder closes. Null for other
    // files and for write-ahead logs.
    std::shared_ptr<DatabaseState> database;
    // Registry key, compared as an address and not as text; xClose needs the same pointer xOpen
    // was given to remove the entry.
    const char* databaseName = nullptr;
    // The page number the engine last wrote or read in front of the
    // journal page at this offset.
    int64_t recordOffset = -1;
    uint32_t recordPage = 0;
    // Scratch page for readMain's partial reads, kept between calls so its allocation is reused.
    std::vector<uint8_t> page;
};

namespace {

using RawFile = CodecVfs::RawFile;

// The engine allocates szOsFile bytes and handles them as a sqlite3_file, so base has to stay the
// first member for the casts in stateOf and xOpen to hold.
struct CodecFile {
    sqlite3_file base;
    RawFile* state;
};

sqlite3_vfs* systemVfs()
{
    // Looked up once and cached, so a later change of the process's default layer does not
    // redirect files opened here.
    static sqlite3_vfs* const vfs = sqlite3_vfs_find(nullptr);
    return vfs;
}

// Guards openDatabases, depositedKeys and g_nextToken. The mutex is not recursive: databaseOf,
// depositKey and forgetKey take it themselves and must not be called with it held.
std::mutex& registryLock()
{
    static std::mutex lock;
    return lock;
}
// The open main files by the engine's database name pointer, which the
// journal's name leads back to.
std::map<const char*, std::shared_ptr<DatabaseState>>& openDatabases()
{
    // Built on first use, so callers running during static initialization do not depend on the
    // order of globals.
    static std::map<const char*, std::shared_ptr<DatabaseState>> map;
    return map;
}
std::map<uint64_t, std::vector<uint8_t>>& depositedKeys()
{
    static std::map<uint64_t, std::vector<uint8_t>> map;
    return map;
}
// Counting from 1 leaves 0 free: codecUri reads it as "no token", and a token text that is not a
// number parses to 0 and so finds no deposit.
uint64_t g_nextToken = 1;

RawFile* stateOf(sqlite3_file* file)
{
    return reinterpret_cast<CodecFile*>(file)->state;
}

uint32_t bigEndian32(const uint8_t* p)
{
    // The bytes are widened to unsigned before shifting, since a first byte of 0x80 or more
    // shifted by 24 would overflow int. Bytes 00 00 01 02 give 258.
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Page 1's clear bytes: the page size (1 stands for 65536) and the reserve.
void learnFormat(DatabaseState& db, const uint8_t* header)
{
    // Bytes 0x10 0x00 give 4096; 0x00 0x01 give 1, hence 65536, which two bytes cannot hold.
    const int32_t size = int32_t(header[16]) << 8 | header[17];
    db.pageSize = size == 1 ? 65536 : size;
    db.reserve = header[20];
}

bool readFormat(RawFile* f)
{
    uint8_t header[24];
    // Reads the system's file directly, as these bytes are stored in clear. A file shorter than 24
    // bytes ends in a short-read error, which leaves the format as it was.
    if (f->real->pMethods->xRead(f->real, header, sizeof header, 0) != SQLITE_OK)
        return false;
    learnFormat(*f->database, header);
    return f->database->pageSize >= int32_t(kMinPage);
}

// The codec that pages of op go through, or null when they pass unchanged.
PageCodec* activeCodec(RawFile* f, PageCodec::Op op)
{
    if (!f->database || !f->database->codec || f->database->codec->passes(op))
        return nullptr;
    // Borrowed from the shared state: the pointer is valid only while the database keeps this
    // codec.
    return f->database->codec.get();
}

int xClose(sqlite3_file* file)
{
    RawFile* f = stateOf(file);
    const int rc = f->real->pMethods ? f->real->pMethods->xClose(f->real) : SQLITE_OK;
    // Only main files are registered. A journal still open keeps the state through its own
    // shared_ptr, so removing the entry does not pull it away.
    if (f->kind == Kind::kMain) {
        std::lock_guard<std::mutex> hold(registryLock());
        openDatabases().erase(f->databaseName);
    }
    delete f;
    // A null pMethods is how the engine recognises a file that is not open.
    file->pMethods = nullptr;
    return rc;
}

int readMain(RawFile* f, uint8_t* buffer, int amount, int64_t offset)
{
    PageCodec* codec = activeCodec(f, PageCodec::kRead);
    DatabaseState& db = *f->database;
    const int rc = f->real->pMethods->xRead(f->real, buffer, amount, offset);
    // Errors, including the short read an empty database gives, go back untouched, so the engine
    // still sees its zero-filled buffer.
    if (!codec || rc != SQLITE_OK)
        return rc;
    // Taken only after the plain read has finished, and held while the format is learned and the
    // page decrypted.
    std::lock_guard<std::mutex> hold(codec->lock());
    if (offset == 0 && amount >= int(kMinPage))
        learnFormat(db, buffer);
    else if (db.pageSize == 0 && !readFormat(f))
        return rc;
    const int64_t size = db.pageSize;
    // A format the codec cannot carry is handed back just as it was read, matching writeMain,
    // which stores such pages unencrypted.
    if (!PageCodec::carries(db.pageSize, db.reserve))
        return rc;
    // A whole, aligned page is decrypted in place. Page numbers start at 1: 4096 bytes at offset
    // 8192 are page 8192 / 4096 + 1 = 3.
    if (amount == size && offset % size == 0) {
        codec->decrypt(buffer, uint32_t(offset / size + 1), db.pageSize, db.reserve);
        return rc;
    }
    // Part of one page (the header): the whole page decrypted.
    if (offset / size != (offset + amount - 1) / size)
        return rc;
    // Asking for 16 bytes at offset 24 with 4096-byte pages gives start 0 and page 1; the page is
    // read again, decrypted in the scratch buffer, and bytes 24 to 39 are copied out.
    f->page.resize(size_t(size));
    const int64_t start = offset - offset % size;
    if (f->real->pMethods->xRead(f->real, f->page.data(), int(size), start) != SQLITE_OK)
        return rc;
    codec->decrypt(f->page.data(), uint32_t(start / size + 1), db.pageSize, db.reserve);
    std::memcpy(buffer, f->page.data() + (offset - start), size_t(amount));
    return rc;
}

int writeMain(RawFile* f, const uint8_t* buffer, int amount, int64_t offset)
{
    PageCodec* codec = activeCodec(f, PageCodec::kWriteFile);
    // A write shorter than the smallest page, or not aligned to its own length, cannot be a whole
    // page and passes unchanged.
    if (!codec || amount < int(kMinPage) || offset % amount != 0)
        return f->real->pMethods->xWrite(f->real, buffer, amount, offset);
    std::lock_guard<std::mutex> hold(codec->lock());
    DatabaseState& db = *f->database;
    // Page 1 carries the format, so it is learned before the check below; otherwise the first page
    // of a new database would be compared with a size of 0 and be written in clear.
    if (offset == 0)
        learnFormat(db, buffer);
    if (db.pageSize != amount || !PageCodec::carries(db.pageSize, db.reserve))
        return f->real->pMethods->xWrite(f->real, buffer, amount, offset);
    const uint8_t* image
        = codec->encrypt(buffer, uint32_t(offset / amount + 1), amount, db.reserve, PageCodec::kWriteFile);
    // A null image means the page could not be encrypted; reporting a write error keeps the clear
    // page off the disk. The lock is still held here because image is a pointer obtained from the
    // codec.
    return image ? f->real->pMethods->xWrite(f->real, image, amount, offset) : SQLITE_IOERR_WRITE;
}

// Tells page images from the rest of the journal by length and offset. With a 512-byte header and
// 4096-byte pages, a record is 4 + 4096 + 4 bytes: the first page starts at 516 and the next at
// 4620, leaving 4 and 12 modulo 512. A header chunk can be as long as a page, but starts at a
// multiple of 512. pageSize must already have been learned through the main file.
bool journalPage(RawFile* f, int amount, int64_t offset)
{
    return f->database && amount == f->database->pageSize && offset % kMinPage != 0
        && PageCodec::carries(f->database->pageSize, f->database->reserve);
}

// Gives the page number only when the 4 bytes just before offset were the last ones seen; 0
// otherwise, which is no page's number.
uint32_t recordPageAt(RawFile* f, int64_t offset)
{
    return f->recordOffset == offset ? f->recordPage : 0;
}

int readJournal(RawFile* f, uint8_t* buffer, int amount, int64_t offset)
{
    const int rc = f->real->pMethods->xRead(f->real, buffer, amount, offset);
    if (rc != SQLITE_OK)
        return rc;
    // Four bytes may be a page number or a checksum. A checksum is harmless to note: the offset
    // after it holds the next record's page number, and reading that replaces the entry before the
    // page itself is asked for.
    if (amount == 4) {
        f->recordOffset = offset + 4;
        f->recordPage = bigEndian32(buffer);
        return rc;
    }
    PageCodec* codec = activeCodec(f, PageCodec::kRead);
    if (codec && journalPage(f, amount, offset)) {
        std::lock_guard<std::mutex> hold(codec->lock());
        // The page number comes from the record, not from the offset, because journal records do
        // not stand in page order.
        codec->decrypt(buffer, recordPageAt(f, offset), amount, f->database->reserve);
    }
    return rc;
}

int writeJournal(RawFile* f, const uint8_t* buffer, int amount, int64_t offset)
{
    // Noted even when no codec is active; the 4 bytes themselves then go out unchanged, since
    // their length cannot equal a page size the codec carries.
    if (amount == 4) {
        f->recordOffset = offset + 4;
        f->recordPage = bigEndian32(buffer);
    }
    PageCodec* codec = activeCodec(f, PageCodec::kWriteJournal);
    if (!codec || !journalPage(f, amount, offset))
        return f->real->pMethods->xWrite(f->real, buffer, amount, offset);
    std::lock_guard<std::mutex> hold(codec->lock());
    const uint8_t* image = codec->encrypt(
        buffer, recordPageAt(f, offset), amount, f->database->reserve, PageCodec::kWriteJournal);
    // As in writeMain, a failed encryption becomes a write error, so the journal does not receive
    // the page in clear.
    return image ? f->real->pMethods->xWrite(f->real, image, amount, offset) : SQLITE_IOERR_WRITE;
}

int xRead(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset)
{
    RawFile* f = stateOf(file);
    auto* bytes = static_cast<uint8_t*>(buffer);
    switch (f->kind) {
    case Kind::kMain:
        return readMain(f, bytes, amount, offset);
    case Kind::kJournal:
        return readJournal(f, bytes, amount, offset);
    case Kind::kOther:
        break;
    }
    return f->real->pMethods->xRead(f->real, buffer, amount, offset);
}

int xWrite(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset)
{
    RawFile* f = stateOf(file);
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    switch (f->kind) {
    case Kind::kMain:
        return writeMain(f, bytes, amount, offset);
    case Kind::kJournal:
        return writeJournal(f, bytes, amount, offset);
    case Kind::kOther:
        break;
    }
    return f->real->pMethods->xWrite(f->real, buffer, amount, offset);
}

sqlite3_file* real(sqlite3_file* file)
{
    return stateOf(file)->real;
}

// Sizes and offsets need no translation in the calls below, because an encrypted page is written
// at the same offset and length as its clear form.
int xTruncate(sqlite3_file* file, sqlite3_int64 size)
{
    return real(file)->pMethods->xTruncate(real(file), size);
}
int xSync(sqlite3_file* file, int flags)
{
    return real(file)->pMethods->xSync(real(file), flags);
}
int xFileSize(sqlite3_file* file, sqlite3_int64* size)
{
    return real(file)->pMethods->xFileSize(real(file), size);
}
int xLock(sqlite3_file* file, int level)
{
    return real(file)->pMethods->xLock(real(file), level);
}
int xUnlock(sqlite3_file* file, int level)
{
    return real(file)->pMethods->xUnlock(real(file), level);
}
int xCheckReservedLock(sqlite3_file* file, int* out)
{
    return real(file)->pMethods->xCheckReservedLock(real(file), out);
}
int xFileControl(sqlite3_file* file, int op, void* arg)
{
    return real(file)->pMethods->xFileControl(real(file), op, arg);
}
int xSectorSize(sqlite3_file* file)
{
    return real(file)->pMethods->xSectorSize(real(file));
}
int xDeviceCharacteristics(sqlite3_file* file)
{
    return real(file)->pMethods->xDeviceCharacteristics(real(file));
}
int xShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** out)
{
    sqlite3_file* r = real(file);
    // kMethods declares version 3 whatever the system's file offers, so the shared-memory calls
    // check the real version before using a slot that an older table does not have.
    return r->pMethods->iVersion >= 2 ? r->pMethods->xShmMap(r, region, size, extend, out) : SQLITE_IOERR;
}
int xShmLock(sqlite3_file* file, int offset, int n, int flags)
{
    sqlite3_file* r = real(file);
    return r->pMethods->iVersion >= 2 ? r->pMethods->xShmLock(r, offset, n, flags) : SQLITE_IOERR;
}
void xShmBarrier(sqlite3_file* file)
{
    sqlite3_file* r = real(file);
    if (r->pMethods->iVersion >= 2)
        r->pMethods->xShmBarrier(r);
}
int xShmUnmap(sqlite3_file* file, int deleteFlag)
{
    sqlite3_file* r = real(file);
    // Reports success where shared memory is not supported: xShmMap failed there, so nothing is
    // mapped.
    return r->pMethods->iVersion >= 2 ? r->pMethods->xShmUnmap(r, deleteFlag) : SQLITE_OK;
}
// Mapped pages would bypass the codec: the engine reads through xRead.
int xFetch(sqlite3_file*, sqlite3_int64, int, void** out)
{
    *out = nullptr;
    // Success with a null pointer tells the engine that no mapping is available, and it falls back
    // to xRead.
    return SQLITE_OK;
}
int xUnfetch(sqlite3_file*, sqlite3_int64, void*)
{
    return SQLITE_OK;
}

// The leading 3 is the interface version, which brings in the shared-memory and fetch entries. The
// table's address also serves as this layer's mark: rawFile compares against it before casting a
// file.
const sqlite3_io_methods kMethods = { 3, xClose, xRead, xWrite, xTruncate, xSync, xFileSize, xLock, xUnlock,
    xCheckReservedLock, xFileControl, xSectorSize, xDeviceCharacteristics, xShmMap, xShmLock, xShmBarrier,
    xShmUnmap, xFetch, xUnfetch };

// Returns a shared copy, so the state stays valid after the lock is released even if the main file
// closes. Null when the database is not registered.
std::shared_ptr<DatabaseState> databaseOf(const char* name)
{
    std::lock_guard<std::mutex> hold(registryLock());
    auto found = openDatabases().find(name);
    return found == openDatabases().end() ? nullptr : found->second;
}

int xOpen(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags)
{
    // Cleared first, so that on an early return the engine does not call xClose on a file that has
    // no state.
    file->pMethods = nullptr;
    auto* under = static_cast<sqlite3_vfs*>(vfs->pAppData);
    auto* f = new (std::nothrow) RawFile;
    if (!f)
        return SQLITE_NOMEM;
    f->storage.resize(size_t(under->szOsFile));
    f->real = reinterpret_cast<sqlite3_file*>(f->storage.data());
    if (name && (flags & SQLITE_OPEN_MAIN_DB)) {
        f->kind = Kind::kMain;
        f->databaseName = name;
        f->database = std::make_shared<DatabaseState>();
        if (const char* token = sqlite3_uri_parameter(name, "codec")) {
            std::vector<uint8_t> key;
            bool held = false;
            {
                std::lock_guard<std::mutex> hold(registryLock());
                auto found = depositedKeys().find(std::strtoull(token, nullptr, 10));
                if (found != depositedKeys().end()) {
                    // The key moves out without a copy and its deposit goes at once, so a token
                    // serves one open: a second open with the same name ends in SQLITE_CANTOPEN,
                    // even if the first failed later on.
                    key.swap(found->second);
                    depositedKeys().erase(found);
                    held = true;
                }
            }
            // A name that asks for a key no longer held opens nothing:
            // read without it, the pages would be taken for garbage.
            if (!held) {
                delete f;
                return SQLITE_CANTOPEN;
            }
            f->database->codec = std::make_shared<PageCodec>(key.data(), int32_t(key.size()));
            // Wiped once the codec has been built from it, before the vector returns its memory.
            OPENSSL_cleanse(key.data(), key.size());
        }
    } else if (name && (flags & (SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_WAL))) {
        // Leads from the journal's or log's name back to the pointer the main file was opened
        // with, which is the registry's key; the main file therefore has to be open first.
        f->database = databaseOf(sqlite3_filename_database(name));
        if (flags & SQLITE_OPEN_WAL) {
            // Refused when the codec would encrypt main file writes, because log writes take the
            // kOther path. Without a codec, or with one that passes writes, the log opens as a
            // plain file.
            if (f->database && f->database->codec && !f->database->codec->passes(PageCodec::kWriteFile)) {
                delete f;
                return SQLITE_CANTOPEN;
            }
            f->database = nullptr;
        } else {
            f->kind = Kind::kJournal;
        }
    }
    const int rc = under->xOpen(under, name, f->real, flags, outFlags);
    if (rc != SQLITE_OK) {
        // The system layer may set pMethods even when its open fails, and then expects a close;
        // this must happen before f is deleted, as f owns the file's memory.
        if (f->real->pMethods)
            f->real->pMethods->xClose(f->real);
        delete f;
        return rc;
    }
    // Registered only after the open succeeded: xClose, which removes the entry, is not called for
    // a failed one.
    if (f->kind == Kind::kMain) {
        std::lock_guard<std::mutex> hold(registryLock());
        openDatabases()[name] = f->database;
    }
    reinterpret_cast<CodecFile*>(file)->state = f;
    // Set last, once state is in place, since from here on the engine may call any method in the
    // table.
    file->pMethods = &kMethods;
    return SQLITE_OK;
}

sqlite3_vfs* under(sqlite3_vfs* vfs)
{
    return static_cast<sqlite3_vfs*>(vfs->pAppData);
}
// File names are passed on as they are; this and the calls below only swap in the system's layer
// as the first argument, since its functions expect their own sqlite3_vfs.
int xDelete(sqlite3_vfs* vfs, const char* name, int sync)
{
    return under(vfs)->xDelete(under(vfs), name, sync);
}
int xAccess(sqlite3_vfs* vfs, const char* name, int flags, int* out)
{
    return under(vfs)->xAccess(under(vfs), name, flags, out);
}
int xFullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out)
{
    return under(vfs)->xFullPathname(under(vfs), name, size, out);
}
void* xDlOpen(sqlite3_vfs* vfs, const char* name)
{
    return under(vfs)->xDlOpen(under(vfs), name);
}
void xDlError(sqlite3_vfs* vfs, int size, char* out)
{
    under(vfs)->xDlError(under(vfs), size, out);
}
void (*xDlSym(sqlite3_vfs* vfs, void* handle, const char* symbol))(void)
{
    return under(vfs)->xDlSym(under(vfs), handle, symbol);
}
void xDlClose(sqlite3_vfs* vfs, void* handle)
{
    under(vfs)->xDlClose(under(vfs), handle);
}
int xRandomness(sqlite3_vfs* vfs, int size, char* out)
{
    return under(vfs)->xRandomness(under(vfs), size, out);
}
int xSleep(sqlite3_vfs* vfs, int microseconds)
{
    return under(vfs)->xSleep(under(vfs), microseconds);
}
int xCurrentTime(sqlite3_vfs* vfs, double* out)
{
    return under(vfs)->xCurrentTime(under(vfs), out);
}
int xGetLastError(sqlite3_vfs* vfs, int size, char* out)
{
    return under(vfs)->xGetLastError(under(vfs), size, out);
}
int xCurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* out)
{
    return under(vfs)->xCurrentTimeInt64(under(vfs), out);
}

} // namespace

bool CodecVfs::install()
{
    // A static initializer runs once even with several threads calling, and its result, failure
    // included, is what later calls return.
    static const bool installed = [] {
        sqlite3_vfs* system = systemVfs();
        if (!system)
            return false;
        // Static because the engine keeps the pointer after registration instead of copying the
        // structure.
        static sqlite3_vfs vfs = {};
        vfs.iVersion = 2;
        // Only the small wrapper is declared here; the system's larger file object lives in
        // RawFile::storage.
        vfs.szOsFile = int(sizeof(CodecFile));
        vfs.mxPathname = system->mxPathname;
        vfs.zName = kName;
        vfs.pAppData = system;
        vfs.xOpen = xOpen;
        vfs.xDelete = xDelete;
        vfs.xAccess = xAccess;
        vfs.xFullPathname = xFullPathname;
        vfs.xDlOpen = xDlOpen;
        vfs.xDlError = xDlError;
        vfs.xDlSym = xDlSym;
        vfs.xDlClose = xDlClose;
        vfs.xRandomness = xRandomness;
        vfs.xSleep = xSleep;
        vfs.xCurrentTime = xCurrentTime;
        vfs.xGetLastError = xGetLastError;
        vfs.xCurrentTimeInt64 = xCurrentTimeInt64;
        return sqlite3_vfs_register(&vfs, 0) == SQLITE_OK;
    }();
    return installed;
}

bool CodecVfs::installed()
{
    return sqlite3_vfs_find(kName) != nullptr;
}

uint64_t CodecVfs::depositKey(const uint8_t* key, int32_t length)
{
    std::lock_guard<std::mutex> hold(registryLock());
    const uint64_t token = g_nextToken++;
    // A length of zero or less deposits an empty key, which still counts as held when the open
    // looks for it.
    depositedKeys()[token].assign(key, key + (length > 0 ? length : 0));
    return token;
}

void CodecVfs::forgetKey(uint64_t token)
{
    std::lock_guard<std::mutex> hold(registryLock());
    auto found = depositedKeys().find(token);
    if (found == depositedKeys().end())
        return;
    // Wiped before the erase, which would otherwise free the memory with the key still in it. An
    // unknown or already used token is ignored above.
    OPENSSL_cleanse(found->second.data(), found->second.size());
    depositedKeys().erase(found);
}

CodecVfs::RawFile* CodecVfs::rawFile(sqlite3* db, const char* name)
{
    sqlite3_file* file = nullptr;
    // The method table is checked before the cast in stateOf, as another layer's file has no
    // CodecFile layout.
    if (sqlite3_file_control(db, name, SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file
        || file->pMethods != &kMethods)
        return nullptr;
    RawFile* f = stateOf(file);
    // Restricting the result to main files guarantees that database is set, which codecOf and
    // attachCodec rely on.
    return f->kind == Kind::kMain ? f : nullptr;
}

std::shared_ptr<PageCodec> CodecVfs::codecOf(sqlite3* db, const char* name)
{
    RawFile* f = rawFile(db, name);
    return f ? f->database->codec : nullptr;
}

std::shared_ptr<PageCodec> CodecVfs::attachCodec(
    sqlite3* db, const char* name, const uint8_t* key, int32_t length)
{
    RawFile* f = rawFile(db, name);
    if (!f)
        return nullptr;
    // The engine takes the reserve only while the file has no pages.
    int reserve = PageCodec::kReserve;
    sqlite3_file_control(db, name, SQLITE_FCNTL_RESERVE_BYTES, &reserve);
    // Replaces the pointer in the shared state, so an open journal sees the new codec too. Holders
    // of an earlier shared_ptr keep that object alive.
    f->database->codec = std::make_shared<PageCodec>(key, length);
    // Forgets the format, since the reserve may just have changed; the next main file read or
    // write of page 1 learns it again.
    f->database->pageSize = 0;
    return f->database->codec;
}

// Works on the system's file beneath the layer, so the buffer gets the bytes as stored, encrypted
// pages included; writeRaw likewise expects bytes ready for the disk.
int CodecVfs::readRaw(RawFile* file, void* buffer, int amount, int64_t offset)
{
    return file->real->pMethods->xRead(file->real, buffer, amount, offset);
}

int CodecVfs::writeRaw(RawFile* file, const void* buffer, int amount, int64_t offset)
{
    return file->real->pMethods->xWrite(file->real, buffer, amount, offset);
}

int CodecVfs::syncRaw(RawFile* file)
{
    return file->real->pMethods->xSync(file->real, SQLITE_SYNC_NORMAL);
}

int64_t CodecVfs::sizeRaw(RawFile* file)
{
    sqlite3_int64 size = 0;
    // -1 marks a failure, which an empty file's size of 0 could not.
    return file->real->pMethods->xFileSize(file->real, &size) == SQLITE_OK ? size : -1;
}

std::string codecUri(const std::string& path, uint64_t token)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    // Iterating as unsigned char keeps bytes from 0x80 up positive for the comparisons and the
    // table index.
    for (unsigned char c : path) {
        // Left bare, '?' would start the parameters, '#' the fragment, and '%' an escape. With
        // token 7, "/tmp/a b.db" becomes "file:/tmp/a%20b.db?codec=7"; slashes stay as they are.
        if (c == '%' || c == '?' || c == '#' || c <= 0x20 || c >= 0x7F) {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 15];
        } else {
            uri += char(c);
        }
    }
    if (token)
        uri += "?codec=" + std::to_string(token);
    return uri;
}

} // namespace sqlengine
