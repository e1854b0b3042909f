// player/display/natives/MovieClipObject.h
//
// MovieClipObject: the native half of vexa.display.MovieClip, a sprite that
// drives its node's timeline (ScriptThread). Script counts frames from 1
// within the current scene; the timeline counts 0-based absolute frames.
//
// Frame scripts (addFrameScript) are kept per absolute frame and run by the
// VM binding at the end of the frame that shows their frame. A goto asked
// for while one of this clip's frame scripts runs is only recorded and
// carried out after the script returns (runPendingGoto).
//
// Invariants:
//  1. m_pendingFrame is -1 unless a goto was asked for inside a frame
//     script of this clip that has not been carried out yet.
//  2. m_playing is the play state script set; isPlaying also needs a
//     timeline of at least two frames.
#pragma once

#include <string>

#include "player/display/natives/SpriteObject.h"

class ScriptThread;
struct SceneData;

namespace tvmplus {

class ArrayObject;
class HeapHashtable;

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

    HeapHashtable* m_frameScripts = nullptr;
    int32_t m_pendingFrame = -1;
    bool m_playing = false;
    bool m_pendingPlay = false;
    bool m_inFrameScript = false;
};

} // namespace tvmplus
