#include "cli/command_line.h"

#include <algorithm>
#include <cstring>

#include "d88/format.h"

namespace cli {
namespace {

// The option of `table` that `arg` names ("--name", "--name=value", "-C"),
// or nullptr; *inline points at the value after "=", or is nullptr.
const Option* Find(const Option* table, int count, const char* arg, const char** inlineValue) {
  *inlineValue = nullptr;
  for (int i = 0; i < count; ++i) {
    const Option& option = table[i];
    if (arg[1] != '-') {
      if (option.letter != 0 && arg[1] == option.letter && arg[2] == '\0') return &option;
      continue;
    }
    const size_t length = std::strlen(option.name);
    if (std::strncmp(arg, option.name, length) != 0) continue;
    if (arg[length] == '\0') return &option;
    if (arg[length] == '=' && option.takes != Takes::kNothing) {
      *inlineValue = arg + length + 1;
      return &option;
    }
  }
  return nullptr;
}

// The help lines of the `count` options of `table`.
std::string HelpLines(const Option* table, int count) {
  constexpr size_t kColumn = 23;  // where the help of each option starts
  std::string text;
  for (int i = 0; i < count; ++i) {
    const Option& option = table[i];
    std::string names = "  ";
    if (option.letter != 0) names += std::string("-") + option.letter + ", ";
    names += option.name;
    if (option.valueName != nullptr) {
      if (option.takes != Takes::kOptionalText) names += ' ';
      names += option.valueName;
    }
    names += names.size() + 1 < kColumn ? std::string(kColumn - names.size(), ' ')
                                        : "\n" + std::string(kColumn, ' ');
    std::string help = option.help;
    for (size_t at = 0; (at = help.find('\n', at)) != std::string::npos; at += kColumn + 1) {
      help.insert(at + 1, kColumn, ' ');
    }
    text += names + help + "\n";
  }
  return text;
}

}  // namespace

const Option* FindCommon(const char* arg) {
  if (arg[0] != '-') return nullptr;
  const char* value = nullptr;
  return Find(kCommonOptions, kCommonOptionCount, arg, &value);
}

int32_t ImageNumber(const char* text) {
  const size_t length = std::strlen(text);
  if (length == 0 || length > 2) return -1;
  int32_t value = 0;
  for (size_t i = 0; i < length; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value < d88::kMaxDisks ? value : -1;
}

ReadResult Read(const Option* table, int count, int argc, char** argv, CommandLine* line) {
  bool optionsEnd = false;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (optionsEnd || arg[0] != '-' || arg[1] == '\0') {
      line->operands.push_back(arg);
      continue;
    }
    // The common options come first: no command's table can take their names.
    if (const Option* common = FindCommon(arg); common != nullptr) {
      if (common->id == kHelpOption) line->help = true;
      if (common->id == kVersionOption) line->version = true;
      if (common->id == kOptionsEnd) optionsEnd = true;
      continue;
    }
    const char* value = nullptr;
    const Option* option = Find(table, count, arg, &value);
    if (option == nullptr) return {Problem::kUnknownOption, arg};
    CommandLine::Given given{option->id, "", -1};
    if (option->takes == Takes::kOptionalText) {
      given.value = value != nullptr ? value : "";
    } else if (option->takes != Takes::kNothing) {
      if (value == nullptr && i + 1 < argc) value = argv[++i];
      if (value == nullptr) return {Problem::kMissingValue, arg};
      given.value = value;
    }
    if (option->takes == Takes::kImage) {
      given.image = ImageNumber(value);
      if (given.image < 0) return {Problem::kNoImageNumber, value};
    }
    line->given.push_back(given);
  }
  return {};
}

std::string Words(const ReadResult& result, const std::string& shown) {
  switch (result.problem) {
    case Problem::kNone:
      break;
    case Problem::kUnknownOption:
      return "unknown option " + shown;
    case Problem::kMissingValue:
      return "option " + shown + " needs a value";
    case Problem::kNoImageNumber:
      return "--image: " + shown + " is no image number (0-63)";
  }
  return "";
}

std::string Help(const Option* table, int count) {
  return HelpLines(table, count) + HelpLines(kCommonOptions, kCommonOptionCount);
}

}  // namespace cli
