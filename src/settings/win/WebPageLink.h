#pragma once
// A web page as the link labels of the program's windows show and open it.
#include <functional>
#include <string>

namespace glimra {

struct TWebPageLink {
    std::string address; // what is opened, e.g. "http://www.glimra.co.kr"
    std::string caption; // what the label shows, e.g. "www.glimra.co.kr"
};
using TOpenWebPage = std::function<void(const std::string& address)>;

} // namespace glimra
