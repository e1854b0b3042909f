// runtime/builtins/tests/XmlObjectTestSupport.h
//
// For tests of XML and XMLList objects: values parsed as ToXML and
// ToXMLList make them, properties read and written by name atom as a
// script's x.name and x[i] do, methods called through their dispatch ids
// (so the generated thunks convert the arguments), and values printed as
// their markup.
#pragma once

#include <string>
#include <vector>

#include "gen/builtin/XML.h"
#include "gen/builtin/XMLList.h"
#include "runtime/builtins/classes/XMLClass.h"
#include "runtime/builtins/classes/XMLListClass.h"
#include "runtime/builtins/classes/XMLListObject.h"
#include "runtime/builtins/classes/XMLObject.h"
#include "runtime/builtins/tests/E4XTestSupport.h"

namespace tvmplus::xml_object_test {

using prototype_test::Outcome;

class XmlObjectFixture : public e4x_test::E4XFixture {
protected:
    XMLListClass* xmlList() { return static_cast<XMLListClass*>(classOf(builtinlib::classes::XMLList)); }
    String* utf8(const std::string& text)
    {
        return core()->newStringUTF8(reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()));
    }

    // ToXML and ToXMLList of text.
    XMLObject* x(const std::string& text) { return xml()->toXML(utf8(text)->toAtom()); }
    XMLListObject* list(const std::string& text) { return xmlList()->toXMLList(utf8(text)->toAtom()); }

    static ScriptObject* obj(Atom a) { return atomPointer<ScriptObject>(a); }
    Atom get(Atom o, const char* name) { return obj(o)->getAtomProperty(str(name)); }
    Atom get(ScriptObject* o, const char* name) { return o->getAtomProperty(str(name)); }
    void put(ScriptObject* o, const char* name, Atom value) { o->setAtomProperty(str(name), value); }
    XMLListObject* asList(Atom a) { return static_cast<XMLListObject*>(core()->atomToXMLList(a)); }

    // The markup of any value, as XML text placed in a literal gives it.
    std::string markup(Atom value) { return textOf(core()->toXMLString(value)); }
    std::string markup(ScriptObject* o) { return markup(o->toAtom()); }

    // Method dispatchId of receiver's class called as a script call.
    Outcome invoke(ScriptObject* receiver, uint32_t dispatchId, std::vector<Atom> args = {})
    {
        return callMethod(receiver->vtable(), dispatchId, receiver->toAtom(), std::move(args));
    }
    // The outcome of run as a value.
    template <class Run> Outcome attempt(Run&& run)
    {
        return outcomeOf([&] {
            run();
            return kUndefinedAtom;
        });
    }
};

} // namespace tvmplus::xml_object_test
