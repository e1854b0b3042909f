// player/movie/natives/TVM1MovieObject.cpp
#include "player/movie/natives/TVM1MovieObject.h"

#include "gen/builtin/Array.h"
#include "gen/builtin/ByteArray.h"
#include "gen/builtin/Function.h"
#include "gen/builtin/Object.h"
#include "gen/errors/ErrorIds.h"
#include "player/core/CorePlayer.h"
#include "player/core/vm/BoundMethod.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/core/vm/ScriptErrorReport.h"
#include "player/display/SObject.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/builtins/classes/FunctionObject.h"
#include "runtime/gc/GC.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/exec/AotTypes.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"
#include "runtime/vm/exec/MethodFrame.h"
#include "runtime/vm/exec/VTable.h"

#include <array>

namespace tvmplus {

namespace {

// Gives the root node of a legacy movie its script object and supplies the script-side methods of
// TVM1Movie. createFor builds the object around a node; the constructor puts it on a list headed
// in PlayerTvmCore, and the destructor, the sweep hook or the final teardown ends its membership.
// The VM binding reaches createFor and the list work through the hooks set by installHooks.
// addCallback and call end in error 2014 while interop is unavailable, whereas callTX3 applies a
// callback and hands its result back in the ByteArray that brought the arguments.
constexpr int32_t kNotAvailableNow = 2014;
constexpr int32_t kCallbackNotRegistered = 2133;

// value coerced to an instance of cls (TypeError 1034 for anything else);
// null stays null.
template <class T> T* coerceTo(Toplevel* toplevel, Atom value, ClassClosure* cls)
{
    const Atom coerced = coerceToClassType(toplevel->core(), value, cls->ivtable()->traits());
    return atomIsNullOrUndefined(coerced) ? nullptr : atomPointer<T>(coerced);
}

} // namespace

TVM1MovieObject::TVM1MovieObject(VTable* vtable, ScriptObject* delegate)
    : DisplayObjectObject(vtable, delegate)
{
    // Pushed at the head of the binding's list.
    m_core = playerCore();
    if (m_core) {
        // A new object has no previous neighbour, which is how unlink recognises a possible head.
        m_next = static_cast<TVM1MovieObject*>(m_core->legacyMovieHead());
        if (m_next)
            m_next->m_previous = this;
        m_core->setLegacyMovieHead(this);
    }
}

TVM1MovieObject::~TVM1MovieObject()
{
    // A detached object left the list and may outlive the core.
    if (!m_detached) {
        // Only the work on the node depends on this test. Unlinking is done either way, because
        // the neighbours hold plain pointers to this object.
        if (destructorMayTouchOthers(this))
            detach();
        unlink();
    }
    releaseAtomOfDying(this, &m_callback);
    releaseAtomOfDying(this, &m_slots.m_callbackTable);
}

TVM1MovieObject* TVM1MovieObject::createFor(PlayerToplevel* toplevel, SObject* node)
{
    auto* core = toplevel ? static_cast<PlayerTvmCore*>(toplevel->core()) : nullptr;
    if (!core || !node)
        return nullptr;
    // The base construction binds the node it finds recorded; a timeline
    // node waiting for its own object keeps waiting meanwhile.
    struct Restore {
        // Puts the earlier waiting node back on each way out of createFor, the failure return
        // included.
        PlayerTvmCore* core;
        SObject* waiting;
        ~Restore() { core->setNodeBeingConstructed(waiting); }
    } restore { core, core->nodeBeingConstructed() };
    // The old binding is cleared first, so whatever the node holds afterwards comes from this
    // construction.
    node->setScriptObject(nullptr);
    core->setNodeBeingConstructed(node);
    TVM1MovieObject* made = nullptr;
    runReportingErrors(core, toplevel, nullptr, [&] {
        // Made as code of the movie's toplevel, which then owns it.
        CodeContextFrameGuard frame(core, toplevel->codeContext());
        ClassClosure* type = toplevel->platformClass(platformlib::classes::TVM1Movie);
        Atom receiver = kUndefinedAtom;
        const Atom object
            = type->constructNative(ClassClosure::createNativeInstance<TVM1MovieObject>, 0, &receiver);
        made = static_cast<TVM1MovieObject*>(atomPointer<ScriptObject>(object));
    });
    core->clearNodeBeingConstructed();
    // An error inside the construction leaves made null; an object that bound itself to a
    // different node is refused as well.
    if (!made || made->node() != node) {
        // Nothing is left half-bound to the node.
        if (node->scriptObject())
            node->setScriptObject(nullptr);
        return nullptr;
    }
    node->setWeakScriptObject(made);
    return made;
}

bool TVM1MovieObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    DisplayObjectObject::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_reserved);
    gc->traceAtom(m_callback);
    gc->traceAtom(m_slots.m_callbackTable);
    return false;
}

