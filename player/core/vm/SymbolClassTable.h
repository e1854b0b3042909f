// player/core/vm/SymbolClassTable.h
//
// SymbolClassTable: the script classes a movie's symbol-class tags bound to
// its characters, both ways: a class's instance Traits to its character and
// a character to its class, and the class of the movie's root. A program
// library's class whose script has not run when its tag is read is bound by
// its Traits and made when its character is first used (a library of
// thousands of classes of which a run uses a few hundred).
//
// Invariants:
//  1. A character's has-class flag is set exactly while it has a class here.
//  2. A Traits entry names a character that is bound to a class (not
//     necessarily that Traits' class when another class claimed it later).
//  3. The classes are definitions of the movie's domain, which definitions
//     never leave; the movie's toplevel, kept by the core, keeps them (and
//     the environments of the scripts that make them).
//  4. A character bound to a class not made yet has its script and its
//     class's instance Traits here and no class object.
#pragma once

#include <unordered_map>

struct CharacterDefinition;

namespace tvmplus {

class ClassClosure;
class MethodEnv;
class Traits;

class SymbolClassTable {
public:
    // The class's Traits to character unless the Traits is bound already,
    // then bindCharacter.
    void bindClass(CharacterDefinition* character, ClassClosure* classObject);
    // As bindClass for the class of instanceTraits, which script's
    // initialiser makes (not run yet): see madeClass.
    void bindUnmadeClass(CharacterDefinition* character, const Traits* instanceTraits, MethodEnv* script);
    // Character to class unless the character has one; sets its flag.
    void bindCharacter(CharacterDefinition* character, ClassClosure* classObject);
    // The class made for a character bound before it was (its script then
    // forgotten); a character bound otherwise keeps what it has.
    void madeClass(const CharacterDefinition* character, ClassClosure* classObject);
    // Forgets the character's class, clears its flag and drops the Traits
    // entry that points at it.
    void unbindCharacter(CharacterDefinition* character);

    // Null at once for a character whose has-class flag is clear (1.), and
    // for one whose class is not made yet (4.).
    ClassClosure* classForCharacter(const CharacterDefinition* character) const;
    // The script that makes the character's class while it is not made,
    // else null; its class's instance Traits through instanceTraits.
    MethodEnv* unmadeClassScript(const CharacterDefinition* character, const Traits** instanceTraits) const;
    CharacterDefinition* characterForTraits(const Traits* traits) const;

    ClassClosure* rootClass() const { return m_rootClass; }
    void setRootClass(ClassClosure* classObject) { m_rootClass = classObject; }

private:
    struct Bound {
        ClassClosure* classObject;
        const Traits* traits;
        MethodEnv* script; // until the class is made
    };
    void bind(CharacterDefinition* character, const Bound& bound);

    std::unordered_map<const Traits*, CharacterDefinition*> m_characterOfTraits;
    std::unordered_map<const CharacterDefinition*, Bound> m_classOfCharacter;
    ClassClosure* m_rootClass = nullptr;
};

} // namespace tvmplus
