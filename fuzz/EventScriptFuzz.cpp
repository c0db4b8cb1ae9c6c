// Decodes event scripts and move routes from arbitrary bytes. The first byte picks the form
// (even: a script blob, odd: a route blob). What decodes must encode to bytes that decode to the
// same lines or commands and encode again to the same bytes; what fails must leave nothing.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "database/LD_EventScript.h"
#include "database/LD_MoveRoute.h"

using namespace kestrel;

namespace {

void Script(std::span<const uint8_t> bytes) {
  TLcfEventScriptList list;
  try {
    list.Decode(bytes);
  } catch (const EReadError&) {
    if (list.Count() != 0) std::abort();
    return;
  }
  std::vector<uint8_t> encoded;
  list.Encode(encoded);
  TLcfEventScriptList again;
  again.Decode(encoded);
  if (!(again == list)) std::abort();
  std::vector<uint8_t> reencoded;
  again.Encode(reencoded);
  if (reencoded != encoded) std::abort();
  TLcfEventScriptList copy;
  copy.Assign(list);
  if (!(copy == list)) std::abort();
  for (int32_t i = 0; i < list.Count(); ++i) {
    const TLcfEventScriptLine* line = list.Lines(i);
    if (line->GetParam(-1) != 0 || line->GetParam(line->ParamCount()) != 0) std::abort();
  }
}

void Route(std::span<const uint8_t> bytes) {
  TLcfMoveRoute route;
  try {
    route.SetData(bytes.data(), bytes.size());
  } catch (const EReadError&) {
    if (route.Count() != 0) std::abort();
    return;
  }
  route.Encode();
  const std::vector<uint8_t> encoded = route.Blob;
  TLcfMoveRoute again;
  again.SetData(encoded.data(), encoded.size());
  if (!again.Equals(route)) std::abort();
  // Decoding keeps only the operands of each code, so the commands come back exactly.
  for (int32_t i = 0; i < route.Count(); ++i) {
    if (!(*again.Commands(i) == *route.Commands(i))) std::abort();
  }
  again.Encode();
  if (again.Blob != encoded) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::span<const uint8_t> body(data + 1, size - 1);
  if (data[0] & 1) {
    Route(body);
  } else {
    Script(body);
  }
  return 0;
}
