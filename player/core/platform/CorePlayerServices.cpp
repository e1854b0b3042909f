// player/core/platform/CorePlayerServices.cpp: small services of the player
// that other parts of the runtime call: legacy broadcasts, the policy-file
// log, holding the player, the script time limit, bitmap size limits, the
// sound-completion list and the event jitter.
#include "legacy/objects/LegacyMemberRecord.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/TessicStack.h"
#include "media/sound/SilentSoundMix.h"
#include "net/access/SecurityContext.h"
#include "net/access/security/PolicyFileManager.h"
#include "player/core/CorePlayer.h"
#include "player/core/SoundCompletion.h"
#include "player/core/VMBinding.h"
#include "player/core/base/CriticalSectionLocker.h"
#include "player/core/base/PlatformCriticalSection.h"
#include "player/core/base/VexaString.h"
#include "player/core/platform/CTGlobals.h"
#include "player/core/platform/LogFiles.h"
#include "player/core/platform/TraceOutput.h"
#include "player/movie/ScriptPlayer.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/TelemetrySpan.h"
#include "runtime/gc/platform/MonotonicClock.h"
#include "tools/debug/PlayerDebugger.h"

#include <algorithm>
#include <string>

bool CorePlayer::broadcastMessage(LegacyScriptObject* listener, ScriptAtom methodName,
    const ScriptAtom* arguments, int32_t count, bool securityCheck)
{
    if (!listener)
        return false;
    if (securityCheck) {
        SecurityContext* context = listener->getSecurityContextPtr();
        if (!context || !context->isTrusted())
            return false;
    }
    LegacyMemberRecord* member = listener->findMemberByName("broadcastMessage");
    if (!member || !member->value.isObject())
        return false;
    count = std::max<int32_t>(count, 0);
    TessicStack& arguments0 = stack(kArgumentStack);
    // Last argument first: the callee pops them in order.
    for (int32_t i = count - 1; i >= 0; --i) {
        ScriptAtom value = arguments[i];
        if (value.isObject() && !canAccessObject(value.objectValue(), false))
            value = ScriptAtom::null();
        else if (value.typeCode() == kAtomTypeClip && !value.toScriptThread())
            value = ScriptAtom::null();
        arguments0.push(value);
    }
    arguments0.push(methodName);
    if (callFunction(listener, nullptr, member->value.objectValue(), count + 1, false))
        doActions(1);
    const ScriptAtom result = arguments0.pop();
    // Only the boolean true counts; the number 1 does not.
    return result.word == kAtomTrue;
}

std::string CorePlayer::formatLocalizedMessage(
    int messageId, const char* a, const char* b, const char* c, const char* d)
{
    const char* text = localizedText(messageId);
    if (!text || !*text)
        return std::string();
    VexaString formatted;
    formatted.appendFormat(text, a ? a : "", b ? b : "", c ? c : "", d ? d : "");
    return std::string(formatted.c_str() ? formatted.c_str() : "", size_t(formatted.length()));
}

void CorePlayer::sendDebuggerWarning(int messageId, const char* text1, const char* text2)
{
    if (!m_debugger->isSessionActive())
        return;
    const std::string message = formatLocalizedMessage(messageId, text1, text2, nullptr, nullptr);
    if (message.empty())
        return;
    // The wire protocol's trace message: one text.
    constexpr uint32_t kTraceMessage = 5;
    DebuggerMessage trace(kTraceMessage);
    trace.appendString(message.c_str());
    m_debugger->send(trace);
}

void CorePlayer::traceSecurity(int messageId, const char* a, const char* b, const char* c, const char* d)
{
    // The sandbox's messages (category 3) go to a session only: the
    // player's own text of the id with its texts, as the trace message. An
    // id the player has no text for says nothing.
    if (!m_debugger->isSessionActive())
        return;
    const std::string message = formatLocalizedMessage(messageId, a, b, c, d);
    if (!message.empty())
        m_debugger->sendTrace(message.c_str());
}

void CorePlayer::logPolicyFileMessage(
    int kind, int messageId, bool toFile, const char* a, const char* b, const char* c, const char* d)
{
    const bool logFlag = m_globals && m_globals->config().policyFileLog;
    const bool session = m_debugger->isSessionActive();
    const bool warned = kind == 2 || kind == 3;
    if (!(warned && (session || logFlag)) && !toFile)
        return;
    int prefixId;
    switch (kind) {
    case 0:
        prefixId = 57;
        break;
    case 2:
        prefixId = 58;
        break;
    case 3:
        prefixId = 59;
        break;
    default:
        return;
    }
    // Without a text of the player's own, a number's text is its
    // identifier in the text table.
    const char* prefix = localizedText(prefixId);
    if (!prefix || !*prefix)
        prefix = policyMessageIdentifier(prefixId);
    std::string message = formatLocalizedMessage(messageId, a, b, c, d);
    if (message.empty())
        message = policyMessageIdentifier(messageId);
    if (!prefix || !*prefix || message.empty())
        return;
    const std::string line = std::string(prefix) + message + "\n";
    if (logFlag && kind != 0)
        traceOutput(*m_globals, nullptr, "%s", line.c_str());
    if (toFile && m_globals && m_globals->globalFileManager())
        writeTextToLogFile(*m_globals->globalFileManager(), "policyfiles.txt", line.c_str(), 0);
}

