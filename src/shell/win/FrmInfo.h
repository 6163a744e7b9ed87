#pragma once
// The help window of the tray menu: who makes the program, a link to the maker's home page, and
// the help text.
#include <functional>
#include <string>
#include <windows.h>

#include "settings/win/DialogForm.h"
#include "settings/win/WebPageLink.h"

namespace glimra {

class Tfrm_info : public TDialogForm {
public:
    Tfrm_info(HWND owner, const TWebPageLink& homePage, TOpenWebPage openWebPage);

    TPicture& Image1;
    TLabel& Label1;
    TLabel& Label2;
    TLabel& Label3;
    TLabel& Label8;
    TLinkLabel& Label9;
    TEdit& Memo1;
    TButton& bntExit;

protected:
    void DpiChanged() override;

private:
    void Label9Click();

    std::string homePageAddress_;
    TOpenWebPage openWebPage_;
};

// The help text, its lines joined with CR LF; the home page is named in its last section.
std::string HelpText(const std::string& homePageAddress);

} // namespace glimra
