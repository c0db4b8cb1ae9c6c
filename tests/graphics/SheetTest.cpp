/*
 * Tests TLumenSheet, a picture of 8-bit indexes with its own palette, where index 0 counts as
 * transparent. Fill and IndexBitmap write values that encode each pixel's position, so the
 * expected byte lists can be worked out by hand, and Pixels flattens a sheet for the comparison.
 * The drawing tests run tables of rectangles that hang over the edges. The loading tests take
 * their files from the SheetFiles fixture, which makes them anew for each test.
 */
#include <gtest/gtest.h>

#include "graphics/LumenGraphicFile.h"
#include "graphics/LumenPng.h"
#include "graphics/LumenSheet.h"
#include "graphics/LumenXyz.h"
#include "platform/Stream.h"
#include "tests/graphics/ImageTools.h"
#include "tests/support/TempDir.h"

namespace kestrel {
namespace {

using test::ErrorOf;
using test::Quote;
using test::RunTool;
using test::TempDir;
using Bytes = std::vector<uint8_t>;

// The sheet's pixels row by row.
Bytes Pixels(const TLumenSheet& sheet) {
  // A sheet without pixels returns a null pointer, which becomes an empty list here. Rows follow
  // each other without padding, so width x height bytes cover the whole sheet.
  const uint8_t* p = sheet.Pixels();
  return p == nullptr ? Bytes{}
                      : Bytes(p, p + static_cast<size_t>(sheet.Width()) * static_cast<size_t>(sheet.Height()));
}

// Pixel (x, y) = first + x + 10 y.
void Fill(TLumenSheet& sheet, int32_t width, int32_t height, int first = 1) {
  sheet.SetSize(width, height);
  for (int32_t y = 0; y < height; ++y) {
    // Values stay distinct within a sheet up to 10 pixels wide; with first = 1, pixel (2, 1) is
    // 13.
    for (int32_t x = 0; x < width; ++x) sheet.GetScanLine(y)[x] = static_cast<uint8_t>(first + x + 10 * y);
  }
}

TBitmap IndexBitmap(int32_t width, int32_t height) {
  TBitmap bitmap;
  bitmap.SetFormat(TPixelFormat::pf8bit, width, height);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) bitmap.ScanLine(y)[x] = static_cast<uint8_t>(100 + x + 10 * y);
  }
  // The fourth byte is 5, not 0, so that a load which drops it is noticed.
  for (size_t i = 0; i < 256; ++i) bitmap.Palette[i] = TPaletteEntry{static_cast<uint8_t>(i), 8, 16, 5};
  return bitmap;
}

TEST(Sheet, StartsEmptyAndNeutral) {
  TLumenSheet sheet;
  EXPECT_EQ(sheet.Width(), 0);
  EXPECT_EQ(sheet.Height(), 0);
  EXPECT_EQ(sheet.Pixels(), nullptr);
  EXPECT_FALSE(sheet.Transparent);
  EXPECT_EQ(sheet.Opacity, 255);
  EXPECT_FALSE(sheet.AutoSize);
  EXPECT_EQ(sheet.Brightness, 100);
  EXPECT_EQ(sheet.ColorControl1.ToneGreen, 100);
  EXPECT_EQ(sheet.ColorControl2.FlashLevel, 0);
  EXPECT_EQ(sheet.ColorControl1.Owner, &sheet);
  EXPECT_EQ(sheet.Palette16[7], 0);
  EXPECT_EQ(sheet.GetBounds(), Rect(0, 0, 0, 0));
}

TEST(Sheet, SizeClearAndFree) {
  TLumenSheet sheet;
  Fill(sheet, 3, 2);
  sheet.SetSize(3, 2);
  EXPECT_EQ(Pixels(sheet), (Bytes{1, 2, 3, 11, 12, 13})) << "the same size keeps the pixels";
  // 3 x 2 and 2 x 3 have the same number of pixels, so this shows that the dimensions decide and
  // not the amount of memory.
  sheet.SetSize(2, 3);
  EXPECT_EQ(Pixels(sheet), Bytes(6, 0)) << "a new size gets zero pixels";
  EXPECT_EQ(sheet.GetBounds(), Rect(0, 0, 2, 3));

  Fill(sheet, 2, 2);
  sheet.SetPaletteEntry(3, 1, 2, 3);
  sheet.SetPaletteEntry(256, 9, 9, 9);  // ignored
  sheet.SetPaletteEntry(-1, 9, 9, 9);   // ignored
  EXPECT_EQ(sheet.Palette[3], (TPaletteEntry{1, 2, 3, 0}));
  sheet.UpdatePalette();
  // Clear zeroes the pixels and both palettes but keeps the size; FreeImage below gives up the
  // size too.
  sheet.Clear();
  EXPECT_EQ(Pixels(sheet), Bytes(4, 0));
  EXPECT_EQ(sheet.Palette, TPalette{});
  EXPECT_EQ(sheet.Palette16, (std::array<uint16_t, 256>{}));
  EXPECT_EQ(sheet.Width(), 2);

  sheet.FreeImage();
  EXPECT_EQ(sheet.Pixels(), nullptr);
  EXPECT_EQ(sheet.Width(), 0);
  // A negative side makes an empty sheet and raises no error.
  sheet.SetSize(-3, 5);
  EXPECT_EQ(sheet.Width(), 0);
  EXPECT_EQ(sheet.Pixels(), nullptr);
}

