// platform/api/extensions/natives/ExtensionContextObject.cpp
#include "platform/api/extensions/natives/ExtensionContextObject.h"

#include "gen/platform/ExtensionContext.h"
#include "gen/platform/File.h"
#include "net/access/ASyncManager.h"
#include "net/access/ASyncObject.h"
#include "net/access/NetworkASync.h"
#include "platform/api/extensions/host/NativeExtension.h"
#include "player/core/CorePlayer.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/movie/ScriptPlayer.h"
#include "render/bitmap/bitmapdata/BitmapDataCore.h"
#include "render/bitmap/bitmapdata/BitmapDataObject.h"
#include "render/bitmap/core/PixelSurface.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/gc/GC.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/ScriptErrorRaise.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/MethodFrame.h"

#include <algorithm>
#include <mutex>
#include <unordered_set>

namespace tvmplus {

// The record extension code holds for a context: what its native functions
// receive and what status events are addressed to. It is an asynchronous
// object of the player's, so a status event posted from any thread reaches
// the player thread through the player's message queue, and its registry
// reaps it once it is finished (its context disposed, or its player gone).
class ExtensionNativeContext final : public ASyncObject {
public:
    // Joining the player's registry is what lets status events find the record. Without a player
    // or a manager m_manager stays null, and postStatusEvent then refuses to post.
    ExtensionNativeContext(CorePlayer* player, ExtensionContextObject* context)
        : ASyncObject(player)
        , m_player(player)
        , m_context(context)
    {
        if (ASyncManager* manager = player ? player->networkObjects() : nullptr) {
            manager->add(this);
            m_manager = manager;
        }
    }
    ~ExtensionNativeContext() override;

