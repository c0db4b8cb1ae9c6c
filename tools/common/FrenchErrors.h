#pragma once
// The system's error numbers in the tools' language, for the messages the user reads.
#include <string>

namespace kestrel {

// A short French text for errno value error (its number for the rarer ones).
std::string FrenchErrorText(int error);

}  // namespace kestrel
