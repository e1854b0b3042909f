// legacy/objects/LegacyClassName.cpp: the class name the debugger shows
// for a legacy object (CorePlayer::legacyClassName).
#include "legacy/objects/LegacyScriptObject.h"
#include "player/core/CorePlayer.h"
#include "player/core/SecurityContextScope.h"
#include "player/core/legacy/StringRep16.h"

#include <array>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

// By kind; null where a kind has no class of its own ("Object").
constexpr std::array<const char*, 47> kClassNames {
    nullptr,
    "XMLSocket",
    "TextField",
    "Button",
    "Number",
    "Boolean",
    "String",
    "Array",
    "Date",
    "Sound",
    "XML",
    "XMLNode",
    "Camera",
    "Microphone",
    "Communication",
    "Connection",
    "Stream",
    "Video",
    "TextFormat",
    "SharedObject",
    "SharedObjectData",
    nullptr,
    "MovieClipLoader",
    "StyleSheet",
    "QuorretPacket",
    "LoadVars",
    "TextSnapshot",
    "BitmapData",
    "DropShadowFilter",
    "BlurFilter",
    "GlowFilter",
    "BevelFilter",
    "GradientGlowFilter",
    "GradientBevelFilter",
    "ConvolutionFilter",
    "ColorMatrixFilter",
    "DisplacementMapFilter",
    "ColorTransform",
    "Transform",
    nullptr,
    "XMLSocket",
    "NetGroup",
    nullptr,
    nullptr,
    nullptr,
    "FileReference",
    "LocalConnection",
};

// Nesting of holders searched below the global object for a class path.
constexpr int kMaxPathDepth = 16;

// The member names from holder down to the object wanted, joined with
// "."; each holder's first member holding the next object counts, names
// that are not text are skipped, and no object is entered twice.
bool findPath(LegacyScriptObject* holder, LegacyScriptObject* wanted,
    std::unordered_set<LegacyScriptObject*>& seen, std::vector<std::string>& path, int depth)
{
    ScriptAtom name;
    if (holder->findNameOfValue(ScriptAtom::object(wanted), &name) && name.isText()) {
        path.emplace_back(name.stringValue()->utf8());
        return true;
    }
    if (depth >= kMaxPathDepth)
        return false;
    LegacyScriptObject::Iterator members;
    LegacyScriptObject::beginIteration(members, holder, false);
    while (LegacyMemberRecord* member = LegacyScriptObject::nextProperty(members)) {
        const ScriptAtom value = member->value.resolved();
        const ScriptAtom memberName = member->getName();
        if (!value.isObject() || !memberName.isText() || !seen.insert(value.objectValue()).second)
            continue;
        path.emplace_back(memberName.stringValue()->utf8());
        if (findPath(value.objectValue(), wanted, seen, path, depth + 1))
            return true;
        path.pop_back();
    }
    return false;
}

} // namespace

ScriptAtom CorePlayer::legacyClassName(LegacyScriptObject* object)
{
    std::string name = "Object";
    const uint8_t kind = object->kind();
    if (kind != kKindPlainObject) {
        if (kind < kClassNames.size() && kClassNames[kind])
            name = kClassNames[kind];
    } else if (object->isFunction()) {
        name = "Function";
    } else if (LegacyMemberRecord* constructor = object->findMember(m_names.constructorInternal);
               constructor && constructor->value.resolved().isObject()) {
        LegacyScriptObject* classObject = constructor->value.resolved().objectValue();
        // The walk reads members of any domain's objects for the debugger,
        // not for the content whose code happens to run.
        NullSecurityContextScope scope(this);
        std::unordered_set<LegacyScriptObject*> seen { object };
        std::vector<std::string> path;
        if (LegacyScriptObject* global = getGlobalObject(false);
            global && findPath(global, classObject, seen, path, 0)) {
            std::string joined;
            for (const std::string& part : path)
                joined += (joined.empty() ? "" : ".") + part;
            if (!joined.empty())
                name = joined;
        }
    }
    return ScriptAtom::string(StringRep16::fromCString(this, name.c_str(), currentQMVVersion()));
}

ScriptAtom LegacyScriptObject::getClassName()
{
    if (m_className.isUndefined())
        if (CorePlayer* owner = player())
            m_className.assignStringRep(owner->legacyClassName(this).stringValue());
    return m_className;
}
