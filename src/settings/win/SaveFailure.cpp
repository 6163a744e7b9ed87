#include "settings/win/SaveFailure.h"

#include "common/Errors.h"
#include "platform/SystemError.h"

namespace glimra {

std::string SaveFailureText(const TFileError& error, const std::string& fallbackPath,
                            const std::string& outcome) {
    const std::string reason =
        error.SystemError() != 0
            ? SystemErrorText(static_cast<unsigned long>(error.SystemError()))
            : "파일을 읽거나 쓸 수 없습니다. (" + std::string(error.what()) + ")";
    const std::string file = error.Path().empty() ? fallbackPath : error.Path();
    return "설정을 저장하지 못했습니다.\r\n\r\n파일: " + file + "\r\n이유: " + reason + "\r\n\r\n" +
           outcome;
}

} // namespace glimra
