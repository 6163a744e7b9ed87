/*
 * Feeds made-up window lists, front window first, to the functions that offer running programs and
 * window titles, so no real desktop is needed. Windows come from one helper that builds an
 * acceptable window, and a test then spoils the field it is about. OfferedPrograms filters, folds,
 * sorts, marks and bounds the windows; AddChosenPrograms takes names chosen from such offers into
 * a list. OfferedTitles works from the same windows but with looser filters and without sorting.
 */
#include "settings/RunningPrograms.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace glimra {
namespace {

// A plain application window of a program, visible and titled.
TOnScreenWindow Shown(const std::string& exe, const std::string& title,
                      const std::string& cls = "AppWindow") {
    // Fields not set here, such as toolWindow and ours, keep their defaults, and tests switch them
    // on where needed.
    TOnScreenWindow window;
    window.className = cls;
    window.exeName = exe;
    // Without a program name the path is empty too, instead of a bare folder. "vlc.exe" gives
    // "c:\programs\vlc.exe".
    window.exePath = exe.empty() ? "" : "c:\\programs\\" + exe;
    window.title = title;
    window.visible = true;
    return window;
}

// Keeps the order of the offers, so a comparison also checks the sorting.
std::vector<std::string> NamesOf(const std::vector<TProgramOffer>& offers) {
    std::vector<std::string> names;
    for (const TProgramOffer& offer : offers)
        names.push_back(offer.exeName);
    return names;
}

TEST(RunningPrograms, OnlyOtherProgramsWithAWindowOnTheScreenAreOffered) {
    TOnScreenWindow hidden = Shown("hidden.exe", "hidden");
    hidden.visible = false;
    TOnScreenWindow tool = Shown("toolbar.exe", "palette");
    tool.toolWindow = true;
    // The name matches neither the settings program nor the updater, so only the ours flag can
    // keep this window out.
    TOnScreenWindow ours = Shown("renamed.exe", "Glimra 설정");
    ours.ours = true;
    const struct {
        const char* what;
        TOnScreenWindow window;
        bool offered;
    } cases[] = {
        {"an application window", Shown("KakaoTalk.exe", "카카오톡"), true},
        {"a folder window of the shell's program", Shown("explorer.exe", "문서", "CabinetWClass"),
         true},
        {"an invisible window", hidden, false},
        {"a tool window", tool, false},
        {"an untitled window", Shown("popup.exe", ""), false},
        {"a window titled only with blanks", Shown("popup.exe", "  \t"), false},
        {"a window whose program is unknown", Shown("", "Untitled"), false},
        {"the settings program", Shown("Ostrel.exe", "whatever"), false},
        {"the settings program, other case", Shown("OSTREL.EXE", "whatever"), false},
        {"the updater", Shown("Brambex.exe", "업데이트"), false},
        {"a window of this very process", ours, false},
        {"the desktop", Shown("explorer.exe", "Program Manager", "Progman"), false},
        {"the desktop's back layer", Shown("explorer.exe", "x", "WorkerW"), false},
        {"the taskbar", Shown("explorer.exe", "x", "Shell_TrayWnd"), false},
        {"a second taskbar", Shown("explorer.exe", "x", "Shell_SecondaryTrayWnd"), false},
        {"a desktop window of another shell", Shown("shell.exe", "x", "Progman"), false},
        {"Wine's notification area",
         Shown("explorer.exe", "Wine System Tray", "__winex11_standalone_tray"), false},
    };
    // One window per call and an empty list of known names: the count is 1 or 0 and tells directly
    // whether the window passed. The explorer.exe rows differ in class and title: a CabinetWClass
    // folder window is offered, the shell's own surfaces are not. "shell.exe" with class Progman
    // is refused as well, so the class decides and not the program's name.
    for (const auto& c : cases) {
        const std::vector<TProgramOffer> offers = OfferedPrograms({c.window}, {});
        EXPECT_EQ(offers.size(), c.offered ? 1u : 0u) << c.what;
    }
}

TEST(RunningPrograms, OneOfferPerProgramAsTheListFoldsNamesSortedWithTheFrontWindowsTitle) {
    TOnScreenWindow kakaoPopup = Shown("KakaoTalk.exe", "");
    // KakaoTalk appears three times: untitled, then titled, then in capitals. The untitled one is
    // filtered out before folding, so the second supplies spelling, title and path, and the third
    // is dropped as a repeat. Discord.exe wins over discord.exe in the same way, by being nearer
    // the front.
    const std::vector<TOnScreenWindow> frontFirst = {
        Shown("vlc.exe", "movie.mkv - VLC"), kakaoPopup,
        Shown("KakaoTalk.exe", "카카오톡"),  Shown("Discord.exe", "#general - Discord"),
        Shown("KAKAOTALK.EXE", "채팅방"),    Shown("discord.exe", "Discord Updater"),
    };
    const std::vector<TProgramOffer> offers = OfferedPrograms(frontFirst, {});
    EXPECT_EQ(NamesOf(offers),
              (std::vector<std::string>{"Discord.exe", "KakaoTalk.exe", "vlc.exe"}));
    // Stops the test here if the count is wrong, as the lines below index into the offers.
    ASSERT_EQ(offers.size(), 3u);
    EXPECT_EQ(offers[0].title, "#general - Discord");
    EXPECT_EQ(offers[1].title, "카카오톡") << "the front titled window, not the untitled pop-up";
    EXPECT_EQ(offers[1].exePath, "c:\\programs\\KakaoTalk.exe");
}

TEST(RunningPrograms, NamesOnTheListAreMarkedWhateverTheirCase) {
    const std::vector<TOnScreenWindow> frontFirst = {Shown("KakaoTalk.exe", "카카오톡"),
                                                     Shown("Telegram.exe", "Telegram"),
                                                     Shown("slack.exe", "Slack")};
    // "notepad.exe" is on the list but has no window, so it must not turn up as an offer.
    const std::vector<TProgramOffer> offers =
        OfferedPrograms(frontFirst, {"kakaotalk.exe", "notepad.exe", "SLACK.EXE"});
    ASSERT_EQ(offers.size(), 3u);
    EXPECT_TRUE(offers[0].listed) << offers[0].exeName;
    // The sorting ignores case, which gives KakaoTalk, slack, Telegram. By byte value the capital
    // T would put Telegram before slack, and this index would hold the wrong program.
    EXPECT_TRUE(offers[1].listed) << offers[1].exeName;
    EXPECT_FALSE(offers[2].listed) << offers[2].exeName;
}

TEST(RunningPrograms, TheOfferIsBoundedAndLongTitlesAreCutWhole) {
    std::vector<TOnScreenWindow> frontFirst;
    // Ten programs more than the limit, all with different names, so the bound and not the folding
    // shortens the result.
    for (size_t i = 0; i < kMaxOfferedPrograms + 10; ++i) {
        char name[16];
        // Padding to four digits makes the order by name equal the order of creation. "p0000.exe"
        // takes 9 characters and the terminating zero, which fits the buffer of 16.
        std::snprintf(name, sizeof(name), "p%04zu.exe", i);
        frontFirst.push_back(Shown(name, std::string(kMaxOfferTitleChars + 5, 'x')));
    }
    const std::vector<TProgramOffer> offers = OfferedPrograms(frontFirst, {});
    ASSERT_EQ(offers.size(), kMaxOfferedPrograms);
    EXPECT_EQ(offers.front().exeName, "p0000.exe");
    // The name ties the test to a limit of 256 offers, 0 to 255; another limit needs another name
    // here.
    EXPECT_EQ(offers.back().exeName, "p0255.exe");
    // The title is plain ASCII, so its size in bytes is also its number of characters.
    EXPECT_EQ(offers.front().title.size(), kMaxOfferTitleChars);

    // The limit counts characters, not bytes. In UTF-8 a Hangul syllable takes three bytes, so
    // "a카b" cut to 2 keeps 4 bytes and no syllable is split.
    const struct {
        std::string text;
        size_t maxChars;
        std::string cut;
    } cuts[] = {
        {"카카오톡", 2, "카카"}, {"a카b", 2, "a카"},  {"abc", 3, "abc"},
        {"abc", 5, "abc"},       {"카카오톡", 0, ""}, {"", 4, ""},
    };
    for (const auto& c : cuts)
        EXPECT_EQ(CutCharacters(c.text, c.maxChars), c.cut) << c.text << " " << c.maxChars;
}

TEST(RunningPrograms, ChosenNamesJoinTheListOnceEachInTheOrderChosen) {
    const struct {
        const char* what;
        std::vector<std::string> list;
        std::vector<std::string> chosen;
        // Bounds the whole list, not the number added: with two names present and a limit of 3,
        // "c.exe" still fits and "d.exe" is left out.
        size_t maxItems;
        std::vector<std::string> added;
        std::vector<std::string> after;
    } cases[] = {
        {"several ticked",
         {"a.exe"},
         {"Discord.exe", "KakaoTalk.exe"},
         10,
         {"Discord.exe", "KakaoTalk.exe"},
         {"a.exe", "Discord.exe", "KakaoTalk.exe"}},
        {"already listed in another case",
         {"kakaotalk.exe"},
         {"KakaoTalk.exe", "vlc.exe"},
         10,
         {"vlc.exe"},
         {"kakaotalk.exe", "vlc.exe"}},
        {"chosen twice (ticked and browsed)",
         {},
         {"vlc.exe", "VLC.EXE"},
         10,
         {"vlc.exe"},
         {"vlc.exe"}},
        {"an empty name", {}, {"", "x.exe"}, 10, {"x.exe"}, {"x.exe"}},
        {"a full list",
         {"a.exe", "b.exe"},
         {"c.exe", "d.exe"},
         3,
         {"c.exe"},
         {"a.exe", "b.exe", "c.exe"}},
        {"nothing chosen", {"a.exe"}, {}, 10, {}, {"a.exe"}},
    };
    for (const auto& c : cases) {
        // A copy, because AddChosenPrograms extends the list it is given and the case is const.
        std::vector<std::string> list = c.list;
        // Returns just the names that really went in, which leaves out empty names, those past the
        // limit and those already present in any case. A name added a moment earlier counts as
        // present, so "VLC.EXE" after "vlc.exe" is dropped.
        EXPECT_EQ(AddChosenPrograms(list, c.chosen, c.maxItems), c.added) << c.what;
        EXPECT_EQ(list, c.after) << c.what;
    }
}

TEST(RunningPrograms, TitlesOnTheScreenFrontFirstEachOnce) {
    TOnScreenWindow hidden = Shown("hidden.exe", "숨은 창");
    hidden.visible = false;
    TOnScreenWindow ours = Shown("Ostrel.exe", "Glimra 설정");
    ours.ours = true;
    // Unlike in the offer of programs, a tool window counts here, and so does a window whose
    // program is unknown.
    TOnScreenWindow tool = Shown("paint.exe", "도구");
    tool.toolWindow = true;
    const std::vector<TOnScreenWindow> frontFirst = {
        ours,
        Shown("excel.exe", "보고서.xlsx - Excel"),
        hidden,
        Shown("a.exe", ""),
        Shown("explorer.exe", "Program Manager", "Progman"),
        tool,
        Shown("b.exe", "보고서.xlsx - Excel"),
        Shown("", "주인 모를 창"),
    };
    // The Excel title belongs to two programs but appears once, at its frontmost place: repeats
    // are judged by the title alone.
    EXPECT_EQ(OfferedTitles(frontFirst),
              (std::vector<std::string>{"보고서.xlsx - Excel", "도구", "주인 모를 창"}));

    std::vector<TOnScreenWindow> many;
    // The numbers keep the titles distinct, so only the limit can shorten the list; the three
    // windows at the back fall away.
    for (size_t i = 0; i < kMaxOfferedTitles + 3; ++i)
        many.push_back(Shown("a.exe", "title " + std::to_string(i)));
    const std::vector<std::string> titles = OfferedTitles(many);
    ASSERT_EQ(titles.size(), kMaxOfferedTitles);
    EXPECT_EQ(titles.front(), "title 0");
}

} // namespace
} // namespace glimra
