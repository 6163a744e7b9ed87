/*
 * Builds the page from a picture, a bold title, fixed lines of text and a link. The picture's
 * callback draws the icon held at the time of painting, so a change of DPI only has to replace
 * that icon. Create must run before DpiChanged, which uses the host stored there.
 */
#include "settings/win/AboutPage.h"

#include "platform/Controls.h"
#include "settings/win/Pictures.h"

namespace glimra {

namespace {

enum TControlId : int {
    kAboutIcon = 1051,
    kLblTitle,
    kAboutText, // and the lines after it
};

constexpr COLORREF kDarkBlue = RGB(0, 0, 128);

} // namespace

TAboutPage::TAboutPage(std::string versionText, TWebPageLink homePage, TOpenWebPage openPage)
    : versionText_(std::move(versionText)), homePage_(std::move(homePage)),
      openPage_(std::move(openPage)) {}

void TAboutPage::Create(TWindow& host) {
    host_ = &host;
    programIcon_.reset(LoadProgramIcon(host.Scale(32)));
    // The callback captures this, so the page must live as long as the picture can paint.
    host.Add<TPicture>(kAboutIcon, TRect96{16, 16, 32, 32}, [this](HDC dc, const RECT& r, int) {
        PaintIcon(programIcon_.get(), dc, r);
    });
    auto& title = host.Add<TLabel>(kLblTitle, TRect96{60, 18}, "Glimra v" + versionText_);
    title.SetFontStyle(TFontStyle::kBold);
    title.SetTextColor(kDarkBlue);

    struct TLine {
        int top;
        const char* text;
    };
    static const TLine lines[] = {
        {38, "만든곳 : Glimra 개발팀"},
        {54, "Copyright (C) 2006-2026 Glimra. All rights reserved."},
        {96, "글림라 [Glimra] :"},
        {112, "  1. (명) 번쩍이는 빛. 잠깐 비추고 사라지는 것."},
        {128, "  2. (명) 눈 깜짝할 사이에 화면을 정리해 주는 프로그램."},
        {170, "이 프로그램은 곤란한 상황(?) 을 슬기롭게(?) 대처하기"},
        {186, "위해 탄생된 프로그램 입니다."},
        {222, "물론, 이 프로그램은 완전 무료이며 혹시나 발생될지 모르는"},
        {238, "(예 : 상사에게 걸렸을시 -_-..) 불상사에 대해 제작사는"},
        {254, "전혀!! 책임을 지지 않습니다.  ^^"},
        {296, "엽기, 깜찍 아이디어 프로그램 무한 제공!!"},
    };
    // Ids count up from kAboutText: the eleven lines take 1053 to 1063 and the link 1064, so
    // another line of text moves the link's id.
    int id = kAboutText;
    for (const TLine& line : lines)
        host.Add<TLabel>(id++, TRect96{16, line.top}, line.text);
    // The label shows the caption, while a click passes on the address.
    host.Add<TLinkLabel>(id, TRect96{16, 314}, homePage_.caption).OnClick = [this] {
        openPage_(homePage_.address);
    };
}

void TAboutPage::DpiChanged() {
    programIcon_.reset(LoadProgramIcon(host_->Scale(32)));
}

} // namespace glimra
