// game/save/tests/SeasonTest.cpp: the save data's season and lobby answers:
// the month of a rank, the second year, the holiday month, the ribbon's days
// and the placed furniture.
#include "game/core/tests/GameMovieTest.h"

namespace tvmplus::gametest {
namespace {

// The tests share one started game, so whatever one test writes to the record is still there for
// the next; set each field a question depends on before asking it.
class SeasonTest : public GameMovieTest {
protected:
    SeasonTest()
        : GameMovieTest(GameStart::kOncePerSuite)
    {
    }
    Atom user() { return moduleField("userData"); }
    // Answers pass through atomToNumber, so a true or false arrives as 1 or 0.
    double ask(const char* method, std::initializer_list<Atom> args = {})
    {
        return m_t->core()->atomToNumber(game::call(m_t, user(), method, args));
    }
    Atom num(double value) { return game::number(m_t, value); }
};

TEST_F(SeasonTest, MonthsYearsAndTheHolidayFollowTheRank)
{
    // The rows fit five ranks to a month, starting in February: ranks 1 to 5 give 2, rank 6 gives
    // 3, rank 56 wraps to 1. The new year begins with the second February, not with January.
    const struct {
        double rank, month;
        bool newYear;
        double holiday;
    } cases[] = {
        { 1, 2, false, 0 }, // the first February has no holiday yet
        { 5, 2, false, 0 }, { 6, 3, false, 3 }, { 26, 7, false, 7 }, { 55, 12, false, 12 },
        { 56, 1, false, 1 }, { 60, 1, false, 1 }, { 61, 2, true, 2 }, // the second February has
    };
    ASSERT_EQ(inMovie([&] {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.rank);
            EXPECT_EQ(ask("getMonth", { num(c.rank) }), c.month);
            EXPECT_EQ(ask("isNewYear", { num(c.rank) }) != 0, c.newYear);
            // Set only after the questions above, which therefore ran with the previous row's
            // rank: for rank 6 the record still held 5, so an ignored argument would have answered
            // 2 instead of 3.
            game::set(m_t, user(), "myRank", num(c.rank));
            EXPECT_EQ(ask("getMonth"), c.month);
            // A negative rank counts as none given and falls back to myRank.
            EXPECT_EQ(ask("getMonth", { num(-3) }), c.month);
            EXPECT_EQ(ask("getHolidayMonth"), c.holiday);
        }
    }),
        "");
}

TEST_F(SeasonTest, TheRibbonLastsItsDaysAndPlacedPiecesAreInTheLobby)
{
    // A lastRibbon of 0 means no ribbon, even on day 1. One from day 4 holds through day 7 and is
    // gone on day 8; a day before it, such as 3, still counts as held.
    const struct {
        double lastRibbon, day;
        bool has;
    } ribbons[] = { { 0, 1, false }, { 4, 4, true }, { 4, 7, true }, { 4, 8, false }, { 4, 3, true } };
    ASSERT_EQ(inMovie([&] {
        for (const auto& r : ribbons) {
            SCOPED_TRACE(r.day);
            game::set(m_t, user(), "lastRibbon", num(r.lastRibbon));
            game::set(m_t, user(), "currentDay", num(r.day));
            EXPECT_EQ(game::call(m_t, user(), "hasRibbon") == kTrueAtom, r.has);
        }
        const Atom placements = game::construct(m_t, "Array");
        const Atom placement = game::construct(m_t, "Array");
        // The tag comes first in a placement, and the lobby's list is an array of such arrays.
        for (const Atom value : { game::textAtom(m_t, "furni_holi_jukebox"), num(3), num(0) })
            game::call(m_t, placement, "push", { value });
        game::call(m_t, placements, "push", { placement });
        game::set(m_t, user(), "lobbyPlacement", placements);
        const auto inLobby = [&](Atom tag) { return game::call(m_t, user(), "isFurniInLobby", { tag }); };
        EXPECT_EQ(inLobby(game::textAtom(m_t, "furni_holi_jukebox")), kTrueAtom);
        EXPECT_EQ(inLobby(game::textAtom(m_t, "furni_holi_table_large")), kFalseAtom);
        EXPECT_EQ(inLobby(kNullAtom), kFalseAtom);
        // The tag is the one found just above, so the false answer comes from the missing list,
        // which must give an answer and not an error.
        game::set(m_t, user(), "lobbyPlacement", kNullAtom);
        EXPECT_EQ(inLobby(game::textAtom(m_t, "furni_holi_jukebox")), kFalseAtom);
    }),
        "");
}

} // namespace
} // namespace tvmplus::gametest
