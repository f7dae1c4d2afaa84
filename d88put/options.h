// d88put's options, as its command line, --help, the completions and the
// manual page know them.
#ifndef D88PUT_OPTIONS_H_
#define D88PUT_OPTIONS_H_

#include "cli/command_line.h"

namespace d88put {

enum OptionId { kDirectory, kImage, kDryRun, kVerbose };

inline constexpr cli::Option kOptions[] = {
    {kDirectory, "--directory", 'C', cli::Takes::kText, "DIR",
     "read the files from DIR (default: the current directory)"},
    {kImage, "--image", 0, cli::Takes::kImage, "N",
     "put only into image N (0-63, as d88info lists them);\nmay be given more than once"},
    {kDryRun, "--dry-run", 0, cli::Takes::kNothing, nullptr,
     "say what would be put, and write nothing"},
    {kVerbose, "--verbose", 'v', cli::Takes::kNothing, nullptr,
     "a line for every file, the unchanged ones too"},
};
inline constexpr int kOptionCount = sizeof kOptions / sizeof kOptions[0];

}  // namespace d88put

#endif  // D88PUT_OPTIONS_H_
