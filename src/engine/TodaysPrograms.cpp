#include "engine/TodaysPrograms.h"

namespace glimra {

namespace {

constexpr TTodaysGroup kMessengers{"메신저", true};
constexpr TTodaysGroup kMedia{"동영상·음악", true};
// Off until asked for: a browser holds the user's work as often as anything to hide.
constexpr TTodaysGroup kBrowsers{"웹 브라우저", false};

constexpr TTodaysGroup kGroups[] = {kMessengers, kMedia, kBrowsers};

// One row per program; every path is tried as it stands once its variables are expanded.
constexpr const char* kKakaoExe[] = {"kakaotalk.exe"};
constexpr const char* kKakaoAt[] = {
    "%ProgramFiles(x86)%\\Kakao\\KakaoTalk\\KakaoTalk.exe",
    "%ProgramFiles%\\Kakao\\KakaoTalk\\KakaoTalk.exe",
};
constexpr const char* kLineExe[] = {"line.exe"};
constexpr const char* kLineAt[] = {
    "%LOCALAPPDATA%\\LINE\\bin\\LineLauncher.exe",
    "%ProgramFiles(x86)%\\LINE\\bin\\LineLauncher.exe",
    "%ProgramFiles%\\LINE\\bin\\LineLauncher.exe",
};
constexpr const char* kTelegramExe[] = {"telegram.exe"};
constexpr const char* kTelegramAt[] = {
    "%APPDATA%\\Telegram Desktop\\Telegram.exe",
    "%ProgramFiles%\\Telegram Desktop\\Telegram.exe",
};
constexpr const char* kDiscordExe[] = {"discord.exe", "discordptb.exe", "discordcanary.exe"};
constexpr const char* kDiscordAt[] = {
    "%LOCALAPPDATA%\\Discord\\app.ico",
    "%LOCALAPPDATA%\\Discord\\Update.exe",
};
constexpr const char* kSlackExe[] = {"slack.exe"};
constexpr const char* kSlackAt[] = {
    "%LOCALAPPDATA%\\slack\\slack.exe",
    "%ProgramFiles%\\Slack\\slack.exe",
};
constexpr const char* kTeamsExe[] = {"teams.exe", "ms-teams.exe"};
constexpr const char* kTeamsAt[] = {
    "%LOCALAPPDATA%\\Microsoft\\Teams\\current\\Teams.exe",
    "%LOCALAPPDATA%\\Microsoft\\Teams\\Update.exe",
};
constexpr const char* kPotPlayerExe[] = {"potplayermini64.exe", "potplayermini.exe",
                                         "potplayer64.exe", "potplayer.exe"};
constexpr const char* kPotPlayerAt[] = {
    "%ProgramFiles%\\DAUM\\PotPlayer\\PotPlayerMini64.exe",
    "%ProgramFiles(x86)%\\DAUM\\PotPlayer\\PotPlayerMini.exe",
    "%ProgramFiles%\\Kakao\\PotPlayer\\PotPlayerMini64.exe",
};
constexpr const char* kVlcExe[] = {"vlc.exe"};
constexpr const char* kVlcAt[] = {
    "%ProgramFiles%\\VideoLAN\\VLC\\vlc.exe",
    "%ProgramFiles(x86)%\\VideoLAN\\VLC\\vlc.exe",
};
constexpr const char* kSpotifyExe[] = {"spotify.exe"};
constexpr const char* kSpotifyAt[] = {
    "%APPDATA%\\Spotify\\Spotify.exe",
};
constexpr const char* kChromeExe[] = {"chrome.exe"};
constexpr const char* kChromeAt[] = {
    "%ProgramFiles%\\Google\\Chrome\\Application\\chrome.exe",
    "%ProgramFiles(x86)%\\Google\\Chrome\\Application\\chrome.exe",
    "%LOCALAPPDATA%\\Google\\Chrome\\Application\\chrome.exe",
};
constexpr const char* kEdgeExe[] = {"msedge.exe"};
constexpr const char* kEdgeAt[] = {
    "%ProgramFiles(x86)%\\Microsoft\\Edge\\Application\\msedge.exe",
    "%ProgramFiles%\\Microsoft\\Edge\\Application\\msedge.exe",
};
constexpr const char* kWhaleExe[] = {"whale.exe"};
constexpr const char* kWhaleAt[] = {
    "%ProgramFiles%\\Naver\\Naver Whale\\Application\\whale.exe",
    "%ProgramFiles(x86)%\\Naver\\Naver Whale\\Application\\whale.exe",
    "%LOCALAPPDATA%\\Naver\\Naver Whale\\Application\\whale.exe",
};
constexpr const char* kFirefoxExe[] = {"firefox.exe"};
constexpr const char* kFirefoxAt[] = {
    "%ProgramFiles%\\Mozilla Firefox\\firefox.exe",
    "%ProgramFiles(x86)%\\Mozilla Firefox\\firefox.exe",
};

// The order of the settings page, group by group.
constexpr TTodaysProgram kPrograms[] = {
    {&kGroups[0], "카카오톡", "Check_KakaoTalk", kKakaoExe, kKakaoAt},
    {&kGroups[0], "라인", "Check_LINE", kLineExe, kLineAt},
    {&kGroups[0], "텔레그램", "Check_Telegram", kTelegramExe, kTelegramAt},
    {&kGroups[0], "디스코드", "Check_Discord", kDiscordExe, kDiscordAt},
    {&kGroups[0], "슬랙", "Check_Slack", kSlackExe, kSlackAt},
    {&kGroups[0], "팀즈", "Check_Teams", kTeamsExe, kTeamsAt},
    {&kGroups[1], "팟플레이어", "Check_PotPlayer", kPotPlayerExe, kPotPlayerAt},
    {&kGroups[1], "VLC", "Check_VLC", kVlcExe, kVlcAt},
    {&kGroups[1], "스포티파이", "Check_Spotify", kSpotifyExe, kSpotifyAt},
    {&kGroups[2], "크롬", "Check_Chrome", kChromeExe, kChromeAt},
    {&kGroups[2], "엣지", "Check_Edge", kEdgeExe, kEdgeAt},
    {&kGroups[2], "웨일", "Check_Whale", kWhaleExe, kWhaleAt},
    {&kGroups[2], "파이어폭스", "Check_Firefox", kFirefoxExe, kFirefoxAt},
};

} // namespace

std::span<const TTodaysGroup> TodaysGroups() {
    return kGroups;
}

std::span<const TTodaysProgram> TodaysPrograms() {
    return kPrograms;
}

bool TodaysProgramOn(const TEngineOptions& options, std::size_t row) {
    return row < options.TodaysPrograms.size() && options.TodaysPrograms[row];
}

bool IsTodaysProgramExe(const TEngineOptions& options, std::string_view foldedExe) {
    for (std::size_t row = 0; row < std::size(kPrograms); ++row) {
        if (!TodaysProgramOn(options, row))
            continue;
        for (const char* exe : kPrograms[row].exeNames)
            if (foldedExe == exe)
                return true;
    }
    return false;
}

} // namespace glimra