    CorePlayer* player() const { return m_player; }
    ASyncManager* manager() const { return m_manager; }
    ExtensionContextObject* context() const { return m_context; }
    // Cuts the way back to the context, so that the record's destructor does not call into an
    // object that is disposed or gone.
    void forgetContext() { m_context = nullptr; }
    // The context is disposed: nothing more is delivered, and the registry
    // may delete the record.
    void markDead()
    {
        // The two flags do different work: dead stops messages already queued from being
        // delivered, while finished lets the registry delete the record. Closing sets the second
        // alone.
        m_dead = true;
        setFinished(true);
    }
    bool dead() const { return m_dead; }
    // The player's objects close as it goes: the record is finished then,
    // and its registry deletes it with the others.
    void onClose() override { setFinished(true); }

private:
    CorePlayer* m_player;
    ASyncManager* m_manager = nullptr;
    ExtensionContextObject* m_context; // weak: the context clears it
    bool m_dead = false;
};

namespace extensioncontext {

// These are the error ids handed to the toplevel's throw functions below.
constexpr int32_t kNoSuchFunction = 3500;
constexpr int32_t kDisposed = 3501;
constexpr int32_t kInvalidResult = 3502;
constexpr int32_t kInvalidState = 3503;
constexpr int32_t kInvalidArgument = 1508;
constexpr int32_t kNotInThisContext = 3731;
constexpr int32_t kOneParameterInvalid = 2004;
// The initial bucket count of a handle set, not a limit on the number of handles.
constexpr size_t kHandleSetSize = 128;

// The contexts whose native calls run on this thread, innermost last.
thread_local std::vector<ExtensionContextObject*>* t_stack = nullptr;

// The native context records that may receive status events.
struct LiveSet {
    // Recursive, so a thread that already holds it, as postStatusEvent does while it posts, can
    // enter again through enterLive or leaveLive without blocking itself.
    std::recursive_mutex lock;
    std::unordered_set<const ExtensionNativeContext*> records;
};

LiveSet& liveSet()
{
    static LiveSet set;
    return set;
}

void enterLive(const ExtensionNativeContext* record)
{
    LiveSet& set = liveSet();
    std::lock_guard<std::recursive_mutex> hold(set.lock);
    set.records.insert(record);
}

void leaveLive(const ExtensionNativeContext* record)
{
    LiveSet& set = liveSet();
    std::lock_guard<std::recursive_mutex> hold(set.lock);
    set.records.erase(record);
}

// Carries a status event to the player thread. It owns copies of both texts, because the extension
// may free or reuse its buffers as soon as the post returns.
class StatusMessage final : public NetworkASync {
public:
    // The target is an id and not a pointer, so a record deleted while the message waits is never
    // reached through a stale address.
    StatusMessage(uint32_t target, std::string code, std::string level)
        : NetworkASync(target)
        , m_code(std::move(code))
        , m_level(std::move(level))
    {
    }
    void deliver(ASyncObject* target) override
    {
        auto* record = static_cast<ExtensionNativeContext*>(target);
        // The context may have been disposed between the post and the delivery, so both the dead
        // flag and the back pointer are tested before anything is dispatched.
        if (!record->dead())
            if (ExtensionContextObject* context = record->context())
                context->deliverStatus(m_code, m_level);
    }

private:
    std::string m_code;
    std::string m_level;
};

// Only the root player's code makes contexts or reads their directories.
void checkRootPlayer(ScriptObject* self)
{
    PlayerTvmCore* core = PlayerTvmCore::of(self->core());
    if (core && !core->isMainPlayer())
        self->toplevel()->throwIllegalOperationError(kNotInThisContext);
}

// A missing player counts as going. Dispose uses this to skip the extension's finalizer when there
// is no running player behind it.
bool playerGoing(CorePlayer* player)
{
    return !player || player->isClosing() || player->abortFlag();
}

} // namespace extensioncontext

ExtensionNativeContext::~ExtensionNativeContext()
{
    // The back pointer is still set only when the record goes first, for example with its player.
    // The context must then drop its own pointer, or a later dispose would use freed memory.
    if (m_context)
        m_context->nativeContextDestroyed();
    // Waits for the lock if another thread is posting to this record, so the record's memory
    // cannot go in the middle of a post.
    extensioncontext::leaveLive(this);
}

// --- ExtensionContextObject -----------------------------------------------------------------

ExtensionContextObject::ExtensionContextObject(VTable* vtable, ScriptObject* delegate)
    : EventDispatcherObject(vtable, delegate)
{
}

ExtensionContextObject::~ExtensionContextObject()
{
    // A context collected undisposed is disposed now, under the same
    // conditions; its finalizer runs unless the player is going.
    if (destructorMayTouchOthers(this))
        dispose();
    else if (m_nativeContext && !m_nativeContextGone) {
        // Other objects may not be touched here, so the extension's finalizer is not run. The
        // record is outside the collected heap and points back at this object, so it must still be
        // detached and marked dead.
        m_nativeContext->forgetContext();
        m_nativeContext->markDead();
        extensioncontext::leaveLive(m_nativeContext);
    }
    releaseAtomOfDying(this, &m_tessicData);
    for (ScriptObject*& object : m_lockedBitmaps)
        releaseFieldOfDying(this, &object);
    for (ScriptObject*& object : m_lockedByteArrays)
        releaseFieldOfDying(this, &object);
    // The set exists only while a native call is open. Immediate values hold no count, and a
    // counted one is released only if the collector still allows this object to do so.
    if (m_handleSet)
        for (Atom value : *m_handleSet)
            if (atomIsCounted(value) && destructorMayRelease(this, atomPointer<CountedObject>(value)))
                releaseAtom(value);
}

// Reports what the base class does not know of: the data value, the locked objects and the open
// handles. A handle may be held by nothing but native code, so leaving the set out could let its
// object be collected during the call.
bool ExtensionContextObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    EventDispatcherObject::gcTrace(gc, cursor);
    gc->traceAtom(m_tessicData);
    for (ScriptObject* object : m_lockedBitmaps)
        gc->traceObjectPointer(object);
    for (ScriptObject* object : m_lockedByteArrays)
        gc->traceObjectPointer(object);
    if (m_handleSet)
        for (Atom value : *m_handleSet)
            gc->traceAtom(value);
    return false;
}

VREContext ExtensionContextObject::nativeContext() const
{
    return m_nativeContext;
}

void ExtensionContextObject::initContext(extensions::NativeExtension* extension, String* ctxType)
{
    m_extension = extension;
    PlayerTvmCore* core = PlayerTvmCore::of(this->core());
    m_nativeContext = new ExtensionNativeContext(core ? core->player() : nullptr, this);
    // The record is made and entered as live before the initializer runs, because the initializer
    // receives it and may post a status event to it straight away.
    extensioncontext::enterLive(m_nativeContext);
    const std::string type = ctxType ? textOf(ctxType) : std::string();
    // These defaults stand when the extension has no context initializer: the loop below then adds
    // nothing, and each later call by name raises the no-such-function error.
    uint32_t count = 0;
    const VRENamedFunction* entries = nullptr;
    // The initializer runs as a native call, so it has a handle set and scratch memory, and
    // current() answers this context while it runs.
    enterNativeCall();
    try {
        extension->callContextInitializer(type.c_str(), m_nativeContext, &count, &entries);
    } catch (...) {
        // The native call must be closed on this path too, or the depth and the thread's stack
        // would stay one too high. Lock checking is off so that the first exception is not
        // replaced by another.
        leaveNativeCall(false);
        throw;
    }
    leaveNativeCall(false);
    // The first entry of a name wins; the table is the extension's.
    for (uint32_t i = 0; entries && i < count; ++i) {
        const VRENamedFunction& entry = entries[i];
        // An entry without a name could never be called, so it is passed over; the entries after
        // it still count.
        if (!entry.name)
            continue;
        m_functions.try_emplace(
            reinterpret_cast<const char*>(entry.name), Function { entry.function, entry.functionData });
    }
}

