#pragma once
// Environment variables as a handed-down service, so tests can give their own.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kestrel {

// Answers the value of a variable, or nothing when it is unset.
using Environment = std::function<std::optional<std::string>(std::string_view name)>;

// The process's own environment.
Environment ProcessEnvironment();
// A fixed set of variables (everything else unset).
Environment FixedEnvironment(std::map<std::string, std::string, std::less<>> variables);

}  // namespace kestrel
