#pragma once
// The notice of the first start is shown once per options file: key BeforeExcute of section
// "option" reads "0", or is missing, until then and "1" from then on.
#include <string>

namespace glimra {

// Whether this start is the first. When it is, "1" has been written before this returns, so a
// crash or a forced end while the notice is open does not bring the notice back. A value other
// than exactly "0" (after the profile rules trim it) means the notice was seen. Throws TFileError
// when the mark cannot be written.
bool ClaimFirstRunNotice(const std::string& optionsPath);

} // namespace glimra
