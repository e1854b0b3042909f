// platform/api/globalization/natives/LocaleIDObject.cpp
#include "platform/api/globalization/natives/LocaleIDObject.h"

#include "gen/builtin/BuiltinBlock.h"
#include "platform/api/globalization/LocaleMatching.h"
#include "platform/api/globalization/ScriptTables.h"
#include "platform/api/globalization/natives/LocaleTexts.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerToplevel.h"
#include "runtime/builtins/classes/BaseVectorObject.h"
#include "runtime/builtins/classes/TypedVectorObjects.h"
#include "runtime/builtins/classes/VectorClass.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

#include <string>
#include <vector>

namespace tvmplus {

using namespace globalization;

LocaleIDObject::~LocaleIDObject()
{
    LocaleRecord::release(m_record);
}

void LocaleIDObject::init(String* name)
{
    static_cast<PlayerToplevel*>(toplevel())->checkNull(name, "name");
    LocaleRecord::release(m_record);
    m_record = requestedLocaleRecord(name, &m_status);
}

String* LocaleIDObject::component(int kind)
{
    m_status = kNoError;
    return localeComponentString(core(), m_record, kind, &m_status);
}

String* LocaleIDObject::getLanguage()
{
    return component(kComponentLanguage);
}

String* LocaleIDObject::getScript()
{
    return component(kComponentScript);
}

String* LocaleIDObject::getRegion()
{
    return component(kComponentRegion);
}

String* LocaleIDObject::getVariant()
{
    return component(kComponentVariant);
}

String* LocaleIDObject::getName()
{
    return component(kComponentName);
}

Atom LocaleIDObject::getKeysAndValues()
{
    ScriptObject* result = toplevel()->builtinClass(builtinlib::classes::Object)->newPlainInstance();
    m_status = kNoError;
    const int32_t count = LocaleRecord::countKeywords(m_record, &m_status);
    for (int32_t i = 0; i < count; ++i) {
        char key[256];
        char value[256];
        LocaleRecord::getKeyword(m_record, i, key, sizeof key, &m_status);
        if (isLocaleError(m_status))
            continue;
        LocaleRecord::getKeywordValue(m_record, key, value, sizeof value, &m_status);
        if (isLocaleError(m_status))
            continue;
        String* name = core()->internStringUTF8(reinterpret_cast<const uint8_t*>(key), -1);
        String* text = core()->newStringUTF8(reinterpret_cast<const uint8_t*>(value), -1);
        toplevel()->setPublicProperty(result->toAtom(), name, text->toAtom());
    }
    return result->toAtom();
}

bool LocaleIDObject::isRightToLeft()
{
    return LocaleRecord::getDirection(m_record, &m_status) == kRightToLeft;
}

String* LocaleIDObject::getLastOperationStatus()
{
    return lastOperationStatusName(toplevel(), m_status);
}

namespace {

// The names of a Vector.<String>; a null element reads as the empty name.
std::vector<std::string> namesOf(ScriptObject* vector)
{
    std::vector<std::string> names;
    auto* items = static_cast<BaseVectorObject*>(vector);
    const uint32_t count = items->getLengthProperty();
    names.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const Atom item = items->getUintProperty(i);
        String* text = atomIsString(item) ? atomPointer<String>(item) : nullptr;
        names.emplace_back(text ? StringUtf8Copy(text).c_str() : "");
    }
    return names;
}

} // namespace

ScriptObject* LocaleIDClass::determinePreferredLocales(
    ScriptObject* want, ScriptObject* have, String* keyword)
{
    // 1. No argument may be null.
    auto* top = static_cast<PlayerToplevel*>(toplevel());
    top->checkNull(want, "want");
    top->checkNull(have, "have");
    top->checkNull(keyword, "keyword");
    // 2. The wanted and offered locale names as C strings.
    const std::vector<std::string> wanted = namesOf(want);
    const std::vector<std::string> offered = namesOf(have);
    std::vector<const char*> wantedNames;
    std::vector<const char*> order;
    for (const std::string& name : wanted)
        wantedNames.push_back(name.c_str());
    for (const std::string& name : offered)
        order.push_back(name.c_str());
    // 3. The matching's status is not kept anywhere.
    LocaleStatus status = kNoError;
    const int32_t placed = orderPreferredLocales(wantedNames.data(), int32_t(wantedNames.size()),
        order.data(), int32_t(order.size()), StringUtf8Copy(keyword).c_str(), &status);
    // 4. The first placed names of the reordered list, as a vector of strings.
    auto* vectorClass = static_cast<VectorClass*>(top->builtinClass(builtinlib::classes::Vector));
    auto* result = static_cast<ObjectVectorObject*>(
        vectorClass->newTypedVector(top->builtinClass(builtinlib::classes::String), 0));
    for (int32_t i = 0; i < placed; ++i) {
        Atom value[1]
            = { core()->newStringUTF8(reinterpret_cast<const uint8_t*>(order[size_t(i)]), -1)->toAtom() };
        result->push(value, 1);
    }
    return result;
}

// --- Compiled members ----------------------------------------------------------------

void LocaleID_construct(LocaleIDObject* self, String* p_name, MethodEnv* env)
{
    BodyScope s(env);
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    self->init(p_name);
}

} // namespace tvmplus
