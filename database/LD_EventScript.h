#pragma once
// Decoded event scripts: command lines with a code, an indent, a string and int32 parameters.
//
// Stored form (a blob without count or terminator), per line:
//   [varint Code][varint Indent][length string Text][varint ParamCount][ParamCount varints]
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/Stream.h"

namespace kestrel {

class TLcfEventScriptLine {
public:
  int32_t Code = 0;    // event command code
  int32_t Indent = 0;  // nesting depth
  std::string Text;    // string operand, empty when none

  int32_t ParamCount() const { return static_cast<int32_t>(params_.size()); }
  // Keeps the first values; new ones are 0. A negative count empties the list.
  void SetParamCount(int32_t count);
  // Parameter i, or 0 outside 0..ParamCount-1: commands read missing operands as 0.
  int32_t GetParam(int32_t index) const {
    return index >= 0 && index < ParamCount() ? params_[static_cast<size_t>(index)] : 0;
  }
  // Stores only inside 0..ParamCount-1.
  void SetParam(int32_t index, int32_t value) {
    if (index >= 0 && index < ParamCount()) params_[static_cast<size_t>(index)] = value;
  }
  std::span<const int32_t> Params() const { return params_; }

  // Whether this line ends the script (code 0).
  bool IsEndOfScript() const { return Code == 0; }

  bool operator==(const TLcfEventScriptLine&) const = default;

private:
  friend class TLcfEventScriptList;
  std::vector<int32_t> params_;
};

// An owning list of lines in script order.
class TLcfEventScriptList {
public:
  int32_t Count() const { return static_cast<int32_t>(lines_.size()); }
  // Line at a 0-based index; nullptr outside 0..Count-1.
  TLcfEventScriptLine* Lines(int32_t index) {
    return index >= 0 && index < Count() ? &lines_[static_cast<size_t>(index)] : nullptr;
  }
  const TLcfEventScriptLine* Lines(int32_t index) const {
    return index >= 0 && index < Count() ? &lines_[static_cast<size_t>(index)] : nullptr;
  }
  // Appends the line (moved in) and answers the stored copy.
  TLcfEventScriptLine& Add(TLcfEventScriptLine line);
  void Clear() { lines_.clear(); }

  // Clears, then decodes lines up to the end of the stream. A stream that ends inside a line
  // raises EReadError and leaves the list empty.
  void LoadFromStream(TStream& stream);
  void SaveToStream(TStream& stream) const;
  // Clears, then decodes the blob (same failure rule as LoadFromStream).
  void Decode(std::span<const uint8_t> blob);
  // Appends the stored form of every line to out.
  void Encode(std::vector<uint8_t>& out) const;

  // A deep copy of source (the interpreter runs private copies of scripts).
  void Assign(const TLcfEventScriptList& source);

  // Appends the end-of-script line unless the last line already has code 0, so that an
  // interpreter walking the list always meets the end before running past it.
  void EnsureEndLine();

  bool operator==(const TLcfEventScriptList&) const = default;

private:
  std::vector<TLcfEventScriptLine> lines_;
};

}  // namespace kestrel
