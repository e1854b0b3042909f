// player/display/natives/MovieClipObject.h
//
// MovieClipObject: the native half of vexa.display.MovieClip, a sprite that
// drives its node's timeline (ScriptThread). Script counts frames from 1
// within the current scene; the timeline counts 0-based absolute frames.
//
// Frame scripts (addFrameScript) are kept per absolute frame and run by the
// VM binding at the end of the frame that shows their frame. A timeline
// class that registers its own methods (addOwnFrameScripts) leaves its list
// with the clip instead: no closure is made for a script, and the method
// is called on the clip as its bound closure would call it. The first later
// addFrameScript turns the list into the table of closures it stands for,
// so replacement and removal work on one table. A goto asked
// for while one of this clip's frame scripts runs is only recorded and
// carried out after the script returns (runPendingGoto).
//
// Invariants:
//  1. m_pendingFrame is -1 unless a goto was asked for inside a frame
//     script of this clip that has not been carried out yet.
//  2. m_playing is the play state script set; isPlaying also needs a
//     timeline of at least two frames.
//  3. m_ownFrameScripts is empty while m_frameScripts exists; when set it
//     is ascending by index, without repeats, every index >= 0.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "player/display/natives/SpriteObject.h"

class ScriptThread;
struct SceneData;

namespace tvmplus {

class ArrayObject;
class HeapHashtable;

// One frame script of a timeline class: the clip's own method dispatchId,
// bound to the clip, on timeline index `index` (0-based, as addFrameScript
// takes it).
struct OwnFrameScript {
    int32_t index;
    uint32_t dispatchId;
};

class MovieClipObject : public SpriteObject {
public:
    MovieClipObject(VTable* vtable, ScriptObject* delegate);
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    // --- Natives (declaration order) ----------------------------------------------
    int32_t getCurrentFrame();
    int32_t getFramesLoaded();
    int32_t getTotalFrames();
    bool getTrackAsMenu();
    bool getEnabled();
    void setEnabled(bool value);
    bool getIsPlaying();
    void play();
    void stop();
    void nextFrame();
    void prevFrame();
    void gotoAndPlay(Atom frame, String* scene);
    void gotoAndStop(Atom frame, String* scene);
    void nextScene();
    void prevScene();
    void addFrameScript(const Atom* argv, uint32_t argc);
    ArrayObject* getScenes();
    ScriptObject* getCurrentScene();
    String* getCurrentLabel();
    String* getCurrentFrameLabel();

    // What addFrameScript does with the pairs (script.index, this clip's
    // method script.dispatchId read as a value): the clip keeps scripts,
    // which must outlive it (a class's constant table). Answers false,
    // changing nothing, when the clip's class overrides addFrameScript (the
    // override must see the call and its closures), the clip has scripts
    // already, or scripts is not ascending without repeats or names a method
    // the clip lacks; the caller then makes the closures and calls
    // addFrameScript.
    bool addOwnFrameScripts(std::span<const OwnFrameScript> scripts);

    // --- What the VM binding calls at the end of a frame ---------------------------
    bool hasFrameScriptNow() override;
    bool hasFrameScript(int32_t frame) override;
    void runFrameScript(int32_t frame) override;
    void runPendingGoto() override;

private:
    ScriptThread* timeline() const;
    const SceneData* scenes() const;
    int32_t currentSceneIndex() const;
    int32_t sceneOffset(int32_t index) const;
    // gotoAndPlay and gotoAndStop: the absolute frame of frame in scene.
    int32_t resolveFrame(Atom frame, String* scene);
    void goToFrame(int32_t frame, bool play);
    void runQueuedScriptsForNewContent();
    ScriptObject* makeScene(int32_t index);
    String* newString(const std::string& text);
    // Whether the addFrameScript script would call is MovieClip's own.
    bool usesOwnAddFrameScript();
    // The own script on index, or null.
    const OwnFrameScript* ownFrameScript(int32_t index) const;
    // The table of the closures the own scripts stand for, with room for
    // more pairs; the own list is then dropped.
    void makeFrameScriptTable(uint32_t morePairs);

    HeapHashtable* m_frameScripts = nullptr;
    std::span<const OwnFrameScript> m_ownFrameScripts;
    int32_t m_pendingFrame = -1;
    bool m_playing = false;
    bool m_pendingPlay = false;
    bool m_inFrameScript = false;
};

} // namespace tvmplus
