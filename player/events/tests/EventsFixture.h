// player/events/tests/EventsFixture.h
//
// A player's core with event dispatch installed, and what the event tests
// build on it: dispatchers and events made through their classes,
// listeners that are functions calling back into the test, and display
// objects bound to nodes of the player's display tree.
#pragma once

#include "gen/builtin/BuiltinBlock.h"
#include "gen/platform/EventDispatcher.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/tests/PlayerCoreFixture.h"
#include "player/display/SObject.h"
#include "player/events/EventDispatch.h"
#include "player/events/natives/EventClassNumbers.h"
#include "player/events/natives/EventDispatcherObject.h"
#include "player/events/tests/EventTestObjects.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/builtins/classes/FunctionObject.h"
#include "runtime/builtins/classes/MethodClosure.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tvmplus::player_vm_test {

// What the core writes to its console.
class ConsoleText final : public TextOutputStream {
public:
    void write(const char* bytes, size_t length) override { text.append(bytes, length); }
    std::string text;
};

class EventsFixture : public PlayerCoreFixture {
protected:
    // makePlayer (when given) makes the test's own kind of player.
    explicit EventsFixture(CorePlayer* (*makePlayer)(VHgc::GC*) = nullptr)
        : PlayerCoreFixture(true, makePlayer)
        , toplevel(newToplevel())
        , movie(player())
        , dispatch(core())
    {
        core()->setMovieToplevel(&movie, toplevel);
        m_roots = std::make_unique<VHgc::GCRoot>(core()->gc(), &m_objects, sizeof m_objects);
        core()->setConsoleStream(&console);
    }
    ~EventsFixture() override
    {
        for (SObject* node : m_bound)
            node->setScriptObject(nullptr);
        m_roots.reset();
        core()->setConsoleStream(nullptr);
    }

    // Objects the test holds, as script code holding them would.
    template <class T> T* hold(T* object)
    {
        for (const void*& slot : m_objects.slots)
            if (!slot) {
                slot = object;
                retainCounted(const_cast<std::remove_const_t<T>*>(object));
                return object;
            }
        ADD_FAILURE() << "too many held objects";
        return object;
    }

    ClassClosure* platformClass(int32_t number) { return toplevel->platformClass(number); }

    EventDispatcherObject* newDispatcher(int32_t classNumber = kEventDispatcherClass)
    {
        ClassClosure* type = platformClass(classNumber);
        Atom argv[1] = { type->toAtom() };
        return hold(static_cast<EventDispatcherObject*>(atomPointer<ScriptObject>(type->construct(0, argv))));
    }
    // A FrameLabel (class 420) of text name on frame.
    EventDispatcherObject* newFrameLabel(const char* name, int32_t frame)
    {
        ClassClosure* type = platformClass(420);
        Atom argv[3] = { type->toAtom(), str(name)->toAtom(), intToAtom(frame) };
        return hold(static_cast<EventDispatcherObject*>(atomPointer<ScriptObject>(type->construct(2, argv))));
    }
    EventObject* newEvent(
        const char* type, bool bubbles = false, bool cancelable = false, int32_t classNumber = kEventClass)
    {
        ClassClosure* eventClass = platformClass(classNumber);
        Atom argv[4] = { eventClass->toAtom(), str(type)->toAtom(), bubbles ? kTrueAtom : kFalseAtom,
            cancelable ? kTrueAtom : kFalseAtom };
        return static_cast<EventObject*>(atomPointer<ScriptObject>(eventClass->construct(3, argv)));
    }
    TestListener* listener(TestListener::Callback callback)
    {
        VTable* functionVTable = toplevel->builtinClass(builtinlib::classes::Function)->ivtable();
        const uint32_t size = functionVTable->traits()->totalSize();
        const size_t extra = size > sizeof(TestListener) ? size - sizeof(TestListener) : 0;
        return new (core()->gc(), ScriptObject::kObjectFlags, extra)
            TestListener(functionVTable, std::move(callback));
    }
    // A listener that appends name to log.
    TestListener* logging(const std::string& name)
    {
        return hold(listener([this, name](EventObject*) { log += name + ";"; }));
    }
    // A listener that logs name, the phase and the current target's name.
    TestListener* tracing(const std::string& name)
    {
        return hold(listener(
            [this, name](EventObject* e) { log += name + ":" + std::to_string(e->getEventPhase()) + ";"; }));
    }
    bool dispatchEvent(EventDispatcherObject* target, EventObject* event)
    {
        return callByDispatchId(toplevel, target, platformlib::EventDispatcherDispatch::dispatchEvent,
                   event ? event->toAtom() : kNullObjectAtom)
            == kTrueAtom;
    }

    // A node below parent (kept when it has none) bound to a new display
    // object of class classNumber.
    NodeDispatcher* displayObject(SObject* parent, int32_t classNumber = 511)
    {
        m_characters.push_back(std::make_unique<CharacterDefinition>());
        m_characters.back()->kind = CharacterDefinition::kSprite;
        m_characters.back()->movie = &movie;
        SObject* node = SObject::create(core()->gc(), m_characters.back().get());
        if (parent)
            parent->appendChild(node);
        else
            keep(node);
        return bind(node, classNumber);
    }
    NodeDispatcher* bind(SObject* node, int32_t classNumber = 511)
    {
        NodeDispatcher* object = newNodeDispatcher(platformClass(classNumber), node);
        node->setScriptObject(object);
        m_bound.push_back(node);
        return object;
    }

    PlayerToplevel* toplevel;
    ScriptPlayer movie;
    EventDispatch dispatch;
    std::string log;
    ConsoleText console;

private:
    struct Objects {
        const void* slots[96] = {};
    } m_objects;
    std::unique_ptr<VHgc::GCRoot> m_roots;
    std::vector<std::unique_ptr<CharacterDefinition>> m_characters;
    std::vector<SObject*> m_bound;
};

} // namespace tvmplus::player_vm_test
