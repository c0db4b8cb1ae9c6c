#pragma once
// Lines of tab-separated text fields, as the tools' text stores keep them: in a field, '%', control
// bytes (tab and line break among them) and DEL stand as %HH.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

void AppendEscapedField(std::string& out, std::string_view field);

// The fields of a line (without its line break); nothing for a bad escape or a bare control byte.
std::optional<std::vector<std::string>> SplitEscapedFields(std::string_view line);

}  // namespace kestrel
