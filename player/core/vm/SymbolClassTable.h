// player/core/vm/SymbolClassTable.h
//
// SymbolClassTable: the script classes a movie's symbol-class tags bound to
// its characters, both ways: a class's instance Traits to its character and
// a character to its class, and the class of the movie's root.
//
// Invariants:
//  1. A character's has-class flag is set exactly while it has a class here.
//  2. A Traits entry names a character that is bound to a class (not
//     necessarily that Traits' class when another class claimed it later).
//  3. The classes are definitions of the movie's domain, which definitions
//     never leave; the movie's toplevel, kept by the core, keeps them.
#pragma once

#include <unordered_map>

struct CharacterDefinition;

namespace tvmplus {

class ClassClosure;
class Traits;

class SymbolClassTable {
public:
    // The class's Traits to character unless the Traits is bound already,
    // then bindCharacter.
    void bindClass(CharacterDefinition* character, ClassClosure* classObject);
    // Character to class unless the character has one; sets its flag.
    void bindCharacter(CharacterDefinition* character, ClassClosure* classObject);
    // Forgets the character's class, clears its flag and drops the Traits
    // entry that points at it.
    void unbindCharacter(CharacterDefinition* character);

    // Null at once for a character whose has-class flag is clear (1.).
    ClassClosure* classForCharacter(const CharacterDefinition* character) const;
    CharacterDefinition* characterForTraits(const Traits* traits) const;

    ClassClosure* rootClass() const { return m_rootClass; }
    void setRootClass(ClassClosure* classObject) { m_rootClass = classObject; }

private:
    std::unordered_map<const Traits*, CharacterDefinition*> m_characterOfTraits;
    std::unordered_map<const CharacterDefinition*, ClassClosure*> m_classOfCharacter;
    ClassClosure* m_rootClass = nullptr;
};

} // namespace tvmplus
