// legacy/objects/bitmap/tests/LegacyBitmapFixture.h: a player whose main
// view makes memory surfaces, with the legacy bitmap and filter rows
// registered, and the legacy objects and calls their tests make.
#pragma once

#include "legacy/objects/LegacyGeometry.h"
#include "legacy/objects/LegacyMemberRecord.h"
#include "legacy/objects/LegacyNativeCall.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/NativeDispatcherTable.h"
#include "legacy/objects/bitmap/LegacyBitmapNatives.h"
#include "render/bitmap/bitmapdata/tests/BitmapDataFixture.h"
#include "runtime/gc/SystemAlloc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace legacybitmaptest {

// Lets a test act as a script would: it wraps values as ScriptAtoms, puts them in a
// LegacyNativeCall record and runs the dispatcher registered for a class number. The helpers build
// on one another, with bitmapMethod and construct both ending in call, which returns the result
// together with the this value. Objects made by the helpers go into a fixed array of counted
// references that is also a GC root, so they live until the fixture is destroyed.
class LegacyBitmapFixture : public tvmplus::player_vm_test::BitmapDataFixture {
protected:
    LegacyBitmapFixture()
    {
        // Registers the dispatchers that call looks up, so it has to come before the first native
        // call.
        installLegacyBitmapNatives();
        // Created in the body, once the base fixture has its core. The root covers the whole
        // array, so filling a slot later needs no further registration.
        m_held = std::make_unique<VHgc::GCRoot>(core()->gc(), m_heldObjects, sizeof m_heldObjects);
    }
    ~LegacyBitmapFixture() override
    {
        // Runs before the members and the base are destroyed, so the root and the player still
        // exist while the references are given back.
        for (LegacyScriptObject*& object : m_heldObjects)
            if (object)
                object->decrementRef();
    }

    // A legacy object kept for the test (a counted reference, as a member
    // holding it would).
    LegacyScriptObject* keepLegacy(LegacyScriptObject* object)
    {
        // Takes the first empty slot. The object must not be null, as its count is raised here.
        for (LegacyScriptObject*& slot : m_heldObjects)
            if (!slot) {
                slot = object;
                object->incrementRef();
                return object;
            }
        // With all 64 slots taken the test is marked as failed and the object is returned without
        // a reference.
        ADD_FAILURE() << "too many legacy objects";
        return object;
    }
    LegacyScriptObject* newObject() { return keepLegacy(player()->newLegacyObject(0)); }
    ScriptAtom number(double value) { return player()->newNumberAtom(value); }
    ScriptAtom text(const char* value)
    {
        ScriptAtom out;
        out.setString(player(), value, 10);
        return out;
    }
    static ScriptAtom object(LegacyScriptObject* o) { return ScriptAtom::object(o); }
    double numberOf(ScriptAtom value) { return player()->valueToNumber(value, false); }
    std::string textOf(ScriptAtom value)
    {
        // The caller owns this buffer, so it is copied and then freed with systemFree. A null
        // result becomes an empty string.
        char* bytes = player()->valueToNewCString(value);
        std::string out = bytes ? bytes : "";
        VHgc::systemFree(bytes);
        return out;
    }
    std::vector<double> numbersOf(ScriptAtom array)
    {
        // Stays empty when the value is not an object, so a getter that returned undefined fails a
        // comparison instead of crashing.
        std::vector<double> out;
        if (!array.isObject())
            return out;
        LegacyScriptObject* list = array.objectValue();
        for (int32_t i = 0; i < list->getLength(); ++i) {
            // Reset for each element, so one that getElementAt leaves unset cannot repeat its
            // predecessor.
            ScriptAtom element = ScriptAtom::undefined();
            list->getElementAt(i, &element);
            out.push_back(numberOf(element));
        }
        return out;
    }
    ScriptAtom array(std::vector<double> values)
    {
        LegacyScriptObject* made = keepLegacy(player()->newArray(uint32_t(values.size())));
        for (double v : values)
            made->push(number(v), 0);
        return object(made);
    }
    // Sets numeric members only; a caller that needs a string member adds it to the returned
    // object.
    LegacyScriptObject* members(std::vector<std::pair<const char*, double>> values)
    {
        LegacyScriptObject* made = newObject();
        for (auto [name, value] : values)
            made->setMemberByName(name, number(value), 0);
        return made;
    }
    ScriptAtom rect(double x, double y, double w, double h)
    {
        return object(members({ { "x", x }, { "y", y }, { "width", w }, { "height", h } }));
    }
    ScriptAtom point(double x, double y) { return object(members({ { "x", x }, { "y", y } })); }

    struct Outcome {
        ScriptAtom result;
        // The this value after the call, which construct needs to see whether the native accepted
        // the object.
        ScriptAtom self;
    };
    Outcome call(uint32_t classNumber, uint64_t id, std::vector<ScriptAtom> arguments, ScriptAtom self,
        bool constructor = false)
    {
        LegacyNativeCall record;
        record.player = player();
        record.argumentCount = int32_t(arguments.size());
        // Points into the by-value parameter, which lives until call returns; the dispatcher must
        // not keep it.
        record.arguments = arguments.data();
        record.methodId = id;
        record.thisValue = self;
        record.constructor = constructor;
        findNativeDispatcher(classNumber)(record);
        return { record.result, record.thisValue };
    }
    ScriptAtom method(
        uint32_t classNumber, uint64_t id, ScriptAtom self, std::vector<ScriptAtom> arguments = {})
    {
        return call(classNumber, id, std::move(arguments), self).result;
    }
    // new Class(arguments...) of a class number (method 0, or constructorId).
    LegacyScriptObject* construct(
        uint32_t classNumber, std::vector<ScriptAtom> arguments, uint64_t constructorId = 0)
    {
        // The object is made first and the native then binds to it. It keeps its held slot even if
        // the construction is refused and null is returned.
        LegacyScriptObject* made = newObject();
        const Outcome out = call(classNumber, constructorId, std::move(arguments), object(made), true);
        return out.self.isObject() ? made : nullptr;
    }
    // Null if the native refuses the size. The fill passes as a signed number: the default
    // 0xFFFFFFFF is sent as -1.
    LegacyScriptObject* bitmapData(int32_t w, int32_t h, bool transparent = true, uint32_t fill = 0xFFFFFFFF)
    {
        return construct(kNativeClassBitmapData,
            { number(w), number(h), ScriptAtom::boolean(transparent), number(double(int32_t(fill))) });
    }
    ScriptAtom bitmapMethod(LegacyScriptObject* self, uint64_t id, std::vector<ScriptAtom> arguments = {})
    {
        return method(kNativeClassBitmapData, id, object(self), std::move(arguments));
    }
    BitmapDataCore* coreOf(LegacyScriptObject* self)
    {
        // An unchecked cast, so self must be an object that the BitmapData constructor has bound.
        return static_cast<BitmapDataCore*>(self->nativeData());
    }

private:
    LegacyScriptObject* m_heldObjects[64] = {};
    // Declared after the array it points into, so it is destroyed first.
    std::unique_ptr<VHgc::GCRoot> m_held;
};

} // namespace legacybitmaptest