// Answers the innermost context, the one whose native code is running now, or null when this
// thread is in no native call.
ExtensionContextObject* ExtensionContextObject::current()
{
    std::vector<ExtensionContextObject*>* stack = extensioncontext::t_stack;
    return stack && !stack->empty() ? stack->back() : nullptr;
}

PlayerCodeContext* ExtensionContextObject::codeContext()
{
    PlayerTvmCore* core = PlayerTvmCore::of(this->core());
    ScriptPlayer* root = core && core->player() ? core->player()->rootMovie() : nullptr;
    // The root movie's code context is preferred. The toplevel's own is the fallback when there is
    // no player, no root movie or no context for it.
    if (PlayerCodeContext* context = root ? core->movieCodeContext(root) : nullptr)
        return context;
    return static_cast<PlayerToplevel*>(toplevel())->codeContext();
}

bool ExtensionContextObject::handleToValue(VREObject handle, Atom& value) const
{
    const Atom atom = Atom(reinterpret_cast<uintptr_t>(handle));
    // A handle's bits are the atom itself, so any bit pattern could arrive from native code. It is
    // checked before use, and value is left as it was when the check fails.
    if (!isValidHandle(handle))
        return false;
    // The C side writes null as a zero pointer, which is turned back into the script's null atom
    // here.
    value = atom == 0 ? kNullObjectAtom : atom;
    return true;
}

VREObject ExtensionContextObject::registerHandle(Atom value)
{
    if (atomIsNull(value))
        return nullptr;
    const AtomKind kind = atomKind(value);
    const bool immediate = kind == kIntegerKind || kind == kBooleanKind || value == kUndefinedAtom;
    // A value is retained on its first insertion alone. If one object is passed as two arguments,
    // the second insert reports false, so one retain is matched by the one release when the set is
    // dropped.
    if (!immediate && m_handleSet && m_handleSet->insert(value).second)
        retainAtom(value);
    return reinterpret_cast<VREObject>(uintptr_t(value));
}

bool ExtensionContextObject::isValidHandle(VREObject handle) const
{
    const Atom atom = Atom(reinterpret_cast<uintptr_t>(handle));
    if (atom == 0 || atomIsNull(atom) || atom == kUndefinedAtom)
        return true;
    const AtomKind kind = atomKind(atom);
    if (kind == kIntegerKind || kind == kBooleanKind)
        return true;
    // Any other value must have been handed out during the open call. A handle saved from an
    // earlier, finished call fails here unless the same value has been registered again.
    return m_handleSet && m_handleSet->count(atom) != 0;
}

// The memory belongs to the innermost open call and is freed when that call is left. Outside a
// call the answer is null. A size of 0 still gets one byte, so null always means there is no call.
void* ExtensionContextObject::allocScratch(size_t size)
{
    if (m_scratchLists.empty())
        return nullptr;
    m_scratchLists.back().push_back(std::make_unique<uint8_t[]>(size == 0 ? 1 : size));
    return m_scratchLists.back().back().get();
}

bool ExtensionContextObject::addLock(ScriptObject* object, LockList list)
{
    std::vector<ScriptObject*>& locks = list == LockList::Bitmaps ? m_lockedBitmaps : m_lockedByteArrays;
    // An object is listed once at most, so one removeLock fully undoes one addLock. False tells
    // the caller that the object was locked already.
    if (std::find(locks.begin(), locks.end(), object) != locks.end())
        return false;
    // The list holds its own count, which keeps the object alive while native code may be using
    // its memory.
    retainCounted(object);
    locks.push_back(object);
    return true;
}

