// player/core/vm/SymbolClassTable.cpp
#include "player/core/vm/SymbolClassTable.h"

#include "player/movie/CharacterDefinition.h"
#include "runtime/builtins/classes/ClassClosure.h"

namespace tvmplus {

void SymbolClassTable::bindClass(CharacterDefinition* character, ClassClosure* classObject)
{
    // An existing entry stays: when two characters are bound with the same class, its Traits go on
    // naming the first, while bindCharacter still gives the second its class.
    m_characterOfTraits.emplace(classObject->instanceTraits(), character);
    bindCharacter(character, classObject);
}

void SymbolClassTable::bindUnmadeClass(
    CharacterDefinition* character, const Traits* instanceTraits, MethodEnv* script)
{
    m_characterOfTraits.emplace(instanceTraits, character);
    // The null classObject marks the class as not made yet: classForCharacter answers null and
    // unmadeClassScript hands out script until madeClass fills the entry.
    bind(character, Bound { nullptr, instanceTraits, script });
}

void SymbolClassTable::bindCharacter(CharacterDefinition* character, ClassClosure* classObject)
{
    bind(character, Bound { classObject, classObject->instanceTraits(), nullptr });
}

void SymbolClassTable::bind(CharacterDefinition* character, const Bound& bound)
{
    // For a character already bound the emplace changes nothing, and its flag is set from the
    // first time.
    if (m_classOfCharacter.emplace(character, bound).second)
        character->flags |= CharacterDefinition::kHasClass;
}

void SymbolClassTable::madeClass(const CharacterDefinition* character, ClassClosure* classObject)
{
    // An unbound character, or one whose class is already there, is left as it is, so a second
    // call can't replace the class.
    const auto found = m_classOfCharacter.find(character);
    if (found == m_classOfCharacter.end() || found->second.classObject)
        return;
    found->second.classObject = classObject;
    found->second.script = nullptr;
}

void SymbolClassTable::unbindCharacter(CharacterDefinition* character)
{
    const auto found = m_classOfCharacter.find(character);
    if (found == m_classOfCharacter.end())
        return;
    // Copied before the erase, which destroys the entry that found points to.
    const Traits* traits = found->second.traits;
    m_classOfCharacter.erase(found);
    character->flags &= uint8_t(~CharacterDefinition::kHasClass);
    // The Traits entry may name another character that was bound with the same class first; that
    // one must stay.
    const auto named = m_characterOfTraits.find(traits);
    if (named != m_characterOfTraits.end() && named->second == character)
        m_characterOfTraits.erase(named);
}

ClassClosure* SymbolClassTable::classForCharacter(const CharacterDefinition* character) const
{
    // Most of a timeline's characters have no class: the flag answers for
    // them without a walk of the map's bucket.
    if (!character || !(character->flags & CharacterDefinition::kHasClass))
        return nullptr;
    const auto found = m_classOfCharacter.find(character);
    return found == m_classOfCharacter.end() ? nullptr : found->second.classObject;
}

CharacterDefinition* SymbolClassTable::characterForTraits(const Traits* traits) const
{
    const auto found = m_characterOfTraits.find(traits);
    return found == m_characterOfTraits.end() ? nullptr : found->second;
}

// On a null result *instanceTraits isn't written, so the caller must test the result before
// reading it.
MethodEnv* SymbolClassTable::unmadeClassScript(
    const CharacterDefinition* character, const Traits** instanceTraits) const
{
    if (!character || !(character->flags & CharacterDefinition::kHasClass))
        return nullptr;
    const auto found = m_classOfCharacter.find(character);
    if (found == m_classOfCharacter.end() || found->second.classObject)
        return nullptr;
    *instanceTraits = found->second.traits;
    return found->second.script;
}

} // namespace tvmplus