void CorePlayer::hold()
{
    if (m_holdCount == 0 && m_vmBinding) {
        m_vmBinding->setHeld(true);
        stopTimer();
    }
    ++m_holdCount;
}

void CorePlayer::release()
{
    // A release without a hold changes nothing.
    if (m_holdCount <= 0)
        return;
    --m_holdCount;
    if (m_holdCount == 0 && m_vmBinding) {
        isReadyToStart();
        m_vmBinding->setHeld(false);
    }
}

int32_t CorePlayer::getScriptTimeLimit()
{
    if (m_scriptTimeLimit != 0)
        return m_scriptTimeLimit;
    int32_t limit = std::clamp<int32_t>(kDefaultScriptTimeLimit, 1, 60000);
    const int32_t configured = m_globals ? m_globals->config().scriptStuckTimeout : 0;
    if (configured > 0)
        limit = configured;
    m_scriptTimeLimit = limit;
    return limit;
}

void CorePlayer::setScriptTimeLimit(int32_t ms)
{
    setScriptTimeLimitUnclamped(ms > 0 ? std::min<int32_t>(ms, 60000) : ms);
}

void CorePlayer::setScriptTimeLimitUnclamped(int32_t ms)
{
    if (ms <= 0)
        ms = kDefaultScriptTimeLimit;
    const int32_t configured = m_globals ? m_globals->config().scriptStuckTimeout : 0;
    m_scriptTimeLimit = configured > 0 ? configured : ms;
}

bool CorePlayer::isBitmapSizeAllowed(int32_t width, int32_t height, int version)
{
    if (width < 0 || height < 0)
        return false;
    const int64_t area = int64_t(width) * int64_t(height);
    if (version <= 9)
        return width <= 2880 && height <= 2880;
    if (version >= 13 && width < 107374183 && height < 107374183 && area < 536870912)
        return true;
    return width < 8192 && height < 8192 && area < 16777216;
}

int32_t CorePlayer::maxBitmapDimension(int version)
{
    if (version >= 13)
        return 107374182;
    return version < 10 ? 2880 : 8192;
}

void CorePlayer::pushSoundCompletion(SoundCompletion* record)
{
    CriticalSectionLocker hold(m_soundLock.get());
    record->next = m_soundCompletions;
    m_soundCompletions = record;
}

SoundCompletion* CorePlayer::popSoundCompletion()
{
    CriticalSectionLocker hold(m_soundLock.get());
    SoundCompletion* record = m_soundCompletions;
    if (record) {
        m_soundCompletions = record->next;
        record->next = nullptr;
    }
    return record;
}

void CorePlayer::dispatchSoundCompletions()
{
    VHgc::TelemetrySpan span(m_gc->telemetry(), ".player.soundcompletioncallback");
    // The purge moves channels that ended onto the completion list.
    if (SoundMix& mix = processSoundMix(); mix.hasOutputBuffers())
        mix.purge();
    while (SoundCompletion* record = popSoundCompletion()) {
        record->deliver(this);
        delete record;
    }
}

void CorePlayer::loadTimingSettings()
{
    if (m_jitterRead)
        return;
    m_jitterRead = true;
    std::string host;
    if (m_rootMovie) {
        // The host of the root movie's URL: between "//" and the next '/'.
        const std::string& url = m_rootMovie->url();
        const size_t start = url.find("//");
        if (start != std::string::npos) {
            const size_t end = url.find('/', start + 2);
            host = url.substr(start + 2, end == std::string::npos ? std::string::npos : end - start - 2);
        }
    }
    m_eventJitter = m_globals ? m_globals->eventJitter(host.c_str()) : 0;
    m_timerJitter = m_globals ? m_globals->timerJitter(host.c_str()) : 0;
}

uint32_t CorePlayer::timerJitter()
{
    loadTimingSettings();
    return m_timerJitter;
}

void CorePlayer::applyEventJitter()
{
    loadTimingSettings();
    if (m_eventJitter == 0)
        return;
    uint64_t randomTicks = 0;
    uint64_t restTicks = 0;
    tvmplus::randomJitterTicks(m_eventJitter, randomTicks, restTicks);
    tvmplus::spinWaitTicks(randomTicks);
}