bool ExtensionContextObject::removeLock(ScriptObject* object, LockList list)
{
    std::vector<ScriptObject*>& locks = list == LockList::Bitmaps ? m_lockedBitmaps : m_lockedByteArrays;
    const auto found = std::find(locks.begin(), locks.end(), object);
    if (found == locks.end())
        return false;
    // The entry is removed before the count is dropped, since the release may destroy the object
    // and the list must not point at it then.
    locks.erase(found);
    releaseCounted(object);
    return true;
}

void ExtensionContextObject::enterNativeCall()
{
    // Only the outermost call makes the set. A nested call takes the depth from 1 to 2 and shares
    // it, so handles of the outer call stay valid inside.
    if (m_callDepth == 0)
        m_handleSet = std::make_unique<std::unordered_set<Atom>>(extensioncontext::kHandleSetSize);
    ++m_callDepth;
    // Scratch memory, unlike handles, is kept per level: a nested call frees its own blocks and
    // leaves those of the outer call alone.
    m_scratchLists.emplace_back();
    if (!extensioncontext::t_stack) {
        // The stack is made on a thread's first native call and deleted once it empties, so an
        // idle thread keeps none.
        extensioncontext::t_stack = new std::vector<ExtensionContextObject*>();
        extensioncontext::t_stack->reserve(128);
    }
    extensioncontext::t_stack->push_back(this);
}

// Undoes one enterNativeCall and must be paired with it. All state is restored before the lock
// check can raise its error, so the context can be used again afterwards.
void ExtensionContextObject::leaveNativeCall(bool lockCheck)
{
    // Handles end with the outermost call. After a nested one the depth goes from 2 to 1 and the
    // set stays.
    if (--m_callDepth == 0 && m_handleSet) {
        for (Atom value : *m_handleSet)
            releaseAtom(value);
        m_handleSet.reset();
    }
    if (!m_scratchLists.empty())
        m_scratchLists.pop_back();
    // Bitmaps never stay locked past the native call that locked them.
    const size_t bitmaps = m_lockedBitmaps.size();
    while (!m_lockedBitmaps.empty()) {
        ScriptObject* object = m_lockedBitmaps.back();
        m_lockedBitmaps.pop_back();
        // The bitmap may have lost its pixels since it was locked, so each step to the surface is
        // tested. The count taken by addLock is dropped whichever way that goes.
        if (auto* bitmap = dynamic_cast<BitmapDataObject*>(object))
            if (BitmapDataCore* core = bitmap->bitmapCore())
                if (PixelSurface* surface = core->surface())
                    surface->unlock();
        releaseCounted(object);
    }
    std::vector<ExtensionContextObject*>* stack = extensioncontext::t_stack;
    if (stack && !stack->empty())
        stack->pop_back();
    if (stack && stack->empty()) {
        delete stack;
        extensioncontext::t_stack = nullptr;
    }
    // The bitmap figure was taken before the loop emptied that list, so forgotten locks are still
    // reported. Byte arrays are reported too, but they stay in their list.
    if (lockCheck && (bitmaps > 0 || !m_lockedByteArrays.empty()))
        toplevel()->throwIllegalOperationError(extensioncontext::kInvalidState);
}

Atom ExtensionContextObject::_call(String* functionName, ArrayObject* args)
{
    Toplevel* t = toplevel();
    // A disposed context is refused before the name is looked at, so the error is the same for
    // known and unknown names.
    if (m_disposed)
        t->throwIllegalOperationError(extensioncontext::kDisposed);
    // A null name is looked up as the text "null", and the same text appears in the error when no
    // function has it.
    const std::string name = functionName ? textOf(functionName) : std::string("null");
    const auto found = m_functions.find(name);
    if (found == m_functions.end())
        t->throwArgumentError(
            extensioncontext::kNoSuchFunction, functionName ? functionName : core()->newStringLatin1("null"));
    // Opened before the arguments are turned into handles: registerHandle can only record and
    // retain them once the handle set exists.
    enterNativeCall();
    VREObject result = nullptr;
    bool valid = true;
    try {
        const uint32_t argc = args ? args->getLengthProperty() : 0;
        std::vector<VREObject> argv(argc);
        for (uint32_t i = 0; i < argc; ++i)
            argv[i] = registerHandle(args->getUintProperty(i));
        // The function gets the data pointer from its table entry, and a null argument array when
        // argc is 0.
        result
            = found->second.function(m_nativeContext, found->second.data, argc, argc ? argv.data() : nullptr);
        // The check has to come before leaveNativeCall, which drops the handle set; after that a
        // proper object result would look invalid.
        valid = isValidHandle(result);
    } catch (...) {
        leaveNativeCall(false);
        throw;
    }
    Atom value = kNullObjectAtom;
    if (valid)
        handleToValue(result, value);
    // The result's value is held across the leave, which drops the handles.
    retainAtom(value);
    // Leaving can raise the lock error, so the hold on the result is given back by a destructor,
    // which runs on the throwing paths as well as on return.
    struct Release {
        Atom value;
        ~Release() { releaseAtom(value); }
    } release { value };
    // A lock left behind is reported here, ahead of an invalid result, when a call has both.
    leaveNativeCall(true);
    if (!valid)
        t->throwIllegalOperationError(extensioncontext::kInvalidResult);
    return value;
}

