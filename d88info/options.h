// d88info's options, as its command line, --help, the completions and the
// manual page know them.
#ifndef D88INFO_OPTIONS_H_
#define D88INFO_OPTIONS_H_

#include "cli/command_line.h"

namespace d88info {

enum OptionId { kTracks, kJson };

inline constexpr cli::Option kOptions[] = {
    {kTracks, "--tracks", 0, cli::Takes::kNothing, nullptr,
     "list the sector identifiers of every track as well (at\nmost 256 a track)"},
    {kJson, "--json", 0, cli::Takes::kNothing, nullptr, "write one JSON document instead of text"},
};
inline constexpr int kOptionCount = sizeof kOptions / sizeof kOptions[0];

}  // namespace d88info

#endif  // D88INFO_OPTIONS_H_
