// platform/linux/ScriptedInput.h
//
// ScriptedInput: the input of a headless run, read from a text file, one
// step a line:
//
//     FRAME ACTION X Y [stage|view] [finger N]
//     FRAME key NAME
//     FRAME text TEXT
//     FRAME compose BEGIN END [TEXT]
//     FRAME accelerometer X Y Z
//     FRAME attitude W X Y Z
//     FRAME authorization STATUS
//     FRAME permission microphone|camera|photos granted|denied
//     FRAME controller NAME connect|disconnect
//     FRAME controller NAME press CONTROL VALUE
//     FRAME gesture NAME PHASE X Y [SCALE [ROTATION [OFFSETX OFFSETY]]]
//     FRAME resize WIDTH HEIGHT
//     FRAME rotate [N]
//     FRAME activate|deactivate|background|foreground|memory-warning|terminate
//     FRAME open-url URL
//     FRAME load-movie URL
//     FRAME unload-movie
//     FRAME message-box TITLE|TEXT
//     FRAME push-token TOKEN
//     FRAME push-notification KEY=VALUE...
//     FRAME push-failure TEXT
//     FRAME picker pick N|camera|video PATH|cancel|outside
//     FRAME alert BUTTON
//
// FRAME is the 1-based frame before which the step happens; ACTION is tap
// (a finger down and up), doubletap (the second tap of a double tap: a
// down and an up with a tap count of 2), down, move, up or hover (the
// mouse moved with no button held; no finger); X and Y are whole pixels of the
// stage (the default) or of the view; N (0 to 9, default 0) tells fingers
// apart. key presses and releases one key (its NAME as keyByName takes
// it; a "shift+" name holds the shift key down around it); text types the rest of the line, one key press a
// character, or confirms the composition under way with it; compose is the platform's input method showing
// TEXT (the rest of the line, none to drop the composition) as its composition, its caret's selection from
// unit BEGIN to unit END; accelerometer hands the device's motion service a sample (X, Y, Z in g); attitude
// hands it the device's attitude as a quaternion (W, X, Y, Z); authorization is the user's answer to the
// location question (the service's status, 0 to 4); permission the user's answer to the device's question
// about the microphone, the camera or the saved photos; controller connects or disconnects the test
// controller NAME (an extended gamepad, made at its first line) or has its
// CONTROL (0 the pause button, 1 to 16 the other controls in the order of
// the control table) report VALUE. gesture is fingers making a gesture
// that the stage view then recognises (HostTouches.h): NAME zoom, pan,
// rotate, swipe or twofingertap, PHASE begin, update, end or all, about
// stage pixel (X, Y), with the scale (default 1), rotation in degrees and
// offset in stage pixels (default 0) the fingers have reached since they
// landed (a swipe's offset gives its direction). resize gives the
// device's screen a new size in pixels (1 to 8192 each), as a rotation or
// a window's resize does: the stage takes it and tells content. rotate
// turns the device a quarter (content may prevent it): the screen's sides
// swap and the orientation changes; rotate N turns the device to
// orientation N (1 portrait, 2 upside down, 3 and 4 the landscapes), which
// the interface follows as the application allows. The last words are the application's
// life cycle as the system tells it: it becomes active, resigns, enters the
// background or comes back to the foreground, gets a memory warning or is
// ended. open-url has the system open the running application with URL
// (one word), as another application would. load-movie has the player
// load the movie at URL (one word) over the root movie, as the stage
// view's own load does; unload-movie has it stop its timers and sounds, as
// the stage view does before it lets the player go. message-box has the
// player show its message box with the texts either side of the first '|'
// of the rest of the line (no '|': the whole line is the title). The push
// steps are the device's push service answering the application's
// registration: its device token (one word), a notification's data (one
// KEY=VALUE word a member) or the registration's failure (the rest of the
// line); each reaches the application only once it has subscribed. picker
// answers the photo or camera picker on the screen (HostMediaLibrary.h):
// album file N (1 the first), the camera's frame, the recorded video file
// PATH (one word), a cancel or a tap beside it. alert taps the button
// titled BUTTON (the rest of the line) of the alert on the screen; while
// such a line is still to come, an alert that lets the application run on
// waits for it (without one it is cancelled at once, as nobody answers). Blank
// lines and lines starting with '#' are skipped. Steps run in file order;
// frames never go back. A tap, down, move or up whose point lies outside
// the stage's visible area is refused as it comes due (the session names
// its line, where()): a person can touch only what the screen shows.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class ScriptedInput {
public:
    enum class Action {
        Tap,
        DoubleTap,
        Down,
        Move,
        Up,
        Key,
        Text,
        Accelerometer,
        Attitude,
        Authorization,
        Permission,
        Controller,
        Gesture,
        Resize,
        Hover,
        Rotate,
        Lifecycle,
        OpenUrl,
        Compose,
        LoadMovie,
        UnloadMovie,
        MessageBox,
        PushToken,
        PushNotification,
        PushFailure,
        Picker,
        Alert,
    };
    enum class LifecycleChange { Activate, Deactivate, Background, Foreground, MemoryWarning, Terminate };
    enum class ControllerChange { Connect, Disconnect, Press };
    enum class GestureKind { Unnamed, Zoom, Rotate, Pan, Swipe, TwoFingerTap };
    struct Step {
        int64_t frame = 0;
        // The step's line in its file (1-based).
        int64_t line = 0;
        Action action = Action::Tap;
        int32_t x = 0;
        int32_t y = 0;
        bool viewPixels = false;
        int32_t finger = 0;
        // The key's name (Key), the text (Text, Compose; x and y its
        // selection), the URL (OpenUrl, LoadMovie) or the message box's
        // texts (MessageBox), the token (PushToken) or the failure's text
        // (PushFailure).
        std::string text;
        // The picked video's file (Picker, whose answer is text and whose
        // album file is x).
        std::string path;
        // The notification's members in line order (PushNotification).
        std::vector<std::pair<std::string, std::string>> members;
        // The sample (Accelerometer); the status is x (Authorization); the
        // device is text and the answer x, 1 granted (Permission).
        double acceleration[3] = { 0, 0, 0 };
        // The quaternion (Attitude): w, x, y, z.
        double attitude[4] = { 1, 0, 0, 0 };
        // Controller: the controller's name is text; a press reports value
        // for control.
        ControllerChange controllerChange = ControllerChange::Connect;
        LifecycleChange lifecycle = LifecycleChange::Activate;
        int32_t control = 0;
        double value = 0;
        // Gesture: its kind, phase bits, scale, rotation and offset.
        GestureKind gesture = GestureKind::Unnamed;
        uint8_t phase = 0;
        double scale = 1;
        double rotation = 0;
        double offset[2] = { 0, 0 };
    };
    static constexpr int32_t kMostControl = 16;
    static constexpr int32_t kMostFinger = 9;
    static constexpr int32_t kMostScreenSide = 8192;

    // Reads text; false with error() ("LINE: message") on the first bad line,
    // keeping no steps.
    bool parse(const std::string& text);
    // Reads a file; false with error() when it cannot be read or parsed.
    bool load(const std::string& path);
    const std::string& error() const { return m_error; }
    const std::vector<Step>& steps() const { return m_steps; }
    // "FILE:LINE" of a step, the file as load named it ("input" for text
    // parsed directly).
    std::string where(const Step& step) const;
    // The fingers' actions, whose point a person touches.
    static bool touchesAPoint(Action action)
    {
        return action == Action::Tap || action == Action::DoubleTap || action == Action::Down
            || action == Action::Move || action == Action::Up;
    }

    // The steps due before frame (1-based), each once.
    std::vector<Step> take(int64_t frame);
    // Whether a step of action is still to be taken.
    bool hasStepsAhead(Action action) const;

private:
    std::vector<Step> m_steps;
    size_t m_next = 0;
    std::string m_error;
    std::string m_path = "input";
};
