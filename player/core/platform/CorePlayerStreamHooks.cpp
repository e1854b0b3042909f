// player/core/platform/CorePlayerStreamHooks.cpp: what the player does when
// one of its URL streams reports.
#include "legacy/objects/LegacyMemberRecord.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "net/access/URLStream.h"
#include "player/core/CorePlayer.h"
#include "player/core/net/LegacyMemberCall.h"
#include "player/core/net/URLRequest.h"

#include <string>

void CorePlayer::streamFailed(URLStream* stream, int32_t httpStatus)
{
    if (!stream)
        return;
    stream->failed = true;
    if (!(stream->flags & URLRequest::kRemotingCall))
        return;
    // A media-server call over HTTP: its connection hears of the failure.
    auto* connection = static_cast<LegacyScriptObject*>(stream->targetObject());
    if (!connection)
        return;
    const std::string description
        = httpStatus > 0 ? "HTTP: Status " + std::to_string(httpStatus) : std::string("HTTP: Failed");
    LegacyScriptObject* info = newLegacyObject(4);
    info->setStringByName("level", "error");
    info->setStringByName("code", "NetConnection.Call.Failed");
    info->setStringByName("description", description.c_str());
    LegacyMemberRecord* uri = connection->findMemberByName("uri");
    info->setMemberByName("details", uri ? uri->value.resolved() : ScriptAtom::undefined(), 0);
    const ScriptAtom argument = ScriptAtom::object(info);
    callLegacyMember(this, connection, nullptr, "onStatus", &argument, 1);
}
