// text/classic/natives/tests/TextClassFixture.h
//
// The player's core with one toplevel, and the few steps the text classes'
// tests take from script's side: making an instance of a platform class,
// reading and writing public properties, calling methods.
#pragma once

#include <initializer_list>
#include <vector>

#include "gen/platform/PlatformBlock.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/movie/domains/tests/DomainFixture.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"

namespace tvmplus::player_vm_test {

// raised() and lastMessage come from DomainFixture: the error a piece of
// work raises, its id and its message without the "Error #id: " head.
class TextClassFixture : public DomainFixture {
protected:
    using DomainFixture::DomainFixture;
    ClassClosure* type(int32_t classNumber) { return toplevel->platformClass(classNumber); }
    Atom make(int32_t classNumber, std::initializer_list<Atom> args = {})
    {
        ClassClosure* cls = type(classNumber);
        std::vector<Atom> argv { cls->toAtom() };
        argv.insert(argv.end(), args.begin(), args.end());
        return cls->construct(int32_t(args.size()), argv.data());
    }
    Atom get(Atom object, const char* name) { return toplevel->getPublicProperty(object, str(name)); }
    void set(Atom object, const char* name, Atom value)
    {
        toplevel->setPublicProperty(object, str(name), value);
    }
    Atom call(Atom object, const char* name, std::initializer_list<Atom> args = {})
    {
        Atom method = get(object, name);
        std::vector<Atom> argv { object };
        argv.insert(argv.end(), args.begin(), args.end());
        return atomPointer<ScriptObject>(method)->call(int32_t(args.size()), argv.data());
    }
    Atom array(std::initializer_list<Atom> values)
    {
        std::vector<Atom> items(values);
        return arrayClassOf(toplevel)->newArrayFromValues(items.data(), uint32_t(items.size()))->toAtom();
    }
    Atom number(double value) { return core()->doubleToAtom(value); }
    Atom string(const char* value) { return str(value)->toAtom(); }
    double numberOf(Atom value) { return core()->atomToNumber(value); }

    PlayerToplevel* toplevel = newToplevel();
};

} // namespace tvmplus::player_vm_test
