// player/core/vm/SymbolClassTable.cpp
#include "player/core/vm/SymbolClassTable.h"

#include "player/movie/CharacterDefinition.h"
#include "runtime/builtins/classes/ClassClosure.h"

namespace tvmplus {

void SymbolClassTable::bindClass(CharacterDefinition* character, ClassClosure* classObject)
{
    m_characterOfTraits.emplace(classObject->instanceTraits(), character);
    bindCharacter(character, classObject);
}

void SymbolClassTable::bindCharacter(CharacterDefinition* character, ClassClosure* classObject)
{
    if (m_classOfCharacter.emplace(character, classObject).second)
        character->flags |= CharacterDefinition::kHasClass;
}

void SymbolClassTable::unbindCharacter(CharacterDefinition* character)
{
    const auto found = m_classOfCharacter.find(character);
    if (found == m_classOfCharacter.end())
        return;
    const Traits* traits = found->second->instanceTraits();
    m_classOfCharacter.erase(found);
    character->flags &= uint8_t(~CharacterDefinition::kHasClass);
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
    return found == m_classOfCharacter.end() ? nullptr : found->second;
}

CharacterDefinition* SymbolClassTable::characterForTraits(const Traits* traits) const
{
    const auto found = m_characterOfTraits.find(traits);
    return found == m_characterOfTraits.end() ? nullptr : found->second;
}

} // namespace tvmplus
