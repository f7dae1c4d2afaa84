#include "formats/conversion.h"

#include <algorithm>

#include "formats/loss.h"

namespace formats {
namespace {

std::string Number(int64_t value) { return std::to_string(value); }

// "image 2: " before a place, where the output holds more than one disk.
std::string ImagePrefix(size_t disks, int32_t index) {
  if (disks < 2) return "";
  std::string text = "image ";
  text += Number(index);
  text += ": ";
  return text;
}

}  // namespace

std::vector<std::string> LossLines(const Format& format, const std::vector<disk::Disk>& disks,
                                   const std::vector<int32_t>& indices) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < disks.size(); ++at) {
    for (const Loss& loss : format.losses(disks[at])) {
      std::string line = ImagePrefix(disks.size(), indices[at]);
      line += ToString(loss);
      lines.push_back(std::move(line));
    }
  }
  return lines;
}

std::string CannotHoldLine(const Format& format, const std::string& inputShown) {
  std::string line = format.name;
  line += " cannot hold the above of ";
  line += inputShown;
  line += ": nothing was written";
  return line;
}

std::string TooManyLine(const Format& format, const std::string& inputShown, size_t count) {
  std::string line = inputShown;
  line += " holds ";
  line += Number(static_cast<int64_t>(count));
  line += " images and ";
  line += format.name;
  line += " one";
  return line;
}

std::vector<std::string> Notes(const Format& format, const std::vector<disk::Disk>& disks,
                               const std::vector<int32_t>& indices) {
  std::vector<std::string> notes;
  // "<format> keeps no <what>: <before>image N<after>".
  const auto note = [&](const char* what, const char* before, int32_t index, const char* after) {
    std::string line = format.name;
    line += " keeps no ";
    line += what;
    line += ": ";
    line += before;
    line += "image ";
    line += Number(index);
    line += after;
    notes.push_back(std::move(line));
  };
  for (size_t at = 0; at < disks.size(); ++at) {
    const disk::Disk& disk = disks[at];
    if (!format.keepsName && !disk.name.empty()) {
      note("disk name", "that of ", indices[at], " is not written");
    }
    if (!format.keepsProtection && disk.writeProtected) {
      note("write protection", "", indices[at], " is written without it");
    }
    if (!format.keepsComment && !disk.comment.empty()) {
      note("comment", "that of ", indices[at], " is not written");
    }
  }
  return notes;
}

bool SameSectors(const disk::Disk& a, const disk::Disk& b) {
  static const disk::Track kNone;
  const size_t tracks = std::max(a.tracks.size(), b.tracks.size());
  for (size_t track = 0; track < tracks; ++track) {
    const disk::Track& left = track < a.tracks.size() ? a.tracks[track] : kNone;
    const disk::Track& right = track < b.tracks.size() ? b.tracks[track] : kNone;
    if (!(left == right)) return false;
  }
  return true;
}

}  // namespace formats
