// platform/linux/ScriptedInput.cpp
#include "platform/linux/ScriptedInput.h"

#include "platform/linux/HostKeys.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>

namespace {

// The largest coordinate taken: far outside any stage, yet a view pixel
// times any raster scale still fits 32 bits.
constexpr long kLargestCoordinate = 1L << 20;

// Takes a word only if all of it is a decimal number from low to high, both included. On failure
// *out keeps its old value, so callers can preset a default.
bool wholeNumber(const std::string& word, long low, long high, long* out)
{
    // strtol consumes nothing from an empty word and leaves end at its terminator, so without this
    // test the word would pass as 0.
    if (word.empty())
        return false;
    // strtol reports overflow through errno and does not clear it on success, so a value left by
    // an earlier call has to be reset first.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(word.c_str(), &end, 10);
    if (errno || *end || value < low || value > high)
        return false;
    *out = value;
    return true;
}

// A finite decimal number.
bool decimalNumber(const std::string& word, double* out)
{
    if (word.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(word.c_str(), &end);
    // *end catches trailing characters, as in "1.5x", and errno a value out of range. strtod also
    // accepts "inf" and "nan", which set no error, hence the isfinite test.
    if (errno || *end || !std::isfinite(value))
        return false;
    *out = value;
    return true;
}

// The application's life-cycle changes by their scripted words.
struct LifecycleWord {
    const char* word;
    ScriptedInput::LifecycleChange change;
};
constexpr LifecycleWord kLifecycleChanges[] = {
    { "activate", ScriptedInput::LifecycleChange::Activate },
    { "deactivate", ScriptedInput::LifecycleChange::Deactivate },
    { "background", ScriptedInput::LifecycleChange::Background },
    { "foreground", ScriptedInput::LifecycleChange::Foreground },
    { "memory-warning", ScriptedInput::LifecycleChange::MemoryWarning },
    { "terminate", ScriptedInput::LifecycleChange::Terminate },
};

// Gives the table entry for a life-cycle word, or null when the word is not one, which lets parse
// go on to its other actions. The table is static, so the pointer stays valid.
const LifecycleWord* lifecycleChange(const std::string& word)
{
    for (const LifecycleWord& change : kLifecycleChanges)
        if (word == change.word)
            return &change;
    return nullptr;
}

// The location service's authorisation statuses.
constexpr long kMostAuthorization = 4;

// The gestures by their scripted names, and their phases.
constexpr struct {
    const char* name;
    ScriptedInput::GestureKind kind;
} kGestures[] = {
    { "zoom", ScriptedInput::GestureKind::Zoom },
    { "pan", ScriptedInput::GestureKind::Pan },
    { "rotate", ScriptedInput::GestureKind::Rotate },
    { "swipe", ScriptedInput::GestureKind::Swipe },
    { "twofingertap", ScriptedInput::GestureKind::TwoFingerTap },
};
// Each phase has a nonzero bit of its own, so parse can read a phase of 0 as "no name matched".
constexpr struct {
    const char* name;
    uint8_t bits;
} kGesturePhases[] = { { "update", 0x1 }, { "begin", 0x2 }, { "end", 0x4 }, { "all", 0x8 } };

} // namespace

// Turns a script into steps, one line each, trying the action words in turn; a branch that matches
// either stores its step and continues or fails the whole script. Steps gather in a local list
// that replaces m_steps only after the last line has passed, so a script is taken whole or not at
// all. Success also rewinds m_next and clears m_error.
bool ScriptedInput::parse(const std::string& text)
{
    std::vector<Step> steps;
    std::istringstream lines(text);
    std::string line;
    int64_t lineNumber = 0;
    // Frames may repeat but never go back. take depends on this order, because it stops at the
    // first step that lies ahead.
    int64_t lastFrame = 1;
    while (std::getline(lines, line)) {
        // Blank lines and comments are counted too, so the number in errors and in where matches
        // the line in the script.
        ++lineNumber;
        std::istringstream in(line);
        std::vector<std::string> words;
        for (std::string word; in >> word;)
            words.push_back(word);
        // The empty test must come first, as words[0] does not exist on a blank line. A # starts a
        // comment only at the line's first word; later on it is ordinary text.
        if (words.empty() || words[0][0] == '#')
            continue;
        // Drops the steps of an earlier successful parse as well, so a failed script leaves
        // nothing to play. It returns false so that a branch can report and leave in one
        // statement.
        const auto fail = [&](const std::string& message) {
            m_error = std::to_string(lineNumber) + ": " + message;
            m_steps.clear();
            m_next = 0;
            return false;
        };
        if (words.size() < 2)
            return fail("expected FRAME ACTION ...");
        Step step;
        step.line = lineNumber;
        long frame = 0;
        if (!wholeNumber(words[0], 1, std::numeric_limits<int32_t>::max(), &frame))
            return fail("the frame must be a whole number from 1, not " + words[0]);
        if (frame < lastFrame)
            return fail("frame " + words[0] + " comes before the frame of an earlier line");
        lastFrame = frame;
        step.frame = frame;
        const std::string& action = words[1];
        if (action == "key") {
            // The key is looked up only to refuse unknown names early; the step carries the name,
            // not the key.
            VexaKey key;
            if (words.size() != 3 || !keyByName(words[2], &key))
                return fail("expected FRAME key NAME with a known key name");
            step.action = Action::Key;
            step.text = words[2];
            steps.push_back(step);
            continue;
        }
        if (action == "push-token") {
            if (words.size() != 3)
                return fail("expected FRAME push-token TOKEN");
            step.action = Action::PushToken;
            step.text = words[2];
            steps.push_back(step);
            continue;
        }
        if (action == "push-notification") {
            if (words.size() < 3)
                return fail("expected FRAME push-notification KEY=VALUE...");
            for (size_t i = 2; i < words.size(); ++i) {
                // The first = divides the word, so a=b=c gives key a and value b=c, and a= gives
                // an empty value. A missing key or a missing = fails. Words are split at
                // whitespace, so a value cannot contain a space.
                const size_t equals = words[i].find('=');
                if (equals == 0 || equals == std::string::npos)
                    return fail("expected KEY=VALUE, not " + words[i]);
                step.members.emplace_back(words[i].substr(0, equals), words[i].substr(equals + 1));
            }
            step.action = Action::PushNotification;
            steps.push_back(step);
            continue;
        }
        if (action == "text" || action == "message-box" || action == "push-failure" || action == "alert") {
            // The rest of the line after the action word, as it stands.
            const bool text = action == "text";
            step.action = text            ? Action::Text
                : action == "message-box" ? Action::MessageBox
                : action == "alert"       ? Action::Alert
                                          : Action::PushFailure;
            // The frame word has already passed as a number, so the first match of the action in
            // the line is the action word itself. Cutting the line instead of joining words keeps
            // inner spacing: only one separator is removed, so "5 text  hi" with two spaces yields
            // " hi".
            step.text = line.substr(line.find(action) + action.size());
            if (!step.text.empty() && (step.text[0] == ' ' || step.text[0] == '\t'))
                step.text.erase(0, 1);
            if (step.text.empty())
                return fail(text                  ? "expected FRAME text TEXT"
                        : action == "message-box" ? "expected FRAME message-box TITLE|TEXT"
                        : action == "alert"       ? "expected FRAME alert BUTTON"
                                                  : "expected FRAME push-failure TEXT");
            steps.push_back(step);
            continue;
        }
        if (action == "picker") {
            const std::string answer = words.size() > 2 ? words[2] : std::string();
            long number = 0;
            // Each answer has its own word count: pick needs a number from 1 to 9999, video a path
            // of one word, and the others nothing more. number stays 0 except for pick, so x is 0
            // for the rest.
            const bool fits
                = (answer == "pick" && words.size() == 4 && wholeNumber(words[3], 1, 9999, &number))
                || (answer == "video" && words.size() == 4)
                || ((answer == "camera" || answer == "cancel" || answer == "outside") && words.size() == 3);
            if (!fits)
                return fail("expected FRAME picker pick N|camera|video PATH|cancel|outside");
            step.action = Action::Picker;
            step.text = answer;
            step.x = int32_t(number);
            if (answer == "video")
                step.path = words[3];
            steps.push_back(step);
            continue;
        }
        if (action == "compose") {
            long begin = 0;
            long end = 0;
            constexpr long kMost = std::numeric_limits<int32_t>::max();
            // begin is the lower bound for end, so it has to be read first; the || chain
            // guarantees that order. Equal values pass and give an empty range.
            if (words.size() < 4 || !wholeNumber(words[2], 0, kMost, &begin)
                || !wholeNumber(words[3], begin, kMost, &end))
                return fail("expected FRAME compose BEGIN END [TEXT] with 0 <= BEGIN <= END");
            step.action = Action::Compose;
            step.x = int32_t(begin);
            step.y = int32_t(end);
            // The rest of the line after the fourth word, as it stands.
            std::istringstream rest(line);
            // Reading four words leaves the stream right after END, so getline gets the remainder
            // with its spacing. For "7 compose 2 4 a b" x is 2, y is 4 and the text is "a b". With
            // nothing after END the text stays empty, which is accepted here, unlike for the text
            // action.
            std::string word;
            for (int i = 0; i < 4; ++i)
                rest >> word;
            std::getline(rest, step.text);
            if (!step.text.empty() && (step.text[0] == ' ' || step.text[0] == '\t'))
                step.text.erase(0, 1);
            steps.push_back(step);
            continue;
        }
        if (action == "open-url" || action == "load-movie") {
            if (words.size() != 3)
                return fail("expected FRAME " + action + " URL");
            step.action = action == "open-url" ? Action::OpenUrl : Action::LoadMovie;
            step.text = words[2];
            steps.push_back(step);
            continue;
        }
        if (action == "unload-movie") {
            if (words.size() != 2)
                return fail("expected FRAME unload-movie");
            step.action = Action::UnloadMovie;
            steps.push_back(step);
            continue;
        }
        // Here the action word is itself the change, so one table lookup serves all the life-cycle
        // words, and none of them takes arguments.
        if (const auto* change = lifecycleChange(action)) {
            if (words.size() != 2)
                return fail("expected FRAME " + action);
            step.action = Action::Lifecycle;
            step.lifecycle = change->change;
            steps.push_back(step);
            continue;
        }
        if (action == "rotate") {
            // Stays 0 when N is left out. As N itself starts at 1, x of 0 tells a bare rotate from
            // one that names an orientation.
            long orientation = 0;
            if (words.size() > 3 || (words.size() == 3 && !wholeNumber(words[2], 1, 4, &orientation)))
                return fail("expected FRAME rotate [N] with N from 1 to 4");
            step.action = Action::Rotate;
            step.x = int32_t(orientation);
            steps.push_back(step);
            continue;
        }
        if (action == "resize") {
            long width = 0, height = 0;
            if (words.size() != 4 || !wholeNumber(words[2], 1, kMostScreenSide, &width)
                || !wholeNumber(words[3], 1, kMostScreenSide, &height))
                return fail("expected FRAME resize WIDTH HEIGHT with whole pixels from 1 to 8192");
            step.action = Action::Resize;
            step.x = int32_t(width);
            step.y = int32_t(height);
            steps.push_back(step);
            continue;
        }
        if (action == "accelerometer") {
            step.action = Action::Accelerometer;
            // The numbers are written straight into the step, which is harmless when a later one
            // fails, because the step is then never stored.
            if (words.size() != 5 || !decimalNumber(words[2], &step.acceleration[0])
                || !decimalNumber(words[3], &step.acceleration[1])
                || !decimalNumber(words[4], &step.acceleration[2]))
                return fail("expected FRAME accelerometer X Y Z with finite numbers");
            steps.push_back(step);
            continue;
        }
        if (action == "attitude") {
            step.action = Action::Attitude;
            // The word count is tested first, and the loop stops at the first bad number, so
            // words[2] to words[5] are read only when they exist.
            bool numbers = words.size() == 6;
            for (size_t i = 0; numbers && i < 4; ++i)
                numbers = decimalNumber(words[2 + i], &step.attitude[i]);
            if (!numbers)
                return fail("expected FRAME attitude W X Y Z with finite numbers");
            steps.push_back(step);
            continue;
        }
        if (action == "authorization") {
            long status = 0;
            if (words.size() != 3 || !wholeNumber(words[2], 0, kMostAuthorization, &status))
                return fail("expected FRAME authorization STATUS with STATUS from 0 to 4");
            step.action = Action::Authorization;
            step.x = int32_t(status);
            steps.push_back(step);
            continue;
        }
        if (action == "permission") {
            // Missing words become empty strings, which match none of the accepted names, so a
            // short line fails without reading past the end of words.
            const std::string device = words.size() > 2 ? words[2] : std::string();
            const std::string answer = words.size() > 3 ? words[3] : std::string();
            if (words.size() != 4 || (device != "microphone" && device != "camera" && device != "photos")
                || (answer != "granted" && answer != "denied"))
                return fail("expected FRAME permission microphone|camera|photos granted|denied");
            step.action = Action::Permission;
            step.text = device;
            step.x = answer == "granted" ? 1 : 0;
            steps.push_back(step);
            continue;
        }
        if (action == "controller") {
            step.action = Action::Controller;
            const std::string change = words.size() > 3 ? words[3] : std::string();
            long control = 0;
            // connect and disconnect take exactly four words, press exactly six. The controller's
            // name is taken as it stands, and control and value are set by press alone.
            if (words.size() == 4 && (change == "connect" || change == "disconnect")) {
                step.controllerChange
                    = change == "connect" ? ControllerChange::Connect : ControllerChange::Disconnect;
            } else if (words.size() == 6 && change == "press"
                && wholeNumber(words[4], 0, kMostControl, &control) && decimalNumber(words[5], &step.value)) {
                step.controllerChange = ControllerChange::Press;
                step.control = int32_t(control);
            } else {
                return fail(
                    "expected FRAME controller NAME connect|disconnect, or FRAME controller NAME press "
                    "CONTROL VALUE with CONTROL from 0 to "
                    + std::to_string(kMostControl));
            }
            step.text = words[2];
            steps.push_back(step);
            continue;
        }
        if (action == "gesture") {
            static const char* const kUsage
                = "expected FRAME gesture NAME PHASE X Y [SCALE [ROTATION [OFFSETX "
                  "OFFSETY]]] with NAME zoom, pan, rotate, swipe or twofingertap and "
                  "PHASE begin, update, end or all";
            step.action = Action::Gesture;
            // X and Y make 6 words, SCALE 7, ROTATION 8, and both offsets 10. Nine would be
            // OFFSETX without OFFSETY, so it is refused.
            if (words.size() < 6 || words.size() > 10 || words.size() == 9)
                return fail(kUsage);
            // An unknown name or phase leaves the step's starting value in place, and the test
            // after the numbers turns that into the usage error.
            for (const auto& gesture : kGestures)
                if (words[2] == gesture.name)
                    step.gesture = gesture.kind;
            for (const auto& phase : kGesturePhases)
                if (words[3] == phase.name)
                    step.phase = phase.bits;
            long x = 0;
            long y = 0;
            // The optional numbers in script order: word 6 goes to the scale, word 7 to the
            // rotation, words 8 and 9 to the offset. Those left out keep the step's defaults. The
            // limit of 10 words keeps the index within these four entries.
            double* extras[] = { &step.scale, &step.rotation, &step.offset[0], &step.offset[1] };
            bool numbers = true;
            for (size_t i = 6; i < words.size(); ++i)
                numbers = numbers && decimalNumber(words[i], extras[i - 6]);
            if (step.gesture == GestureKind::Unnamed || !step.phase || !numbers
                || !wholeNumber(words[4], -kLargestCoordinate, kLargestCoordinate, &x)
                || !wholeNumber(words[5], -kLargestCoordinate, kLargestCoordinate, &y))
                return fail(kUsage);
            step.x = int32_t(x);
            step.y = int32_t(y);
            steps.push_back(step);
            continue;
        }
        // What remains are the pointer actions, which share one layout: 4 words at least, one more
        // for the unit and two more for the finger. The count is tested before the action's name,
        // so an unknown action with too few words gets this message.
        if (words.size() < 4 || words.size() > 7)
            return fail("expected FRAME ACTION X Y [stage|view] [finger N]");
        if (action == "tap")
            step.action = Action::Tap;
        else if (action == "doubletap")
            step.action = Action::DoubleTap;
        else if (action == "down")
            step.action = Action::Down;
        else if (action == "move")
            step.action = Action::Move;
        else if (action == "up")
            step.action = Action::Up;
        else if (action == "hover")
            step.action = Action::Hover;
        else
            return fail("unknown action " + action + " (tap, doubletap, down, move, up or hover)");
        long x = 0;
        long y = 0;
        if (!wholeNumber(words[2], -kLargestCoordinate, kLargestCoordinate, &x)
            || !wholeNumber(words[3], -kLargestCoordinate, kLargestCoordinate, &y))
            return fail("X and Y must be whole pixels within +-" + std::to_string(kLargestCoordinate));
        step.x = int32_t(x);
        step.y = int32_t(y);
        // next walks over the optional parts. In "5 tap 10 20 view finger 1" word 4 is the unit,
        // next becomes 5, and finger and its number must then end the line: 5 + 2 = 7 words. If
        // word 4 is already finger, the unit is skipped and the step keeps its default.
        size_t next = 4;
        if (next < words.size() && words[next] != "finger") {
            if (words[next] == "view")
                step.viewPixels = true;
            else if (words[next] != "stage")
                return fail("the unit is stage or view, not " + words[next]);
            ++next;
        }
        if (next < words.size()) {
            long finger = 0;
            if (words[next] != "finger" || next + 2 != words.size()
                || !wholeNumber(words[next + 1], 0, kMostFinger, &finger))
                return fail("expected finger N with N from 0 to " + std::to_string(kMostFinger));
            step.finger = int32_t(finger);
        }
        steps.push_back(step);
    }
    m_steps = std::move(steps);
    m_next = 0;
    m_error.clear();
    return true;
}

// Reads the whole file and parses it, putting the path before parse's "LINE: message" to give
// "path:LINE: message". An unreadable file returns before parse, so steps loaded earlier stay as
// they were.
bool ScriptedInput::load(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        m_error = "cannot read " + path;
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    if (!parse(text.str())) {
        m_error = path + ":" + m_error;
        return false;
    }
    // Set only after success, so where names the last script that loaded.
    m_path = path;
    return true;
}

std::string ScriptedInput::where(const Step& step) const
{
    return m_path + ":" + std::to_string(step.line);
}

// Looks from m_next on, so steps already taken do not count. It changes nothing and may be called
// between takes.
bool ScriptedInput::hasStepsAhead(Action action) const
{
    for (size_t i = m_next; i < m_steps.size(); ++i)
        if (m_steps[i].action == action)
            return true;
    return false;
}

// Hands out each step once, in script order, and moves m_next past it. Steps of frames that were
// skipped come along: with steps at 3, 3 and 7, take(5) returns the first two and take(7) the
// last. The result is empty when nothing is due.
std::vector<ScriptedInput::Step> ScriptedInput::take(int64_t frame)
{
    std::vector<Step> due;
    while (m_next < m_steps.size() && m_steps[m_next].frame <= frame)
        due.push_back(m_steps[m_next++]);
    return due;
}
