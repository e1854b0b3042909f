// media/sound/natives/SoundTransformObject.h
//
// SoundTransformObject: the native half of vexa.media.SoundTransform, five
// Numbers stored as given (no range is enforced); pan is a view of them. Code that plays sound
// reads them as a SoundXform of hundredths and hands one out as a new
// SoundTransform, through the two functions below.
#pragma once

#include "media/sound/SoundXform.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"

namespace tvmplus {

class Toplevel;

class SoundTransformObject final : public ScriptObject {
public:
    using ScriptObject::ScriptObject;

    // A new SoundTransform of toplevel's platform library holding xform.
    static SoundTransformObject* create(Toplevel* toplevel, const SoundXform& xform);
    SoundXform toXform() const { return soundTransformToXform(m_values); }

    // --- Natives (declaration order) ----------------------------------------------
    double getVolume() const { return m_values.volume; }
    void setVolume(double value) { m_values.volume = value; }
    double getLeftToLeft() const { return m_values.leftToLeft; }
    void setLeftToLeft(double value) { m_values.leftToLeft = value; }
    double getLeftToRight() const { return m_values.leftToRight; }
    void setLeftToRight(double value) { m_values.leftToRight = value; }
    double getRightToRight() const { return m_values.rightToRight; }
    void setRightToRight(double value) { m_values.rightToRight = value; }
    double getRightToLeft() const { return m_values.rightToLeft; }
    void setRightToLeft(double value) { m_values.rightToLeft = value; }
    // 0 while either cross term mixes; else read from the left term alone.
    double getPan() const;
    // Left at -1, right at 1, each side the root of 1 -+ panning (the
    // power of both sides together stays that of the centre); the
    // channels are not mixed across.
    void setPan(double panning);

private:
    SoundTransformValues m_values;
};

class SoundTransformClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;
    using InstanceType = SoundTransformObject;
};

} // namespace tvmplus
