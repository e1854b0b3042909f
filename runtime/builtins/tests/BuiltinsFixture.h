// runtime/builtins/tests/BuiltinsFixture.h
//
// A toplevel with real builtin class objects made from the object-model
// fixture's Traits: Object, Class, the Error family, and any plain class a
// test asks for. The error-object constructor is installed, so every
// error the toplevel raises is an ErrorObject of its class.
#pragma once

#include <deque>
#include <string>

#include "gen/builtin/BuiltinBlock.h"
#include "runtime/builtins/BuiltinNativeClasses.h"
#include "runtime/builtins/classes/CallableClasses.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/builtins/classes/ErrorClass.h"
#include "runtime/builtins/classes/ObjectClass.h"
#include "runtime/vm/core/Exception.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/tests/ObjectModelFixture.h"

namespace tvmplus::builtins_test {

// What a caught script error carried.
struct Caught {
    std::string className; // the instance Traits' name; "" when nothing was thrown
    int32_t id = 0;
    std::string message;
};

class BuiltinsFixture : public ObjectModelFixture {
protected:
    using Creator = ClassClosure* (*)(VTable*);

    BuiltinsFixture()
    {
        core()->setErrorObjectConstructor(ErrorClass::constructErrorObject);
        object->setFlag(Traits::kDynamic);
        // Class objects are instances of Class: every class Traits
        // extends it.
        classTraits = newClass("Class", {}, true);
        objectClass = static_cast<ObjectClass*>(
            makeClassObject(object, sizeof(ObjectClass), ObjectClass::createClassObject));
        classClass = static_cast<ClassClass*>(
            makeClassObject(classTraits, sizeof(ClassClass), ClassClass::createClassObject));
        objectClass->initPrototype(nullptr);
        errorTraits = sizedClass("Error", object, sizeof(ErrorObject));
        errorClass = static_cast<ErrorClass*>(
            makeClassObject(errorTraits, sizeof(ErrorClass), ErrorClass::createClassObject<ErrorClass>));
        errorClass->initPrototypeFields();
        top->setBuiltinClass(builtinlib::classes::Error, errorClass);
        typeErrorClass = makeErrorSubclass<TypeErrorClass>("TypeError", builtinlib::classes::TypeError);
        argumentErrorClass
            = makeErrorSubclass<ArgumentErrorClass>("ArgumentError", builtinlib::classes::ArgumentError);
        rangeErrorClass = makeErrorSubclass<RangeErrorClass>("RangeError", builtinlib::classes::RangeError);
        referenceErrorClass
            = makeErrorSubclass<ReferenceErrorClass>("ReferenceError", builtinlib::classes::ReferenceError);
        makeErrorSubclass<EvalErrorClass>("EvalError", builtinlib::classes::EvalError);
        makeErrorSubclass<VerifyErrorClass>("VerifyError", builtinlib::classes::VerifyError);
    }
    ~BuiltinsFixture() override { core()->setErrorObjectConstructor(nullptr); }

    // The class object of instance Traits t: class Traits "<name>$" sized
    // for the native class, VTables, then the creator.
    ClassClosure* makeClassObject(Traits* t, size_t nativeSize, Creator creator)
    {
        // Names are kept by reference: the texts must outlive the test.
        const std::string& name = m_classNames.emplace_back(textOf(t->name()) + "$");
        Traits* ct
            = makeClass(name.c_str(), classTraits, {}, TraitsKind::Class, nullptr, uint16_t(nativeSize));
        ct->resolveWithBases(top);
        t->resolveWithBases(top);
        VTable* iv = VTable::create(gc(), t, nullptr, top);
        VTable* cv = VTable::create(gc(), ct, nullptr, top);
        cv->setIvtable(iv);
        return creator(cv);
    }
    // A dynamic instance Traits whose native part is size bytes.
    Traits* sizedClass(const char* name, Traits* base, size_t size, const std::vector<Decl>& decls = {})
    {
        Traits* t = makeClass(name, base, decls, TraitsKind::Instance, nullptr, uint16_t(size));
        t->setFlag(Traits::kDynamic);
        t->resolveWithBases(top);
        return t;
    }
    // A plain script class (default class object) of a new dynamic Traits.
    ClassClosure* plainClass(const char* name, Traits* base = nullptr)
    {
        return makeClassObject(
            newClass(name, {}, true, base), sizeof(ClassClosure), ClassClosure::createDefaultClassClosure);
    }
    template <class Cls> ClassClosure* makeErrorSubclass(const char* name, uint32_t number)
    {
        Traits* t = sizedClass(name, errorTraits, sizeof(ErrorObject));
        auto* cc
            = static_cast<ErrorClass*>(makeClassObject(t, sizeof(Cls), ErrorClass::createClassObject<Cls>));
        cc->prototypePtr()->setDelegate(errorClass->prototypePtr());
        cc->initPrototypeFields();
        top->setBuiltinClass(number, cc);
        return cc;
    }

    // Runs body and answers the script error it threw.
    template <typename Body> Caught caught(Body&& body)
    {
        try {
            body();
        } catch (const ScriptException& e) {
            return describe(e.atom());
        }
        return {};
    }
    Caught describe(Atom thrown)
    {
        auto* error
            = atomIsObject(thrown) ? dynamic_cast<ErrorObject*>(atomPointer<ScriptObject>(thrown)) : nullptr;
        if (!error)
            return { "(not an error)", 0, "" };
        return { textOf(error->traits()->name()), error->errorID(),
            textOf(core()->atomToString(error->message())) };
    }

    std::string text(String* s) { return s ? textOf(s) : std::string("(null)"); }
    std::string text(Atom a) { return atomIsNull(a) ? "(null)" : textOf(core()->atomToString(a)); }

    ObjectClass* objectClass = nullptr;
    ClassClass* classClass = nullptr;
    Traits* classTraits = nullptr;
    Traits* errorTraits = nullptr;
    ErrorClass* errorClass = nullptr;
    ClassClosure* typeErrorClass = nullptr;
    ClassClosure* argumentErrorClass = nullptr;
    ClassClosure* rangeErrorClass = nullptr;
    ClassClosure* referenceErrorClass = nullptr;

private:
    std::deque<std::string> m_classNames;
};

} // namespace tvmplus::builtins_test
