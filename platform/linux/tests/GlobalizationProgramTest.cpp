// Locale-aware text end to end: the globalisation movie (HostGlobalization,
// tests/globalscript/HostGlobal.decl) played by the main program with
// LANG=de_DE.UTF-8. Its script asks for the user's current locale
// (LocaleID.DEFAULT): a "sorting" Collator orders six German words as
// German does (a before ä at the same letter, Ö after B, ß as ss), a
// StringTools upper-cases them (ß to SS), both report de-DE and noError,
// and the list shows in a field of the embedded font. A NumberFormatter and
// a CurrencyFormatter of the same locale write 1234567.891 and 1234.5 EUR
// the German way and read them back, shown in a second field; a
// DateTimeFormatter writes a fixed Date in the long styles in the zone of
// TZ. Every frame
// equals the same run repainted whole.
#include "platform/linux/tests/ProgramFrames.h"
#include "platform/linux/tests/ProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace linuxhost::globalizationprogram {
namespace {

constexpr int kFrames = 3;

TEST(GlobalizationProgramTest, TheCurrentLocaleSortsAndUpperCasesTheList)
{
    const std::string dir
        = std::filesystem::temp_directory_path().string() + "/vh-globalization-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    // The user's locale as the shell's environment gives it, and nothing
    // that would stand before LANG.
    const std::string program = std::string("env -u LC_ALL -u LC_MESSAGES LANG=de_DE.UTF-8 ") + VH_PARLOUR;
    const ProgramRun run = runProgramAt(program.c_str(),
        "--frames " + std::to_string(kFrames) + wholeBeside(dir + "/whole") + " --out " + dir + "/dirty "
            + VH_GLOBALIZATION_MOVIE);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("collator de-DE noError\n"
                              "sorted apfel \xC3\x84pfel Birne \xC3\x96l stra\xC3\x9F"
                              "e Zebra\n"
                              "compare noError\n"
                              "upper APFEL \xC3\x84PFEL BIRNE \xC3\x96L STRASSE ZEBRA\n"
                              "stringTools de-DE noError\n"),
        std::string::npos)
        << run.output;
    const std::string frames = dir + "/dirty";
    EXPECT_GT(darkPixelsIn(frames, 1, 10, 20, 240, 30), 50) << "the list in its field";
    EXPECT_GT(darkPixelsIn(frames, 1, 250, 20, 60, 30), 10) << "its last word, whole";
    EXPECT_EQ(darkPixelsIn(frames, 1, 0, 55, 320, 25), 0) << "nothing below the field's line";
    EXPECT_EQ(framesDifferingFromWhole(frames, dir + "/whole", kFrames), "");
    std::filesystem::remove_all(dir);
}

TEST(GlobalizationProgramTest, TheCurrentLocaleFormatsAndParsesNumbers)
{
    const std::string dir
        = std::filesystem::temp_directory_path().string() + "/vh-numbers-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    const std::string program
        = std::string("env -u LC_ALL -u LC_MESSAGES LANG=de_DE.UTF-8 TZ=UTC ") + VH_PARLOUR;
    const ProgramRun run = runProgramAt(program.c_str(),
        "--frames " + std::to_string(kFrames) + wholeBeside(dir + "/whole") + " --out " + dir + "/dirty "
            + VH_GLOBALIZATION_MOVIE);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("number 1.234.567,891 de-DE noError\n"
                              "parsed 1234567.891 noError\n"
                              "currency 1.234,50\xC2\xA0\xE2\x82\xAC EUR noError\n"
                              "amount 1234.5 \xE2\x82\xAC noError\n"
                              "date 1. Januar 2027 um 12:00:00 UTC noError\n"),
        std::string::npos)
        << run.output;
    const std::string frames = dir + "/dirty";
    EXPECT_GT(darkPixelsIn(frames, 1, 10, 100, 240, 30), 50) << "the numbers in their field";
    EXPECT_EQ(framesDifferingFromWhole(frames, dir + "/whole", kFrames), "");
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace linuxhost::globalizationprogram
