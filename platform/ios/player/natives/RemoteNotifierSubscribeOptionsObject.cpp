// platform/ios/player/natives/RemoteNotifierSubscribeOptionsObject.cpp
#include "platform/ios/player/natives/RemoteNotifierSubscribeOptionsObject.h"

#include "player/core/vm/PlatformNativeClasses.h"
#include "runtime/builtins/classes/TypedVectorObjects.h"
#include "runtime/builtins/classes/VectorClass.h"
#include "runtime/gc/GC.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

namespace tvmplus {

namespace {

// Keeps a filtered copy of the notification styles a script sets and hands them to native code as
// UTF-8 text. The setter is the only place that fills the stored list, testing each element
// against these names; the constructor calls it with null, so a list exists from the start. The
// notifier's subscribe later reads the list through styles(). The field is a counted reference, so
// storing, tracing and releasing it each go through the runtime's helpers.
constexpr const char* kKnownStyles[] = { "alert", "sound", "badge" };

bool isKnownStyle(Atom value)
{
    // The type test must come before atomPointer, which would otherwise treat a number or an
    // object as a String.
    if (!atomIsString(value))
        return false;
    String* text = atomPointer<String>(value);
    for (const char* style : kKnownStyles)
        if (text->equalsLatin1(style))
            return true;
    return false;
}

} // namespace

RemoteNotifierSubscribeOptionsObject::~RemoteNotifierSubscribeOptionsObject()
{
    // The field is counted, so the dying object has to give up its reference to the list.
    releaseFieldOfDying(this, &m_styles);
}

bool RemoteNotifierSubscribeOptionsObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    ScriptObject::gcTrace(gc, cursor);
    // The base class knows nothing of m_styles; without this the collector would not learn of the
    // list from this object.
    gc->traceObjectPointer(m_styles);
    return false;
}

std::vector<std::string> RemoteNotifierSubscribeOptionsObject::styles() const
{
    std::vector<std::string> texts;
    auto* vector = dynamic_cast<BaseVectorObject*>(m_styles);
    // A missing list, or one that is no vector, counts as empty, so the result is an empty vector
    // and not an error.
    const uint32_t count = vector ? vector->getLengthProperty() : 0;
    for (uint32_t i = 0; i < count; ++i) {
        const Atom value = vector->getUintProperty(i);
        // Script can reach the stored list through the getter, so its elements are tested again
        // here. The temporary UTF-8 copy lasts to the end of the statement, long enough for the
        // new string to be built from it.
        if (atomIsString(value))
            texts.emplace_back(StringUtf8Copy(atomPointer<String>(value)).c_str());
    }
    return texts;
}

void RemoteNotifierSubscribeOptionsObject::setNotificationStyles(ScriptObject* value)
{
    // 1. A new empty list replaces the stored one.
    Toplevel* top = toplevel();
    auto* vectorClass = static_cast<VectorClass*>(top->builtinClass(builtinlib::classes::Vector));
    auto* kept = static_cast<ObjectVectorObject*>(
        vectorClass->newTypedVector(top->builtinClass(builtinlib::classes::String), 0));
    // The new list is stored before the walk, so the field's reference holds it while elements are
    // read and pushed.
    storeCountedField<ScriptObject>(gc(), this, &m_styles, kept);
    // 2. The known styles of the given list, in order, repeats kept. The
    // length is asked again at every step: a list the walk reads stays as
    // long as it says.
    auto* given = dynamic_cast<BaseVectorObject*>(value);
    // Null and a value that is no vector both end here, leaving the empty list in place.
    if (!given)
        return;
    for (uint32_t i = 0; i < given->getLengthProperty(); ++i) {
        Atom element = given->getUintProperty(i);
        if (isKnownStyle(element))
            kept->push(&element, 1);
    }
}

// public function RemoteNotifierSubscribeOptions()
void RemoteNotifierSubscribeOptions_construct(RemoteNotifierSubscribeOptionsObject* self, MethodEnv* env)
{
    // The base constructor runs first, then the setter gives the object its empty list.
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    self->setNotificationStyles(nullptr);
}

} // namespace tvmplus
