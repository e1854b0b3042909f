// render/software/filters/LegacyFilterArrays.cpp: a filter list to and from
// the filter arrays of the older script generation. A legacy filter object
// carries a clone of its native filter as native data, freed with the
// object, and the kind byte of its class.
#include "render/software/filters/FilterList.h"

#include "legacy/objects/LegacyMemberRecord.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "player/core/CorePlayer.h"
#include "player/core/base/VexaString.h"

namespace {

constexpr uint8_t kFirstFilterKind = 28;
constexpr uint8_t kLastFilterKind = 36;

void releaseNativeFilter(LegacyScriptObject*, void* nativeData)
{
    delete static_cast<ListedFilter*>(nativeData);
}

// The object member name holds, looked through a holder; null otherwise.
LegacyScriptObject* memberObject(LegacyScriptObject* object, const char* name, ScriptAtom* value = nullptr)
{
    LegacyMemberRecord* record = object ? object->findMemberByName(name) : nullptr;
    if (!record)
        return nullptr;
    const ScriptAtom v = record->value.resolved();
    if (!v.isObject())
        return nullptr;
    if (value)
        *value = v;
    return v.objectValue();
}

} // namespace

ScriptAtom makeLegacyFilterObject(const ListedFilter& filter, CorePlayer* player)
{
    // 1. The class name without its package.
    const char* shortName = VexaString::stripPrefixNoCase(filter.className(), "vexa.filters.");
    // 2. Find the class and its prototype among the script globals.
    ScriptAtom classValue = ScriptAtom::undefined();
    LegacyScriptObject* vexa = memberObject(player->getGlobalObject(true), "vexa");
    LegacyScriptObject* classObject = memberObject(memberObject(vexa, "filters"), shortName, &classValue);
    LegacyMemberRecord* prototype = classObject ? classObject->findMemberByName("prototype") : nullptr;
    // 3. A new object.
    ScriptAtom result;
    result.setNewObject(player);
    // 4. Make it an instance of the class, holding a copy of the filter.
    if (classObject && prototype && result.isObject()) {
        LegacyScriptObject* object = result.objectValue();
        object->setKind(uint8_t(filter.classNumber()));
        object->setNativeData(filter.clone());
        object->setNativeReleaseFunction(releaseNativeFilter);
        object->setMemberByName("constructor", classValue, 3);
        object->setProto(prototype->value.resolved(), 0);
    }
    return result;
}

ListedFilter* legacyNativeFilter(ScriptAtom value)
{
    const ScriptAtom v = value.resolved();
    if (!v.isObject())
        return nullptr;
    LegacyScriptObject* object = v.objectValue();
    if (object->kind() < kFirstFilterKind || object->kind() > kLastFilterKind)
        return nullptr;
    return static_cast<ListedFilter*>(object->nativeData());
}

ScriptAtom FilterList::toLegacyArray(CorePlayer* player) const
{
    ScriptAtom array;
    array.setNewArray(player);
    if (!array.isObject())
        return array;
    for (const ListedFilter* filter = m_first; filter; filter = filter->nextFilter)
        array.objectValue()->push(makeLegacyFilterObject(*filter, player), 0);
    return array;
}

void FilterList::fromLegacyArray(ScriptAtom value)
{
    clear();
    const ScriptAtom v = value.resolved();
    if (!v.isObject())
        return;
    LegacyScriptObject* array = v.objectValue();
    const int32_t length = array->getLength();
    for (int32_t i = 0; i < length; ++i) {
        ScriptAtom element = ScriptAtom::undefined();
        array->getElementAt(i, &element);
        if (const ListedFilter* filter = legacyNativeFilter(element))
            append(filter->clone());
    }
}
