#pragma once
#include <string>
#include <string_view>

namespace kestrel {

// The file of the installed font that fontconfig matches best with the pattern ("sans-serif",
// "Liberation Sans:bold"); empty when there is none.
std::string FindFontFile(std::string_view pattern);

}  // namespace kestrel
