// game/progress/CookbookPage.cpp: one page of the cookbook. An ingredient
// page shows its picture, name, holiday and kind; a recipe page shows a
// special's texts, stars and logo, its recipe as a small order ticket
// flattened into one bitmap, the set-special button and the sign switch.
// The special pop-up shows a recipe page without a screen and without
// buttons. A blank or broken page holds none of the ticket's or logo's
// parts, so its end releases only what it made.
#include "gen/game/CookbookPage.h"
#include "game/core/GameLog.h"
#include "game/core/ScriptGuards.h"
#include "game/progress/AlbumParts.h"
#include "game/progress/BadgeParts.h"
#include "gen/game/GameMembers.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

#include <algorithm>
#include <cmath>

namespace tvmplus {

namespace progress_cookpage {

using album::Obj;

constexpr const char* kFood = "verodIred.data.FoodData";

// A thin view over the page's script object: it holds no page state of its own, and its accessors
// read the fields afresh on each call. Every method below builds one at its start, and a change
// made through one view is seen by the next.
struct RecipePage : Obj {
    explicit RecipePage(ScriptObject* self)
        : Obj(self)
    {
    }
    Obj module() const { return at(gamelib::members::any::gameObj); }
    Obj user() const { return module().at("userData"); }
    Obj data() const { return module().at(gamelib::members::GameModule::gameData); }
    Obj screen() const { return at(gamelib::members::any::screen); }
    Obj clip() const { return at(gamelib::members::any::clip); }
    // The press of the page's buttons: a touch on multi-touch devices.
    std::string_view pressType() const
    {
        // Listening and unlistening both ask here for the event name, so the two match only while
        // the module can still be read. That is why destroy clears gameObj after the buttons have
        // let go of their handlers.
        return module().truth(gamelib::members::GameModule::isMultiTouch) ? std::string_view("touchBegin")
                                                                          : std::string_view("mouseDown");
    }
    void kern(const Obj& field) const
    {
        // The format goes onto text already in the field, so callers set the text first and kern
        // it after.
        field.call("setTextFormat", { (*this)[gamelib::members::any::kernFormat] });
    }
    void pageBackground(double frame) const
    {
        // The background belongs to the screen's clip, not to the page, so a page without a screen
        // leaves it alone. Recipe pages ask for frame 1, ingredient pages for 2 and blank pages
        // for 3.
        if (!screen().null())
            screen().at(gamelib::members::any::clip).at("pagebg").frame(frame);
    }
};

bool food(Toplevel* t, std::string_view test, Atom item)
{
    // Asks one of the food class's static yes-or-no tests, given by name, about a single item.
    return album::truth(t, album::callStatic(t, kFood, test, { item }));
}

// A panel of the art sent to the frame of its ingredient; an ingredient the
// art has no frame for shows the first, logged.
Obj framedClip(Toplevel* t, std::string_view symbol, Atom name)
{
    const Obj clip(t, game::construct(t, symbol));
    // The label is looked up before the jump, so a name with no frame goes to the logged branch
    // and never reaches gotoAndStop.
    if (album::hasLabel(t, clip.me, name)) {
        clip.call("gotoAndStop", { name });
    } else {
        game::logError(t, game::join(t, { game::textAtom(t, "No clip frame for "), name }));
        clip.frame(1);
    }
    // The clip comes back without a parent; the caller scales it, places it and adds it where it
    // belongs.
    return clip;
}

void placed(const Obj& clip, double scale, double x, double y)
{
    clip.put("scaleX", scale);
    clip.put("scaleY", scale);
    clip.put("x", x);
    clip.put("y", y);
}

void push(Toplevel* t, Atom vector, Atom value)
{
    game::call(t, vector, "push", { value });
}

// The panels come off their parents and out of both lists.
void dropPanels(const RecipePage& p)
{
    Toplevel* t = p.t;
    for (const char* list : { gamelib::members::any::panelSubParts, gamelib::members::any::panelParts }) {
        const Atom parts = p[list];
        // A list already let go is skipped. This matters because buildTicket drops the panels once
        // the picture is drawn, and releaseTicket comes through here again at the page's end.
        if (atomIsNullOrUndefined(parts))
            continue;
        // Detaching takes a panel off its display parent but leaves the list as it is, so the
        // length and the indexes hold through the loop.
        for (double i = 0; i < album::lengthOf(t, parts); ++i)
            Obj(t, album::elementAt(t, parts, i)).detach();
        p.put(list, kNullAtom);
    }
    // On the second pass the holder is already null, so this relies on detach accepting an empty
    // Obj.
    p.at(gamelib::members::any::panelHolder).detach();
    p.put(gamelib::members::any::panelHolder, kNullAtom);
}

// The recipe as an order, its panels, and their one picture on the ticket.
void buildTicket(const RecipePage& p, const Obj& special)
{
    Toplevel* t = p.t;
    const Obj order(t, game::construct(t, "verodIred.data.CustomerOrder"));
    // Stored before the panels are made, because createOrderPanels takes no arguments and reads
    // the order from this field.
    p.put(gamelib::members::any::orderData, order.me);
    const Atom ingredients = special[gamelib::members::SpecialItem::ingredients];
    for (double i = 0; i < album::lengthOf(t, ingredients); ++i) {
        const Atom entry = album::elementAt(t, ingredients, i);
        const double n = album::lengthOf(t, entry);
        // The length of an entry decides what it is: two or more names make a section, a single
        // name is a topping, and an empty entry adds nothing.
        if (n > 1) {
            const auto name = [&](double k) {
                // A section takes four names, so short entries are filled with empty text: an
                // entry of "a" and "b" becomes addSection("a", "b", "", ""). Names past the fourth
                // are not read.
                return k < n ? t->core()->atomToString(album::elementAt(t, entry, k))->toAtom()
                             : game::textAtom(t, "");
            };
            order.call(gamelib::members::CustomerOrder::addSection, { name(0), name(1), name(2), name(3) });
        } else if (n == 1) {
            order.call(gamelib::members::CustomerOrder::addTopping,
                { t->core()->atomToString(album::elementAt(t, entry, 0))->toAtom() });
        }
    }
    const Obj ticket(t, game::construct(t, "ticketMC"));
    p.put(gamelib::members::any::ticketClip, ticket.me);
    ticket.at("number_txt").putText("text", "");
    ticket.putBool("mouseEnabled", false);
    ticket.putBool("mouseChildren", false);
    // Fills panelHolder, panelParts and panelSubParts, which the steps below read back from the
    // page.
    p.call(gamelib::members::any::createOrderPanels);
    const Atom parts = p[gamelib::members::any::panelParts];
    // createOrderPanels leaves its panels hidden, and hidden panels would be missing from the
    // picture. The mixables need no such step, since they are never hidden themselves and show
    // with the panel they sit in.
    for (double i = 0; i < album::lengthOf(t, parts); ++i)
        Obj(t, album::elementAt(t, parts, i)).putBool("visible", true);
    // Drawn at the display's upscale so it stays sharp, shown at its inverse.
    const Obj holder = p.at(gamelib::members::any::panelHolder);
    const double u = p.module().num(gamelib::members::GameModule::upscaleAmount);
    // Rounded up so that a part pixel at the edge is not cut off, and held to at least 1 because a
    // bitmap cannot have a zero side. A width of 120.3 at an upscale of 1.5 gives 180.45, so 181
    // pixels.
    const double w = std::max(1.0, std::ceil(holder.num("width") * u));
    const double h = std::max(1.0, std::ceil(holder.num("height") * u));
    const Obj pixels(t,
        game::construct(t, "vexa.display.BitmapData",
            { album::number(t, w), album::number(t, h), kTrueAtom, album::number(t, 0) }));
    p.put(gamelib::members::any::ticketBMP, pixels.me);
    // Measured in the holder's own coordinates. The panels need not begin at its origin, so the
    // left and top edges are needed both for drawing and for placing the result.
    const Obj r(t, holder.call("getBounds", { holder.me }));
    const double rx = r.num("x"), ry = r.num("y");
    // Scales by u, then shifts the top left edge of the bounds to pixel 0,0. With u = 2 and rx =
    // -5, the point x = -5 lands at 2 * -5 + 10 = 0; without the shift, whatever lies left of or
    // above the origin would be cut off.
    const Atom matrix = game::construct(t, "vexa.geom.Matrix",
        { album::number(t, u), album::number(t, 0), album::number(t, 0), album::number(t, u),
            album::number(t, -u * rx), album::number(t, -u * ry) });
    pixels.call("drawWithQuality",
        { holder.me, matrix, kNullAtom, kNullAtom, kNullAtom, kTrueAtom, game::textAtom(t, "high") });
    const Obj shown(
        t, game::construct(t, "vexa.display.Bitmap", { pixels.me, game::textAtom(t, "auto"), kTrueAtom }));
    shown.put("scaleX", 1 / u);
    shown.put("scaleY", 1 / u);
    // Drawing ignores the holder's own position, so it is added back here together with the edge
    // the matrix took away. The picture then sits where the live panels would have stood on the
    // ticket.
    shown.put("x", rx + holder.num("x"));
    shown.put("y", ry + holder.num("y"));
    ticket.call("addChild", { shown.me });
    p.put(gamelib::members::any::ticketBitmap, shown.me);
    // The panels served only as the source of the picture. They may go only now, after the drawing
    // and after the last reading of the holder's position.
    dropPanels(p);
    p.clip().call("addChild", { ticket.me });
    // The resting place for a page in the pop-up. On other recipe pages updateLayout sets x again,
    // while y stays as given here.
    ticket.put("x", 154.0);
    ticket.put("y", 127.0);
}

void releaseTicket(const RecipePage& p)
{
    const Obj shown = p.at(gamelib::members::any::ticketBitmap);
    if (!shown.null()) {
        // The shown bitmap is taken down and parted from its pixels before they are disposed of
        // below, so nothing on display still points at them.
        shown.detach();
        shown.put("bitmapData", kNullAtom);
        p.put(gamelib::members::any::ticketBitmap, kNullAtom);
    }
    const Obj pixels = p.at(gamelib::members::any::ticketBMP);
    if (!pixels.null()) {
        pixels.call("dispose");
        p.put(gamelib::members::any::ticketBMP, kNullAtom);
    }
    p.at(gamelib::members::any::ticketClip).detach();
    p.put(gamelib::members::any::ticketClip, kNullAtom);
    // After a finished build the panels are already gone and this finds nothing; it matters for a
    // ticket whose building stopped before its own dropPanels.
    dropPanels(p);
    p.put(gamelib::members::any::orderData, kNullAtom);
}

bool hasChild(const Obj& clip, std::string_view name)
{
    // Tests the clip before the child, so it can be asked about a page that has no clip, or one
    // whose art lacks the named button.
    return !clip.null() && !atomIsNullOrUndefined(clip[name]);
}

} // namespace progress_cookpage

using album::Obj;
using progress_cookpage::RecipePage;

void CookbookPage_construct(ScriptObject* self, MovieClipObject* p_gameObj, ScriptObject* p_screen,
    MovieClipObject* p_container, double p_specialIndex, String* p_ingredientTag, bool p_isInPopup,
    MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    const RecipePage p(self);
    Toplevel* t = p.t;
    // The module, the screen, the text format and the pop-up flag are all stored before either
    // setup method runs, because those methods take only the container and read the rest from the
    // page.
    p.put(gamelib::members::any::gameObj, p_gameObj ? p_gameObj->toAtom() : kNullAtom);
    p.put(gamelib::members::any::screen, p_screen ? p_screen->toAtom() : kNullAtom);
    const Atom format = game::construct(t, "vexa.text.TextFormat");
    game::set(t, format, "kerning", kTrueAtom);
    p.put(gamelib::members::any::kernFormat, format);
    p.putBool(gamelib::members::CookbookPage::isInPopup, p_isInPopup);
    const Atom container = p_container ? p_container->toAtom() : kNullAtom;
    // The ingredient tag alone chooses the kind of page. With a tag the special index is ignored;
    // without one the index is used, and -1 stands for a blank page.
    if (!p_ingredientTag) {
        p.putBool(gamelib::members::any::isSpecial, true);
        p.put(gamelib::members::CookbookPage::specialIndex, p_specialIndex);
        p.call(gamelib::members::CookbookPage::setupSpecialPage, { container });
    } else {
        p.put(gamelib::members::CookbookPage::ingredientTag, p_ingredientTag->toAtom());
        p.putBool(gamelib::members::any::isSpecial, false);
        p.call(gamelib::members::CookbookPage::setupIngredientPage, { container });
    }
    // Comes last because it moves the clips the setup made and reads the isSpecial and isBlankPage
    // flags set on the way.
    p.call(gamelib::members::any::updateLayout);
}

void CookbookPage_setupIngredientPage(ScriptObject* self, MovieClipObject* p_container, MethodEnv*)
{
    const RecipePage p(self);
    Toplevel* t = p.t;
    const Obj clip(t, game::construct(t, "menu_cookbook_ingredient_page"));
    p.put(gamelib::members::any::clip, clip.me);
    p.pageBackground(2);
    const Atom tag = p[gamelib::members::CookbookPage::ingredientTag];
    const Obj user = p.user();
    const double i
        = album::toNumber(t, user.at(gamelib::members::UserData::toppingIndexes).call("indexOf", { tag }));
    const Obj title = clip.at("title_txt");
    title.put("text",
        i < 0 ? game::textAtom(t, "???")
              : album::elementAt(t, user[gamelib::members::UserData::toppingNames], i));
    p.kern(title);
    // Fitted after the kerning, so the measuring is done on the text in its final format.
    album::fitText(t, title.me, title["text"]);
    const double month = album::toNumber(t,
        album::callStatic(
            t, progress_cookpage::kFood, gamelib::members::FoodData::getHolidayForItem, { tag }));
    const Obj icon = clip.at("holiday");
    const Obj holidayText = clip.at("holiday_txt");
    // 0 and 13 both count as no holiday, as does an answer that is not a number. NaN needs its own
    // test because it equals nothing; without it NaN would be used as a frame number.
    if (month == 0 || month == 13 || std::isnan(month)) {
        icon.call("stop");
        icon.putBool("visible", false);
        holidayText.putText("text", "");
    } else {
        // The frame is set before any measuring below, since the icon's width can differ from
        // frame to frame.
        icon.frame(month);
        holidayText.put("text",
            Obj(t, p.data().call(gamelib::members::GameData::getHolidayName, { album::number(t, month) }))
                .call("toUpperCase"));
        // The text moves right by half the icon plus 3, then the icon goes 5 to the left of the
        // centred words, so the order matters. With text at 50, field width 100, words 60 wide and
        // an icon of 20, the text moves to 63, the words begin at 83 and the icon goes to 58,
        // ending at 78.
        holidayText.put("x", holidayText.num("x") + icon.num("width") / 2 + 3);
        icon.put("x",
            (holidayText.num("x") + holidayText.num("width") / 2) - holidayText.num("textWidth") / 2
                - icon.num("width") - 5);
    }
    const Obj picture = progress_cookpage::framedClip(t, "newtopping_topping", tag);
    // On an ingredient page logoClip holds this picture, and destroy releases it by that name.
    // Recipe pages use logoBMP and logoBitmap instead.
    p.put(gamelib::members::CookbookPage::logoClip, picture.me);
    progress_cookpage::placed(picture, 0.6, 97, 133);
    clip.call("addChild", { picture.me });
    picture.put("cacheAsBitmapMatrix",
        game::construct(t, "vexa.geom.Matrix",
            { album::number(t, 1.6), album::number(t, 0), album::number(t, 0), album::number(t, 1.6) }));
    picture.putBool("cacheAsBitmap", true);
    picture.putBool("mouseEnabled", false);
    picture.putBool("mouseChildren", false);
    const Obj kind = clip.at("type_txt");
    kind.put("htmlText",
        game::join(t,
            { game::textAtom(t, "<font color=\"#676767\">Type: </font><font color=\"#BD5D5D\">"),
                album::callStatic(
                    t, progress_cookpage::kFood, gamelib::members::FoodData::getIngredientTypeLabel, { tag }),
                game::textAtom(t, "</font>") })
            ->toAtom());
    p.kern(kind);
    // The clip joins the container only once it is filled. Without a container the page is still
    // complete, held in its clip field.
    if (p_container)
        game::call(t, p_container->toAtom(), "addChild", { clip.me });
}

void CookbookPage_setupSpecialPage(ScriptObject* self, MovieClipObject* p_container, MethodEnv*)
{
    const RecipePage p(self);
    Toplevel* t = p.t;
    const Obj user = p.user();
    const double index = p.num(gamelib::members::CookbookPage::specialIndex);
    // Used at each of the three ways out of this method, so blank and broken pages reach the
    // container as well as full ones.
    const auto addToContainer = [&](const Obj& clip) {
        if (p_container)
            game::call(t, p_container->toAtom(), "addChild", { clip.me });
    };
    // No special to show: the art depends on whether the player has any specials at all. Leaving
    // here means no logo, ticket or button handler is made.
    if (index == -1) {
        const char* symbol = album::truth(t, user.call(gamelib::members::UserData::hasAnySpecials))
            ? "menu_cookbook_recipe_blankpage"
            : "menu_cookbook_recipe_nopage";
        const Obj clip(t, game::construct(t, symbol));
        p.put(gamelib::members::any::clip, clip.me);
        p.pageBackground(3);
        p.putBool(gamelib::members::CookbookPage::isBlankPage, true);
        addToContainer(clip);
        return;
    }
    const Obj clip(t, game::construct(t, "menu_cookbook_recipe_page"));
    p.put(gamelib::members::any::clip, clip.me);
    p.pageBackground(1);
    p.putBool(gamelib::members::CookbookPage::isBlankPage, false);
    const Atom at = album::number(t, index);
    const Obj special(t, p.data().call(gamelib::members::GameData::getSpecial, { at }));
    if (special.null()) {
        game::logError(t, game::join(t, { game::textAtom(t, "ERROR: Bad special: "), at }));
        // The clip is hidden but still kept and added, so that updateLayout and destroy find it as
        // usual. The page does not count as blank; its ticket and logo fields simply stay empty.
        clip.putBool("visible", false);
        addToContainer(clip);
        return;
    }
    const auto text = [&](const char* field, Atom value) {
        const Obj f = clip.at(field);
        f.put("text", value);
        p.kern(f);
    };
    text("title_txt", special["title"]);
    text("bonus_txt", special.call(gamelib::members::SpecialItem::getBonusString));
    text("from_txt", user.call(gamelib::members::UserData::getSpecialCustomerName, { at }));
    text("served_txt",
        t->core()->atomToString(user.call(gamelib::members::UserData::getSpecialsServed, { at }))->toAtom());
    const double stars = album::toNumber(t, user.call(gamelib::members::UserData::getSpecialStars, { at }));
    for (int n = 1; n <= 5; ++n)
        clip.at("star" + std::to_string(n)).putBool("visible", stars >= n);
    // The logo is made fresh for the page, and is the page's to dispose of;
    // a logo that could not be made leaves none.
    const Obj logo(t, p.data().call(gamelib::members::GameData::getSpecialLogo, { at }));
    p.put(gamelib::members::CookbookPage::logoBMP, logo.me);
    if (!logo.null()) {
        const Obj shown(
            t, game::construct(t, "vexa.display.Bitmap", { logo.me, game::textAtom(t, "auto"), kTrueAtom }));
        // Undoes the display's upscale and then shrinks to 0.57: an upscale of 2 gives 0.5 * 0.57
        // = 0.285.
        const double scale = 1 / p.module().num(gamelib::members::GameModule::upscaleAmount) * 0.57;
        progress_cookpage::placed(shown, scale, 12, 35);
        clip.call("addChild", { shown.me });
        p.put(gamelib::members::CookbookPage::logoBitmap, shown.me);
    }
    progress_cookpage::buildTicket(p, special);
    const Obj button = clip.at("special_btn");
    const bool inMenu = !p.screen().null() && p.screen().truth(gamelib::members::any::inMenu);
    // The current special is tested first, so it shows its mark on frame 1 even without a screen
    // or in the menu. The button gets a handler only in the last branch, where there is a screen
    // outside the menu and another special is current.
    if (user.num(gamelib::members::UserData::currentSpecial) == index) {
        button.frame(1);
    } else if (p.screen().null() || inMenu) {
        button.call("stop");
        button.putBool("visible", false);
    } else {
        button.frame(2);
        button.listen(p.pressType(), game::method(t, p.me, gamelib::members::CookbookPage::clickSetSpecial));
    }
    // Comes after the branches above so that it overrides them: in the pop-up the button is hidden
    // whichever frame it was given.
    if (p.truth(gamelib::members::CookbookPage::isInPopup))
        button.putBool("visible", false);
    const Obj toggle = clip.at("toggle");
    // The switch appears only when the player owns the bonus and the page is on a screen, outside
    // both the pop-up and the menu. Frame 1 is the sign shown, frame 2 the sign put away, as in
    // clickSignToggle.
    if (album::truth(t, user.call(gamelib::members::UserData::hasBonus, { game::textAtom(t, "specialsign") }))
        && !p.screen().null() && !p.truth(gamelib::members::CookbookPage::isInPopup) && !inMenu) {
        toggle.frame(user.num(gamelib::members::UserData::showSpecialSign) == 1 ? 1 : 2);
        toggle.listen(p.pressType(), game::method(t, p.me, gamelib::members::CookbookPage::clickSignToggle));
    } else {
        toggle.frame(1);
        toggle.putBool("visible", false);
    }
    addToContainer(clip);
}

void CookbookPage_createOrderPanels(ScriptObject* self, MethodEnv*)
{
    const RecipePage p(self);
    Toplevel* t = p.t;
    const Obj holder(t, album::newClip(t));
    p.put(gamelib::members::any::panelHolder, holder.me);
    const Atom parts = badgeparts::vectorOf(t, "vexa.display.MovieClip");
    const Atom subParts = badgeparts::vectorOf(t, "vexa.display.MovieClip");
    p.put(gamelib::members::any::panelParts, parts);
    p.put(gamelib::members::any::panelSubParts, subParts);
    const Obj order = p.at(gamelib::members::any::orderData);
    const Atom cookies = order[gamelib::members::any::cookies];
    const double n = album::lengthOf(t, cookies);
    // The number of cookies sets the columns for the whole ticket: one stands at 31, two at 14 and
    // 46, three at 3, 31 and 59. Ice creams and drops use the same columns by their own index, so
    // each lines up with its cookie.
    const double step = n == 2 ? 32 : 28;
    const double first = n == 2 ? 14 : n > 2 ? 3 : 31;
    const auto column = [&](double i) { return first + step * i; };
    const auto panel = [&](const char* symbol, Atom name, double x, double y) {
        const Obj clip = progress_cookpage::framedClip(t, symbol, name);
        progress_cookpage::placed(clip, 0.61, x, y);
        // Hidden until buildTicket shows the whole list just before drawing.
        clip.putBool("visible", false);
        progress_cookpage::push(t, parts, clip.me);
        holder.call("addChild", { clip.me });
    };
    for (double i = 0; i < n; ++i)
        panel("ticket_panel_cookie", album::elementAt(t, cookies, i), column(i), 179);
    const Atom mixables = order[gamelib::members::CustomerOrder::mixables];
    for (double j = 0; j < album::lengthOf(t, mixables); ++j) {
        const Obj clip
            = progress_cookpage::framedClip(t, "ticket_panel_mixable", album::elementAt(t, mixables, j));
        progress_cookpage::placed(clip, 1.23, 0, 16);
        progress_cookpage::push(t, subParts, clip.me);
        // Mixable j goes inside panel j. This is right only because the list holds nothing but
        // cookie panels at this point, so this loop must stay ahead of the ones below. A mixable
        // with no cookie panel stays in subParts without a parent and is not drawn. Inside a panel
        // scaled to 0.61, its own 1.23 comes out at about 0.75.
        if (j < album::lengthOf(t, parts))
            Obj(t, album::elementAt(t, parts, j)).call("addChild", { clip.me });
    }
    const Atom icecreams = order[gamelib::members::CustomerOrder::icecreams];
    for (double k = 0; k < album::lengthOf(t, icecreams); ++k)
        panel("ticket_panel_icecream", album::elementAt(t, icecreams, k), column(k), 147);
    const Atom toppings = order[gamelib::members::CustomerOrder::toppings];
    // Decides the height of a long drop: it goes down to 56.5 when the order has ordinary drops
    // too, which stand at 29, and otherwise takes 31.
    const bool ordinaryDrops
        = album::truth(t, order.call(gamelib::members::CustomerOrder::hasAnyStandardPlaceables));
    for (double l = 0; l < album::lengthOf(t, toppings); ++l) {
        const Atom topping = album::elementAt(t, toppings, l);
        if (progress_cookpage::food(t, gamelib::members::any::isLongDrop, topping))
            panel("ticket_panel_placeable", topping, 31, ordinaryDrops ? 56.5 : 31);
        else
            panel(progress_cookpage::food(t, gamelib::members::FoodData::isSyrup, topping)
                    ? "ticket_panel_syrup"
                    : "ticket_panel_topping",
                topping, 44, 125.5 - 23 * l);
    }
    const Atom drops = order[gamelib::members::CustomerOrder::drops];
    for (double m = 0; m < album::lengthOf(t, drops); ++m) {
        const Atom drop = album::elementAt(t, drops, m);
        // An empty drop is skipped but keeps its column, because m still moves on. With two
        // cookies and the drops "" and "x", "x" stands at 46, over the second cookie.
        if (atomIsNullOrUndefined(drop) || t->core()->equals(drop, game::textAtom(t, "")) == kTrueAtom)
            continue;
        panel("ticket_panel_placeable", drop, column(m), 29);
    }
    // The offset goes on the holder, not on the panels; buildTicket reads it back when it places
    // the finished picture.
    holder.put("x", p[gamelib::members::any::ticketPanelOffsetX]);
    holder.put("y", p[gamelib::members::any::ticketPanelOffsetY]);
}

void CookbookPage_updateLayout(ScriptObject* self, MethodEnv*)
{
    const RecipePage p(self);
    Toplevel* t = p.t;
    const Obj clip = p.clip();
    // There is no clip once destroy has run, so a late layout call ends here.
    if (clip.null())
        return;
    // Ingredient and blank pages move as a whole. A recipe page keeps its clip in place and moves
    // the parts inside it instead.
    if (!p.truth(gamelib::members::any::isSpecial) || p.truth(gamelib::members::CookbookPage::isBlankPage)) {
        clip.put("x", album::coordX(t, 0, 14, 23));
        return;
    }
    // In the pop-up the parts keep the places the setup gave them.
    if (p.truth(gamelib::members::CookbookPage::isInPopup))
        return;
    const auto place = [&](const Obj& part, double a, double b, double c) {
        // Missing parts are passed over: a page whose special was bad has neither ticket nor logo,
        // but its other parts are still placed.
        if (!part.null())
            game::guarded([&] { part.put("x", album::coordX(t, a, b, c)); });
    };
    place(clip.at("special_btn"), 4, 17, 27);
    place(clip.at("toggle"), 4, 17, 27);
    place(clip.at("specialbg_stretch"), 4, 30, 51);
    place(p.at(gamelib::members::any::ticketClip), 154, 182, 205);
    place(p.at(gamelib::members::CookbookPage::logoBitmap), 12, 26, 35);
}

void CookbookPage_clickSetSpecial(ScriptObject* self, EventObject*, MethodEnv*)
{
    const RecipePage p(self);
    Toplevel* t = p.t;
    album::playSound(t, p.module().me, "waiter_bell.wav");
    const Obj user = p.user();
    // Stored before populateCookbookLinks is called below, so the screen rebuilds its links with
    // the new choice already in place.
    user.put(gamelib::members::UserData::currentSpecial, p[gamelib::members::CookbookPage::specialIndex]);
    const Obj screen = p.screen();
    if (!screen.null())
        screen.putBool(gamelib::members::CookbookScreen::anyChanges, true);
    const Obj button = p.clip().at("special_btn");
    // Gives the button the look the setup gives a current special and ends its listening, so a
    // second press does not ring the bell and run this again.
    button.frame(1);
    button.putBool("mouseEnabled", false);
    button.unlisten(p.pressType(), game::method(t, p.me, gamelib::members::CookbookPage::clickSetSpecial));
    if (screen.null())
        return;
    screen.call(gamelib::members::CookbookScreen::populateCookbookLinks, { kFalseAtom, kFalseAtom });
    // The lesson about setting a special has just been carried out, so it is marked as learned and
    // taken down before the next one may be shown.
    if (badgeparts::textIs(t, screen.me, gamelib::members::any::whichContextTraining, "setspecial")) {
        user.call(gamelib::members::UserData::setTrained, { game::textAtom(t, "setspecial") });
        screen.call(gamelib::members::any::removeContextTraining);
    }
    // The follow-up lesson is marked as learned as soon as it is shown, so later presses find it
    // done and do not show it again.
    if (!screen.truth(gamelib::members::any::inMenu)
        && !album::truth(
            t, user.call(gamelib::members::UserData::hasTrained, { game::textAtom(t, "bonusspecial") }))) {
        screen.call(gamelib::members::any::showContextTraining, { game::textAtom(t, "bonusspecial") });
        user.call(gamelib::members::UserData::setTrained, { game::textAtom(t, "bonusspecial") });
    }
}

void CookbookPage_clickSignToggle(ScriptObject* self, EventObject*, MethodEnv*)
{
    const RecipePage p(self);
    album::playSound(p.t, p.module().me, "press_machine_button.wav");
    const Obj user = p.user();
    // Anything other than 1 counts as off, so the first press on an unset value turns the sign on.
    // The value is kept as the number 1 or 0, and the frame follows it as 1 or 2.
    const double shown = user.num(gamelib::members::UserData::showSpecialSign) == 1 ? 0 : 1;
    user.put(gamelib::members::UserData::showSpecialSign, shown);
    p.clip().at("toggle").frame(shown == 1 ? 1 : 2);
    if (!p.screen().null())
        p.screen().putBool(gamelib::members::CookbookScreen::anyChanges, true);
}

void CookbookPage_destroy(ScriptObject* self, MethodEnv*)
{
    const RecipePage p(self);
    Toplevel* t = p.t;
    const Obj clip = p.clip();
    // The two kinds of page own different things: a recipe page its ticket, logo pixels and button
    // handlers, an ingredient page only its picture.
    if (p.truth(gamelib::members::any::isSpecial)) {
        progress_cookpage::releaseTicket(p);
        const Obj logo = p.at(gamelib::members::CookbookPage::logoBitmap);
        if (!logo.null()) {
            // The same order as in releaseTicket: the bitmap lets go of the pixels first, then
            // they are disposed of.
            logo.detach();
            logo.put("bitmapData", kNullAtom);
            p.put(gamelib::members::CookbookPage::logoBitmap, kNullAtom);
        }
        const Obj pixels = p.at(gamelib::members::CookbookPage::logoBMP);
        if (!pixels.null()) {
            pixels.call("dispose");
            p.put(gamelib::members::CookbookPage::logoBMP, kNullAtom);
        }
        // Blank pages may have no such button, and pressType needs the module, so both are checked
        // first. The handler may never have been added, or clickSetSpecial may already have
        // removed it; removing it again changes nothing.
        if (progress_cookpage::hasChild(clip, "special_btn") && !p.module().null())
            clip.at("special_btn")
                .unlisten(
                    p.pressType(), game::method(t, p.me, gamelib::members::CookbookPage::clickSetSpecial));
        if (progress_cookpage::hasChild(clip, "toggle") && !p.module().null())
            clip.at("toggle").unlisten(
                p.pressType(), game::method(t, p.me, gamelib::members::CookbookPage::clickSignToggle));
    } else {
        p.at(gamelib::members::CookbookPage::logoClip).detach();
        p.put(gamelib::members::CookbookPage::logoClip, kNullAtom);
    }
    // The clip and the links to the module and screen go last, because the steps above still reach
    // the buttons and the press type through them.
    clip.detach();
    p.put(gamelib::members::any::clip, kNullAtom);
    p.put(gamelib::members::any::gameObj, kNullAtom);
    p.put(gamelib::members::any::screen, kNullAtom);
}

} // namespace tvmplus
