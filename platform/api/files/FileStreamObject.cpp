// platform/api/files/FileStreamObject.cpp
#include "platform/api/files/FileStreamObject.h"

#include "gen/errors/ErrorIds.h"
#include "gen/platform/FileStream.h"
#include "net/access/ASyncManager.h"
#include "platform/api/files/AsyncFileStream.h"
#include "platform/api/files/FileObject.h"
#include "platform/api/files/SyncFileStream.h"
#include "platform/ios/CTFileManager.h"
#include "player/core/CorePlayer.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "runtime/builtins/bytes/ByteArrayObject.h"
#include "runtime/gc/GCRoot.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"

#include <cmath>

namespace tvmplus {

namespace {

// A script Number as an unsigned 64-bit count: RangeError 2006 for a
// negative or NaN value, all ones at or above 2^64, else rounded down.
uint64_t countOf(Toplevel* toplevel, double value)
{
    if (std::isnan(value) || value < 0)
        toplevel->throwRangeError(streamerrors::kOutOfRange);
    if (value >= 18446744073709551616.0)
        return UINT64_MAX;
    return uint64_t(std::floor(value));
}

} // namespace

// --- FileStreamAsyncWorker ------------------------------------------------------------

FileStreamAsyncWorker::FileStreamAsyncWorker(CorePlayer* player, FileStreamObject* owner, int32_t mode)
    : ASyncObject(player)
    , m_player(player)
    , m_toplevel(owner->toplevel())
    , m_link(owner->link())
    , m_mode(mode)
{
    m_link->stream = this;
    if (PlayerTvmCore* core = PlayerTvmCore::of(owner->core()))
        m_liveness = core->livenessToken();
    if (m_player)
        m_player->networkObjects()->add(this);
}

FileStreamAsyncWorker::~FileStreamAsyncWorker()
{
    detach();
    if (m_player)
        m_player->networkObjects()->remove(this);
}

void FileStreamAsyncWorker::read(void* dst, uint32_t count)
{
    auto* at = static_cast<uint8_t*>(dst);
    while (count > 0) {
        const uint32_t got = readRaw(at, count);
        if (got == 0)
            throwEOF();
        at += got;
        count -= got;
    }
}

void FileStreamAsyncWorker::write(const void* src, uint32_t count)
{
    auto* at = static_cast<const uint8_t*>(src);
    while (count > 0) {
        const uint32_t taken = writeRaw(at, count);
        at += taken;
        count -= taken;
    }
}

void FileStreamAsyncWorker::holdOwner(bool hold)
{
    if (hold == holdsOwner() || (hold && !owner()))
        return;
    if (hold) {
        m_heldOwner = owner();
        m_ownerRoot = std::make_unique<VHgc::GCRoot>(m_heldOwner->gc(), &m_heldOwner, sizeof m_heldOwner);
        retainCounted(m_heldOwner);
        return;
    }
    FileStreamObject* owner = m_heldOwner;
    m_heldOwner = nullptr;
    // The collector outlives the players it serves; the core that counts
    // references may not.
    m_ownerRoot->destroy();
    m_ownerRoot.reset();
    if (!coreAlive())
        return;
    // May free the owner (whose destructor forgets this stream): last.
    releaseCounted(owner);
}

void FileStreamAsyncWorker::detach()
{
    if (m_link && m_link->stream == this)
        m_link->stream = nullptr;
    m_link.reset();
    holdOwner(false);
}

void FileStreamAsyncWorker::retire()
{
    detach();
    abandon();
    if (!isClosed())
        close();
    setFinished(true);
}

void FileStreamAsyncWorker::onClose()
{
    // The player's objects close: the stream ends with them.
    detach();
    abandon();
    setFinished(true);
}

// --- FileStreamObject -----------------------------------------------------------------

FileStreamObject::FileStreamObject(VTable* vtable, ScriptObject* delegate)
    : EventDispatcherObject(vtable, delegate)
    , m_link(std::make_shared<FileStreamLink>())
{
    m_link->owner = this;
}

FileStreamObject::~FileStreamObject()
{
    // Nothing holds this object any more (a held one is not destroyed):
    // the stream forgets it and ends.
    m_link->owner = nullptr;
    if (FileStreamAsyncWorker* stream = m_link->stream) {
        m_link->stream = nullptr;
        stream->retire();
    }
}

void FileStreamObject::checkNull(const void* value, const char* name)
{
    static_cast<PlayerToplevel*>(toplevel())->checkNull(value, name);
}

FileStreamAsyncWorker& FileStreamObject::checked(int32_t bit)
{
    if (!stream() || stream()->streamClosed() || !(stream()->mode() & bit))
        toplevel()->throwIOError(streamerrors::kNoStreamOpened);
    return *stream();
}

FileStreamAsyncWorker& FileStreamObject::reading()
{
    return checked(FileStreamAsyncWorker::kRead);
}

FileStreamAsyncWorker& FileStreamObject::writing()
{
    return checked(FileStreamAsyncWorker::kWrite);
}

void FileStreamObject::open(FileObject* file, String* fileMode)
{
    openWith(file, fileMode, false);
}

void FileStreamObject::openAsync(FileObject* file, String* fileMode)
{
    openWith(file, fileMode, true);
}

void FileStreamObject::openWith(FileObject* file, String* fileMode, bool async)
{
    checkNull(file, "file");
    if (!file->path())
        toplevel()->throwIllegalOperationError(streamerrors::kSequenceError);
    const bool preventBackup = file->getPreventBackup();
    int32_t mode = 0;
    if (!fileMode || fileMode->equalsLatin1("read"))
        mode = FileStreamAsyncWorker::kRead;
    else if (fileMode->equalsLatin1("write"))
        mode = 0x32;
    else if (fileMode->equalsLatin1("update"))
        mode = 0x13;
    else if (fileMode->equalsLatin1("append"))
        mode = 0x52;
    else
        toplevel()->throwArgumentError(streamerrors::kInvalidParameter);
    FileObject::demand(toplevel(), FileReferenceClass::Privilege::File);
    if (mode & FileStreamAsyncWorker::kRead)
        file->checkReadAccess();
    if (mode & FileStreamAsyncWorker::kWrite)
        file->checkWriteAccess();
    if (FileStreamAsyncWorker* old = stream())
        old->retire();
    PlayerTvmCore* core = PlayerTvmCore::of(this->core());
    CorePlayer* player = core ? core->player() : nullptr;
    if (async) {
        auto* stream = new AsyncFileStream(player, this, mode, *file->path());
        stream->setObjectEncoding(m_objectEncoding);
        stream->setEndian(m_endian);
        listenersChanged();
        stream->start(m_readAhead);
    } else {
        auto* stream = new SyncFileStream(player, this, mode);
        CTFileManager* files = player ? player->getFileSystem() : nullptr;
        if (!files || !stream->openFile(files, *file->path())) {
            const int32_t id = files && files->getLastError() ? files->getLastError() : int32_t(kFileIOError);
            stream->retire();
            toplevel()->throwIOError(id);
        }
        stream->setObjectEncoding(m_objectEncoding);
        stream->setEndian(m_endian);
        listenersChanged();
    }
    if (preventBackup)
        file->setPreventBackup(true);
}

double FileStreamObject::getPosition()
{
    if (!stream() || stream()->streamClosed())
        toplevel()->throwIOError(streamerrors::kNoStreamOpened);
    return double(stream()->getPosition());
}

void FileStreamObject::setPosition(double value)
{
    const uint64_t position = countOf(toplevel(), value);
    if (!stream() || stream()->streamClosed())
        toplevel()->throwIOError(streamerrors::kNoStreamOpened);
    stream()->setPosition(position);
}

double FileStreamObject::getReadAhead()
{
    return m_readAhead == UINT64_MAX ? INFINITY : double(m_readAhead);
}

void FileStreamObject::setReadAhead(double value)
{
    m_readAhead = countOf(toplevel(), value);
    if (stream() && !stream()->streamClosed())
        stream()->setReadAhead(m_readAhead);
}

uint32_t FileStreamObject::getBytesAvailable()
{
    return reading().bytesAvailable();
}

void FileStreamObject::readBytes(ByteArrayObject* bytes, uint32_t offset, uint32_t length)
{
    FileStreamAsyncWorker& in = reading();
    checkNull(bytes, "bytes");
    in.readBytes(bytes->store(), offset, length);
}

bool FileStreamObject::readBoolean()
{
    return reading().readBoolean();
}

int32_t FileStreamObject::readByte()
{
    return int8_t(reading().readUnsignedByte());
}

uint32_t FileStreamObject::readUnsignedByte()
{
    return reading().readUnsignedByte();
}

int32_t FileStreamObject::readShort()
{
    return int16_t(reading().readUnsignedShort());
}

uint32_t FileStreamObject::readUnsignedShort()
{
    return reading().readUnsignedShort();
}

int32_t FileStreamObject::readInt()
{
    return int32_t(reading().readUnsignedInt());
}

uint32_t FileStreamObject::readUnsignedInt()
{
    return reading().readUnsignedInt();
}

double FileStreamObject::readFloat()
{
    return reading().readFloat();
}

double FileStreamObject::readDouble()
{
    return reading().readDouble();
}

String* FileStreamObject::readMultiByte(uint32_t length, String* charSet)
{
    FileStreamAsyncWorker& in = reading();
    checkNull(charSet, "charSet");
    return in.readMultiByte(length, charSet);
}

String* FileStreamObject::readUTF()
{
    return reading().readUTF();
}

String* FileStreamObject::readUTFBytes(uint32_t length)
{
    return reading().readUTFBytes(length);
}

Atom FileStreamObject::readObject()
{
    FileStreamAsyncWorker& in = reading();
    // What the object reader was offered in one piece ends with the read,
    // however it ends.
    struct EndPeek {
        FileStreamObject* self;
        ~EndPeek()
        {
            if (self->stream())
                self->stream()->endPeek();
        }
    } end { this };
    return in.readObject();
}

void FileStreamObject::writeBytes(ByteArrayObject* bytes, uint32_t offset, uint32_t length)
{
    FileStreamAsyncWorker& out = writing();
    checkNull(bytes, "bytes");
    out.writeBytes(bytes->store(), offset, length);
}

void FileStreamObject::writeBoolean(bool value)
{
    writing().writeBoolean(value);
}

void FileStreamObject::writeByte(int32_t value)
{
    writing().writeByte(value);
}

void FileStreamObject::writeShort(int32_t value)
{
    writing().writeShort(value);
}

void FileStreamObject::writeInt(int32_t value)
{
    writing().writeInt(value);
}

void FileStreamObject::writeUnsignedInt(uint32_t value)
{
    writing().writeInt(int32_t(value));
}

void FileStreamObject::writeFloat(double value)
{
    writing().writeFloat(value);
}

void FileStreamObject::writeDouble(double value)
{
    writing().writeDouble(value);
}

void FileStreamObject::writeMultiByte(String* value, String* charSet)
{
    FileStreamAsyncWorker& out = writing();
    checkNull(value, "value");
    checkNull(charSet, "charSet");
    out.writeMultiByte(value, charSet);
}

void FileStreamObject::writeUTF(String* value)
{
    FileStreamAsyncWorker& out = writing();
    checkNull(value, "value");
    out.writeUTF(value);
}

void FileStreamObject::writeUTFBytes(String* value)
{
    FileStreamAsyncWorker& out = writing();
    checkNull(value, "value");
    out.writeUTFBytes(value);
}

void FileStreamObject::writeObject(Atom object)
{
    writing().writeObject(object);
}

void FileStreamObject::setObjectEncoding(uint32_t version)
{
    if (version != 0 && version != 3)
        toplevel()->throwArgumentErrorName(errors::kError2008, "objectEncoding");
    m_objectEncoding = version;
    if (stream())
        stream()->setObjectEncoding(version);
}

String* FileStreamObject::getEndian()
{
    return core()->internStringLatin1(m_endian == DataIOBase::kLittleEndian ? "littleEndian" : "bigEndian");
}

void FileStreamObject::setEndian(String* type)
{
    checkNull(type, "endian");
    if (type->equalsLatin1("bigEndian"))
        m_endian = DataIOBase::kBigEndian;
    else if (type->equalsLatin1("littleEndian"))
        m_endian = DataIOBase::kLittleEndian;
    else
        toplevel()->throwArgumentErrorName(errors::kError2008, "type");
    if (stream())
        stream()->setEndian(m_endian);
}

void FileStreamObject::truncate()
{
    writing().truncate();
}

void FileStreamObject::close()
{
    if (stream())
        stream()->closeStream();
}

void FileStreamObject::listenersChanged()
{
    auto has = [this](const char* type) { return hasEventListener(core()->internStringLatin1(type)); };
    m_hasIOErrorListener = has("ioError");
    m_hasProgressListener = has("progress");
    m_hasCompleteListener = has("complete");
    m_hasCloseListener = has("close");
    if (stream()) {
        stream()->setHasOutputProgressListener(has("outputProgress"));
        stream()->listenersChanged();
    }
}

// public function FileStream()
void FileStream_construct(FileStreamObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    FileObject::demand(self->toplevel(), FileReferenceClass::Privilege::File);
}

} // namespace tvmplus