void ExtensionContextObject::setTessicData(Atom value)
{
    // The slot is a counted field of a collected object, so it is written through the barrier and
    // not by plain assignment.
    TvmCore::atomWriteBarrier(core()->gc(), this, &m_tessicData, value);
}

void ExtensionContextObject::dispose()
{
    // A second dispose does nothing, so script may call it and the destructor may still follow.
    if (m_disposed)
        return;
    PlayerTvmCore* core = PlayerTvmCore::of(this->core());
    CorePlayer* player = core ? core->player() : nullptr;
    // The finalizer needs an initialized extension, a player that is not closing and a record that
    // still exists. When one is missing it is skipped, but the detaching below is still done if
    // there is a record.
    if (m_extension && m_extension->initialized() && !extensioncontext::playerGoing(player) && m_nativeContext
        && !m_nativeContextGone) {
        enterNativeCall();
        try {
            // The record is still live and the context not yet marked disposed, so the finalizer
            // sees both in working order. If it throws, the steps below do not run.
            m_extension->callContextFinalizer(m_nativeContext);
        } catch (...) {
            leaveNativeCall(false);
            throw;
        }
        leaveNativeCall(false);
    }
    if (m_nativeContext && !m_nativeContextGone) {
        // The back pointer goes first: once the record is marked finished the registry may delete
        // it, and its destructor would otherwise call back into this context.
        m_nativeContext->forgetContext();
        m_nativeContext->markDead();
        extensioncontext::leaveLive(m_nativeContext);
        // The registry reaps it at its owner's next sweep.
        m_nativeContext = nullptr;
    }
    m_disposed = true;
}

// Called from the record's destructor when it goes before the context. The flag and the null
// pointer keep a later dispose, or this object's own destructor, away from the deleted record.
void ExtensionContextObject::nativeContextDestroyed()
{
    m_nativeContextGone = true;
    m_nativeContext = nullptr;
}

void ExtensionContextObject::deliverStatus(const std::string& code, const std::string& level)
{
    TvmCore* c = core();
    String* type = c->internStringLatin1("status");
    String* codeText = c->newStringUTF8(reinterpret_cast<const uint8_t*>(code.data()), int32_t(code.size()));
    String* levelText
        = c->newStringUTF8(reinterpret_cast<const uint8_t*>(level.data()), int32_t(level.size()));
    // The event comes from the message queue and not from running script, so a code context is put
    // in place for the listeners and taken away when the guard ends.
    CodeContextFrameGuard frame(c, codeContext());
    dispatchStatusEvent(type, false, false, codeText, levelText);
}

bool ExtensionContextObject::postStatusEvent(
    VREContext ctx, const char* code, size_t codeLength, const char* level, size_t levelLength)
{
    if (!ctx || !code || !level)
        return false;
    extensioncontext::LiveSet& set = extensioncontext::liveSet();
    // Held to the end of the function, because the record is used after the lookup and its
    // destructor needs the same lock to leave the set.
    std::lock_guard<std::recursive_mutex> hold(set.lock);
    auto* record = static_cast<const ExtensionNativeContext*>(ctx);
    // Until it is found in the set, the pointer serves as a key alone and is not read through. A
    // context that is already gone is therefore refused without touching its memory.
    if (!set.records.count(record))
        return false;
    CorePlayer* player = record->player();
    ASyncManager* manager = record->manager();
    if (!player || !manager || record->dead())
        return false;
    // The texts are copied by length, not up to a terminator, so a zero byte inside one is kept.
    auto* message = new extensioncontext::StatusMessage(
        record->id(), std::string(code, codeLength), std::string(level, levelLength));
    // The callback hands the message to the player's own queue, so the event is dispatched later
    // on the player's thread, never from the calling one.
    return manager->postIfAlive(
        record->id(), message, [player](NetworkASync* posted) { player->postNetworkMessage(posted); });
}

