#pragma once
// One tab page of a form: it builds its own controls on the host window the form gives it and
// keeps their handlers and whatever they need. The form only knows it through these calls.
#include <string>

#include "platform/Window.h"

namespace glimra {

class TFormPage {
public:
    TFormPage() = default;
    TFormPage(const TFormPage&) = delete;
    TFormPage& operator=(const TFormPage&) = delete;
    virtual ~TFormPage() = default;

    // The tab's text.
    virtual std::string Caption() const = 0;
    // Builds the page's controls on host, which the form owns and places; called once.
    virtual void Create(TWindow& host) = 0;
    // Shows what the model holds in the controls: once the options are loaded, and when the
    // page is built after that (the form builds its pages when it is first shown).
    virtual void ShowOptions() {}
    // The form's DPI changed: the controls are placed again already; the page remakes what it
    // drew or loaded at the old DPI (images, icons).
    virtual void DpiChanged() {}
    // The user closes the form: the page may tell the user what is wrong before it goes (never
    // called when the session ends, when nobody may be asked anything).
    virtual void UserClosing() {}
    // Every close, save or hide of the form, the user's or not: the page writes back into its
    // model what only its controls hold, before the form saves. Nobody is asked anything here.
    virtual void Closing() {}
};

} // namespace glimra
