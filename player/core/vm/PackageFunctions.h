// player/core/vm/PackageFunctions.h
//
// PackageFunctions: the natives of the platform API's functions outside any
// class. Each takes the calling function's toplevel (a PlayerToplevel).
// Errors leave as script exceptions; nothing is queued or sent when a check
// fails.
#pragma once

#include <cstdint>

#include "runtime/vm/core/Atom.h"

namespace tvmplus {

class ScriptObject;
class String;
class Toplevel;
class XMLObject;

class PackageFunctions {
public:
    // The fixed key watson answers for.
    static constexpr uint32_t kWatsonKey = 0x5A17C0DEu;
    // The player's compatibility bit watson reports (set from level 7).
    static constexpr int32_t kWatsonBit = 33;

    // The values' texts, separated by spaces, and a line feed on the console.
    static void trace(Toplevel* toplevel, const Atom* values, uint32_t count);
    static bool watson(Toplevel* toplevel, uint32_t key);
    static int32_t getTimer(Toplevel* toplevel);
    // Letters and digits as they are, every other byte of the UTF-8 text
    // (of the code page under the player's setting) as %XX.
    static String* escapeMultiByte(Toplevel* toplevel, String* value);
    static String* unescapeMultiByte(Toplevel* toplevel, String* value);
    // ReferenceError 1065 for a name nothing defines.
    static Atom getDefinitionByName(Toplevel* toplevel, String* name);
    static String* getAliasName(Toplevel* toplevel, Atom value);
    // The builtin describeType XML of every part of the type (all flags but
    // the instance-type one), with the attribute alias when the value's
    // class (or, for a class object, its instance class) has an alias.
    static XMLObject* describeType(Toplevel* toplevel, Atom value);
    // The builtin functions of the same names.
    static String* getQualifiedClassName(Toplevel* toplevel, Atom value);
    static String* getQualifiedSuperclassName(Toplevel* toplevel, Atom value);
    static void navigateToURL(Toplevel* toplevel, ScriptObject* request, String* window);
    static void sendToURL(Toplevel* toplevel, ScriptObject* request);
    static void enterDebugger(Toplevel* toplevel);
    // IllegalOperationError 2013, always.
    static void VHExecute(Toplevel* toplevel, String* command);
    static void VHEndCommand(Toplevel* toplevel, const Atom* arguments, uint32_t count);
    static void profile(Toplevel* toplevel, bool on);
    static void showRedrawRegions(Toplevel* toplevel, bool on, uint32_t color);
};

} // namespace tvmplus
