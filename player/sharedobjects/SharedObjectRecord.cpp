// player/sharedobjects/SharedObjectRecord.cpp
#include "player/sharedobjects/SharedObjectRecord.h"

#include <algorithm>
#include <utility>

#include "platform/ios/CTFileManager.h"
#include "player/core/CorePlayer.h"
#include "player/sharedobjects/BigEndianWriter.h"
#include "player/sharedobjects/MediaServerConnection.h"
#include "player/sharedobjects/SharedObjectFile.h"
#include "player/sharedobjects/SharedObjectMessage.h"

namespace tvmplus {

namespace {

bool fileExists(CTFileManager& files, const std::string& path)
{
    return !path.empty() && files.exists(VexaFileString(path.c_str()));
}

} // namespace

SharedObject::SharedObject(SharedObjectList& list, SharedObjectPaths paths, std::string name, uint16_t flags)
    : m_list(&list)
    , m_paths(std::move(paths))
    , m_name(std::move(name))
    , m_flags(flags)
{
    if (!m_name.empty() && m_name[0] == '/')
        m_name.erase(0, 1);
    // A remote object sends at most once a frame of the root movie at first.
    if (CorePlayer* player = list.player()) {
        m_updateInterval = player->frameInterval();
        m_lastSendTime = player->clock();
    }
}

SharedObject::~SharedObject()
{
    // No virtual call here: the subclass is gone.
    if (MediaServerConnection* connection = std::exchange(m_connection, nullptr))
        connection->unregisterRecord(this);
    detach();
}

void SharedObject::detach()
{
    if (m_list)
        m_list->remove(this);
    m_list = nullptr;
}

bool SharedObject::writeFile(BigEndianWriter& out, bool& empty)
{
    return SharedObjectFile::buildImage(
        out, m_extraWord, m_name, m_paths.longPathName,
        [this](BigEndianWriter& body) { return writeBody(body); }, empty);
}

void SharedObject::refreshImage()
{
    BigEndianWriter image;
    bool empty = false;
    if (!writeFile(image, empty)) {
        // An image that cannot be made is never the reference: the next
        // flush tries again (and fails while the data stays so).
        m_hasImage = false;
        m_dirtyImage.clear();
        m_dirty = true;
        return;
    }
    m_imageEmpty = empty;
    const uint8_t* bytes = image.data();
    const size_t length = size_t(image.size());
    if (m_hasImage && length == m_dirtyImage.size()
        && std::equal(bytes, bytes + length, m_dirtyImage.begin()))
        return;
    m_dirtyImage.assign(bytes, bytes + length);
    m_hasImage = true;
    m_dirty = true;
}

bool SharedObject::replaceFile(const uint8_t* bytes, size_t length, bool empty)
{
    if (!m_list)
        return false;
    const std::string& target = m_paths.secondRootFilePath;
    if (!SharedObjectFile::replaceOnDisk(
            m_list->files(), target, bytes, length, empty, m_paths.firstRootFilePath))
        return false;
    if (!empty)
        m_paths.existingPath = target;
    return true;
}

int SharedObject::flush(bool force, int32_t minimumSize)
{
    if (!isPersistent())
        return 0;
    refreshImage();
    // No storage limit applies to any domain on this device, so an
    // unchanged object is done whatever the minimum size asked.
    (void)force;
    (void)minimumSize;
    // A save that failed on the save writer after its flush answered left
    // the file older than the reference image: this flush writes the image
    // again and answers the failure. (An empty image deletes the file,
    // which supersedes the lost save.)
    bool lostSave = false;
    if (m_hasImage && !m_imageEmpty && SharedObjectFile::takeLateFailure(m_paths.secondRootFilePath)) {
        lostSave = true;
        m_dirty = true;
        if (m_list)
            m_list->announce("SharedObject: a save of " + m_paths.secondRootFilePath
                + " failed after its flush answered; it is written again");
    }
    if (!m_dirty)
        return 1;
    // The image change detection just made is the one to store.
    if (!m_hasImage || m_paths.secondRootFilePath.empty())
        return 0;
    if (!replaceFile(m_dirtyImage.data(), m_dirtyImage.size(), m_imageEmpty))
        return 0;
    m_dirty = false;
    return lostSave ? 0 : 1;
}

uint32_t SharedObject::size()
{
    BigEndianWriter image;
    bool empty = false;
    if (!writeFile(image, empty) || empty)
        return 0;
    return uint32_t(image.size());
}

bool SharedObject::clear()
{
    resetData();
    m_dirtyImage.clear();
    m_hasImage = false;
    m_version = 0;
    m_dirty = true;
    return flush(true, 0) == 1;
}

void SharedObject::close()
{
    if (m_inHandler) {
        m_closeDeferred = true;
        return;
    }
    if (isPersistent())
        flush(false, 0);
    if (!isRemote() || !m_connection)
        return;
    sendChanges(true);
    sendEvents(SharedObjectMessage::kRelease, m_name);
    disconnect();
}

bool SharedObject::loadImage(const std::vector<uint8_t>& bytes, const std::string& path)
{
    SharedObjectFile::Header header;
    const auto check = SharedObjectFile::parseHeader(bytes.data(), int64_t(bytes.size()), header);
    if (check != SharedObjectFile::Check::Loadable) {
        // What this reader cannot read may be a save a later version
        // wrote: it goes aside, where no write of this object reaches it.
        setFileAside(path, " is not a shared object's file");
        return check == SharedObjectFile::Check::TooShort;
    }
    if (header.hasExtraWord)
        m_extraWord = header.extraWord;
    if (SharedObjectFile::sameNameIgnoringCase(header.name, m_name)) {
        BigEndianWriter in(bytes.data(), int32_t(bytes.size()));
        in.setPosition(header.bodyStart);
        if (!readBody(in, header.recordEnd)) {
            // Part of a save is no save: kept, the part would be written
            // over the only whole copy by the next flush.
            resetData();
            setFileAside(path, "'s members stop short or cannot be read");
            return false;
        }
    }
    return true;
}

void SharedObject::setFileAside(const std::string& path, const char* why)
{
    const std::string aside = SharedObjectFile::setAside(m_list->files(), path);
    m_list->announce("SharedObject: the file " + path + why
        + (aside.empty() ? std::string(" and could not be moved aside") : "; it was moved to " + aside));
    if (path == m_paths.existingPath)
        m_paths.existingPath.clear();
}

void SharedObject::readFile()
{
    if (!m_list)
        return;
    CTFileManager& files = m_list->files();
    std::string path;
    bool migrating = false;
    std::vector<uint8_t> bytes;
    bool read = false;
    if (SharedObjectFile::pendingImage(m_paths.secondRootFilePath, bytes)) {
        // A save of this slot the disk has not taken yet is newer than the
        // file there (or than no file at all).
        path = m_paths.secondRootFilePath;
        m_paths.existingPath = path;
        read = true;
    } else if (!m_paths.existingPath.empty()) {
        if (fileExists(files, m_paths.existingPath))
            path = m_paths.existingPath;
    } else if (fileExists(files, m_paths.legacyPath)) {
        path = m_paths.legacyPath;
        migrating = true;
    }
    if (!read)
        read = !path.empty() && SharedObjectFile::readWholeFile(files, path, bytes);
    // Once the slot is read (or found missing), what a killed writer left
    // beside it is no save: the slot stays as it was read.
    SharedObjectFile::removeLeftoverTemporaries(files, m_paths.secondRootFilePath);
    if (!read)
        return;
    if (!loadImage(bytes, path))
        return;
    if (migrating && fileExists(files, path)) {
        m_dirty = true;
        // The legacy file is the only copy until the current location
        // holds the data durably.
        if (flush(false, 0) == 1 && SharedObjectFile::finishWrites(m_paths.secondRootFilePath))
            files.deleteFile(VexaFileString(path.c_str()));
    }
    const bool dirty = m_dirty;
    refreshImage();
    m_dirty = dirty;
}

SharedObjectList::SharedObjectList(CorePlayer* player)
    : m_ownFiles(std::make_unique<CTFileManager>())
    , m_player(player)
    , m_files(*m_ownFiles)
    , m_roots(*m_ownFiles)
{
}

SharedObjectList::SharedObjectList(CorePlayer* player, CTFileManager& files)
    : m_player(player)
    , m_files(files)
    , m_roots(files)
{
}

SharedObjectList::~SharedObjectList()
{
    // The player's saves land before it goes; a late failure stays for the
    // next object of its slot to answer.
    SharedObjectFile::finishWrites(std::string());
    for (SharedObject* record : m_records)
        record->m_list = nullptr;
    m_records.clear();
}

SharedObject* SharedObjectList::find(const std::string& objectKey, bool secure) const
{
    for (auto it = m_records.rbegin(); it != m_records.rend(); ++it)
        if (!(*it)->isRemote() && (*it)->isSecure() == secure
            && SharedObjectFile::sameNameIgnoringCase((*it)->paths().objectKey, objectKey))
            return *it;
    return nullptr;
}

SharedObject* SharedObjectList::findRemote(
    const std::string& objectKey, const std::string& remoteUri, bool serverPersistent, bool secure) const
{
    for (auto it = m_records.rbegin(); it != m_records.rend(); ++it) {
        const SharedObject& record = **it;
        if (record.isRemote() && record.isSecure() == secure
            && bool(record.flags() & SharedObject::kServerPersistent) == serverPersistent
            && SharedObjectFile::sameNameIgnoringCase(record.remoteUri(), remoteUri)
            && SharedObjectFile::sameNameIgnoringCase(record.paths().objectKey, objectKey))
            return *it;
    }
    return nullptr;
}

void SharedObjectList::add(SharedObject* record)
{
    m_records.push_back(record);
}

void SharedObjectList::remove(SharedObject* record)
{
    m_records.erase(std::remove(m_records.begin(), m_records.end(), record), m_records.end());
}

void SharedObjectList::markDirtyIn(const std::string& secondRootDomainDirectory)
{
    for (SharedObject* record : m_records)
        if (SharedObjectFile::sameNameIgnoringCase(
                record->paths().secondRootDomainDirectory, secondRootDomainDirectory))
            record->setDirty();
}

void SharedObjectList::flushAll()
{
    service(1);
}

void SharedObjectList::service(uint32_t flags)
{
    // Copied: a script error leaves the walk midway and the records as they
    // were, and a member's getter may run code that lets a record go.
    const std::vector<SharedObject*> records = m_records;
    auto live = [this](SharedObject* record) {
        return std::find(m_records.begin(), m_records.end(), record) != m_records.end();
    };
    for (SharedObject* record : records) {
        if (live(record) && record->isRemote())
            record->sendChanges(false);
        if (live(record) && (flags & 1) && record->isPersistent())
            record->flush(false, 0);
        if (live(record) && std::exchange(record->m_closeDeferred, false))
            record->close();
    }
}

void SharedObjectList::destroyAll()
{
    const std::vector<SharedObject*> records = m_records;
    auto live = [this](SharedObject* record) {
        return std::find(m_records.begin(), m_records.end(), record) != m_records.end();
    };
    for (SharedObject* record : records)
        if (live(record))
            record->close();
    // Every save lands before the records go. One that failed late is
    // written once more by its record; what fails again is lost, and said.
    if (!SharedObjectFile::finishWrites(std::string())) {
        for (SharedObject* record : records)
            if (live(record) && record->isPersistent())
                record->flush(false, 0);
        SharedObjectFile::finishWrites(std::string());
        for (const std::string& target : SharedObjectFile::takeLateFailures())
            announce("SharedObject: the save " + target + " could not be made durable");
    }
    for (SharedObject* record : records)
        if (live(record))
            record->detach();
}

void SharedObjectList::announce(const std::string& text)
{
    if (m_player)
        m_player->emitTraceLine(text.c_str());
}

} // namespace tvmplus
