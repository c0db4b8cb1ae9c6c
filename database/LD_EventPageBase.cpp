#include "database/LD_EventPageBase.h"

#include <algorithm>
#include <span>

namespace kestrel {

namespace {
constexpr uint8_t kEndLine[] = {0, 0, 0, 0};  // code 0, indent 0, no text, no parameters
}

void TLcfBaseEventPageItem::Initialize() {
  TCatalogItem::Initialize();
  Script.assign(std::begin(kEndLine), std::end(kEndLine));
  ScriptLength = static_cast<int32_t>(Script.size());
  DecodeScript();
}

void TLcfBaseEventPageItem::LoadFromStream(TStream& stream) {
  TCatalogItem::LoadFromStream(stream);
  DecodeScript();
}

void TLcfBaseEventPageItem::SaveToStream(TStream& stream) const {
  EncodeScript();
  TCatalogItem::SaveToStream(stream);
}

void TLcfBaseEventPageItem::DecodeScript() {
  const size_t length = static_cast<size_t>(std::max(ScriptLength, 0));
  if (length > Script.size()) {
    // The length claims bytes the blob lacks: the script is broken, so it runs nothing.
    Lines.Clear();
    Lines.EnsureEndLine();
    return;
  }
  try {
    Lines.Decode(std::span<const uint8_t>(Script.data(), length));
  } catch (...) {
    Lines.Clear();
    Lines.EnsureEndLine();
    throw;
  }
  Lines.EnsureEndLine();
}

void TLcfBaseEventPageItem::EncodeScript() const {
  Script.clear();
  Lines.Encode(Script);
  const TLcfEventScriptLine* last = Lines.Lines(Lines.Count() - 1);
  if (!last || !last->IsEndOfScript()) Script.insert(Script.end(), std::begin(kEndLine), std::end(kEndLine));
  ScriptLength = static_cast<int32_t>(Script.size());
}

TCatalogField TLcfBaseEventPageItem::ScriptLengthField(int32_t id) {
  return field::Int<&TLcfBaseEventPageItem::ScriptLength>(id, 4, 0);
}

// Not paired with ScriptLength: a length that claims more than the blob must survive the load so
// that DecodeScript sees it. EncodeScript keeps both equal before every save.
TCatalogField TLcfBaseEventPageItem::ScriptField(int32_t id) {
  return field::Block<&TLcfBaseEventPageItem::Script>(id);
}

}  // namespace kestrel
