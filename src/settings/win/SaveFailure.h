#pragma once
// What the user is told when the options or a list file could not be written: the file and the
// system's reason, then what becomes of the change (the caller's last lines).
#include <string>

namespace glimra {

class TFileError;

// fallbackPath names the file when the error does not.
std::string SaveFailureText(const TFileError& error, const std::string& fallbackPath,
                            const std::string& outcome);

} // namespace glimra
