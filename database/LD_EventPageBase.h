#pragma once
// Common base of map event pages, battle event pages and common events: a script held both as
// its stored blob and as decoded lines.
#include <cstdint>
#include <vector>

#include "database/Catalog.h"
#include "database/LD_EventScript.h"

namespace kestrel {

class TLcfBaseEventPageItem : public TCatalogItem {
public:
  using TCatalogItem::TCatalogItem;

  // The table's fields, then a script of just the end line.
  void Initialize() override;
  // Loads the chunk list, then decodes the script.
  void LoadFromStream(TStream& stream) override;
  // Encodes the script, then writes the chunk list.
  void SaveToStream(TStream& stream) const override;

  // The first ScriptLength bytes of Script into Lines. A script that decodes to no line, or lacks
  // the end line, gets the end line appended. A ScriptLength beyond the bytes Script holds leaves
  // only the end line. A blob that ends inside a line raises EReadError and leaves Lines holding
  // only the end line.
  void DecodeScript();
  // Lines into a fresh Script, always ending with the end line; ScriptLength := its size.
  void EncodeScript() const;

  // Table entries for a descendant's own chunk ids: the length (initial 4, omitted when 0) and
  // the blob of that many bytes.
  static TCatalogField ScriptLengthField(int32_t id);
  static TCatalogField ScriptField(int32_t id);

  // Stored form; rebuilt from Lines before every save.
  mutable int32_t ScriptLength = 0;
  mutable std::vector<uint8_t> Script;
  TLcfEventScriptList Lines;
};

}  // namespace kestrel
