#pragma once
// The length string that opens every database, map tree and map file.
#include <string_view>

#include "platform/Stream.h"

namespace kestrel {

inline constexpr std::string_view kDataBaseHeader = "LcfDataBase";
inline constexpr std::string_view kMapTreeHeader = "LcfMapTree";
inline constexpr std::string_view kMapUnitHeader = "LcfMapUnit";

// Reads the header; raises EReadError saying the file is not a valid database file when it is
// not exactly expected.
void ReadDataFileHeader(TStream& stream, std::string_view expected);

}  // namespace kestrel
