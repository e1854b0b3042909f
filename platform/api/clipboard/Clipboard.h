// platform/api/clipboard/Clipboard.h
//
// Clipboard: the platform clipboard object behind each script Clipboard
// (ClipboardObject), over which the operating system's pasteboard sits.
// One per script clipboard, made with it and released with it. The
// operations answer as a platform without the format would: nothing is
// stored and every read gives nothing; a platform overrides what its
// pasteboard carries (PlatformEClipboard: text).
//
// Flags, each a byte as the script half reads them: privatePasteboard 0
// for the general clipboard over the system's general pasteboard, 1 for a
// pasteboard of its own; inTeardown while teardown runs; alive,
// canReadContents and canWriteContents 1 from construction (the drag
// manager clears alive when it lets a drag clipboard go).
#pragma once

#include "runtime/vm/core/Atom.h"

#include <cstdint>

namespace VHgc {
class GC;
}

namespace tvmplus {

class ArrayObject;
class BitmapDataObject;
class ByteArrayObject;
class ClipboardObject;
class FunctionObject;
class String;

class Clipboard {
public:
    Clipboard(ClipboardObject* owner, bool privatePasteboard);
    virtual ~Clipboard();
    Clipboard(const Clipboard&) = delete;
    Clipboard& operator=(const Clipboard&) = delete;

    // Destroys the object.
    virtual void release() { delete this; }
    // File promises: none on a platform that does not override these.
    virtual bool supportsFilePromise() { return false; }
    virtual ArrayObject* getFilePromiseList() { return nullptr; }
    virtual void putFilePromiseList(ArrayObject*) { }

    // An Array of the format names present.
    virtual ArrayObject* formats() = 0;
    virtual void clear() { }
    virtual void clearData(String*) { }
    // Runs while inTeardown is set, before the object dies.
    virtual void teardown() { }
    virtual Atom getObjectReference(String*) { return kUndefinedAtom; }
    virtual void putObjectReference(String*, Atom) { }
    virtual ByteArrayObject* getByteArray(String*) { return nullptr; }
    virtual void putByteArray(String*, ByteArrayObject*) { }
    virtual String* getString() { return nullptr; }
    virtual void putString(String*) { }
    virtual String* getHTML() { return nullptr; }
    virtual void putHTML(String*) { }
    virtual ByteArrayObject* getRTF() { return nullptr; }
    virtual void putRTF(ByteArrayObject*) { }
    virtual void setHandler(String*, FunctionObject*) { }
    virtual String* getURL() { return nullptr; }
    virtual void putURL(String*) { }
    virtual BitmapDataObject* getBitmapData() { return nullptr; }
    virtual void putBitmapData(BitmapDataObject*) { }
    virtual ArrayObject* getFileList() { return nullptr; }
    virtual void putFileList(ArrayObject*) { }

    // The collected objects it holds, reported for its owner's trace.
    virtual void gcTrace(VHgc::GC*) { }

    ClipboardObject* owner() const { return m_owner; }
    uint8_t privatePasteboard = 0;
    uint8_t inTeardown = 0;
    uint8_t alive = 1;
    uint8_t canReadContents = 1;
    uint8_t canWriteContents = 1;

private:
    ClipboardObject* m_owner;
};

} // namespace tvmplus