TEST(Sheet, MirrorFlipsEveryRow) {
  TLumenSheet sheet;
  Fill(sheet, 3, 2);
  // The odd width has a middle pixel that must stay in place; the even width below has none.
  sheet.Mirror();
  EXPECT_EQ(Pixels(sheet), (Bytes{3, 2, 1, 13, 12, 11}));
  Fill(sheet, 4, 1);
  sheet.Mirror();
  EXPECT_EQ(Pixels(sheet), (Bytes{4, 3, 2, 1}));
}

TEST(Sheet, RectangleQuestions) {
  TLumenSheet sheet;
  sheet.SetSize(6, 4);
  // Two equal 2 x 2 blocks, one at (0, 0) and one at (3, 2); (2, 0) differs in one pixel.
  for (auto [x, y] : {std::pair{0, 0}, std::pair{3, 2}, std::pair{2, 0}}) {
    sheet.GetScanLine(y)[x] = 5;
    sheet.GetScanLine(y)[x + 1] = 6;
    sheet.GetScanLine(y + 1)[x] = 7;
    sheet.GetScanLine(y + 1)[x + 1] = 8;
  }
  // The rows now read 5 6 5 6 0 0, 7 8 7 9 0 0, 0 0 0 5 6 0 and 0 0 0 7 8 0.
  sheet.GetScanLine(1)[3] = 9;
  struct CompareCase {
    TRect a;
    TRect b;
    bool equal;
  };
  // CompareRects does not clip: a rectangle that leaves the sheet is unequal even to itself, as in
  // the last case. Two rectangles without rows are equal, even at row 4, just below the sheet.
  const CompareCase compares[] = {
      {Bounds(0, 0, 2, 2), Bounds(3, 2, 2, 2), true},    {Bounds(0, 0, 2, 2), Bounds(2, 0, 2, 2), false},
      {Bounds(0, 0, 2, 2), Bounds(3, 2, 2, 1), false},  // other size
      {Bounds(0, 0, 2, 0), Bounds(4, 4, 2, 0), true},   // no rows
      {Bounds(0, 0, 2, 2), Bounds(5, 3, 2, 2), false},  // reaches out of the sheet
      {Bounds(-1, 0, 2, 2), Bounds(-1, 0, 2, 2), false},
  };
  for (const CompareCase& c : compares) {
    EXPECT_EQ(sheet.CompareRects(c.a, c.b), c.equal)
        << c.a.Left << "," << c.a.Top << " / " << c.b.Left << "," << c.b.Top;
  }
  // Opaque means that no pixel is 0 and transparent that all are, so the mixed row in the next
  // check is neither. An empty rectangle is both.
  EXPECT_TRUE(sheet.IsRectOpaque(Bounds(0, 0, 2, 2)));
  EXPECT_FALSE(sheet.IsRectOpaque(Bounds(0, 0, 6, 1)));
  EXPECT_TRUE(sheet.IsRectTransparent(Bounds(0, 2, 3, 2)));
  EXPECT_FALSE(sheet.IsRectTransparent(Bounds(0, 2, 4, 2)));
  EXPECT_TRUE(sheet.IsRectTransparent(Bounds(1, 1, 0, 3)));
  EXPECT_TRUE(sheet.IsRectOpaque(Bounds(1, 1, 0, 3)));
  // Only the part inside the sheet counts.
  EXPECT_TRUE(sheet.IsRectOpaque(Bounds(-5, -5, 7, 7)));
  // The clipped part is columns 0 to 2 of rows 2 and 3, all zero. One column more would reach the
  // 5 at (3, 2).
  EXPECT_TRUE(sheet.IsRectTransparent(Bounds(-5, 2, 8, 10)));
  EXPECT_TRUE(sheet.IsRectTransparent(Bounds(100, 100, 5, 5)));
}

