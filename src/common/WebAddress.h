#pragma once
// Web addresses: which text may be opened as a web page, and the file name at the end of a URL.
// An address comes from the options file or from a chat message, and the shell opens whatever
// it is handed (a program, a document, a script), so only what is plainly a web address ever
// reaches it.
#include <optional>
#include <string>
#include <string_view>

namespace glimra {

// The address to hand to the browser, or nothing when the text is no web address. The text is
// taken without the bytes of 0x20 and below at its ends and must then begin with "http://",
// "https://" or "www." (ASCII case ignored), or be a bare host name: ASCII letters, digits and
// "-" in labels joined by single dots (at least one dot), then perhaps ":" and a port of up to
// five digits, then perhaps a path that begins with "/". A "www." address or a bare host name
// gets "http://" in front: given to the shell on its own, it would be read as a file name. Blanks,
// control bytes and double quotes inside the address are percent-encoded, so that the address stays
// one argument on the command line of whichever browser the shell starts.
std::optional<std::string> WebAddressToOpen(std::string_view typed);

// What follows the last "&", "/", "=" or "\" of the URL; the whole URL without any of them; empty
// for an empty URL or one that ends with one of them.
std::string ExtractUrlFileName(std::string_view url);

// The URL as a log may show it: a user name and password before the host ("scheme://user:pass@")
// become "***@", so that an error message never carries them.
std::string AddressForLog(std::string_view url);

} // namespace glimra
