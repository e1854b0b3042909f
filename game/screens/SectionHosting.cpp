// game/screens/SectionHosting.cpp: the section screens' slide-in, cover and
// error lines (SectionHosting.h).
#include "game/screens/SectionHosting.h"
#include "game/core/GameLog.h"
#include "game/core/ScriptCalls.h"
#include "game/screens/ScreenFields.h"
#include "game/screens/ScreenGuards.h"
#include "gen/game/GameMembers.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"

#include <cmath>

namespace tvmplus::game {

namespace sectionhosting {

using game::screenfields::isSet;

// Slides a section's clip into its container and takes it out again, working on the section's own
// clip, container, gameObj and coverPiece fields. addSectionToContainer puts the clip one screen
// width to the side and gives it a cover strip; stepSectionSlide then moves it towards x 0 a step
// per call and, on arrival, has dropCoverPiece remove the strip. Leaving the container does not
// touch the cover, so that is a separate call. Script errors while adding or removing are logged
// and not passed on.
bool contains(Toplevel* t, Atom container, Atom clip)
{
    return call(t, container, "contains", { clip }) == kTrueAtom;
}

} // namespace sectionhosting

// Direction 1 starts the clip on the right, -1 on the left; 0 leaves its x alone and makes no
// cover.
void addSectionToContainer(ScriptObject* self, double direction)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    guarded(
        [&] {
            // Adding a clip that is already a child would move it to the front, so it is checked
            // first.
            const Atom container = get(t, me, gamelib::members::any::container);
            const Atom clip = get(t, me, gamelib::members::any::clip);
            if (sectionhosting::isSet(container) && sectionhosting::isSet(clip)
                && !sectionhosting::contains(t, container, clip))
                call(t, container, "addChild", { clip });
            const Atom module = get(t, me, gamelib::members::any::gameObj);
            const double distance = numberOf(t, get(t, module, gamelib::members::GameModule::maxScreenWidth));
            if (direction == 1)
                set(t, clip, "x", number(t, distance));
            else if (direction == -1)
                set(t, clip, "x", number(t, -distance));
            // A section has at most one cover, and an existing one is kept.
            if (sectionhosting::isSet(get(t, me, gamelib::members::any::coverPiece)) || direction == 0)
                return;
            // The cover stands just beyond the edge the clip comes from.
            const Atom cover = construct(t, "vexa.display.MovieClip");
            const Atom graphics = get(t, cover, "graphics");
            // Opaque black, 200 wide and 320 high.
            call(t, graphics, "beginFill", { number(t, 0), number(t, 1) });
            call(t, graphics, "drawRect", { number(t, 0), number(t, 0), number(t, 200), number(t, 320) });
            call(t, graphics, "endFill");
            // x is within the clip. For direction 1 the strip ends at the left edge, the side that
            // leads as the clip moves left: an edge of -40 gives x -240, covering -240 to -40. For
            // -1 it begins at the right edge.
            if (direction == 1)
                set(t, cover, "x",
                    number(
                        t, numberOf(t, get(t, module, gamelib::members::GameModule::OFFSCREEN_LEFT)) - 200));
            else if (direction == -1)
                set(t, cover, "x", get(t, module, gamelib::members::GameModule::OFFSCREEN_RIGHT));
            set(t, me, gamelib::members::any::coverPiece, cover);
            // As a child of the clip the cover travels with the slide and needs no steps of its
            // own.
            call(t, clip, "addChild", { cover });
        },
        [&](const ScriptException& e) {
            logError(
                t, join(t, { textAtom(t, "Error adding subscreen to container: "), errorMessage(t, e) }));
        });
}

void removeSectionFromContainer(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    guarded(
        [&] {
            const Atom container = get(t, me, gamelib::members::any::container);
            const Atom clip = get(t, me, gamelib::members::any::clip);
            // removeChild throws for a clip that is not inside, hence the check.
            if (sectionhosting::isSet(container) && sectionhosting::isSet(clip)
                && sectionhosting::contains(t, container, clip))
                call(t, container, "removeChild", { clip });
        },
        [&](const ScriptException& e) {
            logError(
                t, join(t, { textAtom(t, "Error removing subscreen from container: "), errorMessage(t, e) }));
        });
}

void stepSectionSlide(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    const Atom clip = get(t, self->toAtom(), gamelib::members::any::clip);
    const double x = numberOf(t, get(t, clip, "x"));
    // Zero means at rest, so further calls cost nothing and leave the cover alone.
    if (x == 0)
        return;
    // Signed, so one formula serves both sides: 568 goes to 284, then 142, and -568 to -284. The
    // eleventh step starts about 0.55 away and snaps to 0.
    const double d = 0 - x;
    set(t, clip, "x", number(t, x + d * 0.5));
    // The distance before this frame's step decides.
    if (std::fabs(d) <= 1) {
        set(t, clip, "x", number(t, 0));
        dropCoverPiece(self);
    }
}

// Does nothing without a cover, so it can be called at any time, also before the slide has ended.
void dropCoverPiece(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom cover = get(t, me, gamelib::members::any::coverPiece);
    if (!sectionhosting::isSet(cover))
        return;
    call(t, get(t, cover, "graphics"), "clear");
    // The parent is normally the section's clip, but a cover already detached has none.
    const Atom parent = get(t, cover, "parent");
    if (sectionhosting::isSet(parent))
        call(t, parent, "removeChild", { cover });
    set(t, me, gamelib::members::any::coverPiece, kNullAtom);
}

} // namespace tvmplus::game
