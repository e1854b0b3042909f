// media/stream/script/MediaSettingsBodies.cpp: the script code of the media
// package's settings records: a sound's loader context, what a published
// camera stream is encoded with (generic and H.264) and the voice
// processing of an enhanced microphone. Each keeps its values in its own
// slots; -1 in a stream setting is "not set" and passes every bound.
#include "gen/platform/H264VideoStreamSettings.h"
#include "gen/platform/MicrophoneEnhancedOptions.h"
#include "gen/platform/SoundLoaderContext.h"
#include "gen/platform/VideoStreamSettings.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

#include <cmath>
#include <limits>

namespace tvmplus {

namespace {

constexpr int32_t kNullReference = 1009;
constexpr int32_t kNotAnAcceptedValue = 2008;
constexpr int32_t kNotSet = -1;

using StreamSettings = platformlib::VideoStreamSettingsSlotsAccess<>;
using H264Settings = platformlib::H264VideoStreamSettingsSlotsAccess<>;
using EnhancedOptions = platformlib::MicrophoneEnhancedOptionsSlotsAccess<>;

// value kept within [low, high], "not set" left alone.
int32_t bounded(int32_t value, int32_t low, int32_t high)
{
    if (value == kNotSet)
        return value;
    return value < low ? low : value > high ? high : value;
}

constexpr const char* kH264Levels[]
    = { "1.1", "1.2", "1.3", "2", "2.1", "2.2", "3", "3.1", "3.2", "4", "4.1", "4.2", "5", "5.1" };
constexpr const char* kEnhancedModes[] = { "fullDuplex", "halfDuplex", "headset", "speakerMute", "off" };

template <size_t N> bool isOneOf(const String* value, const char* const (&texts)[N])
{
    for (const char* text : texts)
        if (value->equalsLatin1(text))
            return true;
    return false;
}

bool isH264Level(String* level)
{
    if (level->equalsLatin1("1"))
        return true;
    return level->toLowerCase()->equalsLatin1("1b") || isOneOf(level, kH264Levels);
}

} // namespace

// --- SoundLoaderContext ----------------------------------------------------------------

void SoundLoaderContext_construct(
    ScriptObject* self, double p_bufferTime, bool p_checkPolicyFile, MethodEnv* env)
{
    platformlib::SoundLoaderContextSlotsAccess<> fields(self);
    fields.setBufferTime(1000);
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    fields.setBufferTime(p_bufferTime);
    fields.setCheckPolicyFile(p_checkPolicyFile);
}

// --- VideoStreamSettings ---------------------------------------------------------------

void VideoStreamSettings_construct(ScriptObject* self, MethodEnv* env)
{
    StreamSettings fields(self);
    fields.setM_fps(std::numeric_limits<double>::quiet_NaN());
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    for (auto set :
        { &StreamSettings::setM_height, &StreamSettings::setM_width, &StreamSettings::setM_bandwidth,
            &StreamSettings::setM_quality, &StreamSettings::setM_keyFrameInterval })
        (fields.*set)(kNotSet);
    fields.setM_fps(kNotSet);
}

void VideoStreamSettings_setMode(
    ScriptObject* self, int32_t p_width, int32_t p_height, double p_fps, MethodEnv*)
{
    StreamSettings fields(self);
    fields.setM_width(bounded(p_width, 1, 1920));
    fields.setM_height(bounded(p_height, 1, 1920));
    double fps = p_fps;
    if (std::isnan(fps) || (fps < 0 && fps != kNotSet))
        fps = 0;
    fields.setM_fps(fps > 60 ? 60 : fps);
}

void VideoStreamSettings_setQuality(ScriptObject* self, int32_t p_bandwidth, int32_t p_quality, MethodEnv*)
{
    StreamSettings fields(self);
    fields.setM_bandwidth(p_bandwidth < kNotSet ? 0 : p_bandwidth);
    fields.setM_quality(p_quality < kNotSet ? 0 : p_quality > 100 ? 100 : p_quality);
}

void VideoStreamSettings_setKeyFrameInterval(ScriptObject* self, int32_t p_keyFrameInterval, MethodEnv*)
{
    StreamSettings(self).setM_keyFrameInterval(bounded(p_keyFrameInterval, 1, 300));
}

String* VideoStreamSettings_get_codec(ScriptObject*, MethodEnv* env)
{
    BodyScope s(env);
    return s.core()->internStringLatin1("Sorenson");
}

// --- H264VideoStreamSettings -----------------------------------------------------------

void H264VideoStreamSettings_construct(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    H264Settings fields(self);
    fields.setM_profile(s.core()->internStringLatin1("baseline"));
    fields.setM_level(s.core()->internStringLatin1("2.1"));
}

String* H264VideoStreamSettings_get_codec(ScriptObject*, MethodEnv* env)
{
    BodyScope s(env);
    return s.core()->internStringLatin1("H264Avc");
}

// The profile is checked before the level; both are kept as given.
void H264VideoStreamSettings_setProfileLevel(
    ScriptObject* self, String* p_profile, String* p_level, MethodEnv* env)
{
    BodyScope s(env);
    if (!p_profile)
        s.toplevel()->throwTypeError(kNullReference);
    String* profile = p_profile->toLowerCase();
    if (!profile->equalsLatin1("baseline") && !profile->equalsLatin1("main"))
        s.toplevel()->throwArgumentError(kNotAnAcceptedValue, s.core()->internStringLatin1("profile"));
    if (!p_level)
        s.toplevel()->throwTypeError(kNullReference);
    if (!isH264Level(p_level))
        s.toplevel()->throwArgumentError(kNotAnAcceptedValue, s.core()->internStringLatin1("level"));
    H264Settings fields(self);
    fields.setM_profile(p_profile);
    fields.setM_level(p_level);
}

// --- MicrophoneEnhancedOptions ---------------------------------------------------------

void MicrophoneEnhancedOptions_construct(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    EnhancedOptions fields(self);
    fields.setM_mode(s.core()->internStringLatin1("fullDuplex"));
    fields.setM_echoPath(128);
    fields.setM_nlp(true);
    fields.setM_isVoiceDetected(-1);
}

// Values the voice processing does not know are ignored, not refused.
void MicrophoneEnhancedOptions_set_mode(ScriptObject* self, String* p_mode, MethodEnv*)
{
    if (p_mode && isOneOf(p_mode, kEnhancedModes))
        EnhancedOptions(self).setM_mode(p_mode);
}

void MicrophoneEnhancedOptions_set_echoPath(ScriptObject* self, int32_t p_echoPath, MethodEnv*)
{
    if (p_echoPath == 128 || p_echoPath == 256)
        EnhancedOptions(self).setM_echoPath(p_echoPath);
}

// The device's gain control is not offered.
bool MicrophoneEnhancedOptions_get_autoGain(ScriptObject*, MethodEnv*)
{
    return false;
}

void MicrophoneEnhancedOptions_set_autoGain(ScriptObject*, bool, MethodEnv*)
{
}

} // namespace tvmplus