void TVM1MovieObject::unlink()
{
    // Without a previous neighbour the object is either the head or on no list, and the comparison
    // with the head tells which. m_detached bars the way to the core, which may be gone after the
    // final teardown.
    if (m_previous)
        m_previous->m_next = m_next;
    else if (m_core && !m_detached && m_core->legacyMovieHead() == this)
        m_core->setLegacyMovieHead(m_next);
    if (m_next)
        m_next->m_previous = m_previous;
    // With cleared links a second call changes nothing.
    m_next = m_previous = nullptr;
}

// Deals with the node only: the object stays on the list and m_detached stays as it was, so
// callers that want more do it themselves.
void TVM1MovieObject::detach()
{
    SObject* node = this->node();
    if (!node)
        return;
    // A node already on its way out is not removed a second time.
    if (node->parent() && !node->hasFlag(SObject::kRemoving) && m_core && m_core->player()) {
        // Set before the removal, so a detach reached again while it runs skips it. A refused
        // removal takes the flag back.
        node->setFlag(SObject::kRemoving, true);
        if (!m_core->player()->removeChildNode(node))
            node->setFlag(SObject::kRemoving, false);
    }
    // The node may be bound to another object by now, and that link must stay.
    if (node->scriptObject() == this)
        node->setScriptObject(nullptr);
}

void TVM1MovieObject::detachAll(PlayerTvmCore* core, bool final)
{
    if (!core)
        return;
    // detach leaves m_next alone, so the walk can go on after it. When the pass is not final, the
    // objects stay listed.
    for (auto* at = static_cast<TVM1MovieObject*>(core->legacyMovieHead()); at; at = at->m_next) {
        at->detach();
        // Makes the destructor skip both detach and unlink, so the links left between the objects
        // are not followed when they die.
        if (final)
            at->m_detached = true;
    }
    if (final)
        core->setLegacyMovieHead(nullptr);
}

void TVM1MovieObject::installHooks()
{
    PlayerTvmCore::setLegacyRootWrap(
        [](PlayerToplevel* toplevel, SObject* root) -> ScriptObject* { return createFor(toplevel, root); });
    PlayerTvmCore::setLegacyMovieSweep([](PlayerTvmCore* core, bool teardown) {
        if (teardown) {
            detachAll(core, true);
            return;
        }
        // Objects this sweep frees leave the list now, while their
        // neighbours are all still alive.
        auto* at = static_cast<TVM1MovieObject*>(core->legacyMovieHead());
        while (at) {
            // Read first, because unlink clears it.
            TVM1MovieObject* next = at->m_next;
            if (!VHgc::GC::isMarked(at)) {
                // unlink has to come before the flag. With m_detached already set it would not
                // move the head, and a dying first object would stay there as a dangling pointer.
                at->unlink();
                at->m_detached = true;
            }
            at = next;
        }
    });
}

