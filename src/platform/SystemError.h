#pragma once
// The system's own words for an error number, in the user's language.
#include <string>

namespace glimra {

// GetLastError's number → its text without the line end; the number itself when the system
// has no text for it.
std::string SystemErrorText(unsigned long code);

// "what (error N: the system's words)", for a log that must say why a file operation failed.
std::string WithSystemError(const std::string& what, unsigned long code);

} // namespace glimra
