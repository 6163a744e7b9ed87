#pragma once
// A read-only rich-text display: lines appended at the end, each in one colour and at most one
// effect, web addresses shown as links whose clicks are reported, and updates that can be
// batched so that a run of appends repaints once.
#include <functional>
#include <string>
#include <windows.h>
#include <richedit.h>

#include "platform/Controls.h"

namespace glimra {

enum class TTextEffect { kNone, kBold, kItalic, kUnderline, kStrikeOut };

class TRichEdit : public TControl {
public:
    // No border, no tab stop, word wrap, a vertical scroll bar that is always there (so rows do
    // not re-wrap when it would come or go), white, links detected.
    TRichEdit(TWindow& parent, int id, const TRect96& bounds);

    // Adds utf8 and a line break at the end, in colour (0x00BBGGRR) and effect. The text is
    // taken as characters, never as rich-text markup.
    void AppendLine(const std::string& utf8, COLORREF colour, TTextEffect effect);
    // Rows as shown: each wrapped row counts, an empty last row does not (so the break that
    // ends the last line adds nothing, and an empty control holds 0).
    int RowCount() const;
    void Clear();
    void ScrollToBottom();
    void SetBackground(COLORREF colour);

    // Between the outermost BeginUpdate and its EndUpdate the control does not repaint; EndUpdate
    // repaints once if anything changed. Pairs nest.
    void BeginUpdate();
    void EndUpdate();
    class TUpdate {
    public:
        explicit TUpdate(TRichEdit& edit) : edit_(edit) { edit_.BeginUpdate(); }
        ~TUpdate() { edit_.EndUpdate(); }
        TUpdate(const TUpdate&) = delete;
        TUpdate& operator=(const TUpdate&) = delete;

    private:
        TRichEdit& edit_;
    };

    // A click on a link, with the link's text; fired when the button goes up over it.
    std::function<void(const std::string& url)> OnLinkClick;
    bool Notify(const NMHDR& header, LRESULT& result) override;

protected:
    // Face and size only: a new font for the whole control would make every line plain.
    void ApplyFont() override;

private:
    std::string TextRange(const CHARRANGE& range) const;

    int updates_ = 0;
    bool changedInUpdate_ = false;
};

} // namespace glimra
