/*
 * Reads one length-prefixed string and compares it exactly with the expected header, so that a
 * stream too short to hold one fails with the same message as a wrong one.
 */
#include "database/DataFileHeader.h"

#include "database/StreamUtils.h"

namespace kestrel {

void ReadDataFileHeader(TStream& stream, std::string_view expected) {
  std::string header;
  try {
    ReadLenString(stream, header);
  } catch (const EReadError&) {
    header.clear();  // too short for any header
  }
  if (header != expected) throw EReadError("This file is not a valid database file.");
}

}  // namespace kestrel
