// platform/linux/tests/LegacySession.h
//
// LegacySessionTest: a session of the main program whose legacy global
// object a test calls the way legacy bytecode would (no legacy bytecode
// runs): members read, functions called and constructed through the
// player's argument stack, natives made with TXnative or TXconstructor.
#pragma once

#include "legacy/objects/LegacyMemberRecord.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/TessicStack.h"
#include "platform/ios/player/CTPlayer.h"
#include "platform/linux/HostSession.h"
#include "player/core/CorePlayer.h"
#include "player/core/legacy/StringRep16.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace linuxhost::legacysession {

class LegacySessionTest : public ::testing::Test {
protected:
    CorePlayer* player() { return m_session.player(); }
    LegacyScriptObject* global() { return player()->getGlobalObject(true); }
    ScriptAtom member(LegacyScriptObject* object, const char* name)
    {
        LegacyMemberRecord* record = object->findMemberByName(name);
        return record ? record->value.resolved() : ScriptAtom::undefined();
    }
    ScriptAtom number(double value) { return player()->newNumberAtom(value); }
    // A string of the running content's version (or of version when given).
    ScriptAtom string(const char* text, int version = -1)
    {
        ScriptAtom value;
        value.setString(player(), text, version >= 0 ? version : player()->currentQMVVersion());
        return value;
    }
    // function on receiver (none: null) with arguments; its result.
    ScriptAtom call(ScriptAtom function, std::vector<ScriptAtom> arguments, ScriptAtom receiver = {},
        bool construct = false)
    {
        EXPECT_TRUE(function.isObject());
        TessicStack& stack = player()->stack(CorePlayer::kArgumentStack);
        for (auto it = arguments.rbegin(); it != arguments.rend(); ++it)
            stack.push(*it);
        LegacyScriptObject* self = receiver.isObject() ? receiver.objectValue() : nullptr;
        player()->callFunctionAndRun(self, nullptr, ScriptAtom::undefined(), int32_t(arguments.size()),
            construct, function.objectValue(), 0, 0);
        return stack.pop();
    }
    // What legacy code makes with TXnative (or TXconstructor) of a class.
    ScriptAtom native(double classNumber, double id, bool constructor = false)
    {
        return call(member(global(), constructor ? "TXconstructor" : "TXnative"),
            { number(classNumber), number(id) });
    }
    std::string text(ScriptAtom value) { return std::string(player()->valueToString16(value)->utf8()); }
    double numberOf(ScriptAtom value) { return player()->valueToNumber(value, false); }

    HostSession m_session;
};

} // namespace linuxhost::legacysession
