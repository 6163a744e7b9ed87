#pragma once
// The settings window's "만든곳" page: the program, its version and its maker.
#include <string>

#include "common/win/Handles.h"
#include "platform/FormPage.h"
#include "settings/win/WebPageLink.h"

namespace glimra {

class TAboutPage final : public TFormPage {
public:
    // versionText: of "version.ini"; homePage: the maker's page that the last line links to.
    TAboutPage(std::string versionText, TWebPageLink homePage, TOpenWebPage openPage);

    std::string Caption() const override { return "만든곳"; }
    void Create(TWindow& host) override;
    void DpiChanged() override;

private:
    std::string versionText_;
    TWebPageLink homePage_;
    TOpenWebPage openPage_;
    TWindow* host_ = nullptr;
    TIconHolder programIcon_;
};

} // namespace glimra