// --- ExtensionContextClass ------------------------------------------------------------------

ExtensionContextClass::ExtensionContextClass(VTable* cvtable)
    : ClassClosure(cvtable)
{
}

ExtensionContextObject* ExtensionContextClass::_createExtensionContext(
    String* extensionID, String* contextType)
{
    extensioncontext::checkRootPlayer(this);
    extensions::NativeExtension* extension
        = extensionID ? extensions::findExtension(textOf(extensionID)) : nullptr;
    // An unknown id gives null and not an error; the wrappers rely on this to read as unsupported.
    if (!extension)
        return nullptr;
    // This must come before initContext, because the extension's initializer supplies the context
    // initializer that fills the function map. For the gestures extension, GesturesInitializer
    // runs on the first creation and gesturesContext on each one.
    extensions::ensureExtensionInitialized(extension);
    Atom argv[1] = { toAtom() };
    auto* context = static_cast<ExtensionContextObject*>(atomPointer<ScriptObject>(construct(0, argv)));
    // The script constructor has already run at this point, so the native side is attached to a
    // complete object.
    context->initContext(extension, contextType);
    return context;
}

String* ExtensionContextClass::_getExtensionDirectory(String* extensionID)
{
    extensioncontext::checkRootPlayer(this);
    if (!extensionID)
        toplevel()->throwNullParameterError("extensionID");
    const extensions::NativeExtension* extension = extensions::findExtension(textOf(extensionID));
    // Unlike creating a context, asking for the directory of an unknown id raises an argument
    // error.
    if (!extension)
        toplevel()->throwArgumentError(
            extensioncontext::kInvalidArgument, core()->newStringLatin1("extensionID"));
    return core()->newStringUTF8(reinterpret_cast<const uint8_t*>(extension->directory().data()),
        int32_t(extension->directory().size()));
}

// --- Bodies of the script half --------------------------------------------------------------

void ExtensionContext_construct(ExtensionContextObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
}

// public static function createExtensionContext(extensionID:String, contextType:String):ExtensionContext
ExtensionContextObject* ExtensionContext_createExtensionContext(
    ExtensionContextClass* self, String* p_extensionID, String* p_contextType, MethodEnv* env)
{
    BodyScope s(env);
    if (!p_extensionID)
        s.toplevel()->throwArgumentError(
            extensioncontext::kOneParameterInvalid, s.core()->newStringLatin1("extensionID"));
    return self->_createExtensionContext(p_extensionID, p_contextType);
}

// public static function getExtensionDirectory(extensionID:String):File
FileObject* ExtensionContext_getExtensionDirectory(
    ExtensionContextClass* self, String* p_extensionID, MethodEnv* env)
{
    BodyScope s(env);
    String* directory = self->_getExtensionDirectory(p_extensionID);
    // The first slot is the receiver and is not counted, so the File constructor is told of one
    // argument, the directory text.
    Atom argv[2] = { kNullObjectAtom, directory->toAtom() };
    return atomPointer<FileObject>(platformlib::File_new(s.toplevel(), 1, argv));
}

// public function call(functionName:String, ...args):Object
Atom ExtensionContext_call(
    ExtensionContextObject* self, String* p_functionName, const Atom* argv, uint32_t argc, MethodEnv* env)
{
    BodyScope s(env);
    auto* arrays = static_cast<ArrayClass*>(s.toplevel()->builtinClass(builtinlib::classes::Array));
    // The loose arguments are packed into a script array in their order, as _call takes one; with
    // no arguments it gets an empty array, not null.
    ArrayObject* args = arrays->newArray(argc);
    for (uint32_t i = 0; i < argc; ++i)
        args->setUintProperty(i, argv[i]);
    return self->_call(p_functionName, args);
}

Atom ExtensionContext_get_tessicData(ExtensionContextObject* self, MethodEnv* env)
{
    BodyScope s(env);
    // The value cannot be read once the context is disposed, though the field itself is kept until
    // the object dies.
    if (self->_disposed())
        s.toplevel()->throwIllegalOperationError(extensioncontext::kDisposed);
    return self->getTessicData();
}

void ExtensionContext_set_tessicData(ExtensionContextObject* self, Atom p_value, MethodEnv* env)
{
    BodyScope s(env);
    // Writing is refused after disposal as well, before the stored value is changed.
    if (self->_disposed())
        s.toplevel()->throwIllegalOperationError(extensioncontext::kDisposed);
    self->setTessicData(p_value);
}

} // namespace tvmplus
