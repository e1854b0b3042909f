// player/core/vm/StageHooks.h
//
// StageHooks: what the player's core asks of the Stage's native half,
// which builds above it (player/display/natives) and registers these at
// start-up. Without a registration no Stage is made and the network step
// has no stage notices to send.
//
// Invariant: a registered record lives until the process ends.
#pragma once

class DisplayList;

namespace tvmplus {

class ClassClosure;
class ScriptObject;

struct StageHooks {
    // The Stage of list, made natively through its class (script
    // construction is refused), bound to the list's top node.
    ScriptObject* (*create)(ClassClosure* stageClass, DisplayList* list);
    // The network step's deferred stage notices: stage video availability,
    // then vsync availability.
    void (*dispatchPendingNotices)(ScriptObject* stage);
    // A display context was installed: the availability reports, stage
    // video's only when the context was not made for it.
    void (*announceDisplayContext)(ScriptObject* stage, bool forStageVideo);
};

// Any thread; the last registration wins. Null withdraws the record.
void registerStageHooks(const StageHooks* hooks);
const StageHooks* registeredStageHooks();

} // namespace tvmplus
