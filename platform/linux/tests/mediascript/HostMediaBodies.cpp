// platform/linux/tests/mediascript/HostMediaBodies.cpp: the bodies of the
// media-classes movie's script (HostMedia.decl), written as its compiled
// code would run: classes found by name, members read and called by name.
// Every line it traces starts "HostMedia".
#include "gen/hostmedia/HostMedia.h"
#include "gen/hostmedia/HostmediaEntries.h"
#include "media/sound/natives/SoundObject.h"
#include "player/core/vm/PackageFunctions.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

#include <functional>
#include <initializer_list>

namespace tvmplus {

namespace {

// The options read: one class and constant a line, as the options'
// users compare them.
struct OptionRead {
    // The full class name, used both to look the class up and as a label in the trace.
    const char* type;
    // The constant's name on that class, not its value; the value is read at run time and traced
    // beside the name.
    const char* constant;
};
// The order of the rows is the order of the traced lines, and a class may come more than once,
// with a different constant each time.
constexpr OptionRead kOptions[] = {
    { "vexa.media.H264Level", "LEVEL_1B" },
    { "vexa.media.H264Level", "LEVEL_5_1" },
    { "vexa.media.H264Profile", "MAIN" },
    { "vexa.media.VideoCodec", "H264AVC" },
    { "vexa.media.VideoCodec", "SORENSON" },
    { "vexa.media.SoundCodec", "NELLYMOSER" },
    { "vexa.media.SoundCodec", "PCMA" },
    { "vexa.media.SoundCodec", "PCMU" },
    { "vexa.media.AudioDecoder", "DTS" },
    { "vexa.media.AudioDecoder", "DTS_HD_MASTER_AUDIO" },
    { "vexa.media.AudioPlaybackMode", "VOICE" },
    { "vexa.media.CameraPosition", "UNKNOWN" },
    { "vexa.media.MicrophoneEnhancedMode", "SPEAKER_MUTE" },
    { "vexa.media.StageVideoAvailability", "AVAILABLE" },
    { "vexa.media.StageVideoAvailabilityReason", "WMODE_INCOMPATIBLE" },
    { "vexa.media.VideoStatus", "ACCELERATED" },
    { "vexa.media.MediaType", "VIDEO" },
    { "vexa.media.AudioOutputChangeReason", "DEVICE_CHANGE" },
    { "vexa.events.VideoEvent", "RENDER_STATUS_SOFTWARE" },
    { "vexa.events.StageVideoEvent", "RENDER_STATUS_SOFTWARE" },
};

// Joins the clip and the scope of the running constructor for the length of its body. The helper
// functions below share one instance, so their lines get the same prefix and they reach the same
// clip.
class Script {
public:
    Script(MovieClipObject* self, MethodEnv* env)
        : m_self(self)
        , m_s(env)
    {
    }

    BodyScope& s() { return m_s; }

    // Copies the values behind the prefix, so callers pass just what is particular to their line.
    void trace(std::initializer_list<Atom> values)
    {
        std::vector<Atom> line { m_s.atom("HostMedia") };
        line.insert(line.end(), values.begin(), values.end());
        PackageFunctions::trace(m_s.toplevel(), line.data(), uint32_t(line.size()));
    }

    // Answers whatever the name stands for. It finds classes, and also the package function
    // scanHardware, which the caller then calls instead of constructing.
    Atom type(const char* name)
    {
        return PackageFunctions::getDefinitionByName(m_s.toplevel(), m_s.core()->internStringLatin1(name));
    }

    // work's outcome: "ok", or the errorID and message of what it threw.
    void traceOutcome(const char* what, const std::function<void()>& work)
    {
        // Undefined means that work ran to its end. Anything else is taken as an error object,
        // whose errorID and message are read by name.
        const Atom caught = m_s.tryCatch(work);
        if (caught == kUndefinedAtom)
            trace({ m_s.atom(what), m_s.atom("ok") });
        else
            trace({ m_s.atom(what), m_s.get(caught, "errorID"), m_s.get(caught, "message") });
    }

