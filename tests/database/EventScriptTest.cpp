#include <gtest/gtest.h>

#include "database/LD_CmnEvent.h"
#include "database/LD_EventScript.h"
#include "tests/database/RecordTestUtil.h"

namespace kestrel {
namespace {

using test::Hex;
using test::HexBytes;
using test::LoadHex;
using test::SavedHex;
using test::ToHex;

// Three lines written by hand: message "Hi"; code 12010 at indent 1 with 0, 300, -1; the end.
const char* const kScript =
    "CE 7E 00 02 48 69 00 "
    "DD 6A 01 00 03 00 82 2C 8F FF FF FF 7F "
    "00 00 00 00";

TLcfEventScriptLine MakeLine(int32_t code, int32_t indent, std::string text, std::vector<int32_t> params) {
  TLcfEventScriptLine line;
  line.Code = code;
  line.Indent = indent;
  line.Text = std::move(text);
  line.SetParamCount(static_cast<int32_t>(params.size()));
  for (size_t i = 0; i < params.size(); ++i) line.SetParam(static_cast<int32_t>(i), params[i]);
  return line;
}

TLcfEventScriptList ThreeLines() {
  TLcfEventScriptList list;
  list.Add(MakeLine(10110, 0, "Hi", {}));
  list.Add(MakeLine(12010, 1, "", {0, 300, -1}));
  list.Add(MakeLine(0, 0, "", {}));
  return list;
}

std::string Encoded(const TLcfEventScriptList& list) {
  TMemoryStream s;
  list.SaveToStream(s);
  return ToHex(s.Bytes());
}

TEST(EventScriptLine, ParametersOutsideTheStoredOnesReadAsZero) {
  TLcfEventScriptLine line = MakeLine(1, 0, "", {7, -8});
  const struct {
    int32_t index;
    int32_t value;
  } cases[] = {{0, 7}, {1, -8}, {-1, 0}, {2, 0}, {INT32_MIN, 0}, {INT32_MAX, 0}};
  for (const auto& c : cases) EXPECT_EQ(line.GetParam(c.index), c.value) << c.index;

  line.SetParam(2, 5);  // beyond the count: ignored
  line.SetParam(-1, 5);
  EXPECT_EQ(line.ParamCount(), 2);
  line.SetParamCount(3);  // keeps the first values, the new one is 0
  EXPECT_EQ(std::vector<int32_t>(line.Params().begin(), line.Params().end()), (std::vector<int32_t>{7, -8, 0}));
  line.SetParamCount(-4);
  EXPECT_EQ(line.ParamCount(), 0);
  EXPECT_EQ(line.GetParam(0), 0);

  TLcfEventScriptLine empty;
  EXPECT_EQ(empty.GetParam(0), 0);
  EXPECT_EQ(empty.GetParam(-1), 0);
}

TEST(EventScriptList, HandWrittenScriptDecodesAndEncodes) {
  EXPECT_EQ(Encoded(ThreeLines()), Hex(kScript));

  TLcfEventScriptList list;
  list.Add(MakeLine(99, 0, "", {}));  // replaced by the load
  LoadHex(list, kScript);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list, ThreeLines());
  EXPECT_EQ(list.Lines(0)->Text, "Hi");
  EXPECT_EQ(list.Lines(1)->Indent, 1);
  EXPECT_EQ(list.Lines(1)->GetParam(2), -1);
  EXPECT_TRUE(list.Lines(2)->IsEndOfScript());
  EXPECT_EQ(list.Lines(3), nullptr);
  EXPECT_EQ(list.Lines(-1), nullptr);
}

TEST(EventScriptList, RoundTripsAndNormalisesLongVarints) {
  // Text bytes above 127 are kept as they are; negative codes and indents take five bytes.
  TLcfEventScriptList list;
  list.Add(MakeLine(-5, 2000000, std::string("\x82\xA0\xFF", 3), {INT32_MIN, INT32_MAX, 127, 128}));
  list.Add(MakeLine(0, 0, "", {}));
  TLcfEventScriptList again;
  TMemoryStream s(HexBytes(Encoded(list)));
  again.LoadFromStream(s);
  EXPECT_EQ(again, list);
  EXPECT_EQ(Encoded(again), Encoded(list));

  // A non-minimal varint (80 05) reads as 5 and is written back minimally.
  TLcfEventScriptList loose;
  LoadHex(loose, "80 05 00 00 01 80 80 07");
  EXPECT_EQ(loose.Lines(0)->Code, 5);
  EXPECT_EQ(loose.Lines(0)->GetParam(0), 7);
  EXPECT_EQ(Encoded(loose), "05 00 00 01 07");
}

TEST(EventScriptList, ScriptEndingInsideALineFailsWithoutAllocating) {
  const char* cases[] = {
      "CE",                          // inside the code
      "01",                          // no indent
      "01 00",                       // no text length
      "01 00 05 41 42",              // text longer than the bytes left
      "01 00 8F FF FF FF 7F",        // negative text length
      "01 00 00",                    // no parameter count
      "01 00 00 02 05",              // two parameters, one present
      "01 00 00 01 85",              // parameter cut inside its varint
      "01 00 00 87 FF FF FF 7F",     // a count of 2^31 - 1 must fail before allocating
      "01 00 00 8F FF FF FF 7F 00",  // negative count
      "00 00 00 00 CE 7E",           // a whole line, then a cut one
  };
  for (const char* hex : cases) {
    TLcfEventScriptList list;
    list.Add(MakeLine(1, 0, "", {}));
    TMemoryStream s(HexBytes(hex));
    EXPECT_THROW(list.LoadFromStream(s), EReadError) << hex;
    EXPECT_EQ(list.Count(), 0) << hex;
  }
}

TEST(EventScriptList, DecodesFromThePositionToTheEndOfAnyStream) {
  std::vector<uint8_t> bytes = HexBytes(std::string("AA BB ") + kScript);
  TMemoryStream memory(bytes);
  memory.SetPosition(2);
  TLcfEventScriptList fromMemory;
  fromMemory.LoadFromStream(memory);
  EXPECT_EQ(fromMemory, ThreeLines());
  EXPECT_EQ(memory.Position(), memory.Size());

  // A stream that is not held in memory reads the same lines.
  test::TempDir dir;
  TFileStream file(dir.Write("script.bin", bytes), TFileMode::OpenRead);
  file.SetPosition(2);
  TLcfEventScriptList fromFile;
  fromFile.LoadFromStream(file);
  EXPECT_EQ(fromFile, ThreeLines());

  TLcfEventScriptList empty;
  LoadHex(empty, "");
  EXPECT_EQ(empty.Count(), 0);
  EXPECT_EQ(Encoded(empty), "");
}

TEST(EventScriptList, AssignTakesAPrivateCopy) {
  TLcfEventScriptList source = ThreeLines();
  TLcfEventScriptList copy;
  copy.Add(MakeLine(4, 4, "old", {4}));
  copy.Assign(source);
  EXPECT_EQ(copy, source);
  source.Lines(0)->Text = "changed";
  source.Lines(1)->SetParam(1, 1);
  source.Clear();
  EXPECT_EQ(copy, ThreeLines());
  copy.Assign(copy);
  EXPECT_EQ(copy, ThreeLines());
}

TEST(EventScriptList, EnsureEndLineAppendsOnlyWhenMissing) {
  TLcfEventScriptList list;
  list.EnsureEndLine();
  EXPECT_EQ(Encoded(list), "00 00 00 00");
  list.EnsureEndLine();
  EXPECT_EQ(list.Count(), 1);
  list.Add(MakeLine(10110, 0, "", {}));
  list.EnsureEndLine();
  EXPECT_EQ(list.Count(), 3);
  // An end line at any indent ends the script.
  TLcfEventScriptList indented;
  indented.Add(MakeLine(0, 2, "", {}));
  indented.EnsureEndLine();
  EXPECT_EQ(indented.Count(), 1);
}

// ---- the script of a page (through a common event, the simplest page record)

const std::string kCommonEvent = std::string("01 02 45 76 0B 01 05 15 01 18 16 18 ") + kScript + " 00";

TEST(EventPageScript, NewPageHoldsOnlyTheEndLine) {
  TLcfCommonEventItem item(3);
  EXPECT_EQ(item.ID, 3);
  EXPECT_EQ(item.ScriptLength, 4);
  EXPECT_EQ(item.Script, (std::vector<uint8_t>{0, 0, 0, 0}));
  ASSERT_EQ(item.Lines.Count(), 1);
  EXPECT_TRUE(item.Lines.Lines(0)->IsEndOfScript());
  EXPECT_EQ(item.Trigger, 5);
  EXPECT_EQ(item.SwitchID, 1);
  // The trigger is always written; a script of just the end line too.
  EXPECT_EQ(SavedHex(item), Hex("0B 01 05 15 01 04 16 04 00 00 00 00 00"));
}

TEST(EventPageScript, HandWrittenCommonEventLoadsAndSavesByteForByte) {
  TLcfCommonEventItem item;
  LoadHex(item, kCommonEvent);
  EXPECT_EQ(item.Name, "Ev");
  EXPECT_EQ(item.Lines, ThreeLines());
  EXPECT_EQ(SavedHex(item), Hex(kCommonEvent));

  TLcfCommonEventItem built;
  built.Name = "Ev";
  built.Lines.Assign(ThreeLines());
  EXPECT_EQ(SavedHex(built), Hex(kCommonEvent));
  EXPECT_EQ(built.ScriptLength, 24);
}

TEST(EventPageScript, EmptyOrInconsistentScriptsDecodeToTheEndLine) {
  const struct {
    const char* hex;
    const char* why;
  } cases[] = {
      {"00", "no script chunks"},
      {"15 01 1E 00", "a length chunk without its blob"},
      {"15 01 1E 16 00 00", "a length chunk claiming more than an empty blob"},
      {"16 00 00", "an empty blob"},
      {"15 01 00 16 04 01 00 00 00 00", "a length of 0 takes none of the blob"},
      {"15 05 8F FF FF FF 7F 16 04 01 00 00 00 00", "a negative length"},
      {"15 01 1E 16 04 05 00 00 00 00", "a length beyond a blob of whole lines"},
      {"15 01 05 16 04 00 00 00 00 00", "a length one byte beyond the blob"},
  };
  for (const auto& c : cases) {
    TLcfCommonEventItem item;
    item.Lines.Add(MakeLine(5, 0, "", {}));
    LoadHex(item, c.hex);
    ASSERT_EQ(item.Lines.Count(), 1) << c.why;
    EXPECT_EQ(*item.Lines.Lines(0), TLcfEventScriptLine()) << c.why;
  }
}

TEST(EventPageScript, DecodingTakesNoMoreThanTheBlobHolds) {
  // The length claims 30 bytes; the blob holds one whole line. The script is broken: it keeps only
  // the end line, and is saved so.
  TLcfCommonEventItem item;
  LoadHex(item, "15 01 1E 16 04 05 00 00 00 00");
  ASSERT_EQ(item.Lines.Count(), 1);
  EXPECT_TRUE(item.Lines.Lines(0)->IsEndOfScript());
  EXPECT_EQ(SavedHex(item), Hex("0B 01 05 15 01 04 16 04 00 00 00 00 00"));

  // The length is shorter than the blob: only that many bytes are decoded, and the end line added.
  LoadHex(item, "15 01 04 16 08 05 00 00 00 06 00 00 00 00");
  ASSERT_EQ(item.Lines.Count(), 2);
  EXPECT_EQ(item.Lines.Lines(0)->Code, 5);
  EXPECT_TRUE(item.Lines.Lines(1)->IsEndOfScript());
  EXPECT_EQ(SavedHex(item), Hex("0B 01 05 15 01 08 16 08 05 00 00 00 00 00 00 00 00"));
}

TEST(EventPageScript, BlobEndingInsideALineFailsTheLoad) {
  TLcfCommonEventItem item;
  TMemoryStream s(HexBytes("15 01 05 16 05 05 00 00 02 01 00"));
  EXPECT_THROW(item.LoadFromStream(s), EReadError);
  // Whatever happens next, the page never holds a script without its end.
  ASSERT_EQ(item.Lines.Count(), 1);
  EXPECT_TRUE(item.Lines.Lines(0)->IsEndOfScript());
}

TEST(EventPageScript, EncodingAlwaysWritesTheEndLine) {
  TLcfCommonEventItem item;
  item.Lines.Clear();
  item.EncodeScript();
  EXPECT_EQ(ToHex(item.Script), "00 00 00 00");
  EXPECT_EQ(item.ScriptLength, 4);

  item.Lines.Add(MakeLine(10110, 0, "A", {}));
  item.EncodeScript();
  EXPECT_EQ(ToHex(item.Script), Hex("CE 7E 00 01 41 00 00 00 00 00"));

  item.Lines.Add(MakeLine(0, 0, "", {}));
  item.EncodeScript();
  EXPECT_EQ(ToHex(item.Script), Hex("CE 7E 00 01 41 00 00 00 00 00"));
}

TEST(EventPageScript, AssignCopiesTheScript) {
  TLcfCommonEventItem source;
  LoadHex(source, kCommonEvent);
  TLcfCommonEventItem copy;
  copy.Assign(source);
  EXPECT_EQ(copy.Lines, ThreeLines());
  EXPECT_EQ(copy.Name, "Ev");
}

TEST(CommonEvent, FieldsAndTheirDefaults) {
  TLcfCommonEventItem item;
  // No chunk 11: a called-only event; a trigger of 4 with HasSwitch 0 keeps the switch ID.
  LoadHex(item, "0C 01 01 0D 01 07 00");
  EXPECT_EQ(item.Trigger, 5);
  EXPECT_EQ(item.HasSwitch, 1);
  EXPECT_EQ(item.SwitchID, 7);
  LoadHex(item, "0B 01 04 00");
  EXPECT_EQ(item.Trigger, 4);
  EXPECT_EQ(item.HasSwitch, 0);
  EXPECT_EQ(item.SwitchID, 1);
  EXPECT_EQ(SavedHex(item), Hex("0B 01 04 15 01 04 16 04 00 00 00 00 00"));

  // A trigger chunk of the wrong size is skipped.
  LoadHex(item, "0B 02 04 04 00");
  EXPECT_EQ(item.Trigger, 5);

  TCatalogVarData var;
  item.GetVarData(11, var, true);
  EXPECT_EQ(var.Kind, fkFixedBlock);
  EXPECT_EQ(var.Size, 1);
  item.GetVarData(21, var, false);
  EXPECT_EQ(var.Kind, fkInteger);
  EXPECT_EQ(var.IntDefault, 0);
  item.GetVarData(22, var, false);
  EXPECT_EQ(var.Kind, fkBlock);
  EXPECT_EQ(var.Size, 4);
}

TEST(CommonEvent, LookupsRaiseTheirMessage) {
  TLcfCommonEvent events;
  events.Reset(3);
  EXPECT_EQ(events.GetByID(2)->ID, 2);
  EXPECT_EQ(events.GetByIndex(2)->ID, 3);
  for (int32_t bad : {0, 4, -1}) {
    try {
      events.GetByID(bad);
      ADD_FAILURE() << bad;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "Event script referenced a common event that does not exist.");
    }
  }
  EXPECT_THROW(events.GetByIndex(3), Exception);
  EXPECT_THROW(events.GetByIndex(-1), Exception);
}

TEST(CommonEvent, CatalogRoundTrip) {
  TLcfCommonEvent events;
  LoadHex(events, "02 01 " + kCommonEvent + " 02 0B 01 03 00");
  ASSERT_EQ(events.Count(), 2);
  EXPECT_EQ(events.Find(1)->Lines, ThreeLines());
  EXPECT_EQ(events.Find(2)->Trigger, 3);
  EXPECT_EQ(events.Find(2)->Lines.Count(), 1);
  TLcfCommonEvent again;
  LoadHex(again, SavedHex(events));
  EXPECT_EQ(SavedHex(again), SavedHex(events));
}

}  // namespace
}  // namespace kestrel
