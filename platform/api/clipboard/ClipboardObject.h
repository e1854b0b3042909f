// platform/api/clipboard/ClipboardObject.h
//
// ClipboardObject: the native half of vexa.desktop's Clipboard. It owns
// the platform clipboard object (Clipboard.h), made with it and released
// with it, and applies the player's security rules of the general
// clipboard before every native read or write:
//  - read: a private clipboard always; else while the player's
//    pasteReadDeadline lies ahead (a "paste" event is being answered);
//    else code of the application sandbox; else SecurityError 2179;
//  - write: a private clipboard, or a deferred handler's data being
//    stored; else code the player rates privileged (user interaction
//    included); else code of the application sandbox; else SecurityError
//    2191.
// A rule that denies throws before anything is read or written; then the
// null arguments (TypeError 2007 naming the parameter), then the call.
//
// ClipboardClass caches the general clipboard; a worker's player makes no
// clipboard (construction raises 3731; generalClipboard answers null).
#pragma once

#include "gen/platform/Clipboard.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"

namespace tvmplus {

class Clipboard;

class ClipboardObject : public ScriptObject {
public:
    ClipboardObject(VTable* vtable, ScriptObject* delegate);
    ~ClipboardObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    Clipboard* platformClipboard() const { return m_platform; }
    // The general clipboard's: the private platform object is released
    // and one over the system's general pasteboard takes its place.
    void becomeGeneral();
    bool isStoringHandlerData() const { return m_storingHandlerData; }

    // --- Natives (declaration order) ----------------------------------------------
    ArrayObject* getFormats();
    void clear();
    void clearData(String* format);
    bool getSupportsFilePromise();
    bool getAlive();
    bool getCanReadContents();
    bool getCanWriteContents();
    String* getString();
    String* getHTML();
    ByteArrayObject* getRTF();
    String* getURL();
    BitmapDataObject* getBitmapData();
    ArrayObject* getFileList();
    Atom getObjectReference(String* format);
    ByteArrayObject* getByteArray(String* format);
    void putString(String* string);
    void putHTML(String* html);
    void putRTF(ByteArrayObject* rtf);
    void putURL(String* url);
    // ArgumentError 2015 for a bitmap whose pixels are gone.
    void putBitmapData(BitmapDataObject* bitmapData);
    void nativePutFileList(ArrayObject* osPaths);
    void putObjectReference(String* format, Atom data);
    void putByteArray(String* format, ByteArrayObject* bytes);
    void nativeSetHandler(String* format, FunctionObject* handler);
    int32_t getQmvVersion() { return m_qmvVersion; }
    void setHandlerStoringData(bool flag) { m_storingHandlerData = flag; }
    ArrayObject* nativeGetFilePromiseList();
    void nativePutFilePromiseList(ArrayObject* filePromises);

private:
    void checkRead();
    void checkWrite();
    bool isGeneral();

    Clipboard* m_platform = nullptr;
    // The content version of the code that made the clipboard.
    int32_t m_qmvVersion = 0;
    bool m_storingHandlerData = false;
};

class ClipboardClass final : public ClassClosure {
public:
    explicit ClipboardClass(VTable* cvtable);
    ~ClipboardClass() override;
    using InstanceType = ClipboardObject;

    // --- Natives --------------------------------------------------------------------
    // The same instance on every call; null in a worker's player.
    ClipboardObject* getGeneralClipboard();

    platformlib::ClipboardClassSlots m_slots {};

private:
    ClipboardObject* m_generalClipboard = nullptr;
};

} // namespace tvmplus
