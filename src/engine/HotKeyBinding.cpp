#include "engine/HotKeyBinding.h"

#include <cstdio>

#include "engine/KeyTable.h"

namespace glimra {

namespace {
constexpr const char* kNoticeTitle = "Glimra";

struct TModifierName {
    unsigned bit;
    const char* name;
};
constexpr TModifierName kModifierNames[] = {{2u, "Ctrl"}, {4u, "Alt"}, {1u, "Shift"}, {8u, "Win"}};
} // namespace

std::string HotKeyText(unsigned virtualKey, unsigned modifiers) {
    std::string text;
    for (const TModifierName& modifier : kModifierNames)
        if (modifiers & modifier.bit)
            text += std::string(modifier.name) + " + ";
    std::string name = VirtKeyToKeyName(virtualKey);
    if (name.empty()) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%02X", virtualKey);
        name = code;
    }
    return text + name;
}

std::string KeyHeldElsewhereNotice(unsigned virtualKey, unsigned modifiers) {
    return "단축키(" + HotKeyText(virtualKey, modifiers) +
           ")를 다른 프로그램이 사용하고 있습니다.\n그 프로그램이 키를 놓아주면 자동으로 다시 "
           "연결합니다.";
}

THotKeyBinding::THotKeyBinding(THotKeyPort& hotKey, TNoticePort& notices, TTimerSwitch& retryTimer)
    : hotKey_(hotKey), notices_(notices), retryTimer_(retryTimer) {}

void THotKeyBinding::Delete(int index) {
    hotKey_.Delete(index); // throws for a missing index, before anything changed here
    keys_.erase(keys_.begin() + index);
    // Dropping the key is only the first half of a rebinding: the notice state waits for the Add.
    if (keys_.empty())
        retryTimer_.SetEnabled(false);
}

void THotKeyBinding::Add(unsigned virtualKey, unsigned modifiers) {
    hotKey_.Add(virtualKey, modifiers);
    keys_.push_back({virtualKey, modifiers});
    ReviewTriggerKey();
}

void THotKeyBinding::RetryRefused() {
    hotKey_.RetryRefused();
    ReviewTriggerKey();
}

void THotKeyBinding::ReviewTriggerKey() {
    // Key 0 is no key: nobody can hold it, and there is nothing to ask for.
    if (keys_.empty() || keys_.front().virtualKey == 0 || hotKey_.IsRegistered(0)) {
        if (!keys_.empty())
            noticed_.reset();
        retryTimer_.SetEnabled(false);
        return;
    }
    retryTimer_.SetEnabled(true);
    // The same refusal again (a retry, or a rebinding to the same key) is no news.
    if (noticed_ == keys_.front())
        return;
    noticed_ = keys_.front();
    notices_.ShowTrayNotice(kNoticeTitle,
                            KeyHeldElsewhereNotice(noticed_->virtualKey, noticed_->modifiers));
}

} // namespace glimra
