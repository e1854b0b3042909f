// player/events/tests/EventTestObjects.h
//
// Listeners and display objects for the event tests and benchmarks:
// functions that call back into C++, and dispatchers of a display class
// that answer the node they were bound to (the display objects' natives
// answer it in the player).
#pragma once

#include "player/events/natives/EventDispatcherObject.h"
#include "runtime/builtins/classes/FunctionObject.h"

#include <functional>
#include <map>

class SObject;

namespace tvmplus::player_vm_test {

// A function whose calls run a C++ callback with the event. The callback
// lives beside the object: the function's own layout (slots, dynamic
// table) follows the native FunctionObject directly.
class TestListener final : public FunctionObject {
public:
    using Callback = std::function<void(EventObject*)>;
    TestListener(VTable* functionVTable, Callback callback)
        : FunctionObject(functionVTable, nullptr, &TestListener::callThrough)
    {
        callbacks()[this] = std::move(callback);
    }
    ~TestListener() override { callbacks().erase(this); }

private:
    static std::map<const void*, Callback>& callbacks()
    {
        static std::map<const void*, Callback> all;
        return all;
    }
    static Atom callThrough(FunctionObject* function, int32_t argc, Atom* argv)
    {
        EventObject* event = argc >= 1 && atomIsObject(argv[1])
            ? dynamic_cast<EventObject*>(atomPointer<ScriptObject>(argv[1]))
            : nullptr;
        auto it = callbacks().find(function);
        if (it != callbacks().end() && it->second) {
            Callback callback = it->second; // the call may free the function
            callback(event);
        }
        return kUndefinedAtom;
    }
};

// A display object: a dispatcher of the given class whose node is the one
// it was bound to (the display objects' natives answer it in the player).
// The node is kept beside the object, whose layout its class decides.
class NodeDispatcher final : public EventDispatcherObject {
public:
    using EventDispatcherObject::EventDispatcherObject;
    ~NodeDispatcher() override { nodes().erase(this); }
    SObject* displayNode() override
    {
        auto it = nodes().find(this);
        return it == nodes().end() ? nullptr : it->second;
    }
    void setNode(SObject* node) { nodes()[this] = node; } // the test keeps its nodes

private:
    static std::map<const void*, SObject*>& nodes()
    {
        static std::map<const void*, SObject*> all;
        return all;
    }
};

// A new TestListener; functionVTable is the instance VTable of Function.
inline TestListener* newTestListener(VTable* functionVTable, TestListener::Callback callback)
{
    const uint32_t size = functionVTable->traits()->totalSize();
    const size_t extra = size > sizeof(TestListener) ? size - sizeof(TestListener) : 0;
    return new (functionVTable->traits()->core()->gc(), ScriptObject::kObjectFlags, extra)
        TestListener(functionVTable, std::move(callback));
}

// A new NodeDispatcher of the class type (a display class), bound to node.
inline NodeDispatcher* newNodeDispatcher(ClassClosure* type, SObject* node)
{
    VTable* ivtable = type->ivtable();
    const uint32_t size = ivtable->traits()->totalSize();
    const size_t extra = size > sizeof(NodeDispatcher) ? size - sizeof(NodeDispatcher) : 0;
    auto* object = new (ivtable->traits()->core()->gc(), ScriptObject::kObjectFlags, extra)
        NodeDispatcher(ivtable, type->prototypePtr());
    object->setNode(node);
    return object;
}

} // namespace tvmplus::player_vm_test
