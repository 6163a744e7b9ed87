#pragma once
// The notice of the first start: which key hides and shows the windows, and where the settings
// are. It always names F8, the key every first start has.
#include <windows.h>

#include "settings/win/DialogForm.h"

namespace glimra {

class Tfrm_HotInfo : public TDialogForm {
public:
    explicit Tfrm_HotInfo(HWND owner);

    TPicture& Image1;
    TLabel& Label1;
    TLabel& Label2;
    TLabel& Label3; // "F8" in blue bold, between Label2 and Label4
    TLabel& Label4;
    TLabel& Label5;
    TLabel& Label6;
    TLabel& Label7;
    TLabel& Label8;
    TLabel& Label9;
    TLabel& Label10;
    TPicture& Image2;
    TButton& bntExit;

protected:
    void DpiChanged() override;

private:
    void PlaceKeyLine();
};

} // namespace glimra
