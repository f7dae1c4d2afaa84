// d88conv's options, as its command line, --help, the completions and the
// manual page know them.
#ifndef D88CONV_OPTIONS_H_
#define D88CONV_OPTIONS_H_

#include "cli/command_line.h"

namespace d88conv {

enum OptionId { kImage, kTo, kGeometry, kLossy };

inline constexpr cli::Option kOptions[] = {
    {kImage, "--image", 0, cli::Takes::kImage, "N",
     "convert image N (0-63, as d88info lists them) alone; a\nformat of one disk needs it for a "
     "file of many"},
    {kTo, "--to", 0, cli::Takes::kText, "FORMAT",
     "write OUTPUT in FORMAT (D88, raw, FDI, DCP, NFD, NFD-r1,\nIMD, or an extension such as hdm), "
     "whatever its name"},
    {kGeometry, "--geometry", 0, cli::Takes::kText, "CxHxSxN",
     "read a raw INPUT as C cylinders, H heads, S sectors a\ntrack of N bytes (77x2x8x1024), "
     "whatever its size says"},
    {kLossy, "--lossy", 0, cli::Takes::kNothing, nullptr,
     "write what OUTPUT's format can hold even where it cannot\nhold all, and name each loss"},
};
inline constexpr int kOptionCount = sizeof kOptions / sizeof kOptions[0];

}  // namespace d88conv

#endif  // D88CONV_OPTIONS_H_
