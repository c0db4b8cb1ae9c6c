#pragma once
// The buttons of the tools' message boxes: like every text of the tools, in French.
#include "platform/MessageBox.h"

namespace kestrel {

inline MessageBoxLabels ToolMessageLabels() { return {"OK", "Oui", "Non"}; }

}  // namespace kestrel
