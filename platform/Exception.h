#pragma once
#include <stdexcept>
#include <string>

namespace kestrel {

// Base of every failure the system reports with a message of its own.
// Control-flow exceptions (reset, silent abort, battle end) deliberately do not derive from it.
class Exception : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
  std::string Message() const { return what(); }
};

}  // namespace kestrel
