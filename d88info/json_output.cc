// The JSON form (RFC 8259): one document for all the files, valid UTF-8.
// Names appear decoded as in the text, with their bytes in hex beside them.
#include <string>
#include <string_view>
#include <vector>

#include "d88/d88_image.h"
#include "d88info/concat.h"
#include "d88info/output.h"
#include "disks/sector_json.h"
#include "sys/file.h"
#include "text/console.h"
#include "text/json.h"

namespace d88info {
namespace {

std::string String(const std::string& utf8) { return text::JsonString(utf8); }

std::string Number(long long value) { return std::to_string(value); }

// ",", before every item of a list but the first.
std::string_view Comma(size_t index) { return index > 0 ? "," : ""; }

std::string Hex(const std::string& bytes) { return text::HexOf(bytes.data(), bytes.size()); }

std::string Strings(const std::vector<std::string>& strings) {
  std::string json = "[";
  for (size_t i = 0; i < strings.size(); ++i) json += Cat({Comma(i), String(strings[i])});
  return json + "]";
}

const char* VerdictName(disks::Verdict verdict) {
  switch (verdict) {
    case disks::Verdict::kWhole:
      return "whole";
    case disks::Verdict::kShort:
      return "short";
    case disks::Verdict::kSkipped:
      break;
  }
  return "skipped";
}

const char* DiskName(const IdReport& id) {
  if (id.outcome.verdict != disks::Verdict::kWhole || !id.trackPresent) return "none";
  return id.disk != nullptr ? id.disk->key : "unknown";
}

// Where a run stopped, or null when it is whole.
std::string Stop(const disks::Outcome& outcome) {
  if (outcome.verdict == disks::Verdict::kWhole) return "null";
  return Cat({"{", disks::PlaceJson(outcome.stop), ",\"held\":", Number(outcome.stopHeld), "}"});
}

std::string Track(const TrackReport& track) {
  std::string json =
      Cat({"{\"track\":", Number(track.track), ",\"cylinder\":", Number(track.track >> 1),
           ",\"head\":", Number(track.track & 1), ",\"records\":", Number(track.records),
           ",\"size_code\":", track.sizeCode < 0 ? "null" : Number(track.sizeCode),
           ",\"flagged\":", Number(track.flagged)});
  // With --tracks: the records listed, each [C, H, R, N], and how many more
  // there are; or the track listed before whose records these are.
  if (track.sameAsTrack >= 0) {
    json += Cat({",\"same_as\":{\"image\":", Number(track.sameAsImage),
                 ",\"track\":", Number(track.sameAsTrack), "}"});
  } else if (!track.listed.empty()) {
    json += ",\"ids\":[";
    for (size_t i = 0; i < track.listed.size(); ++i) {
      const disk::SectorRecord& record = track.listed[i];
      json += Cat({Comma(i), "[", Number(record.c), ",", Number(record.h), ",", Number(record.r),
                   ",", Number(record.n), "]"});
    }
    json +=
        Cat({"],\"more_ids\":", Number(track.records - static_cast<int32_t>(track.listed.size()))});
  }
  return json + "}";
}

std::string IdSector(const IdReport& id) {
  if (!id.trackPresent) return "null";
  std::string json = Cat({"{\"verdict\":", String(VerdictName(id.outcome.verdict))});
  if (id.outcome.verdict == disks::Verdict::kWhole) {
    json += Cat({",\"signature\":", String(text::ShowShiftJis(id.signature)),
                 ",\"signature_hex\":", String(Hex(id.signature))});
  }
  return json + Cat({",\"stop\":", Stop(id.outcome),
                     ",\"flagged\":", disks::FlaggedJson(id.outcome.flagged), "}"});
}

std::string File(const FileOfDisk& file) {
  return Cat({"{\"name\":", String(file.entry->name), ",\"verdict\":",
              String(VerdictName(file.outcome.verdict)), ",\"bytes\":", Number(file.outcome.kept),
              ",\"size\":", Number(file.run.size), ",\"stop\":", Stop(file.outcome),
              ",\"flagged\":", disks::FlaggedJson(file.outcome.flagged), "}"});
}

std::string JsonStart() { return Cat({"{\"version\":", Number(kJsonVersion), ",\"files\":["}); }

std::string JsonEnd() { return "]}\n"; }

std::string JsonOfFileStart(const FileReport& file, bool first) {
  const std::string path = text::ShowUtf8(file.path);
  return Cat({first ? "" : ",", "\n{\"path\":", String(path), ",\"path_hex\":",
              String(Hex(file.path)), ",\"format\":", String(file.format), ",\"images\":["});
}

std::string JsonOfImage(const ImageReport& image, bool first) {
  const std::string name = text::ShowShiftJis(image.name);
  std::string json =
      Cat({first ? "" : ",", "\n{\"index\":", Number(image.index), ",\"name\":", String(name),
           ",\"name_hex\":", String(Hex(image.name)), ",\"media\":", Number(image.media),
           ",\"offset\":", Number(static_cast<uint32_t>(image.offset)),
           ",\"size\":", Number(static_cast<uint32_t>(image.size)),
           ",\"write_protected\":", image.writeProtect != 0 ? "true" : "false", ",\"tracks\":["});
  for (size_t i = 0; i < image.tracks.size(); ++i) json += Cat({Comma(i), Track(image.tracks[i])});
  json += "],\"absent_tracks\":[";
  for (size_t i = 0; i < image.absent.size(); ++i) json += Cat({Comma(i), Number(image.absent[i])});
  json += Cat({"],\"id_sector\":", IdSector(image.id), ",\"disk\":", String(DiskName(image.id)),
               ",\"files\":["});
  for (size_t i = 0; i < image.files.size(); ++i) json += Cat({Comma(i), File(image.files[i])});
  json += Cat({"],\"problems\":", Strings(image.problems)});
  json += Cat({",\"content_sha1\":", image.contentSha1.empty() ? "null" : String(image.contentSha1),
               ",\"raw_dump\":"});
  json += image.rawDump.held ? Cat({"{\"sha1\":", String(image.rawDump.sha1),
                                    ",\"crc32\":", String(image.rawDump.crc32), "}"})
                             : std::string("null");
  // A key for each file system found, so that every other image reads as
  // it did; a reader that does not know the key skips it.
  for (const ImageReport::FoundFileSystem& found : image.fileSystems) {
    json += Cat({",\"", found.system->name, "\":{\"layout\":", String(found.found.layout),
                 ",\"files\":", Number(found.found.files), ",\"id_sector_in\":",
                 found.found.holder.empty() ? "null" : String(found.found.holder), "}"});
  }
  return json + "}";
}

std::string JsonOfFileEnd(const FileReport& file) {
  return Cat({"],\"more_images\":", file.moreFollow ? "true" : "false",
              ",\"problems\":", Strings(file.problems),
              ",\"error\":", file.error == 0 ? "null" : String(sys::ErrorText(file.error)), "}"});
}

class JsonOutput final : public Output {
 public:
  std::string Start() override { return JsonStart(); }
  std::string FileStart(const FileReport& file) override {
    images = 0;
    return JsonOfFileStart(file, files++ == 0);
  }
  std::string Image(const ImageReport& image) override { return JsonOfImage(image, images++ == 0); }
  std::string FileEnd(const FileReport& file) override { return JsonOfFileEnd(file); }
  std::string End() override { return JsonEnd(); }

 private:
  size_t files = 0, images = 0;
};

}  // namespace

std::unique_ptr<Output> MakeJsonOutput() { return std::make_unique<JsonOutput>(); }

}  // namespace d88info