TEST(Sheet, FillRectIsClipped) {
  struct Case {
    TRect rect;
    Bytes pixels;
  };
  // Bounds takes left, top, width and height, while Rect takes the four edges with right and
  // bottom exclusive. The width of the last rectangle does not fit in 32 bits, so its edges have
  // to be clipped before they are subtracted.
  const Case cases[] = {
      {Bounds(1, 0, 2, 1), {0, 9, 9, 0, 0, 0}},
      {Rect(-5, -5, 2, 1), {9, 9, 0, 0, 0, 0}},
      {Rect(2, 1, 50, 50), {0, 0, 0, 0, 0, 9}},
      {Rect(2, 1, 1, 2), Bytes(6, 0)},  // negative width
      {Rect(3, 0, 9, 2), Bytes(6, 0)},  // right of the sheet
      {Rect(-2147483647 - 1, -2147483647 - 1, 2147483647, 2147483647), Bytes(6, 9)},
  };
  for (const Case& c : cases) {
    TLumenSheet sheet;
    sheet.SetSize(3, 2);
    sheet.FillRect(c.rect, 9);
    EXPECT_EQ(Pixels(sheet), c.pixels) << c.rect.Left << "," << c.rect.Top << "," << c.rect.Right << ","
                                       << c.rect.Bottom;
  }
}

TEST(Sheet, DrawCopiesPixelsClippedOnBothSides) {
  TLumenSheet source;
  Fill(source, 3, 3, 0);  // 0 1 2 / 10 11 12 / 20 21 22
  struct Case {
    const char* name;
    int32_t x, y;
    TRect rect;
    bool transparent;
    Bytes pixels;  // 4 x 3 destination, starting as 99
  };
  // Whatever is clipped from one side shifts the other as well. With the source rectangle at (-1,
  // -1), the first real pixel (0, 0) lands on (1, 1) of the destination. With the destination at
  // (-1, -2), source pixel (1, 2), which is 21, lands on (0, 0).
  const Case cases[] = {
      {"plain", 1, 1, Bounds(0, 0, 2, 2), false, {99, 99, 99, 99, 99, 0, 1, 99, 99, 10, 11, 99}},
      {"transparent keeps the destination under 0",
       1,
       1,
       Bounds(0, 0, 2, 2),
       true,
       {99, 99, 99, 99, 99, 99, 1, 99, 99, 10, 11, 99}},
      {"source off the top left", 0, 0, Bounds(-1, -1, 3, 3), false, {99, 99, 99, 99, 99, 0, 1, 99, 99, 10, 11, 99}},
      {"destination off the top left",
       -1,
       -2,
       Bounds(0, 0, 3, 3),
       false,
       {21, 22, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99}},
      {"source off the bottom right",
       2,
       0,
       Bounds(1, 1, 5, 5),
       false,
       {99, 99, 11, 12, 99, 99, 21, 22, 99, 99, 99, 99}},
      {"destination off the bottom right",
       3,
       2,
       Bounds(0, 0, 3, 3),
       false,
       {99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 0}},
      {"outside", 4, 0, Bounds(0, 0, 3, 3), false, Bytes(12, 99)},
      {"empty", 0, 0, Bounds(1, 1, 0, 2), false, Bytes(12, 99)},
  };
  for (const Case& c : cases) {
    TLumenSheet dest;
    dest.SetSize(4, 3);
    // No source pixel has the value 99, so each pixel the copy left alone can be recognised.
    dest.FillRect(dest.GetBounds(), 99);
    // The flag belongs to the source sheet, not to the destination. It is set for each case
    // because all cases share one source.
    source.Transparent = c.transparent;
    dest.Draw(c.x, c.y, c.rect, source);
    EXPECT_EQ(Pixels(dest), c.pixels) << c.name;
  }
}

// The two copies overlap in opposite directions. Copying pixel by pixel from the left would turn
// the first into 1 1 1 1, and copying from the right would turn the second into 4 4 4 4, so no
// single fixed direction passes both.
TEST(Sheet, DrawOntoItselfReadsTheOriginalPixels) {
  TLumenSheet sheet;
  Fill(sheet, 4, 1);  // 1 2 3 4
  sheet.Draw(1, 0, Bounds(0, 0, 3, 1), sheet);
  EXPECT_EQ(Pixels(sheet), (Bytes{1, 1, 2, 3}));
  Fill(sheet, 4, 1);
  sheet.Draw(0, 0, Bounds(1, 0, 3, 1), sheet);
  EXPECT_EQ(Pixels(sheet), (Bytes{2, 3, 4, 4}));
}

