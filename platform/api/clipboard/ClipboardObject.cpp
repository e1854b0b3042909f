// platform/api/clipboard/ClipboardObject.cpp
#include "platform/api/clipboard/ClipboardObject.h"

#include "gen/builtin/BuiltinBlock.h"
#include "net/access/SecurityContext.h"
#include "net/access/security/SecurityDomainRecord.h"
#include "platform/api/clipboard/Clipboard.h"
#include "player/core/CorePlayer.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "render/bitmap/bitmapdata/BitmapDataObject.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/gc/GC.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/exec/VTable.h"

namespace tvmplus {

namespace {

constexpr int32_t kSandboxApplication = 5;
constexpr int32_t kReadOutsidePaste = 2179;
constexpr int32_t kWriteOutsideUserAction = 2191;
constexpr int32_t kInvalidBitmapData = 2015;

PlayerTvmCore* playerCoreOf(ScriptObject* object)
{
    return PlayerTvmCore::of(object->core());
}

constexpr int32_t kNotInThisContext = 3731;

// A worker's player makes no clipboard: 3731 before anything is allocated.
// Nor does a platform whose factory gives no platform clipboard: 3731 then
// too, the object made going unused.
ScriptObject* createClipboard(ScriptObject* classObject)
{
    PlayerTvmCore* core = playerCoreOf(classObject);
    if (core && !core->isMainPlayer() && core->player())
        core->player()->throwScriptError3731();
    auto* made
        = static_cast<ClipboardObject*>(ClassClosure::createNativeInstance<ClipboardObject>(classObject));
    if (!made->platformClipboard())
        classObject->toplevel()->throwIllegalOperationError(kNotInThisContext);
    return made;
}

// The calling code's security context: SecurityError 2000 when no code of
// the player runs.
SecurityContext* callerContext(ScriptObject* object)
{
    return static_cast<PlayerToplevel*>(object->toplevel())->currentSecurityContext();
}

// The domain record the movie-version rule picks is the application's.
bool isApplicationContent(SecurityContext* context)
{
    const SecurityDomainRecord* record = context ? context->effectiveRecord() : nullptr;
    return record && record->sandboxType() == kSandboxApplication;
}

} // namespace

ClipboardObject::ClipboardObject(VTable* vtable, ScriptObject* delegate)
    : ScriptObject(vtable, delegate)
{
    if (auto* context = static_cast<PlayerCodeContext*>(core()->currentCodeContext()))
        if (SecurityContext* security = context->securityContext())
            m_qmvVersion = security->qmvVersion();
    m_platform = static_cast<PlayerToplevel*>(toplevel())->newPlatformClipboard(this, true);
}

ClipboardObject::~ClipboardObject()
{
    // A closing player tears nothing down, nor does a sweep, whose core
    // may be gone: the platform object only goes.
    // One refused at its making (no platform clipboard) may be reaped after
    // its core has gone.
    bool closing = !destructorMayTouchOthers(this);
    if (!closing) {
        PlayerTvmCore* core = playerCoreOf(this);
        CorePlayer* player = core ? core->player() : nullptr;
        closing = !player || player->isClosing() || player->cleanedUp();
    }
    if (m_platform && !closing) {
        m_platform->inTeardown = 1;
        m_platform->teardown();
        m_platform->inTeardown = 0;
    }
    if (Clipboard* platform = m_platform) {
        m_platform = nullptr;
        platform->release();
    }
}

bool ClipboardObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    ScriptObject::gcTrace(gc, cursor);
    if (m_platform)
        m_platform->gcTrace(gc);
    return false;
}

void ClipboardObject::becomeGeneral()
{
    Clipboard* general = static_cast<PlayerToplevel*>(toplevel())->newPlatformClipboard(this, false);
    if (!general)
        toplevel()->throwIllegalOperationError(kNotInThisContext);
    if (m_platform)
        m_platform->release();
    m_platform = general;
}

bool ClipboardObject::isGeneral()
{
    return m_platform && !m_platform->privatePasteboard;
}

void ClipboardObject::checkRead()
{
    // 1. A private pasteboard is the clipboard's own.
    if (m_platform->privatePasteboard)
        return;
    // 2. A "paste" event is being answered, and its window is still open
    //    (compared as the signed clock the deadline was set from).
    CorePlayer* player = playerCoreOf(this)->player();
    if (player && player->clock() < player->pasteReadDeadline())
        return;
    // 3. Application content reads freely.
    if (isApplicationContent(callerContext(this)))
        return;
    toplevel()->raiseBuiltinError(builtinlib::classes::SecurityError, kReadOutsidePaste);
}

void ClipboardObject::checkWrite()
{
    // 1. A private pasteboard, or the data a deferred handler produced.
    if (m_platform->privatePasteboard || m_storingHandlerData)
        return;
    // 2. and 3. Privileged code (the user's action included), or
    //    application content.
    SecurityContext* context = callerContext(this);
    CorePlayer* player = playerCoreOf(this)->player();
    if ((player && player->isPrivilegedContext(context)) || isApplicationContent(context))
        return;
    toplevel()->raiseBuiltinError(builtinlib::classes::SecurityError, kWriteOutsideUserAction);
}

// --- Natives ------------------------------------------------------------------------------

ArrayObject* ClipboardObject::getFormats()
{
    return m_platform->formats();
}

void ClipboardObject::clear()
{
    checkWrite();
    if (!m_platform->inTeardown)
        m_platform->clear();
}

void ClipboardObject::clearData(String* format)
{
    checkWrite();
    static_cast<PlayerToplevel*>(toplevel())->checkNull(format, "format");
    m_platform->clearData(format);
}

