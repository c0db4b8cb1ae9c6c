/*
 * Loads the wizard's pictures from a zip archive in memory and gives each its identity and place
 * by its file name. LoadInstallerSkin checks the member count, then for each member asks
 * FindSkinPlace, reads it with ReadMember and decodes it. One bad member rejects the whole skin.
 * Items keep the archive's order, so they are looked up by id through Find and not by position.
 */
#include "tools/installer/InstallerSkin.h"

#include <array>
#include <string>

#include "platform/Exception.h"
#include "tools/common/ZipArchive.h"

namespace kestrel {

namespace {

// Swaps the outer two of the three colour bytes and drops the top one: 0x0000FF becomes 0xFF0000.
uint32_t BgrToRgb(uint32_t bgr) { return ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF); }

// A member read whole; nothing when it cannot be read.
std::optional<std::vector<uint8_t>> ReadMember(ZipArchive* archive, int32_t index, uint64_t size) {
  // 64 MiB; the limit also keeps the buffer size, one byte larger, within the 32 bits passed to
  // the read.
  constexpr uint64_t kLargestMember = 64u << 20;
  if (size > kLargestMember) return std::nullopt;
  std::vector<uint8_t> bytes(static_cast<size_t>(size) + 1);  // one more: a member longer than it says fails
  uint32_t count = 0;
  const uint32_t result = ZipArchiveReadToMemory(archive, index, bytes.data(), static_cast<uint32_t>(bytes.size()), &count);
  // For a stated size of 100 the buffer holds 101: a count of 99 or 101 shows that the member is
  // not what it claims.
  if (result != ZipOk || count != size) return std::nullopt;
  bytes.resize(count);
  return bytes;
}

}  // namespace

void SkinBitmap::SetFont(std::string face, int height) {
  font_.Face = std::move(face);
  font_.Height = height;
  font_.Weight = 400;
}

void SkinBitmap::SetTextBackground(uint32_t bgr) { font_.Background = BgrToRgb(bgr); }

void SkinBitmap::SetTextColour(uint32_t bgr) { font_.Colour = BgrToRgb(bgr); }

// Uses the font and colours held in font_, so the setters must run before the text is drawn.
void SkinBitmap::DrawText(TextRenderer& renderer, const TRect& rect, std::string_view text) {
  renderer.DrawText(working_, rect, text, font_);
}

WizardItem* InstallerSkin::Find(uint16_t id) {
  for (WizardItem& item : items) {
    if (item.id == id) return &item;
  }
  return nullptr;
}

// The cast is sound because the other Find changes nothing, and the result is const again.
const WizardItem* InstallerSkin::Find(uint16_t id) const { return const_cast<InstallerSkin*>(this)->Find(id); }

std::optional<SkinPlace> FindSkinPlace(std::string_view name) {
  struct Named {
    std::string_view name;
    SkinPlace place;
  };
  static constexpr std::array<Named, 17> kNamed{{
      {"lien-northwind.bmp", {ItemMakersLink, 29, 275}},
      {"lien-skyforge.bmp", {ItemGameLink, 33, 163}},
      {"lien-forum.bmp", {ItemForumLink, 30, 275}},
      {"page1.bmp", {ItemPage1, 0, 0}},
      {"page2.bmp", {ItemPage2, 0, 0}},
      {"page3.bmp", {ItemPage3, 0, 0}},
      {"page4.1.bmp", {ItemPage41, 0, 0}},
      {"page4.2.bmp", {ItemPage41 + 1, 0, 0}},
      {"page4.3.bmp", {ItemPage41 + 2, 0, 0}},
      {"page4.4.bmp", {ItemPage41 + 3, 0, 0}},
      {"page5.bmp", {ItemPage5, 0, 0}},
      {"parcourir.bmp", {ItemBrowse, 346, 312}},
      {"precedent.bmp", {ItemBack, 355, 150}},
      {"quitter.bmp", {ItemClose, 453, 0}},
      {"suivant.bmp", {ItemNext, 355, 120}},
      {"terminer.bmp", {ItemFinish, 355, 120}},
      {"btquitter.bmp", {ItemQuit, 355, 150}},
  }};
  // Names must match exactly, including case.
  for (const Named& named : kNamed) {
    if (named.name == name) return named.place;
  }
  for (uint16_t step = ItemBar0; step <= ItemBar100; ++step) {
    // The id itself gives the percentage: step 7 matches barre-pourcentage35.bmp.
    if (name == "barre-pourcentage" + std::to_string(step * 5) + ".bmp") {
      return SkinPlace{step, kProgressBarAt.X, kProgressBarAt.Y};
    }
  }
  return std::nullopt;
}

std::optional<InstallerSkin> LoadInstallerSkin(std::span<const uint8_t> archive) {
  const ZipArchivePtr zip(ZipArchiveOpenMemory(archive.data(), archive.size()));
  if (!zip) return std::nullopt;
  ZipItem counted;
  if (ZipArchiveItemInfo(zip.get(), -1, counted) != ZipOk || counted.index != kSkinMemberCount) return std::nullopt;

  InstallerSkin skin;
  std::array<bool, kSkinMemberCount> seen{};
  for (int32_t index = 0; index < kSkinMemberCount; ++index) {
    ZipItem member;
    if (ZipArchiveItemInfo(zip.get(), index, member) != ZipOk) return std::nullopt;
    const auto place = FindSkinPlace(member.name);
    // The id indexes seen, so every id FindSkinPlace gives must stay below kSkinMemberCount. With
    // the count fixed, a repeated picture would mean that another is missing.
    if (!place || seen[place->id]) return std::nullopt;
    seen[place->id] = true;
    const auto bytes = ReadMember(zip.get(), index, member.uncompressedSize);
    if (!bytes) return std::nullopt;
    WizardItem item;
    item.id = place->id;
    item.x = place->x;
    item.y = place->y;
    try {
      item.bitmap = SkinBitmap(DecodeSkinBitmap(*bytes));
    } catch (const Exception&) {
      return std::nullopt;
    }
    item.active = item.id == ItemClose || item.id == ItemNext || item.id == ItemQuit;
    // Taken before the push below, so the size is the index this item is about to get.
    if (item.id == ItemPage1) skin.currentPage = skin.items.size();
    // Text settings are given to this page alone, and before the item is moved into the list.
    if (item.id == ItemPage3) {
      item.bitmap.SetFont("Arial", 15);
      item.bitmap.SetTextBackground(0x292929);
      item.bitmap.SetTextColour(0xE7E7E7);
    }
    skin.items.push_back(std::move(item));
  }
  return skin;
}

}  // namespace kestrel
