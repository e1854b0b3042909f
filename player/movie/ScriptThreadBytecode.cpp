// player/movie/ScriptThreadBytecode.cpp: the bytecode tags of a frame
// (bytecode blocks 72 and 82, SymbolClass 76), decoded together at the
// frame's ShowFrame so that every class of the frame exists before the
// frame's instances are constructed.
//
// Invariant: a tag whose offset is in decodedCodeTags is never handled
// again, so a timeline that rewinds and replays its frames registers no
// block and binds no class twice.
#include "player/core/CorePlayer.h"
#include "player/core/VMBinding.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"
#include "player/movie/TagCodes.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/TelemetrySpan.h"
#include "runtime/vm/core/CallStackEntry.h"
#include "runtime/vm/core/Sampler.h"

namespace {

// decodedCodeTags keeps offsets only; its values are unused.
void* const kHandled = reinterpret_cast<void*>(uintptr_t(1));

// A block is the program's own when it is empty or starts with four zero
// bytes (a stub naming a compiled block); anything else is bytecode the
// program has no compiled form of.
bool isCompiledBlock(const uint8_t* bytes, int32_t length)
{
    if (length <= 0)
        return true;
    if (length < 4)
        return false;
    return bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 0 && bytes[3] == 0;
}

} // namespace

bool ScriptThread::markCodeTagHandled(int32_t offset)
{
    if (m_decodedCodeTags.contains(offset))
        return false;
    m_decodedCodeTags.put(offset, kHandled);
    return true;
}

void ScriptThread::decodeBytecodeBlocks()
{
    // 1. Only a TX3 movie with bytecode waiting decodes it.
    ScriptPlayer* owner = movie();
    if (m_pendingCodePosition == -1 || !owner || !owner->isTX3())
        return;
    // 2. The player's VM core is made when it has none yet.
    CorePlayer::VMBinding* binding = m_player ? m_player->ensureVMBinding() : nullptr;
    const int32_t start = m_pendingCodePosition;
    m_pendingCodePosition = -1;
    if (!binding || !m_reader.buffer())
        return;
    tvmplus::TvmCore* core = binding->vmCore();
    const tvmplus::CallStackEntry activity(core, tvmplus::samplerActivityName(core, "[tqb-decode]"));
    VHgc::TelemetrySpan span(m_player->gc()->telemetry(), ".player.tqbdecode");
    // 3. Block pass, on a reader of its own: the timeline's stays at the
    // ShowFrame.
    BitReader scan;
    scan.attach(m_reader.buffer(), start, m_limit);
    for (;;) {
        const int32_t code = scan.readTagHeader(m_limit);
        if (code <= 1)
            break;
        const int32_t tagEnd = scan.end();
        if ((code == kTagBytecodeBlock || code == kTagNamedBytecodeBlock)
            && markCodeTagHandled(scan.tagStart())) {
            bool lazy = false;
            if (code == kTagNamedBytecodeBlock) {
                lazy = (scan.readU32() & 1) != 0;
                scan.skipString();
            }
            const int32_t at = scan.position();
            const int32_t length = tagEnd - at;
            if (!scan.error() && length >= 0 && scan.buffer()->covers(at, tagEnd)) {
                const uint8_t* bytes = scan.buffer()->data() + at;
                // Bytecode without a compiled form runs in the interpreter
                // only where the player allows it (a debugged movie of the
                // application's own); elsewhere it is skipped with the
                // shell's notice.
                if (isCompiledBlock(bytes, length) || m_player->runsMovieBytecode(owner))
                    binding->registerBlock(bytes, size_t(length), owner, !lazy);
                else if (CorePlayer::UncompiledCodeNotice notice = m_player->uncompiledCodeNotice())
                    notice();
            }
        }
        scan.clearError();
        scan.setEnd(StreamReader::kNoEnd);
        scan.setPosition(tagEnd);
    }
    // 5. Class pass.
    scan.clearError();
    scan.setEnd(StreamReader::kNoEnd);
    scan.setPosition(start);
    bool bound = true;
    for (;;) {
        const int32_t code = scan.readTagHeader(m_limit);
        if (code <= 1 || scan.error())
            break;
        const int32_t tagEnd = scan.end();
        if (code == kTagSymbolClass && markCodeTagHandled(scan.tagStart())) {
            const uint16_t count = scan.readU16();
            for (uint32_t i = 0; i < count && !scan.error(); ++i) {
                const uint16_t id = scan.readU16();
                const char* name = scan.readString();
                // A name that runs past the tag is as short as a missing one.
                if (!name || scan.error() || scan.position() > tagEnd) {
                    scan.setError();
                    break;
                }
                CharacterDefinition* character = id ? owner->findCharacter(id) : nullptr;
                if (!binding->bindSymbolClass(owner, character, name))
                    bound = false;
            }
            if (scan.error()) {
                m_player->abortExecution();
                break;
            }
        }
        scan.setEnd(StreamReader::kNoEnd);
        scan.setPosition(tagEnd);
    }
    // 6. With every symbol class bound, run the script inits waiting for them.
    if (!scan.error() && bound)
        binding->runPendingScriptInits();
}
