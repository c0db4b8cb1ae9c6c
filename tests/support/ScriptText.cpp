/*
 * Turns script text into a list of event command lines that ends with a default-constructed line.
 * ScriptText goes line by line: it cuts the comment first, then takes the indent, the quoted text
 * and the words from what is left. The first word gives the code and the rest the integer
 * parameters. The helpers work on views into the caller's text, and a line that fails a check
 * throws with its number. ScriptBytes and SetScript both go through ScriptText, so they accept the
 * same input.
 */
#include "tests/support/ScriptText.h"

#include <charconv>
#include <map>
#include <stdexcept>
#include <string>

#include "gamestate/LGD_Scripter.h"

namespace kestrel::test {

namespace {

// Built once from the macro list; std::less<> lets a string_view be looked up without making a
// string.
const std::map<std::string, int32_t, std::less<>>& CommandCodes() {
  static const std::map<std::string, int32_t, std::less<>> codes{
#define KESTREL_EVENT_COMMAND_NAME(name, code) {#name, code},
      KESTREL_EVENT_COMMANDS(KESTREL_EVENT_COMMAND_NAME)
#undef KESTREL_EVENT_COMMAND_NAME
  };
  return codes;
}

[[noreturn]] void Fail(int32_t lineNumber, const std::string& why) {
  throw std::invalid_argument("script line " + std::to_string(lineNumber) + ": " + why);
}

// The whole word must be used up, so "12a" fails, as does a value past int32_t.
bool ParseInt(std::string_view word, int32_t& value) {
  const char* end = word.data() + word.size();
  const auto [ptr, error] = std::from_chars(word.data(), end, value);
  return error == std::errc() && ptr == end;
}

// Appends the words of part to words.
void SplitWords(std::string_view part, std::vector<std::string_view>& words) {
  size_t pos = 0;
  while (pos < part.size()) {
    const size_t start = part.find_first_not_of(' ', pos);
    if (start == std::string_view::npos) return;
    const size_t end = std::min(part.find(' ', start), part.size());
    words.push_back(part.substr(start, end - start));
    pos = end;
  }
}

// The line without its comment: a '#' before the text, or after it.
std::string_view WithoutComment(std::string_view line) {
  // A '#' between the first and last quote belongs to the text: ShowMessage "a # b" # c is cut at
  // the second '#'. One before the first quote cuts the line there, quotes and all.
  const size_t firstQuote = line.find('"');
  const size_t lastQuote = line.rfind('"');
  const size_t from = firstQuote == std::string_view::npos ? 0 : lastQuote;
  const size_t before = line.substr(0, firstQuote).find('#');
  if (before != std::string_view::npos) return line.substr(0, before);
  const size_t after = line.find('#', from);
  return after == std::string_view::npos ? line : line.substr(0, after);
}

}  // namespace

TLcfEventScriptList ScriptText(std::string_view text, const CodePage& codePage) {
  TLcfEventScriptList lines;
  int32_t lineNumber = 0;
  size_t pos = 0;
  while (pos <= text.size()) {
    const size_t end = std::min(text.find('\n', pos), text.size());
    std::string_view raw = text.substr(pos, end - pos);
    pos = end + 1;
    // Blank and comment lines count too, so the number in an error matches the source text.
    ++lineNumber;
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    const std::string_view line = WithoutComment(raw);
    if (line.find_first_not_of(' ') == std::string_view::npos) continue;

    const size_t spaces = line.find_first_not_of(' ');
    if (spaces % 2 != 0) Fail(lineNumber, "an odd indent");
    if (line.find('\t') != std::string_view::npos) Fail(lineNumber, "a tab");

    std::vector<std::string_view> words;
    TLcfEventScriptLine command;
    const size_t firstQuote = line.find('"');
    if (firstQuote != std::string_view::npos) {
      const size_t lastQuote = line.rfind('"');
      if (lastQuote == firstQuote) Fail(lineNumber, "a text without its closing quote");
      command.Text = codePage.FromUtf8(line.substr(firstQuote + 1, lastQuote - firstQuote - 1));
      // Parameters may stand on either side of the text; both parts join one list in order.
      SplitWords(line.substr(0, firstQuote), words);
      SplitWords(line.substr(lastQuote + 1), words);
    } else {
      SplitWords(line, words);
    }
    if (words.empty()) Fail(lineNumber, "no command");

    command.Indent = static_cast<int32_t>(spaces / 2);
    // A decimal first word is the code itself; anything else, a number too big for int32_t
    // included, is looked up as a name.
    if (!ParseInt(words[0], command.Code)) {
      const auto it = CommandCodes().find(words[0]);
      if (it == CommandCodes().end()) Fail(lineNumber, "unknown command " + std::string(words[0]));
      command.Code = it->second;
    }
    command.SetParamCount(static_cast<int32_t>(words.size()) - 1);
    for (size_t i = 1; i < words.size(); ++i) {
      int32_t value = 0;
      if (!ParseInt(words[i], value)) Fail(lineNumber, "not a number: " + std::string(words[i]));
      command.SetParam(static_cast<int32_t>(i) - 1, value);
    }
    lines.Add(std::move(command));
  }
  lines.Add(TLcfEventScriptLine());
  return lines;
}

std::vector<uint8_t> ScriptBytes(std::string_view text, const CodePage& codePage) {
  std::vector<uint8_t> bytes;
  ScriptText(text, codePage).Encode(bytes);
  return bytes;
}

void SetScript(TLcfBaseEventPageItem& page, std::string_view text, const CodePage& codePage) {
  // Parsing comes first, so when it throws the page keeps its old lines.
  page.Lines = ScriptText(text, codePage);
}

}  // namespace kestrel::test
