#include "shell/win/FrmHotInfo.h"

#include "settings/win/Pictures.h"

namespace glimra {

namespace {
enum TControlId : int {
    kImage1 = 100,
    kLabel1,
    kLabel2,
    kLabel3,
    kLabel4,
    kLabel5,
    kLabel6,
    kLabel7,
    kLabel8,
    kLabel9,
    kLabel10,
    kImage2,
};

constexpr COLORREF kKeyColor = RGB(0, 0, 255);
constexpr int kTextLeft = 56;
} // namespace

Tfrm_HotInfo::Tfrm_HotInfo(HWND owner)
    : TDialogForm(owner, {L"Tfrm_HotInfo", "Glimra 처음 시작 알림", 389, 271, true}),
      Image1(AddProgramIcon(kImage1, 14, 14)),
      Label1(Add<TLabel>(kLabel1, TRect96{kTextLeft, 16, 0, 0}, "Glimra를 처음 실행하셨습니다..")),
      Label2(Add<TLabel>(kLabel2, TRect96{kTextLeft, 34, 0, 0}, "기본 단축키는 ")),
      Label3(Add<TLabel>(kLabel3, TRect96{kTextLeft, 34, 0, 0}, "F8")),
      Label4(Add<TLabel>(kLabel4, TRect96{kTextLeft, 34, 0, 0}, "키로 설정되어 있습니다.")),
      Label5(Add<TLabel>(kLabel5, TRect96{kTextLeft, 62, 0, 0},
                         "창을 감추고 싶을때는 F8키를 누르고, 다시 보이게 하려면")),
      Label6(Add<TLabel>(kLabel6, TRect96{kTextLeft, 80, 0, 0}, "F8키를 다시 누르시면 됩니다.")),
      Label7(Add<TLabel>(kLabel7, TRect96{kTextLeft, 106, 0, 0},
                         "기본적으로 [메신저 채팅창] 과 [익스플로어 인터넷 창] 을")),
      Label8(
          Add<TLabel>(kLabel8, TRect96{kTextLeft, 124, 0, 0}, "보이거나 감추도록 할 수 있습니다.")),
      Label9(Add<TLabel>(kLabel9, TRect96{kTextLeft, 150, 0, 0},
                         "더 자세한 설정은 윈도우 트레이의 Glimra 아이콘을 ")),
      Label10(Add<TLabel>(kLabel10, TRect96{kTextLeft, 168, 0, 0}, "더블클릭 하시기 바랍니다.")),
      Image2(Add<TPicture>(kImage2,
                           TRect96{kTextLeft, 192, kTrayAreaSize.width, kTrayAreaSize.height},
                           &PaintTrayArea)),
      bntExit(AddExitButton(154, 240)) {
    Label3.SetFontStyle(TFontStyle::kBold);
    Label3.SetTextColor(kKeyColor);
    PlaceKeyLine();
}

void Tfrm_HotInfo::PlaceKeyLine() {
    PlaceAfter(Label2, Label3);
    PlaceAfter(Label3, Label4);
}

void Tfrm_HotInfo::DpiChanged() {
    PlaceKeyLine();
}

} // namespace glimra
