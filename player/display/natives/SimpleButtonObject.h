// player/display/natives/SimpleButtonObject.h
//
// SimpleButtonObject: the native half of vexa.display.SimpleButton. Its
// four state objects (up, over, down, hit test) are built from the button
// character's records when the script constructor runs; the player shows
// one of them as the only child of the button's node
// (CorePlayer::setButtonState, through the table installHooks registers).
//
// Invariant: the state objects are counted references, stored through the
// barriers and released when the button dies.
#pragma once

#include "gen/platform/SimpleButton.h"
#include "player/display/natives/InteractiveObject.h"

class SObject;

namespace tvmplus {

class SimpleButtonObject final : public InteractiveObject {
public:
    SimpleButtonObject(VTable* vtable, ScriptObject* delegate);
    ~SimpleButtonObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    // What the native construction does before the script constructor's
    // own steps: the checks, the node (for a button made by script) and
    // the states from the records. Raises InvalidQMVError 2136 or
    // VerifyError 1107.
    void constructButton();

    // --- Natives (declaration order) ----------------------------------------------
    DisplayObjectObject* getUpState() const { return m_upState; }
    void setUpState(DisplayObjectObject* value);
    DisplayObjectObject* getOverState() const { return m_overState; }
    void setOverState(DisplayObjectObject* value);
    DisplayObjectObject* getDownState() const { return m_downState; }
    void setDownState(DisplayObjectObject* value);
    DisplayObjectObject* getHitTestState() const { return m_hitTestState; }
    void setHitTestState(DisplayObjectObject* value);
    void _updateButton();
    bool getUseHandCursor();
    void setUseHandCursor(bool value);
    bool getEnabled();
    void setEnabled(bool value);
    bool getTrackAsMenu();
    void setTrackAsMenu(bool value);
    SoundTransformObject* getSoundTransform();
    void setSoundTransform(SoundTransformObject* sndTransform);

    // Registers the state display of buttons of this script generation
    // with the player's button states (start-up).
    static void installHooks();

private:
    // The state object shown in state (1..4).
    DisplayObjectObject* stateObject(int state) const;
    int currentState() const;
    // Re-shows state with force when the button shows it now.
    void reapply(int state);
    // The two operations the state display uses; script errors are
    // reported as uncaught, never passed on.
    void removeStateChild(uint32_t fromLast);
    void showStateObject(DisplayObjectObject* object);
    static void showState(SObject* node, int state);
    void buildStates();

    DisplayObjectObject* m_upState = nullptr;
    DisplayObjectObject* m_overState = nullptr;
    DisplayObjectObject* m_downState = nullptr;
    DisplayObjectObject* m_hitTestState = nullptr;
};

} // namespace tvmplus
