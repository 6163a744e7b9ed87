#pragma once
// The chat lines the chat benchmarks show: nicks, Hangul, now and then a style marker, a link,
// a long line that wraps; five colour texts, in both of the integer reader's forms.
#include <string>
#include <vector>

namespace glimra {

struct TBenchChatLine {
    std::string text; // UTF-8
    std::string colourText;
};

inline std::vector<TBenchChatLine> BenchChatLines(int count) {
    const char* const colours[] = {"0", "255", "$005353FF", "$00FF4A4A", "16711680"};
    const char* const bodies[] = {
        "안녕하세요 반갑습니다 ^^",
        "/bold 오늘 날씨 좋네요",
        "여기 보세요 http://www.example.com/news?id=42 재밌어요",
        "/Italic ㅋㅋㅋㅋ 그러게요",
        "점심 뭐 드셨어요? 저는 김치찌개 먹었는데 정말 맛있었어요. 다음에 같이 가요 ♥",
        "ok",
        "/underline 공지: 방청소 합니다",
        "www.example.co.kr 에 올렸어요",
    };
    std::vector<TBenchChatLine> lines;
    lines.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        lines.push_back({"(user" + std::to_string(i % 17) + ") " + bodies[i % 8], colours[i % 5]});
    return lines;
}

} // namespace glimra