ByteArrayObject* TVM1MovieObject::_callTX2(String*, ByteArrayObject*)
{
    // No call reaches the older generation.
    return nullptr;
}

void TVM1MovieObject::_setCallTX3(FunctionObject*)
{
}

// --- Compiled members ----------------------------------------------------------------

void TVM1Movie_construct(TVM1MovieObject* self, MethodEnv* env)
{
    BodyScope s(env);
    // The table exists before the base constructor runs. It is a plain Object in which callTX3
    // looks up callbacks by name.
    platformlib::TVM1MovieSlotsAccess<>(self).setCallbackTable(
        builtinlib::Object_new(s.toplevel(), 0, std::array<Atom, 1> {}.data()));
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    // The private method as a closure, handed to the bridge.
    FunctionObject* callTX3 = boundMethod(s.toplevel(), self, platformlib::TVM1MovieDispatch::callTX3_);
    callByDispatchId(s.toplevel(), self, platformlib::TVM1MovieDispatch::setCallTX3_, callTX3->toAtom());
}

void TVM1Movie_addCallback(TVM1MovieObject* self, String*, FunctionObject*, MethodEnv* env)
{
    BodyScope s(env);
    // get_interopAvailable answers false, so the comparison fails and error 2014 is raised.
    if (callByDispatchId(s.toplevel(), self, platformlib::TVM1MovieDispatch::get_interopAvailable_)
        != kTrueAtom)
        s.toplevel()->throwError(kNotAvailableNow);
}

Atom TVM1Movie_call(TVM1MovieObject* self, String*, const Atom* argv, uint32_t argc, MethodEnv* env)
{
    BodyScope s(env);
    // The arguments are collected as the bridge would send them.
    ArrayObject* arguments = arrayClassOf(s.toplevel())->newArray();
    for (uint32_t i = 0; i < argc; ++i)
        arguments->push(argv[i]);
    if (callByDispatchId(s.toplevel(), self, platformlib::TVM1MovieDispatch::get_interopAvailable_)
        != kTrueAtom)
        s.toplevel()->throwError(kNotAvailableNow);
    return kUndefinedAtom;
}

void TVM1Movie_callTX3_(
    TVM1MovieObject* self, String* p_functionName, ByteArrayObject* p_data, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* toplevel = s.toplevel();
    const Atom table = platformlib::TVM1MovieSlotsAccess<>(self).callbackTable();
    // A missing table, a null name and a name not in the table all give undefined, which coerceTo
    // turns into null and the check below into error 2133.
    const Atom found = atomIsNullOrUndefined(table) || !p_functionName
        ? kUndefinedAtom
        : toplevel->getPublicProperty(table, p_functionName);
    FunctionObject* callback
        = coerceTo<FunctionObject>(toplevel, found, builtinlib::Function_class(toplevel));
    if (!callback)
        toplevel->throwError(kCallbackNotRegistered, p_functionName);
    if (!p_data)
        toplevel->throwTypeError(errors::kError1009);
    // The arguments arrive as one serialized Array. A null there still calls the callback, with
    // null in place of the list.
    const Atom arguments = callByDispatchId(toplevel, p_data, builtinlib::ByteArrayDispatch::readObject);
    ArrayObject* list = coerceTo<ArrayObject>(toplevel, arguments, builtinlib::Array_class(toplevel));
    const Atom result = callback->apply(kNullObjectAtom, list ? list->toAtom() : kNullObjectAtom);
    // The argument bytes are dropped and the position goes back to 0, so p_data holds only the
    // serialized result. An error thrown by the callback leaves the method before this point.
    callByDispatchId(toplevel, p_data, builtinlib::ByteArrayDispatch::clear);
    callByDispatchId(toplevel, p_data, builtinlib::ByteArrayDispatch::position_set, s.atom(uint32_t(0)));
    callByDispatchId(toplevel, p_data, builtinlib::ByteArrayDispatch::writeObject, result);
}

} // namespace tvmplus
