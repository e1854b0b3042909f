// text/classic/natives/TextFieldRenderSettings.cpp: TextField's rendering
// settings, read and written in the node's TextRenderSettings record, which
// the glyph renderer takes at its next draw.
#include "text/classic/natives/TextFieldObject.h"

#include "player/core/CorePlayer.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/display/SObject.h"
#include "player/movie/ScriptPlayer.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/TvmCore.h"
#include "text/classic/RichEdit.h"
#include "text/classic/TextRenderSettings.h"

#include <algorithm>
#include <cmath>

namespace tvmplus {

namespace {

// Outside the range a value is clamped to it; NaN is kept as it is.
float clampedOrNaN(double value, double limit)
{
    // The limits are symmetric: with a limit of 200, 350 becomes 200 and -350 becomes -200, and an
    // infinity ends at the limit of its sign.
    return std::isnan(value) ? float(value) : float(std::clamp(value, -limit, limit));
}

// The root of the movie whose text the field shows: its override applies.
ScriptPlayer* rootMovieOf(RichEdit& field)
{
    // Climbs until a movie has no parent. A field without a movie gives null, so callers test the
    // result.
    ScriptPlayer* movie = field.movie();
    while (movie && movie->parentMovie())
        movie = movie->parentMovie();
    return movie;
}

} // namespace

// Answers the type in effect, not the one last set: the root movie's override and the version of
// the field's own movie both take part. A node without a settings record reads as "normal".
String* TextFieldObject::getAntiAliasType()
{
    RichEdit& f = field();
    const TextRenderSettings* settings = getTextRenderSettings(node());
    ScriptPlayer* root = rootMovieOf(f);
    const int32_t override
        = root ? movieTextSettings(*root).antiAliasOverride : MovieTextSettings::kNoOverride;
    const bool advanced = settings
        && settings->effectiveAntiAliasType(override, f.movieVersion()) == TextRenderSettings::kAdvanced;
    return core()->internStringLatin1(advanced ? "advanced" : "normal");
}

void TextFieldObject::setAntiAliasType(String* value)
{
    // Checked before field(), which may create a field, so a null argument leaves the node as it
    // was.
    toplevelOf()->checkNull(value, "antiAliasType");
    RichEdit& f = field();
    TextRenderSettings* settings = getTextRenderSettings(node());
    if (!settings)
        return;
    // No text is refused here: anything but "advanced" selects the normal type.
    settings->antiAliasType
        = value->equalsLatin1("advanced") ? TextRenderSettings::kAdvanced : TextRenderSettings::kNormal;
    invalidate();
    // The type and grid fit setters lay the text out again from its start as well as redrawing;
    // thickness and sharpness only redraw.
    f.relayoutFrom(0, 0);
}

String* TextFieldObject::getGridFitType()
{
    // Called for its effect alone: the node must show a field before its settings record is looked
    // up.
    field();
    const TextRenderSettings* settings = getTextRenderSettings(node());
    CorePlayer* player = corePlayer();
    // The effective fit is asked for with a null Saffron when there is no player. Without a record
    // the answer is "pixel".
    const int32_t fit = settings ? settings->effectiveGridFitType(player ? player->getSaffron() : nullptr)
                                 : TextRenderSettings::kGridPixel;
    return core()->internStringLatin1(fit == TextRenderSettings::kGridPixel ? "pixel"
            : fit == TextRenderSettings::kGridSubpixel                      ? "subpixel"
                                                                            : "none");
}

void TextFieldObject::setGridFitType(String* value)
{
    toplevelOf()->checkNull(value, "gridFitType");
    RichEdit& f = field();
    TextRenderSettings* settings = getTextRenderSettings(node());
    if (!settings)
        return;
    // Any text other than "pixel" and "subpixel" selects no grid fitting and raises nothing.
    settings->gridFitType = value->equalsLatin1("pixel") ? TextRenderSettings::kGridPixel
        : value->equalsLatin1("subpixel")                ? TextRenderSettings::kGridSubpixel
                                                         : TextRenderSettings::kGridNone;
    invalidate();
    f.relayoutFrom(0, 0);
}

double TextFieldObject::getThickness()
{
    field();
    const TextRenderSettings* settings = getTextRenderSettings(node());
    // The record holds a float, so script may read back a slightly different number: 0.1 returns
    // as about 0.100000001.
    return settings ? double(settings->thickness) : 0;
}

void TextFieldObject::setThickness(double value)
{
    field();
    if (TextRenderSettings* settings = getTextRenderSettings(node()))
        settings->thickness = clampedOrNaN(value, 200);
    invalidate();
}

double TextFieldObject::getSharpness()
{
    field();
    const TextRenderSettings* settings = getTextRenderSettings(node());
    return settings ? double(settings->sharpness) : 0;
}

void TextFieldObject::setSharpness(double value)
{
    field();
    // Without a record the value is dropped, yet the node is still invalidated. With one, 500 is
    // stored as 400.
    if (TextRenderSettings* settings = getTextRenderSettings(node()))
        settings->sharpness = clampedOrNaN(value, 400);
    invalidate();
}

} // namespace tvmplus