bool ClipboardObject::getSupportsFilePromise()
{
    // The general clipboard never offers promises (asking makes it).
    ClipboardObject* general = platformlib::Clipboard_class(toplevel())->getGeneralClipboard();
    return general != this && m_platform->supportsFilePromise();
}

bool ClipboardObject::getAlive()
{
    return m_platform->alive != 0;
}

bool ClipboardObject::getCanReadContents()
{
    return m_platform->canReadContents != 0;
}

bool ClipboardObject::getCanWriteContents()
{
    return m_platform->canWriteContents != 0;
}

String* ClipboardObject::getString()
{
    checkRead();
    return m_platform->getString();
}

String* ClipboardObject::getHTML()
{
    checkRead();
    return m_platform->getHTML();
}

ByteArrayObject* ClipboardObject::getRTF()
{
    checkRead();
    return m_platform->getRTF();
}

String* ClipboardObject::getURL()
{
    checkRead();
    return m_platform->getURL();
}

BitmapDataObject* ClipboardObject::getBitmapData()
{
    checkRead();
    return m_platform->getBitmapData();
}

ArrayObject* ClipboardObject::getFileList()
{
    checkRead();
    return m_platform->getFileList();
}

Atom ClipboardObject::getObjectReference(String* format)
{
    checkRead();
    static_cast<PlayerToplevel*>(toplevel())->checkNull(format, "format");
    return m_platform->getObjectReference(format);
}

ByteArrayObject* ClipboardObject::getByteArray(String* format)
{
    checkRead();
    static_cast<PlayerToplevel*>(toplevel())->checkNull(format, "format");
    return m_platform->getByteArray(format);
}

void ClipboardObject::putString(String* string)
{
    checkWrite();
    static_cast<PlayerToplevel*>(toplevel())->checkNull(string, "string");
    m_platform->putString(string);
}

void ClipboardObject::putHTML(String* html)
{
    checkWrite();
    static_cast<PlayerToplevel*>(toplevel())->checkNull(html, "html");
    m_platform->putHTML(html);
}

void ClipboardObject::putRTF(ByteArrayObject* rtf)
{
    checkWrite();
    static_cast<PlayerToplevel*>(toplevel())->checkNull(rtf, "rtf");
    m_platform->putRTF(rtf);
}

void ClipboardObject::putURL(String* url)
{
    checkWrite();
    static_cast<PlayerToplevel*>(toplevel())->checkNull(url, "url");
    m_platform->putURL(url);
}

void ClipboardObject::putBitmapData(BitmapDataObject* bitmapData)
{
    checkWrite();
    static_cast<PlayerToplevel*>(toplevel())->checkNull(bitmapData, "bitmapData");
    if (bitmapData->isDisposed())
        toplevel()->throwArgumentError(kInvalidBitmapData);
    m_platform->putBitmapData(bitmapData);
}

void ClipboardObject::nativePutFileList(ArrayObject* osPaths)
{
    checkWrite();
    static_cast<PlayerToplevel*>(toplevel())->checkNull(osPaths, "osPaths");
    m_platform->putFileList(osPaths);
}

void ClipboardObject::putObjectReference(String* format, Atom data)
{
    checkWrite();
    static_cast<PlayerToplevel*>(toplevel())->checkNull(format, "format");
    m_platform->putObjectReference(format, data);
}

void ClipboardObject::putByteArray(String* format, ByteArrayObject* bytes)
{
    checkWrite();
    static_cast<PlayerToplevel*>(toplevel())->checkNull(format, "format");
    static_cast<PlayerToplevel*>(toplevel())->checkNull(bytes, "bytes");
    m_platform->putByteArray(format, bytes);
}

void ClipboardObject::nativeSetHandler(String* format, FunctionObject* handler)
{
    checkWrite();
    static_cast<PlayerToplevel*>(toplevel())->checkNull(format, "format");
    static_cast<PlayerToplevel*>(toplevel())->checkNull(handler, "handler");
    m_platform->setHandler(format, handler);
}

ArrayObject* ClipboardObject::nativeGetFilePromiseList()
{
    if (isGeneral())
        return nullptr;
    checkRead();
    return m_platform->getFilePromiseList();
}

void ClipboardObject::nativePutFilePromiseList(ArrayObject* filePromises)
{
    if (isGeneral())
        return;
    checkWrite();
    static_cast<PlayerToplevel*>(toplevel())->checkNull(filePromises, "filePromises");
    m_platform->putFilePromiseList(filePromises);
}

// --- ClipboardClass -------------------------------------------------------------------------

ClipboardClass::ClipboardClass(VTable* cvtable)
    : ClassClosure(cvtable)
{
    if (VTable* iv = ivtable())
        iv->setCreateInstanceProc(createClipboard);
}

ClipboardClass::~ClipboardClass()
{
    releaseFieldOfDying(this, &m_generalClipboard);
}

ClipboardObject* ClipboardClass::getGeneralClipboard()
{
    // 1. A worker's player has none.
    PlayerTvmCore* core = playerCoreOf(this);
    if (core && !core->isMainPlayer())
        return nullptr;
    // 2. and 3. Made once, as the constructor makes a clipboard, then put
    //    over the system's general pasteboard.
    if (!m_generalClipboard) {
        Atom argv[1] = { toAtom() };
        auto* made = atomPointer<ClipboardObject>(construct(0, argv));
        made->becomeGeneral();
        storeCountedField(gc(), this, &m_generalClipboard, made);
    }
    return m_generalClipboard;
}

} // namespace tvmplus
