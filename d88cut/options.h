// d88cut's options, as its command line, --help, the completions and the
// manual page know them.
#ifndef D88CUT_OPTIONS_H_
#define D88CUT_OPTIONS_H_

#include "cli/command_line.h"

namespace d88cut {

enum OptionId { kDirectory, kImage, kNoClobber };

inline constexpr cli::Option kOptions[] = {
    {kDirectory, "--directory", 'C', cli::Takes::kText, "DIR",
     "write the files into DIR, which must exist"},
    {kImage, "--image", 0, cli::Takes::kImage, "N",
     "cut only image N (0-63, as d88info lists them); may be\ngiven more than once"},
    {kNoClobber, "--no-clobber", 'n', cli::Takes::kNothing, nullptr,
     "leave a file that is already there as it is"},
};
inline constexpr int kOptionCount = sizeof kOptions / sizeof kOptions[0];

}  // namespace d88cut

#endif  // D88CUT_OPTIONS_H_
