#pragma once
// A programming error caught at run time: the message names the module whose rule was broken.
#include <stdexcept>
#include <string>

namespace kestrel {

class EAssertionFailed : public std::logic_error {
public:
  explicit EAssertionFailed(const std::string& module) : std::logic_error("Assertion failed in " + module) {}
};

[[noreturn]] inline void AssertionFailed(const char* module) { throw EAssertionFailed(module); }

}  // namespace kestrel
