#include "common/WebAddress.h"

#include <gtest/gtest.h>

namespace glimra {
namespace {

TEST(WebAddressToOpen, OpensOnlyWebAddresses) {
    // clang-format off
    const struct {
        std::string typed;
        std::optional<std::string> opened;
    } cases[] = {
        {"http://www.glimra.co.kr", "http://www.glimra.co.kr"},
        {"https://mail.example.com/inbox?x=1", "https://mail.example.com/inbox?x=1"},
        {"HTTP://WWW.EXAMPLE.COM/", "HTTP://WWW.EXAMPLE.COM/"},
        {"HtTpS://example.com", "HtTpS://example.com"},
        {"www.naver.com", "http://www.naver.com"},
        {"WWW.Naver.com/메일", "http://WWW.Naver.com/메일"},
        {" \t\r\nwww.daum.net \x01", "http://www.daum.net"},
        {std::string("  http://a.kr\0", 14), "http://a.kr"},
        {"http://", "http://"},
        // Kept one argument on a browser's command line.
        {"http://a.kr/b c", "http://a.kr/b%20c"},
        {"http://a.kr/\" --utility-cmd-prefix=calc", "http://a.kr/%22%20--utility-cmd-prefix=calc"},
        {"www.a.kr/\t\x7f", "http://www.a.kr/%09%7F"},
        {"http://a.kr/%20ok", "http://a.kr/%20ok"},
        // A bare host name, as earlier versions stored and opened it; with "http://" in front the
        // browser gets it, whatever it looks like.
        {"naver.com", "http://naver.com"},
        {" Naver.COM ", "http://Naver.COM"},
        {"mail.example.co.kr/inbox/메일 함", "http://mail.example.co.kr/inbox/메일%20함"},
        {"my-site.kr:8080", "http://my-site.kr:8080"},
        {"127.0.0.1:65535/x?y=1", "http://127.0.0.1:65535/x?y=1"},
        {"a.b/", "http://a.b/"},
        {"notepad.exe", "http://notepad.exe"},
        // Anything else: the shell would start a program or open a file.
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"C:\\Windows\\system32\\calc.exe", std::nullopt},
        {"file:///C:/Windows/win.ini", std::nullopt},
        {"javascript:alert(1)", std::nullopt},
        {"ftp://example.com", std::nullopt},
        {"localhost", std::nullopt},
        {"naver", std::nullopt},
        {".naver.com", std::nullopt},
        {"naver.com.", std::nullopt},
        {"naver..com", std::nullopt},
        {"naver.com:", std::nullopt},
        {"naver.com:123456", std::nullopt},
        {"naver.com:80x", std::nullopt},
        {"naver.com?q=1", std::nullopt},
        {"naver.com\\x", std::nullopt},
        {"user@naver.com", std::nullopt},
        {"네이버.com", std::nullopt},
        {"naver.com x", std::nullopt},
        {"..\\..\\evil.exe", std::nullopt},
        {"\\\\server\\share\\a.exe", std::nullopt},
        {"mailto:a@b.kr", std::nullopt},
        {"http:/a.kr", std::nullopt},
        {"httpx://a.kr", std::nullopt},
        {"www", std::nullopt},
        {"x http://a.kr", std::nullopt},
        {"\"http://a.kr\"", std::nullopt},
        {"ｗｗｗ.a.kr", std::nullopt}, // full-width letters are not ASCII
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(WebAddressToOpen(c.typed), c.opened) << '[' << c.typed << ']';
}

// The base URL may carry a password; an error message about it goes into a log.
TEST(AddressForLog, HidesTheUserAndPasswordOnly) {
    const struct {
        std::string url;
        std::string shown;
    } cases[] = {
        {"http://user:secret@host:8080/update/a.dll", "http://***@host:8080/update/a.dll"},
        {"https://token@host/x", "https://***@host/x"},
        {"http://host/path/a@b.dll", "http://host/path/a@b.dll"},
        {"http://host/?mail=a@b", "http://host/?mail=a@b"},
        {"http://us@er:p@ss@host/", "http://***@host/"},
        {"http://127.0.0.1:8000/update/glimra/", "http://127.0.0.1:8000/update/glimra/"},
        {"not a url @ all", "not a url @ all"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AddressForLog(c.url), c.shown) << c.url;
}

} // namespace
} // namespace glimra
