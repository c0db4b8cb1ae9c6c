#pragma once
// Taking items out of an open archive: to a file below the base folder, into a descriptor, or
// into memory piece by piece.
#include <cstdint>
#include <string_view>

#include "tools/common/ZipReader.h"

namespace kestrel {

// Whether a target name may be written below the base: not empty, not absolute (no leading
// separator or drive), no ".." component, no control byte, at most kMaxZipName bytes.
bool IsSafeTargetName(std::string_view name);

uint32_t ExtractItemToFile(ZipReader& reader, int32_t index, std::string_view target);
uint32_t ExtractItemToHandle(ZipReader& reader, int32_t index, int handle);
uint32_t ReadItemPiece(ZipReader& reader, int32_t index, void* buffer, uint32_t length, uint32_t* count);

}  // namespace kestrel
