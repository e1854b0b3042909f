// platform/api/extensions/natives/ExtensionContextObject.h
//
// ExtensionContextObject: the native half of vexa.external.ExtensionContext,
// the unit through which extension code runs. It holds the context's table
// of named native functions and what every native call needs: the per-thread
// stack naming the context whose native call runs (what the call interface
// of vre.h works in), the values valid as handles during the outermost call,
// scratch memory per call, the BitmapData and ByteArray objects extension
// code has locked, and the native context record extension code holds and
// addresses status events to. ExtensionContextClass makes contexts, for the
// root player's code only.
#pragma once

#include "platform/api/extensions/host/vre.h"
#include "player/events/natives/EventDispatcherObject.h"
#include "runtime/builtins/classes/ClassClosure.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace extensions {
class NativeExtension;
}

namespace tvmplus {

class ArrayObject;
class ExtensionNativeContext;
class PlayerCodeContext;

class ExtensionContextObject : public EventDispatcherObject {
public:
    ExtensionContextObject(VTable* vtable, ScriptObject* delegate);
    ~ExtensionContextObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    // Binds the context to extension and runs its context initializer for
    // ctxType (null: the empty text) inside a native call of the context.
    void initContext(extensions::NativeExtension* extension, String* ctxType);

    // --- Services of the call interface ---------------------------------------------
    // The context whose native call runs on this thread; null outside one.
    static ExtensionContextObject* current();
    // The code context script work of the call interface runs under: the
    // root movie's, made on first use.
    PlayerCodeContext* codeContext();
    // The value of handle; false when it is not valid in this context.
    bool handleToValue(VREObject handle, Atom& value) const;
    // value as a handle, valid until the outermost native call returns;
    // null kinds give handle 0.
    VREObject registerHandle(Atom value);
    bool isValidHandle(VREObject handle) const;
    // size bytes, freed when the innermost native call returns.
    void* allocScratch(size_t size);
    enum class LockList { Bitmaps, ByteArrays };
    bool addLock(ScriptObject* object, LockList list);
    bool removeLock(ScriptObject* object, LockList list);
    bool hasLocks() const { return !m_lockedBitmaps.empty() || !m_lockedByteArrays.empty(); }
    // Any thread: queues a "status" StatusEvent for the context behind ctx;
    // false when ctx is not a live context's record or posting fails.
    static bool postStatusEvent(
        VREContext ctx, const char* code, size_t codeLength, const char* level, size_t levelLength);
    // The record's context delivers a status event (player thread).
    void deliverStatus(const std::string& code, const std::string& level);
    void nativeContextDestroyed();

    extensions::NativeExtension* extension() const { return m_extension; }
    VREContext nativeContext() const;

    // --- Natives (declaration order) ----------------------------------------------
    // Raises 3501 when disposed and 3500 for a name the table lacks; runs
    // the function with the arguments as handles and answers the value of
    // its result (3502 for a result not valid in the call, 3503 when the
    // function left a lock behind).
    Atom _call(String* functionName, ArrayObject* args);
    bool _disposed() const { return m_disposed; }
    Atom getTessicData() const { return m_tessicData; }
    void setTessicData(Atom value);
    // Runs the context finalizer once, unless the player is going.
    void dispose();

private:
    struct Function {
        VREFunction function;
        void* data;
    };
    void enterNativeCall();
    void leaveNativeCall(bool lockCheck);

    extensions::NativeExtension* m_extension = nullptr;
    bool m_disposed = false;
    Atom m_tessicData = kNullAtom;
    std::map<std::string, Function> m_functions;
    int32_t m_callDepth = 0;
    std::unique_ptr<std::unordered_set<Atom>> m_handleSet;
    ExtensionNativeContext* m_nativeContext = nullptr;
    bool m_nativeContextGone = false;
    std::vector<std::vector<std::unique_ptr<uint8_t[]>>> m_scratchLists;
    std::vector<ScriptObject*> m_lockedBitmaps; // counted
    std::vector<ScriptObject*> m_lockedByteArrays; // counted
};

class ExtensionContextClass final : public ClassClosure {
public:
    explicit ExtensionContextClass(VTable* cvtable);
    using InstanceType = ExtensionContextObject;

    // --- Natives (declaration order) ----------------------------------------------
    // 3731 outside the root player; null for an id not registered.
    ExtensionContextObject* _createExtensionContext(String* extensionID, String* contextType);
    // 3731 outside the root player, 2007 for null, 1508 for an id not
    // registered; else the extension's directory.
    String* _getExtensionDirectory(String* extensionID);
};

} // namespace tvmplus