TEST(Sheet, LoadFromBitmapTakesPixelsAndPalette) {
  const TBitmap bitmap = IndexBitmap(3, 2);  // 100 101 102 / 110 111 112
  struct Case {
    const char* name;
    TPoint offset;
    bool autoSize;
    int32_t width, height;  // sheet size before
    Bytes pixels;
  };
  // The offset is the bitmap position that lands on the sheet's top left corner. With (1, 1) the
  // sheet starts at value 111, and its second row lies below the bitmap and keeps its 1s. With
  // (-1, -1) the bitmap's 100 lands on sheet pixel (1, 1).
  const Case cases[] = {
      {"same size", {0, 0}, false, 3, 2, {100, 101, 102, 110, 111, 112}},
      {"auto size", {0, 0}, true, 7, 7, {100, 101, 102, 110, 111, 112}},
      {"larger sheet keeps the rest", {0, 0}, false, 4, 3, {100, 101, 102, 1, 110, 111, 112, 1, 1, 1, 1, 1}},
      {"offset", {1, 1}, false, 2, 2, {111, 112, 1, 1}},
      // A cell left of or above the bitmap takes only the pixels that exist.
      {"negative offset", {-1, -1}, false, 3, 2, {1, 1, 1, 1, 100, 101}},
      {"offset beyond the bitmap", {5, 0}, false, 2, 2, {1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    TLumenSheet sheet;
    sheet.SetSize(c.width, c.height);
    sheet.FillRect(sheet.GetBounds(), 1);
    sheet.AutoSize = c.autoSize;
    sheet.LoadFromBitmap(bitmap, c.offset);
    EXPECT_EQ(Pixels(sheet), c.pixels) << c.name;
    // The palette is taken over even when the offset leaves no pixel to copy, as in the last case.
    EXPECT_EQ(sheet.Palette[200], (TPaletteEntry{200, 8, 16, 5})) << c.name;
    // Five, six and five bits: 25 x 2048 + 2 x 32 + 2 = 51266.
    EXPECT_EQ(sheet.Palette16[200], (200 >> 3) * 2048 + (8 >> 2) * 32 + (16 >> 3)) << c.name;
  }
}

TEST(Sheet, LoadFromBitmapWantsEightBits) {
  TBitmap bitmap;
  bitmap.SetFormat(TPixelFormat::pf24bit, 2, 2);
  TLumenSheet sheet;
  sheet.AutoSize = true;
  EXPECT_EQ(ErrorOf([&] { sheet.LoadFromBitmap(bitmap, {0, 0}); }), "Inavlid image format");
  // AutoSize is on, so a width of 0 shows that the format is checked before the sheet is resized.
  EXPECT_EQ(sheet.Width(), 0);
}

class SheetFiles : public testing::Test {
protected:
  void SetUp() override {
    RunTool("convert -size 5x3 xc:red -fill blue -draw 'point 1,1' PNG8:" + Quote(dir / "palette.png"));
    RunTool("convert -size 5x3 plasma: PNG24:" + Quote(dir / "colour.png"));
    RunTool("convert -size 5x3 xc:red -fill blue -draw 'point 1,1' -type palette -compress None BMP3:" +
            Quote(dir / "indexed.bmp"));
    // A PNG named like a BMP: the first bytes decide.
    RunTool("cp " + Quote(dir / "palette.png") + " " + Quote(dir / "named.bmp"));
    TBitmap bitmap;
    // A width of 0 gives an XYZ file without pixels, which the load must refuse.
    bitmap.SetFormat(TPixelFormat::pf8bit, 0, 4);
    TMemoryStream xyz;
    WriteXyzImage(bitmap, xyz);
    xyz.SaveToFile(dir / "empty.xyz");
    bitmap.SetFormat(TPixelFormat::pf8bit, 5, 3);
    // Puts the one blue pixel at (1, 1), where the ImageMagick pictures have theirs, so one set of
    // checks serves all the files.
    bitmap.ScanLine(1)[1] = 1;
    bitmap.Palette[1] = TPaletteEntry{0, 0, 255, 0};
    TMemoryStream xyz2;
    WriteXyzImage(bitmap, xyz2);
    xyz2.SaveToFile(dir / "small.xyz");
    // Two bytes are enough to be recognised as a BMP, but the rest of the header is missing, so
    // the load runs out of data.
    dir.Write("short.bin", std::string("BM"));
  }
  TempDir dir;
};

TEST_F(SheetFiles, EachFormatLoadsByItsFirstBytes) {
  for (const char* name : {"palette.png", "indexed.bmp", "named.bmp", "small.xyz"}) {
    TLumenSheet sheet;
    sheet.AutoSize = true;
    sheet.LoadFromFile(dir / name, true);
    ASSERT_EQ(sheet.Width(), 5) << name;
    ASSERT_EQ(sheet.Height(), 3) << name;
    // Each encoder may number its colours differently, so the pixels are compared through the
    // palette and not by index.
    const TPaletteEntry& blue = sheet.Palette[sheet.GetScanLine(1)[1]];
    const TPaletteEntry& red = sheet.Palette[sheet.GetScanLine(0)[0]];
    EXPECT_EQ(blue.Blue, 255) << name;
    EXPECT_EQ(blue.Red, 0) << name;
    // The XYZ picture has only its blue entry set; its background is not red.
    if (std::string(name) != "small.xyz") {
      EXPECT_EQ(red.Red, 255) << name;
    }
  }
}

// The sheet starts with pixels and a palette entry of its own, so the zeros afterwards prove that
// a failed load wipes the old picture. The size stays, and the result is the same whether or not
// the error is raised.
TEST_F(SheetFiles, FailedLoadsLeaveTheSheetClearedAndRaiseOnlyWhenAsked) {
  struct Case {
    const char* name;
    const char* error;
  };
  const Case cases[] = {
      {"colour.png", "Inavlid image format"},
      {"empty.xyz", "Invalid Bitmap Image."},
      {"short.bin", "Stream read error"},
  };
  for (const Case& c : cases) {
    for (bool raise : {false, true}) {
      TLumenSheet sheet;
      Fill(sheet, 5, 3);
      sheet.SetPaletteEntry(4, 1, 1, 1);
      EXPECT_EQ(ErrorOf([&] { sheet.LoadFromFile(dir / c.name, raise); }), raise ? c.error : "") << c.name;
      EXPECT_EQ(Pixels(sheet), Bytes(15, 0)) << c.name;
      EXPECT_EQ(sheet.Palette[4], TPaletteEntry{}) << c.name;
      EXPECT_EQ(sheet.Width(), 5) << c.name;
    }
  }
  TLumenSheet sheet;
  EXPECT_THROW(sheet.LoadFromFile(dir / "missing.png", true), EFOpenError);
  EXPECT_NO_THROW(sheet.LoadFromFile(dir / "missing.png", false));
  EXPECT_NO_THROW(sheet.LoadFromFile("", true));
}

TEST_F(SheetFiles, LoadAtAnOffsetAndFromResources) {
  TLumenSheet sheet;
  sheet.SetSize(2, 2);
  sheet.LoadFromFileAt(dir / "small.xyz", {1, 1}, true);
  // Offset (1, 1) puts the blue pixel, index 1, in the corner; its three neighbours in the file
  // are 0.
  EXPECT_EQ(Pixels(sheet), (Bytes{1, 0, 0, 0}));

  const Bytes bmp = test::ReadFileBytes(dir / "indexed.bmp");
  sheet.SetSize(5, 3);
  sheet.LoadFromResource(bmp, true);
  EXPECT_EQ(sheet.Palette[sheet.GetScanLine(1)[1]].Blue, 255);
  const Bytes xyz = test::ReadFileBytes(dir / "small.xyz");
  sheet.LoadFromXyzResource(xyz, true);
  // Pixel (1, 1) of a sheet 5 wide is byte 1 x 5 + 1 = 6.
  EXPECT_EQ(Pixels(sheet)[6], 1);
  EXPECT_EQ(ErrorOf([&] { sheet.LoadFromXyzResource(bmp, true); }), "Invalid XYZ Image");
  // The general resource load does not accept XYZ data, although LoadFromFile recognises it. The
  // failure stays silent here but still clears the sheet, which the next check confirms.
  EXPECT_EQ(ErrorOf([&] { sheet.LoadFromResource(xyz, false); }), "");
  EXPECT_EQ(Pixels(sheet), Bytes(15, 0));
}

}  // namespace
}  // namespace kestrel