    Atom self() const { return m_self->toAtom(); }

private:
    // Held so that helpers can store objects on the clip, where they outlive the constructor.
    MovieClipObject* m_self;
    BodyScope m_s;
};

// Takes a double, so a whole number such as -1 is converted before the atom is made and the call
// does not depend on the type of the literal.
Atom number(Script& script, double value)
{
    return script.s().atom(value);
}

void traceOptions(Script& script)
{
    BodyScope& s = script.s();
    // Each class is looked up again for each row, so a row needs nothing from the one before it.
    for (const OptionRead& read : kOptions)
        script.trace(
            { s.atom(read.type), s.atom(read.constant), s.get(script.type(read.type), read.constant) });
    // Constants are read-only: the write throws and the value stays.
    const Atom levels = script.type("vexa.media.H264Level");
    // The attempt and its outcome make one line, and the read that follows shows the value after
    // the attempt, whichever way it went.
    script.traceOutcome("write LEVEL_1", [&] { s.set(levels, "LEVEL_1", "9"); });
    script.trace({ s.atom("LEVEL_1"), s.get(levels, "LEVEL_1") });
}

void traceEvents(Script& script)
{
    BodyScope& s = script.s();
    // Just the event type is given, so the other values traced are the constructor's defaults.
    const Atom video = s.construct(script.type("vexa.events.VideoEvent"), { s.atom("renderState") });
    script.trace({ s.atom("VideoEvent"), s.get(video, "type"), s.get(video, "status"),
        s.get(video, "codecInfo"), s.get(video, "bubbles") });
    // Here all five arguments are given, with bubbles true, so the trace can be set against the
    // defaults of the event above.
    const Atom stage = s.construct(script.type("vexa.events.StageVideoEvent"),
        { s.atom("renderState"), s.atom(true), s.atom(false), s.atom("accelerated"), s.atom("BT.709") });
    script.trace({ s.atom("StageVideoEvent"), s.get(stage, "status"), s.get(stage, "colorSpace"),
        s.get(stage, "codecInfo"), s.get(stage, "bubbles") });
    // The reason is traced twice over: once by its getter, and once in whatever form toString
    // gives the event.
    const Atom route = s.construct(script.type("vexa.events.AudioOutputChangeEvent"),
        { s.atom("audioOutputChange"), s.atom(false), s.atom(false), s.atom("deviceChange") });
    script.trace({ s.atom("AudioOutputChangeEvent"), s.get(route, "reason"), s.call(route, "toString") });
}

void traceSettings(Script& script)
{
    BodyScope& s = script.s();
    // Built without arguments, to show the two defaults.
    const Atom loaderContext = s.construct(script.type("vexa.media.SoundLoaderContext"));
    script.trace({ s.atom("SoundLoaderContext"), s.get(loaderContext, "bufferTime"),
        s.get(loaderContext, "checkPolicyFile") });

    const Atom settings = s.construct(script.type("vexa.media.VideoStreamSettings"));
    // Reads the one settings object anew at each call. The steps below build on each other, so
    // changing their order changes what the later lines show.
    auto traceMode = [&](const char* what) {
        script.trace({ s.atom(what), s.get(settings, "width"), s.get(settings, "height"),
            s.get(settings, "fps"), s.get(settings, "bandwidth"), s.get(settings, "quality"),
            s.get(settings, "keyFrameInterval"), s.get(settings, "codec") });
    };
    traceMode("VideoStreamSettings");
    // A zero, a large value and a NaN go in together, and the trace shows what the object kept of
    // each.
    s.call(settings, "setMode", { s.atom(0), s.atom(5000), number(script, std::nan("")) });
    traceMode("setMode 0 5000 NaN");
    s.call(settings, "setMode", { s.atom(-1), s.atom(-1), s.atom(-1) });
    traceMode("setMode -1 -1 -1");
    s.call(settings, "setMode", { s.atom(10), s.atom(10), s.atom(75) });
    s.call(settings, "setKeyFrameInterval", { s.atom(0) });
    traceMode("setMode 10 10 75, setKeyFrameInterval 0");
    s.call(settings, "setKeyFrameInterval", { s.atom(1000) });
    // The interval and the quality are both set before the next trace, so that line shows the
    // outcome of two calls, with a negative and an over-large quality among the inputs.
    s.call(settings, "setQuality", { s.atom(-5), s.atom(150) });
    traceMode("setKeyFrameInterval 1000, setQuality -5 150");

    const Atom h264 = s.construct(script.type("vexa.media.H264VideoStreamSettings"));
    auto traceProfile = [&](const char* what) {
        script.trace({ s.atom(what), s.get(h264, "profile"), s.get(h264, "level"), s.get(h264, "codec") });
    };
    traceProfile("H264VideoStreamSettings");
    struct ProfileLevel {
        const char* profile;
        const char* level;
    };
    // The pairs vary the letter case of the profile, the way a level is written (3.0 beside 3),
    // and which of the two arguments is null.
    constexpr ProfileLevel kPairs[] = { { "MAIN", "1B" }, { "main", "3.0" }, { "high", "3" },
        { nullptr, "3" }, { "baseline", nullptr }, { "baseline", "1" } };
    for (const ProfileLevel& pair : kPairs) {
        // A null pointer must not be added to a std::string, so the label spells it as the word
        // null. The call below makes the same test and passes the null atom.
        const std::string what = std::string("setProfileLevel ") + (pair.profile ? pair.profile : "null")
            + " " + (pair.level ? pair.level : "null");
        script.traceOutcome(what.c_str(), [&] {
            s.call(h264, "setProfileLevel",
                { pair.profile ? s.atom(pair.profile) : kNullObjectAtom,
                    pair.level ? s.atom(pair.level) : kNullObjectAtom });
        });
        // Traced whether or not the call threw, so the line shows if a refused pair left the
        // former profile and level in place. The object is the same throughout, so each pair
        // starts from what the last one left.
        traceProfile("  now");
    }

    // One object again carries its state through the steps: autoGain is set once and not touched
    // before the last trace.
    const Atom options = s.construct(script.type("vexa.media.MicrophoneEnhancedOptions"));
    auto traceOptionsNow = [&](const char* what) {
        script.trace({ s.atom(what), s.get(options, "mode"), s.get(options, "echoPath"),
            s.get(options, "nonLinearProcessing"), s.get(options, "isVoiceDetected"),
            s.get(options, "autoGain") });
    };
    traceOptionsNow("MicrophoneEnhancedOptions");
    s.set(options, "echoPath", 200);
    s.set(options, "mode", "loud");
    s.set(options, "autoGain", true);
    traceOptionsNow("echoPath 200, mode loud, autoGain true");
    s.set(options, "echoPath", 256);
    s.set(options, "mode", "headset");
    traceOptionsNow("echoPath 256, mode headset");
}

void traceSound(Script& script)
{
    BodyScope& s = script.s();
    const Atom transforms = script.type("vexa.media.SoundTransform");
    // Both ends, a point between and the centre. Each turn builds a new transform at volume 1, so
    // no pan is affected by the one before.
    for (double pan : { -1.0, 1.0, 0.5, 0.0 }) {
        const Atom transform = s.construct(transforms, { s.atom(1.0), number(script, pan) });
        script.trace({ s.atom("pan"), number(script, pan), s.get(transform, "leftToLeft"),
            s.get(transform, "rightToRight"), s.get(transform, "pan") });
    }
    const Atom crossed = s.construct(transforms, { s.atom(1.0), number(script, -1) });
    // Writes one of the four channel gains directly and then reads pan, to show what pan reports
    // once the gains no longer come from a pan value alone.
    s.set(crossed, "leftToRight", 0.5);
    script.trace({ s.atom("leftToRight 0.5"), s.get(crossed, "pan") });
    // The bytesTotal line is traced inside the work, so it comes before the outcome line, and is
    // missing if the construction throws.
    script.traceOutcome("new Sound()", [&] {
        const Atom sound = s.construct(script.type("vexa.media.Sound"));
        script.trace({ s.atom("bytesTotal"), s.get(sound, "bytesTotal") });
    });
    script.trace({ s.atom("audioDeviceManager"),
        s.get(script.type("vexa.media.AudioDeviceManager"), "audioDeviceManager") });
    script.traceOutcome("scanHardware", [&] { s.callFunction(script.type("vexa.media.scanHardware")); });
}

// Two streams on a local connection, then the monitor's list of them.
void traceMonitor(Script& script)
{
    BodyScope& s = script.s();
    const Atom monitor = s.construct(script.type("vexa.net.NetMonitor"));
    // Taken before any stream is made here, as the base for the count traced later.
    const Atom none = s.call(monitor, "listStreams");
    script.trace({ s.atom("listStreams before"), s.get(none, "length") });
    const Atom connection = s.construct(script.type("vexa.net.NetConnection"));
    // Connecting to null makes a local connection, with no server behind it.
    s.call(connection, "connect", { kNullObjectAtom });
    s.set(script.self(), "connection", connection);
    const Atom netStream = script.type("vexa.net.NetStream");
    // Connection and streams are stored on the clip, so they stay referenced after this function
    // returns, and the two streams can be read back for the search below.
    s.set(script.self(), "first", s.construct(netStream, { connection }));
    s.set(script.self(), "second", s.construct(netStream, { connection }));
    const Atom streams = s.call(monitor, "listStreams");
    // The position in the list, or -1 if the stream is not in it. Searching for each stream avoids
    // relying on the order in which the monitor lists them.
    const Atom listed0 = s.call(streams, "indexOf", { s.get(script.self(), "first") });
    const Atom listed1 = s.call(streams, "indexOf", { s.get(script.self(), "second") });
    script.trace({ s.atom("listStreams"), s.get(streams, "length"), listed0, listed1 });
}

void playToneLeft(Script& script)
{
    BodyScope& s = script.s();
    const Atom tone = s.construct(script.type("HostMediaTone"));
    // Volume 1 and pan -1, which is fully left.
    const Atom left = s.construct(script.type("vexa.media.SoundTransform"), { s.atom(1.0), s.atom(-1.0) });
    // Plays from position 0 with no repeats. The channel is stored on the clip, so something still
    // refers to it once the constructor has ended.
    s.set(script.self(), "channel", s.call(tone, "play", { s.atom(0.0), s.atom(0), left }));
    script.trace({ s.atom("tone"),
        s.get(s.get(script.self(), "channel"), "soundTransform") == kNullObjectAtom ? s.atom("none")
                                                                                    : s.atom("playing") });
}

} // namespace

// public function HostMedia()
void HostMedia_construct(MovieClipObject* self, MethodEnv* env)
{
    // The base construction comes before the scope is made and before the clip is given any
    // properties.
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Script script(self, env);
    traceOptions(script);
    traceEvents(script);
    traceSettings(script);
    traceSound(script);
    traceMonitor(script);
    // Comes last, so starting the tone cannot disturb the lines traced above it.
    playToneLeft(script);
}

// public function HostMediaTone()
void HostMediaTone_construct(SoundObject* self, MethodEnv* env)
{
    // Adds nothing of its own; the class exists to be found by name and played by playToneLeft.
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
}

} // namespace tvmplus
