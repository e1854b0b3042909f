// runtime/builtins/fuzz/E4XParseFuzz.cpp
//
// libFuzzer target of the E4X parser and serialiser. The first byte picks
// the XML settings (bits 0-3 the four flags, bits 4-5 prettyIndent -1 to
// 2) and the compatibility bits 7 and 14 (bits 6 and 7); the rest, read as
// UTF-8, is parsed with and without a default namespace, and every tree is
// serialised and converted to text.
//
// Answers: a TypeError of the node tree or the parser (1082 to 1118, see
// kRefusals) or the stack overflow 1023. Any other error, a crash, a
// sanitizer report or a hang is a fault.
//
// Fuzz build (scripts/fuzz.sh): target E4XParseFuzz.
// Seeds: runtime/builtins/fuzz/E4XParse/seeds.
#include <cstddef>
#include <cstdint>

#include "gen/builtin/XML.h"
#include "runtime/builtins/classes/ErrorClass.h"
#include "runtime/builtins/classes/XMLClass.h"
#include "runtime/builtins/tests/LibraryHost.h"
#include "runtime/builtins/xml/E4XNode.h"
#include "runtime/builtins/xml/E4XSerialiser.h"
#include "runtime/builtins/xml/E4XTreeBuilder.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/exec/ExceptionFrame.h"

namespace {

using namespace tvmplus;

constexpr int32_t kRefusals[]
    = { 1023, 1082, 1083, 1084, 1085, 1088, 1090, 1091, 1092, 1093, 1094, 1095, 1097, 1104 };

bool isRefusal(const ScriptException& e)
{
    const Atom thrown = e.atom();
    if (!atomIsObject(thrown) || atomIsNull(thrown))
        return false;
    auto* error = dynamic_cast<ErrorObject*>(atomPointer<ScriptObject>(thrown));
    if (!error)
        return false;
    for (int32_t id : kRefusals)
        if (error->errorID() == id)
            return true;
    return false;
}

// One parse and, for a tree, its text; a refusal ends it quietly.
void parseAndWrite(library_host::LibraryHost& host, XMLClass* xml, String* text, Namespace* defaultNamespace)
{
    TvmCore* core = host.core();
    ExceptionFrame frame;
    frame.beginTry(core, ExceptionFrame::kInternalCatch);
    try {
        Namespace* pub = core->publicNamespace();
        if (E4XNode* root = E4XTreeBuilder::parse(xml, text, defaultNamespace, pub)) {
            E4XSerialiser serialiser(xml, pub);
            serialiser.toXMLString(root);
            serialiser.toString(root);
            root->memorySize();
        }
        frame.endTry();
    } catch (const ScriptException& e) {
        frame.beginCatch();
        if (!isRefusal(e))
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static library_host::LibraryHost host;
    TvmCore* core = host.core();
    XMLClass* xml = builtinlib::XML_class(host.toplevel());
    const uint8_t settings = size > 0 ? data[0] : 0;
    xml->setIgnoreComments(settings & 1);
    xml->setIgnoreProcessingInstructions(settings & 2);
    xml->setIgnoreWhitespace(settings & 4);
    xml->setPrettyPrinting(settings & 8);
    xml->setPrettyIndent(int32_t((settings >> 4) & 3) - 1);
    core->setDefaultCompatibilityBits((settings & 0x40 ? 1u << 7 : 0u) | (settings & 0x80 ? 1u << 14 : 0u));
    const uint8_t* text = size > 0 ? data + 1 : data;
    const int32_t length = size > 0 ? int32_t(size - 1) : 0;
    String* input = core->newStringUTF8(text, length);
    parseAndWrite(host, xml, input, nullptr);
    parseAndWrite(host, xml, input, core->publicNamespace());
    core->setDefaultCompatibilityBits(0);
    return 0;
}
