#include "shell/win/FrmInfo.h"

#include <initializer_list>

namespace glimra {

namespace {
enum TControlId : int {
    kImage1 = 100,
    kLabel1,
    kLabel2,
    kLabel3,
    kLabel8,
    kLabel9,
    kMemo1,
};

constexpr const char* kMakerMail = "help@glimra.co.kr";

std::string JoinLines(std::initializer_list<std::string> lines) {
    std::string text;
    for (const std::string& line : lines) {
        if (!text.empty())
            text += "\r\n";
        text += line;
    }
    return text;
}
} // namespace

std::string HelpText(const std::string& homePageAddress) {
    return JoinLines({
        " 1. 라이센스 ------------------",
        "",
        "  Glimra는 무료로 쓰는 프로그램(프리웨어)입니다. 개인은 물론",
        "  회사, 관공서, 학교 어디에서나 돈을 내지 않고 쓰실 수 있습니다.",
        "  개발자의 동의 없이 자유롭게 복사하여 다른 분께 나누어",
        "  드리셔도 됩니다.",
        "",
        " 2. Glimra 프로그램이란? ------------------",
        "",
        "  Glimra는 열려 있는 메신저 채팅창과 인터넷 익스플로어 창,",
        "  그리고 지정해 둔 특정 프로그램의 창을 키보드 단축키 하나로",
        "  감추거나 다시 보이게 해 주는 프로그램입니다.",
        "",
        " 3. 기본 사용법 ------------------",
        "",
        "  기본 단축키는 F8 키입니다. 메신저 채팅창이 열려 있을 때",
        "  F8 키를 누르면 채팅창이 감춰지고, F8 키를 한 번 더 누르면",
        "  감춰졌던 채팅창이 다시 나타납니다.",
        "",
        "  Glimra는 실행되는 동안 윈도우 트레이(화면 오른쪽 아래 시계",
        "  옆)에 아이콘으로 머물러 있습니다. 이 아이콘을 더블클릭하면",
        "  설정 화면이 열립니다.",
        "",
        "    [설정 화면 설명]",
        "",
        "  - 메신저 채팅창 감추기 : MSN, 네이트온, 버디버디, 다음, 타키,",
        "    스카이프 등 Glimra가 알고 있는 메신저의 채팅창을 감춥니다.",
        "    [채팅창 + 메인창 감추기]를 고르면 메신저의 메인창도 함께",
        "    감춥니다.",
        "  - 동영상 플레이어 감추기 : 곰플레이어, 윈도우 미디어",
        "    플레이어, KMPlayer 등의 창을 감춥니다.",
        "  - 인터넷 익스플로어 모든창 감추기 : 열려 있는 인터넷",
        "    익스플로어 창을 모두 감춥니다.",
        "  - 사운드 볼륨 음소거 시키기 : 창을 감추는 동안 소리를",
        "    꺼 둡니다.",
        "  - 지정 프로그램 감추기 : [추가] 버튼으로 실행 파일(*.exe)을",
        "    골라 두면 그 프로그램의 창도 함께 감춥니다.",
        "  - 윈도우 타이틀 감추기 : 목록에 넣어 둔 문자가 제목에 들어",
        "    있는 창을 모두 감춥니다.",
        "  - 단축키 : 창을 감추고 보이게 할 키를 고릅니다. [Ctrl +]에",
        "    표시하면 Ctrl 키와 함께 눌러야 동작합니다.",
        "  - 마우스 좌표(0,0) 감지 : 마우스를 화면 왼쪽 맨 위 구석으로",
        "    옮기면 창을 감추고, 다시 옮겨 오면 보이게 합니다.",
        "  - 창을 보일때 [바탕화면 보임] : 감췄던 창을 바탕화면에",
        "    원래대로 다시 보여 줍니다.",
        "  - 창을 보일때 [작업표시줄에 보임] : 감췄던 창을 최소화한",
        "    채로 작업표시줄에만 돌려 놓습니다.",
        "  - 윈도우 시작시 자동 실행 : [환경설정] 탭에서 표시해 두면",
        "    윈도우가 시작될 때 Glimra도 함께 실행됩니다.",
        "",
        " 4. 프로그램 지원 ------------------",
        "",
        "  프로그램을 쓰시다가 오류를 발견하셨거나 더 있었으면 하는",
        "  기능이 있으면 언제든지 홈페이지에 남겨 주세요. 보내 주신",
        "  의견은 다음 버전에 반영하도록 노력하겠습니다.",
        "",
        "  홈페이지 : " + homePageAddress,
        "  전자우편 : " + std::string(kMakerMail),
    });
}

Tfrm_info::Tfrm_info(HWND owner, const TWebPageLink& homePage, TOpenWebPage openWebPage)
    : TDialogForm(owner, {L"Tfrm_info", "정보", 466, 382}), Image1(AddProgramIcon(kImage1, 14, 14)),
      Label1(Add<TLabel>(kLabel1, TRect96{56, 14, 0, 0}, "Glimra v1.7")),
      Label2(Add<TLabel>(kLabel2, TRect96{56, 32, 0, 0},
                         "만든곳 : Glimra 개발팀 (엽기, 깜찍 아이디어 프로그램)")),
      Label3(Add<TLabel>(kLabel3, TRect96{56, 50, 0, 0},
                         "Copyright (C) 2006 Glimra 개발팀. All rights reserved.")),
      Label8(Add<TLabel>(kLabel8, TRect96{56, 68, 0, 0}, "홈페이지 : ")),
      Label9(Add<TLinkLabel>(kLabel9, TRect96{56, 68, 0, 0}, homePage.caption)),
      Memo1(Add<TEdit>(kMemo1, TRect96{12, 94, 442, 248}, TEdit::TKind::kReadOnlyMemo)),
      bntExit(AddExitButton(372, 350)), homePageAddress_(homePage.address),
      openWebPage_(std::move(openWebPage)) {
    Label1.SetFontStyle(TFontStyle::kBold);
    Label9.OnClick = [this] { Label9Click(); };
    Memo1.SetText(HelpText(homePage.address));
    PlaceAfter(Label8, Label9);
}

void Tfrm_info::DpiChanged() {
    PlaceAfter(Label8, Label9);
}

void Tfrm_info::Label9Click() {
    if (openWebPage_)
        openWebPage_(homePageAddress_);
}

} // namespace glimra
