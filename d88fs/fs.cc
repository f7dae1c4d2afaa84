/*
 * Carries out the commands that list, take out, print, put, remove, rename and re-attribute files
 * inside disk images. The reading commands open the image, let FindVolumes pair each image with
 * the file system that takes it, and end in Finished. The changing commands go through Edit, which
 * hands put::Run two callbacks: PlanEdit runs the edit in memory and turns it into patches, and
 * ChangesNothingElse reads the resulting container again before it may be written. The steps share
 * members such as problems, done, given, wholeBefore, target and readError, so Reset comes first
 * in each command. Said empties problems into the status that a command returns.
 */
#include "d88fs/fs.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "disks/buffers.h"
#include "disks/container.h"
#include "disks/outcome.h"
#include "disks/sector_json.h"
#include "formats/formats.h"
#include "fs/file_systems.h"
#include "fs/text_form.h"
#include "put/container.h"
#include "put/sequence.h"
#include "sys/console.h"
#include "sys/file_time.h"
#include "text/console.h"
#include "text/digest.h"
#include "text/json.h"

namespace d88fs {
namespace {

// The reader's window and the transfer buffer of the container check are
// large; they are the program's.
unsigned char transferBuffer[disks::kTransferBufferSize];

// A refusal is a verdict on what was asked or on what the disk holds; a failure is a read or write
// that did not go through. Callers get the kind in the status, so a new error path has to choose
// between them with care.
constexpr sys::Status::Kind kRefused = sys::Status::Kind::kRefused;
constexpr sys::Status::Kind kFailed = sys::Status::Kind::kFailed;

// The layout of ls --json: it grows when a key changes its meaning or goes
// away; keys may be added without a new version.
constexpr int kJsonVersion = 2;

std::string Number(long long value) { return std::to_string(value); }

std::string Bytes(long long count) { return Number(count) + (count == 1 ? " byte" : " bytes"); }

// "0x10-0x13, 0x20": a chain as runs of clusters that follow each other.
std::string ClusterWords(const std::vector<int32_t>& chain) {
  // Runs are joined only where the next number is exactly one higher, and the chain's own order is
  // kept. The chain 5, 6, 4 gives two runs: i = 0 stretches j to 1, then i = 2 stands alone,
  // because 4 does not follow 6.
  std::string words;
  for (size_t i = 0; i < chain.size();) {
    size_t j = i;
    while (j + 1 < chain.size() && chain[j + 1] == chain[j] + 1) ++j;
    if (!words.empty()) words += ", ";
    words += fs::ClusterText(chain[i]);
    if (j > i) {
      words += "-";
      words += fs::ClusterText(chain[j]);
    }
    // The next run starts just after the last cluster of this one, so no cluster is said twice and
    // the loop moves on even for a run of one.
    i = j + 1;
  }
  // An empty chain still needs a word, since callers set the result into sentences such as
  // "(clusters none freed)".
  return words.empty() ? "none" : words;
}

// The columns a name takes on a terminal, as many as its Shift-JIS bytes:
// one for ASCII and half-width katakana (U+FF61 to U+FF9F), two for every
// other character a disk's name can hold.
size_t Columns(const std::string& utf8) {
  size_t columns = 0;
  for (size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    // Continuation bytes of UTF-8 have the form 10xxxxxx. Skipping them counts each character
    // once, at its lead byte.
    if ((c & 0xC0) == 0x80) continue;
    // U+FF61 is EF BD A1 and U+FF9F is EF BE 9F in UTF-8, so the half-width range spans two second
    // bytes and needs a lower bound under BD and an upper one under BE. The third byte is cast
    // because plain char may be signed, which would turn the comparison round.
    const bool halfWidth =
        c == 0xEF && i + 2 < utf8.size() &&
        ((utf8[i + 1] == '\xBD' && static_cast<unsigned char>(utf8[i + 2]) >= 0xA1) ||
         (utf8[i + 1] == '\xBE' && static_cast<unsigned char>(utf8[i + 2]) <= 0x9F));
    columns += c < 0x80 || halfWidth ? 1 : 2;
  }
  return columns;
}

// Pads by terminal columns and not by bytes, so that names with Japanese characters line up with
// ASCII ones. Text that is already wide enough comes back whole and pushes the rest of its line to
// the right; it is never cut.
std::string PadRight(const std::string& text, size_t width) {
  const size_t columns = Columns(text);
  return columns >= width ? text : text + std::string(width - columns, ' ');
}

// Counts bytes where PadRight counts columns. That is enough for what the listing passes here,
// which is digits or a single "-"; text beyond ASCII would come out misaligned.
std::string PadLeft(const std::string& text, size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// `name` with its letters written %XX one after another, from the first,
// until no name in `folded` is it without regard to case, and the file
// system reads it back as `stored`; "" when none is. The form found is
// added to `folded`.
std::string DistinctName(const fs::FileSystem& system, const fs::StoredName& stored,
                         std::string name, std::set<std::string>* folded) {
  // A folder's name stays as it is: the file goes where its folder went.
  const size_t slash = name.rfind('/');
  // The escapes add up from one round to the next. For a stored hello.BAS whose plain name is
  // taken, the first try is %68ello.BAS and the second %68%65llo.BAS, until a form is free.
  for (size_t at = slash == std::string::npos ? 0 : slash + 1; at < name.size(); ++at) {
    const char c = name[at];
    if (c == '%') {
      at += 2;  // an escape already
      continue;
    }
    // Only ASCII letters are escaped, so a name whose last part has none left gives "" and its
    // file is left out by the caller.
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) continue;
    char escape[4];
    // The escape is a percent sign and two hexadecimal digits, which with the closing zero fills
    // the four bytes exactly.
    std::snprintf(escape, sizeof escape, "%%%02X", static_cast<unsigned char>(c));
    name.replace(at, 1, escape);
    // One character became three; with the loop's own step this lands on the character after the
    // escape, so the new digits are not escaped again.
    at += 2;
    fs::StoredName back;
    // A form that the file system does not read back as the same stored name would put the file
    // back under another name later. The search ends at the first such form and tries no further
    // letters.
    if (!system.storedName(name, &back).ok() || back != stored) return "";
    // The insertion both tests whether the folded form is free and claims it, so a later file of
    // the same run cannot be given this name.
    if (folded->insert(fs::FoldedCase(name)).second) return name;
  }
  return "";
}

// The host name each file that a get writes goes under, and what is said
// of it: "" for a name of its own, else the words after its name.
struct HostName {
  std::string name;  // "" where the file is left out
  std::string note;
};

// Names for `entries` (in the disk's order) that no two share, as a host
// that folds case sees them. The files in use claim theirs first, so a
// deleted file's remnant never takes the name of one in use (Hu-BASIC keeps
// a deleted file's name, and a file saved again after is common); a
// remnant goes under an escaped form of its name, or is left out.
std::vector<HostName> HostNames(const fs::FileSystem& system,
                                const std::vector<const fs::Entry*>& entries) {
  // The result runs parallel to `entries`: names[i] belongs to entries[i], although the two passes
  // below settle the names in another order. Get relies on the equal indexes.
  std::vector<HostName> names(entries.size());
  // Two sets are needed because there are two kinds of clash: `written` finds entries with the
  // very same stored name, `folded` finds different stored names that the host may take for one.
  std::set<fs::StoredName> written;
  std::set<std::string> folded;  // the names written, as a host that folds case sees them
  for (const bool deleted : {false, true}) {
    for (size_t i = 0; i < entries.size(); ++i) {
      const fs::Entry& entry = *entries[i];
      if (entry.deleted != deleted) continue;
      const std::string name = system.hostName(entry.name);
      HostName& given = names[i];
      // The stored name is claimed in both passes, so the second of two deleted entries with one
      // name counts as taken too, even when no file in use has that name.
      const bool taken = !written.insert(entry.name).second;
      if (taken && !deleted) {
        // Leaving `name` empty is the sign to skip the file; the note is still said, so the user
        // learns which file was passed over.
        given.note = ": the disk holds another file of this name; only the first is written";
        continue;
      }
      // Windows and macOS would take hello.BAS for HELLO.BAS and replace the
      // file written before: the second goes under a name that differs more,
      // as does a deleted file's remnant where another file has its name.
      if (taken || !folded.insert(fs::FoldedCase(name)).second) {
        // With HELLO.BAS and hello.BAS both in use, the first keeps its name. The second is not
        // taken, but its folded form is already there, so it gets the second wording and is
        // written as %68ello.BAS.
        given.note = taken ? ": deleted, and another file has its name"
                           : ": differs from a file written before only in case";
        given.name = DistinctName(system, entry.name, name, &folded);
        if (given.name.empty()) {
          given.note += ", and has no other name that reads back as it; left out";
        } else {
          given.note += "; written as ";
          given.note += given.name;
          given.note += ", which put reads back as ";
          given.note += name;
        }
        continue;
      }
      given.name = name;
    }
  }
  return names;
}

// "directory sector track 37 (C 18 H 1 R 3)".
std::string FlaggedName(const fs::FlaggedMetadata& sector) {
  return sector.what + " sector " + disk::ToString(sector.place);
}

// Used for values where an empty text means that there is nothing to tell, such as a file's
// problem or its missing part, so that a reader of the JSON can test for null.
std::string JsonTextOrNull(const std::string& text) {
  return text.empty() ? "null" : text::JsonString(text);
}

// The name of a file as the command line gave it, from its last separator on.
std::string BaseName(const char* path) {
  const std::string whole = path;
  return whole.substr(sys::NameStart(whole));
}

// `bytes` padded with zeros to whole sectors of `size`, as a put stores them.
std::vector<uint8_t> Padded(std::vector<uint8_t> bytes, int32_t size) {
  // Rounds up to a multiple of `size`, which must be above zero. With sectors of 256 bytes, 300
  // bytes give (300 + 255) / 256 = 2 sectors, so 512 bytes; 512 stay 512, and an empty file stays
  // empty. The growth is filled with zeros by resize.
  const auto sector = static_cast<size_t>(size);
  bytes.resize((bytes.size() + sector - 1) / sector * sector);
  return bytes;
}

}  // namespace

// Joins the collected problems into the message of one status, a line for each, and empties the
// list. A second call right after would therefore carry no words, so each path out of a command
// calls this once, at its end.
sys::Status Fs::Said(sys::Status::Kind kind, int reason) {
  std::string lines;
  for (const std::string& problem : problems) {
    if (!lines.empty()) lines += "\n";
    lines += problem;
  }
  problems.clear();
  return {kind, reason, lines};
}

// Must succeed before the image is read. On false the reason is already among the problems, and
// the caller returns it as a refusal.
bool Fs::OpenInput(const char* imagePath, sys::InputFile* input) {
  imageName = text::ShowUtf8(imagePath);
  if (const int error = input->Open(imagePath)) {
    Say(imageName + ": " + sys::ErrorText(error));
    return false;
  }
  // A standard stream opened on the image gets nothing.
  keptOff = printer.KeepOff({input->Identity()});
  return true;
}

// For the commands that read the user's file directly. An edit passes a plain Reading instead,
// because the sequence that drives it has already turned the file into its D88 form.
formats::Reading Fs::AnyFormat(const char* imagePath) {
  formats::Reading reading;
  reading.anyFormat = true;
  reading.path = imagePath;
  return reading;
}

// On true, `volumes` holds at least one image with its open volume, and `others` the images that
// were passed over with their reasons, both in rising order of index. On false, either readError
// is set or the problems say why; NoVolume tells the two apart. True does not rule out a read
// error: Finished or PlanEdit still has to look for one.
bool Fs::FindVolumes(sys::ByteSource& source, const formats::Reading& reading,
                     const FsOptions& options, std::vector<Found>* volumes) {
  if (const int error = reader.Open(source, reading)) {
    readError = error;
    return false;
  }
  others.clear();
  if (!reader.Refusal().ok()) {
    Say(imageName + " is not " + formats::Article(reader.GetFormat()) + " " +
        reader.GetFormat().name + " file: " + reader.Refusal().message);
    return false;
  }
  if (const sys::Status notD88 = disks::CheckD88(Image(), transferBuffer); !notD88.ok()) {
    // The error is kept and not said here, so that it ends as a failure to read and not as a
    // verdict on the disks.
    if (Image().GetError() != 0) {
      // A read error while the container is checked proves nothing about its format, so it is told
      // apart from a file that was read and found to be no D88.
      readError = Image().GetError();
    } else {
      Say(imageName + " is " + notD88.message);
    }
    return false;
  }
  const int32_t count = Image().GetDiskCount();
  // Images count from 0, so a file with two images has 0 and 1, and asking for 2 is refused. A
  // negative number means that no image was chosen and each one is looked at.
  if (options.image >= count) {
    Say(imageName + " has no image " + Number(options.image) + " (it holds " + Number(count) + ")");
    return false;
  }
  for (int32_t index = 0; index < count; ++index) {
    if (options.image >= 0 && index != options.image) continue;
    Found found{index, {}};
    // Stands as the reason when SelectDisk fails; when it succeeds, the outcome of opening the
    // file system replaces it.
    sys::Status why = sys::Refused("its header cannot be read");
    if (Image().SelectDisk(index)) {
      if (options.system != nullptr) {
        why = options.system->open(Image(), &found.volume);
      } else {
        // Every file system is asked: an image that two take is no one's
        // until the user says which.
        std::vector<const char*> taking;
        // Keeps the refusal of the first file system that said no, in the order of
        // fs::FileSystems(). It is shown only when none takes the image, since one reason reads
        // better than a list of them.
        sys::Status first;
        for (const fs::FileSystem* system : fs::FileSystems()) {
          std::unique_ptr<fs::Volume> volume;
          sys::Status status = system->open(Image(), &volume);
          if (status.ok()) {
            // The first volume that opens is kept. If a second file system takes the image as
            // well, the whole search ends below, so this choice never decides between two.
            if (taking.empty()) found.volume = std::move(volume);
            taking.push_back(system->name);
          } else if (first.ok()) {
            first = std::move(status);
          }
        }
        why = taking.empty() ? first : sys::Status();
        if (taking.size() > 1) {
          std::string names;
          for (size_t t = 0; t < taking.size(); ++t) {
            // For three names A, B and C the separators are nothing, ", " and " and ", which gives
            // "A, B and C"; for two names there is just " and ".
            names += t == 0 ? "" : t + 1 == taking.size() ? " and " : ", ";
            names += taking[t];
          }
          Say(imageName + " image " + Number(index) + " reads as " + names +
              " alike: choose one with --fs NAME");
          // One ambiguous image ends the command, even if other images opened without doubt.
          // Guessing could list or change files by the wrong layout.
          return false;
        }
      }
    }
    if (why.ok()) {
      volumes->push_back(std::move(found));
    } else {
      others.emplace_back(index, why.message);
    }
  }
  // An image passed over above may have been refused because a read failed. Asking the reader
  // after the loop catches that, and an error noted earlier keeps its place.
  if (Image().GetError() != 0 && readError == 0) readError = Image().GetError();
  if (!volumes->empty()) return true;
  if (readError != 0) return false;  // said as a failure, not as the disks' verdict
  const std::string titles = options.system != nullptr ? options.system->title : fs::Titles();
  // One image passed over gets its reason on the same line, with its index if the file holds
  // several. With more of them, a general line comes first and a line for each image follows.
  if (others.size() == 1) {
    Say(imageName + (count > 1 ? " image " + Number(others[0].first) : std::string()) +
        " is not a " + titles + " disk: " + others[0].second);
  } else {
    Say("no image of " + imageName + " is a " + titles + " disk");
    for (const auto& [index, why] : others) Say("image " + Number(index) + ": " + why);
  }
  return false;
}

// Notes go to standard error, apart from the lines on standard output that report the written
// files. The text listing prints them itself, under the image they belong to.
void Fs::SayNotes(const Found& found) {
  for (const std::string& note : found.volume->Notes()) {
    printer.ErrText("d88fs: image " + Number(found.index) + ": " + note + "\n");
  }
}

// For the path after FindVolumes has returned false. Without a read error the problems already
// hold the reason and become a refusal; with one, a line about the read is added and the status is
// a failure with the error as its code.
sys::Status Fs::NoVolume() {
  if (readError == 0) return Said(kRefused);
  Say(imageName + ": cannot be read whole (" + sys::ErrorText(readError) + ")");
  return Said(kFailed, readError);
}

// The common end of the reading commands. They go on after a single file fails, so errors are
// judged here: a failed read of the image comes before a failed write, and both outrank success.
sys::Status Fs::Finished() {
  if (readError != 0) {
    Say(imageName + ": cannot be read whole (" + sys::ErrorText(readError) + ")");
    return Said(kFailed, readError);
  }
  if (failed) return Said(kFailed, failure);
  return Said(sys::Status::Kind::kOk);
}

// `input` is a local that the reader reads through, so the listing has to be finished before this
// method returns.
sys::Status Fs::List(const char* imagePath, const FsOptions& options) {
  Reset();
  sys::InputFile input;
  if (!OpenInput(imagePath, &input)) return Said(kRefused);
  std::vector<Found> volumes;
  if (!FindVolumes(input, AnyFormat(imagePath), options, &volumes)) return NoVolume();
  if (options.json) {
    ListJson(input, volumes, options);
  } else {
    ListText(volumes, options);
  }
  return Finished();
}

// Merges two lists that FindVolumes filled in rising order of index: the volumes and the images
// that are none. If image 1 is a volume and images 0 and 2 are not, 0 is said before it and 2 by
// the last call.
void Fs::ListText(const std::vector<Found>& volumes, const FsOptions& options) {
  size_t other = 0;
  // The images before `index` that are no volume, each in its place.
  const auto sayOthers = [&](int32_t index) {
    for (; other < others.size() && others[other].first < index; ++other) {
      printer.OutText("image " + Number(others[other].first) + ": not a " + fs::Titles() +
                      " disk: " + others[other].second + "\n");
    }
  };
  for (const Found& found : volumes) {
    sayOthers(found.index);
    const fs::Volume& volume = *found.volume;
    // The reader has one selected disk at a time, and FindVolumes left it on the last image it
    // looked at. Without this the reads below would take sectors of another image.
    Image().SelectDisk(found.index);
    const int32_t files = volume.Files();
    printer.OutText("image " + Number(found.index) + ": " + volume.Layout() + ", " + Number(files) +
                    (files == 1 ? " file, " : " files, ") + Number(volume.FreeClusters()) + " of " +
                    Number(volume.Clusters()) + " clusters free\n");
    for (const std::string& note : volume.Notes()) printer.OutText("  note: " + note + "\n");
    for (const fs::FlaggedMetadata& sector : volume.Flagged()) {
      printer.OutText("  note: " + FlaggedName(sector) + " is flagged (" +
                      disks::FlagText(sector.flags) + "); read as the image holds it\n");
    }
    for (const fs::Entry& entry : volume.Entries()) {
      if (entry.deleted && !options.all) continue;
      const std::string name = volume.System().hostName(entry.name);
      if (entry.deleted) {
        // What is left of it: the cluster it began at, if no file took it since.
        printer.OutText("  " + PadRight(name, 14) + " " + PadRight("deleted, " + entry.kind, 22) +
                        " " + PadLeft("-", 7) + "  " + fs::ClusterText(entry.firstCluster) +
                        (entry.firstFree ? " (free)" : " (in use)") + "\n");
        continue;
      }
      // The date where the entry records one, and the fields of its file system.
      std::string more;
      if (entry.stamp.present) {
        more += fs::DateTimeText(entry.stamp) + (entry.stamp.possible ? "  " : " (impossible)  ");
      }
      for (const fs::Field& field : entry.extra) more += field.key + " " + field.text + "  ";
      printer.OutText("  " + PadRight(name, 14) + " " + PadRight(entry.kind, 22) + " " +
                      PadLeft(entry.directory ? std::string("-") : Number(entry.size), 7) + "  " +
                      more + ClusterWords(entry.chain) + "\n");
      if (!entry.problem.empty()) printer.OutText("    damaged: " + entry.problem + "\n");
      // What the sectors say, as get would: the disk's damage is listed too.
      const fs::FileRead read = volume.Read(Image(), entry, 0);
      // The first read error is kept, since later ones often follow from it. The listing goes on,
      // and Finished turns the error into the command's status.
      if (read.error != 0 && readError == 0) readError = read.error;
      if (!read.missing.empty()) printer.OutText("    damaged: " + read.missing + "\n");
      if (!read.flagged.empty()) {
        const disk::FlaggedPiece& first = read.flagged.front();
        printer.OutText("    flagged: " + Number(static_cast<long long>(read.flagged.size())) +
                        (read.flagged.size() == 1 ? " sector, " : " sectors, the first ") +
                        disk::ToString(first.place) + " (" + disks::FlagText(first.flags) + ")\n");
      }
    }
  }
  // No index is above this bound, so every image still waiting in `others` is printed.
  sayOthers(INT32_MAX);
}

// Returns two JSON members without braces or a comma at the end; the caller supplies those. As a
// side effect it selects the image `index`.
std::string Fs::ImageDigests(sys::ByteSource& input, int32_t index) {
  Image().SelectDisk(index);
  // A D88 image's span, as its size field gives it, cut at the end of the
  // file; a file of another format holds one disk, which is all of it.
  const bool d88 = &reader.GetFormat() == &formats::D88Format();
  // For a file of another format the digests are taken over the user's own file and not over the
  // D88 form that the reader serves, so they agree with what other tools compute for it.
  sys::ByteSource* source = d88 ? Image().GetSource() : &input;
  const int64_t start = d88 ? Image().GetDiskOffset(index) : 0;
  const int64_t size = Image().GetDiskSize();
  // In a file of 1000 bytes, an image that starts at 600 and claims 500 ends at min(1000, 1100) =
  // 1000, so 400 bytes are digested. A size of zero or less cannot bound anything, and the image
  // then runs to the end of the file.
  const int64_t end = !d88 || size <= 0 ? source->Size() : std::min(source->Size(), start + size);
  text::Digests digests;
  std::vector<unsigned char> piece(64 << 10);
  for (int64_t at = start; at < end;) {
    const auto want = static_cast<int32_t>(std::min<int64_t>(end - at, piece.size()));
    int error = 0;
    const int32_t got = source->ReadAt(at, piece.data(), want, &error);
    if (got < want) {
      // The range was cut to the file's size beforehand, so a short read without an error means
      // that the file became shorter meanwhile. The nulls keep the JSON well formed, while
      // readError makes the command fail.
      if (readError == 0) readError = error != 0 ? error : sys::kFileChanged;
      return "\"crc32\":null,\"sha1\":null";
    }
    digests.Add(piece.data(), static_cast<size_t>(got));
    at += got;
  }
  return "\"crc32\":" + text::JsonString(digests.Crc32()) +
         ",\"sha1\":" + text::JsonString(digests.Sha1());
}

void Fs::ListJson(sys::ByteSource& input, const std::vector<Found>& volumes,
                  const FsOptions& options) {
  // The whole document is built in one string and printed in a single call at the end, so damage
  // met on the way changes values in it but never leaves it half written.
  std::string json = "{\"version\":" + Number(kJsonVersion) + ",\"images\":[";
  for (size_t v = 0; v < volumes.size(); ++v) {
    const Found& found = volumes[v];
    const fs::Volume& volume = *found.volume;
    if (v > 0) json += ",";
    json += "{\"index\":" + Number(found.index) +
            ",\"file_system\":" + text::JsonString(volume.System().name) +
            ",\"layout\":" + text::JsonString(volume.Layout()) +
            ",\"cylinders\":" + Number(volume.Cylinders()) +
            ",\"heads\":" + Number(volume.Heads()) + ",\"sectors\":" + Number(volume.Sectors()) +
            ",\"clusters\":" + Number(volume.Clusters()) +
            ",\"free_clusters\":" + Number(volume.FreeClusters()) + "," +
            ImageDigests(input, found.index) + ",\"notes\":[";
    for (size_t n = 0; n < volume.Notes().size(); ++n) {
      if (n > 0) json += ",";
      json += text::JsonString(volume.Notes()[n]);
    }
    json += "],\"flagged_metadata\":[";
    for (size_t f = 0; f < volume.Flagged().size(); ++f) {
      const fs::FlaggedMetadata& sector = volume.Flagged()[f];
      json += f > 0 ? ",{" : "{";
      json += "\"what\":" + text::JsonString(sector.what) + "," + disks::PlaceJson(sector.place) +
              ",\"status\":" + Number(sector.flags.status) +
              ",\"deleted\":" + (sector.flags.deleted != 0 ? "true" : "false") +
              ",\"flag\":" + text::JsonString(disks::FlagText(sector.flags)) + "}";
    }
    json += "],\"files\":[";
    Image().SelectDisk(found.index);
    // Deleted entries may be skipped, so the loop position cannot tell whether a comma is due;
    // this flag does.
    bool first = true;
    for (const fs::Entry& entry : volume.Entries()) {
      if (entry.deleted && !options.all) continue;
      json += first ? "" : ",";
      first = false;
      // The host form of the name may hold escapes; the hexadecimal form gives the exact stored
      // bytes, so two entries can be told apart without decoding anything.
      json +=
          "{\"name\":" + text::JsonString(volume.System().hostName(entry.name)) +
          ",\"name_hex\":" + text::JsonString(text::HexOf(entry.name.data(), entry.name.size())) +
          ",\"slot\":" + Number(entry.slot) + ",\"deleted\":" + (entry.deleted ? "true" : "false") +
          ",\"attribute\":" + Number(entry.attribute) +
          ",\"attribute_words\":" + text::JsonString(entry.kind) +
          ",\"first_cluster\":" + Number(entry.firstCluster);
      // What only some file systems record, after the fields every one has.
      std::string own = ",\"folder\":";
      own += text::JsonString(entry.folder);
      own += ",\"directory\":";
      own += entry.directory ? "true" : "false";
      own += ",\"date\":";
      own += JsonTextOrNull(fs::DateTimeText(entry.stamp));
      own += ",\"date_possible\":";
      own += entry.stamp.possible ? "true" : "false";
      own += ",";
      own += text::JsonString(volume.System().name);
      own += ":{";
      for (size_t f = 0; f < entry.extra.size(); ++f) {
        if (f > 0) own += ',';
        own += text::JsonString(entry.extra[f].key);
        own += ':';
        // Appended without quoting: the field's `json` must already be a complete JSON value,
        // while its `text` is the form meant for the plain listing.
        own += entry.extra[f].json;
      }
      own += "}";
      // A deleted entry ends here. It has no size, chain, digests or damage in the output, so a
      // reader of the JSON must look at "deleted" before expecting those keys.
      if (entry.deleted) {
        json += own + "}";
        continue;
      }
      json += ",\"size\":" + Number(entry.size) + ",\"chain\":[";
      for (size_t c = 0; c < entry.chain.size(); ++c) {
        if (c > 0) json += ",";
        json += Number(entry.chain[c]);
      }
      // Sectors that cannot be read count as zeros here, so the digests of a damaged file cover
      // the filled bytes. The keys "whole", "missing" and "filled" tell when that is so.
      const fs::FileRead read = volume.Read(Image(), entry, 0);
      if (read.error != 0 && readError == 0) readError = read.error;
      text::Digests digests;
      digests.Add(read.bytes.data(), read.bytes.size());
      json += "],\"shared_clusters\":[";
      for (size_t c = 0; c < entry.shared.size(); ++c) {
        if (c > 0) json += ",";
        json += Number(entry.shared[c]);
      }
      json += "],\"problem\":" + JsonTextOrNull(entry.problem) +
              ",\"missing\":" + JsonTextOrNull(read.missing) +
              ",\"filled\":" + disks::PlacesJson(read.filled) +
              ",\"flagged\":" + disks::FlaggedJson(read.flagged) +
              ",\"whole\":" + (read.whole ? "true" : "false") +
              ",\"bytes\":" + Number(static_cast<long long>(read.bytes.size())) +
              ",\"crc32\":" + text::JsonString(digests.Crc32()) +
              ",\"sha1\":" + text::JsonString(digests.Sha1()) + own + "}";
    }
    json += "]}";
  }
  json += "],\"not_volumes\":[";
  for (size_t o = 0; o < others.size(); ++o) {
    if (o > 0) json += ",";
    json += "{\"index\":" + Number(others[o].first) +
            ",\"why\":" + text::JsonString(others[o].second) + "}";
  }
  printer.OutText(json + "]}\n");
}

// Takes the read by value and changes nothing but its bytes, so what it says about missing and
// flagged sectors still describes the disk. Without the text option the bytes pass untouched, even
// if UTF-8 was asked for.
fs::FileRead Fs::AsGiven(const std::string& shown, fs::FileRead read, const FsOptions& options) {
  if (!options.text) return read;
  fs::HostText text = fs::ToHostText(read.bytes);
  if (!text.drops.empty()) {
    std::string drops;
    for (const std::string& drop : text.drops) drops += (drops.empty() ? "" : "; ") + drop;
    printer.ErrText("d88fs: " + shown + ": as text it does not keep " + drops + "\n");
  }
  read.bytes = std::move(text.bytes);
  if (options.utf8) {
    // As UTF-8 where that gives the same bytes back; as they are otherwise.
    sys::Cp932Decoder decoder;
    // Decoding alone is no proof: several CP932 codes stand for the same Unicode character, and
    // encoding picks just one of them. Only when the bytes come back equal can a later put with
    // UTF-8 restore the file.
    sys::Cp932Encoder encoder;
    std::string utf8;
    std::string back;
    const std::string bytes(read.bytes.begin(), read.bytes.end());
    if (decoder.Decode(bytes.data(), bytes.size(), &utf8) && encoder.Encode(utf8, &back) &&
        back == bytes) {
      read.bytes.assign(utf8.begin(), utf8.end());
    } else {
      // The file is still given out, in its disk encoding. The message goes to standard error, so
      // output that is piped on stays free of it.
      printer.ErrText("d88fs: " + shown +
                      ": is no Shift-JIS that UTF-8 gives back as it is; written as it is\n");
    }
  }
  return read;
}

// Callers pass the read as it came from the disk and not the text form of it, so the bytes taken
// are counted before any conversion. `fillByte` has to be the one the read was made with, or the
// message names a wrong filler.
void Fs::SayDamage(const std::string& shown, const fs::Entry& entry, const fs::FileRead& read,
                   uint8_t fillByte) {
  const std::string taken = Bytes(static_cast<long long>(read.bytes.size())) + " taken";
  if (!entry.problem.empty()) {
    printer.ErrText("d88fs: " + shown + ": damaged: " + entry.problem + "; " + taken + "\n");
  }
  if (!read.missing.empty()) {
    char fill[8];
    std::snprintf(fill, sizeof fill, "0x%02X", fillByte);
    printer.ErrText("d88fs: " + shown + ": " + read.missing + "; filled with " + fill + "\n");
  }
  if (!read.flagged.empty()) {
    const disk::FlaggedPiece& first = read.flagged.front();
    printer.ErrText("d88fs: " + shown + ": " + Number(static_cast<long long>(read.flagged.size())) +
                    (read.flagged.size() == 1 ? " sector" : " sectors") + " flagged, the first " +
                    disk::ToString(first.place) + " (" + disks::FlagText(first.flags) +
                    "); taken as the image holds them\n");
  }
}

// Makes each folder of a '/'-separated path inside the one before. On an error `folder` is left as
// it was, but the folders already made stay on the host.
int Fs::FolderFor(const sys::Folder& base, const std::string& path, sys::Folder* folder) {
  size_t start = 0;
  const sys::Folder* in = &base;
  sys::Folder step;
  for (;;) {
    const size_t slash = path.find('/', start);
    // At the last part `slash` is npos, so the count is huge and substr cuts it at the end of the
    // path. For "a/b" the parts are "a" from 0 and "b" from 2.
    const std::string part = path.substr(start, slash - start);
    sys::Folder next;
    if (const int error = next.MakeIn(*in, part.c_str())) return error;
    // `in` may point at `step`, so the new folder is opened in `next` first and moved over only
    // after its parent has been used.
    step = std::move(next);
    in = &step;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  *folder = std::move(step);
  return 0;
}

// True means that the file is there, either written now or left as it stood under noClobber; the
// callers then go on to report damage. False means that it was not written, and the failure is
// already said and recorded.
bool Fs::WriteFile(const sys::Folder& folder, const std::string& shown, const std::string& name,
                   const fs::FileRead& read, const FsOptions& options, const fs::DateTime* when) {
  sys::OutputRules rules;
  // Gives the writer the image's source to compare with, so that an output which turns out to be
  // the image is reported as such and not overwritten.
  rules.image = Image().GetSource();
  rules.noClobber = options.noClobber;
  sys::NewFile file;
  // The check comes before any byte is written, and its result falls into the same switch below if
  // it is not good. WriteAll gets the same rules again.
  sys::WriteResult written = file.Check(folder, name.c_str(), rules);
  if (written.ok()) {
    written = file.WriteAll(folder, name.c_str(), read.bytes.data(), read.bytes.size(), rules);
  }
  if (const std::string left = put::LeftLine(written); !left.empty()) {
    printer.ErrText("d88fs: " + left + "\n");
    // Something left behind fails the command even if the switch below still reports the file
    // itself as written.
    Fail(written.leftError);
  }
  switch (written.status) {
    case sys::WriteStatus::kWritten:
      printer.OutText("wrote " + shown + " (" + Bytes(static_cast<long long>(read.bytes.size())) +
                      ")\n");
      // The entry's date as the host's local time, as mtools gives it.
      if (when != nullptr && when->present && !when->possible) {
        // The file's contents are complete at this point, so a date that cannot be used is said
        // but neither fails the command nor changes the result. The same holds for a date that the
        // host does not accept.
        printer.ErrText("d88fs: " + shown + ": its date " + fs::DateTimeText(*when) +
                        " is no possible date; its time is left as the host gave it\n");
      } else if (when != nullptr && when->present) {
        const sys::LocalTime time = {when->year, when->month,  when->day,
                                     when->hour, when->minute, when->second};
        if (const int error = sys::SetModifiedTime(folder, name.c_str(), time)) {
          printer.ErrText("d88fs: " + shown + ": its date " + fs::DateTimeText(*when) +
                          " cannot be given to it (" + sys::ErrorText(error) + ")\n");
        }
      }
      return true;
    case sys::WriteStatus::kExists:
      printer.ErrText("d88fs: " + shown + " is there already; left as it is\n");
      return true;
    case sys::WriteStatus::kIsImage:
    case sys::WriteStatus::kHoldsImage:
      printer.ErrText("d88fs: " + shown + " is " + imageName +
                      " or holds its bytes: the image is never written; left alone\n");
      break;
    case sys::WriteStatus::kCreateFailed:
    case sys::WriteStatus::kWriteFailed:
      printer.ErrText("d88fs: " + shown + ": cannot be written (" + sys::ErrorText(written.error) +
                      ")\n");
      break;
  }
  // Reached only from the cases that break: the output touches the image, or it could not be
  // created or written. The command goes on with the next file, and Finished reports the failure.
  Fail(written.error);
  return false;
}

// Settles the target folder, the image and the names asked for, in that order, before it makes the
// first file or subfolder. After that a failure of one file is recorded and the rest are still
// taken.
sys::Status Fs::Get(const char* imagePath, const std::vector<const char*>& names,
                    const FsOptions& options) {
  Reset();
  const std::string folderName = text::ShowUtf8(options.folder);
  sys::Folder folder;
  int opened = folder.Open(options.folder.c_str());
  if (opened == 0) opened = folder.CheckWritable();
  if (opened != 0) {
    Say((options.folder.empty() ? std::string("the current directory") : folderName) + ": " +
        sys::ErrorText(opened));
    // The host's denial of the folder is its failure, not a refusal.
    return Said(sys::IsDenial(opened) ? kFailed : kRefused, opened);
  }
  sys::InputFile input;
  if (!OpenInput(imagePath, &input)) return Said(kRefused);
  std::vector<Found> volumes;
  if (!FindVolumes(input, AnyFormat(imagePath), options, &volumes)) return NoVolume();

  // One set for each volume, at the same index. The sets hold the addresses of entries, and the
  // loop below looks entries up by address, so the volumes' lists must not be rebuilt in between.
  std::vector<std::set<const fs::Entry*>> wanted;
  Choose(volumes, names, &wanted, options.all);
  // One name that matches nothing stops the whole get before anything is written. No names at all
  // leave the sets empty, which the loop below reads as a wish for every file.
  if (!problems.empty()) return Said(kRefused);

  // With several volumes each has a folder of its own.
  const bool apart = volumes.size() > 1;
  for (size_t v = 0; v < volumes.size(); ++v) {
    const Found& found = volumes[v];
    const fs::Volume& volume = *found.volume;
    // An image that holds none of the files asked for gets no folder.
    if (!names.empty() && wanted[v].empty()) continue;
    SayNotes(found);
    Image().SelectDisk(found.index);
    const std::string sub = "image-" + Number(found.index);
    sys::Folder own;
    if (apart) {
      if (const int error = own.MakeIn(folder, sub.c_str())) {
        printer.ErrText("d88fs: " + sub + ": cannot be made (" + sys::ErrorText(error) + ")\n");
        Fail(error);
        // Only this image's files are lost; the next volume is still tried.
        continue;
      }
    }
    std::vector<const fs::Entry*> chosen;
    for (const fs::Entry& entry : volume.Entries()) {
      if ((entry.deleted && !options.all) || (!names.empty() && wanted[v].count(&entry) == 0)) {
        continue;
      }
      chosen.push_back(&entry);
    }
    // Names are settled among the files chosen in this run alone, so asking for a single file can
    // give it its plain name where a full get would have to escape it.
    const std::vector<HostName> hostNames = HostNames(volume.System(), chosen);
    for (size_t at = 0; at < chosen.size(); ++at) {
      const fs::Entry& entry = *chosen[at];
      const std::string prefix =
          (options.folder.empty() ? std::string() : folderName + sys::kSeparator) +
          (apart ? sub + sys::kSeparator : std::string());
      const HostName& named = hostNames[at];
      // Said before the empty name is tested, as a file that is left out has no later line to
      // explain it.
      if (!named.note.empty()) {
        printer.ErrText("d88fs: " + prefix + volume.System().hostName(entry.name) + named.note +
                        "\n");
      }
      if (named.name.empty()) continue;
      const std::string& name = named.name;
      std::string shownName = name;  // a folder's name and its file's, as the host joins them
      // Names from the disk join folder and file with '/'. This copy is for messages only; `name`
      // keeps the slashes, because the folders are made from them below.
      std::replace(shownName.begin(), shownName.end(), '/', sys::kSeparator[0]);
      const std::string shown = prefix + shownName;
      const sys::Folder& top = apart ? own : folder;
      // A folder of the disk is one on the host, and a file in it is written there.
      if (entry.directory && !entry.deleted) {
        sys::Folder made;
        if (const int error = FolderFor(top, name, &made)) {
          printer.ErrText("d88fs: " + shown + ": cannot be made (" + sys::ErrorText(error) + ")\n");
          Fail(error);
        } else if (!entry.problem.empty()) {
          printer.ErrText("d88fs: " + shown + ": damaged: " + entry.problem + "\n");
        }
        continue;
      }
      sys::Folder inner;
      // For a name such as SUB/FILE the folder part is made first and the file is then written
      // inside it under its last part. `inner` stays unopened if there is no slash, so `into` must
      // follow the same test.
      const size_t slash = name.rfind('/');
      if (slash != std::string::npos) {
        if (const int error = FolderFor(top, name.substr(0, slash), &inner)) {
          printer.ErrText("d88fs: " + shown + ": its folder cannot be made (" +
                          sys::ErrorText(error) + ")\n");
          Fail(error);
          continue;
        }
      }
      const sys::Folder& into = slash != std::string::npos ? inner : top;
      const std::string base = slash != std::string::npos ? name.substr(slash + 1) : name;
      if (entry.deleted) {
        Recover(volume, entry, into, shown, base, options);
        continue;
      }
      const fs::FileRead read = volume.Read(Image(), entry, options.fill);
      if (read.error != 0 && readError == 0) readError = read.error;
      // Damage is said after the file, and only if the file is there, so the words about bytes
      // taken and filled refer to something the user has.
      if (WriteFile(into, shown, base, AsGiven(shown, read, options), options, &entry.stamp)) {
        SayDamage(shown, entry, read, options.fill);
      }
    }
  }
  return Finished();
}

// Fills one set of entries for each volume and adds a problem for every name that finds nothing,
// so the user sees all the wrong names at once. The caller has to test the problems afterwards;
// there is no other result.
void Fs::Choose(const std::vector<Found>& volumes, const std::vector<const char*>& names,
                std::vector<std::set<const fs::Entry*>>* wanted, bool deleted) {
  wanted->assign(volumes.size(), {});
  for (const char* name : names) {
    std::string why;
    std::string near;
    // A pattern counts as storable from the start, since it need not be a name that a disk could
    // hold.
    bool storable = fs::IsPattern(name);
    bool held = false;
    for (size_t v = 0; v < volumes.size(); ++v) {
      const fs::Volume& volume = *volumes[v].volume;
      for (const fs::Entry* entry : fs::Matching(volume, name, deleted)) {
        held = true;
        (*wanted)[v].insert(entry);
      }
      fs::StoredName stored;
      // A name is called impossible only if no volume can hold it. If one volume refuses it and
      // the next accepts it, `storable` becomes true and the message is that there is no such
      // file.
      if (const sys::Status status = volume.System().storedName(name, &stored);
          !status.ok() && !storable && !held) {
        if (why.empty()) why = status.message;
        continue;
      }
      storable = true;
      if (near.empty()) near = fs::Resembling(volume, name);
    }
    if (!storable) {
      Say(text::ShowUtf8(name) + ": no name a disk can hold (" + why + ")");
    } else if (!held) {
      Say(text::ShowUtf8(name) +
          (fs::IsPattern(name) ? ": no file in " + imageName + " matches it"
                               : ": no such file in " + imageName) +
          (near.empty() ? std::string() : "; did you mean " + near + "?"));
    }
  }
}

// A remnant is written as its raw bytes: the text and UTF-8 options are not applied, nor is a date
// passed on. If nothing can be recovered, a line says why and no empty file is made.
void Fs::Recover(const fs::Volume& volume, const fs::Entry& entry, const sys::Folder& folder,
                 const std::string& shown, const std::string& name, const FsOptions& options) {
  const fs::FileRead read = volume.Recover(Image(), entry);
  if (read.error != 0 && readError == 0) readError = read.error;
  // What is left of a deleted file is the disk's state, said and no failure.
  if (read.bytes.empty()) {
    printer.ErrText("d88fs: " + shown + ": deleted: " + read.missing + "\n");
    return;
  }
  if (WriteFile(folder, shown, name, read, options)) {
    printer.ErrText("d88fs: " + shown + ": deleted: " + read.missing + " (" +
                    Bytes(static_cast<long long>(read.bytes.size())) + " taken)\n");
  }
}

sys::Status Fs::Cat(const char* imagePath, const std::vector<const char*>& names,
                    const FsOptions& options) {
  Reset();
  sys::InputFile input;
  if (!OpenInput(imagePath, &input)) return Said(kRefused);
  std::vector<Found> volumes;
  if (!FindVolumes(input, AnyFormat(imagePath), options, &volumes)) return NoVolume();
  std::vector<std::set<const fs::Entry*>> wanted;
  Choose(volumes, names, &wanted);
  if (!problems.empty()) return Said(kRefused);
  // In the order the names were given, as cat has it; each file once, and
  // of several of one name the first, as get writes them.
  std::set<const fs::Entry*> written;
  // The image index is part of the key, since two images may each hold a file of one name and both
  // are printed. Two entries of one name in the same image give only the first.
  std::set<std::pair<int32_t, fs::StoredName>> namesWritten;
  for (const char* name : names) {
    for (const Found& found : volumes) {
      const fs::Volume& volume = *found.volume;
      // Stands inside the loop over names because each name goes through the volumes again, so the
      // selected disk changes back and forth.
      Image().SelectDisk(found.index);
      for (const fs::Entry* entry : fs::Matching(volume, name)) {
        // A file matched by both a pattern and its own name, or by two patterns, is printed once,
        // where it first matched.
        if (!written.insert(entry).second) continue;
        const std::string shown = volume.System().hostName(entry->name);
        if (!namesWritten.insert({found.index, entry->name}).second) {
          printer.ErrText("d88fs: " + shown + ": the disk holds another file of this name; only " +
                          "the first is written\n");
          continue;
        }
        const fs::FileRead read = volume.Read(Image(), *entry, options.fill);
        if (read.error != 0 && readError == 0) readError = read.error;
        printer.OutBytes(AsGiven(shown, read, options).bytes);
        SayDamage(shown, *entry, read, options.fill);
      }
    }
  }
  return Finished();
}

// The four changing commands differ only in the member function they pass on; opening, checking
// and writing are the same for each and live in Edit.
sys::Status Fs::Rename(const char* imagePath, const char* newPath,
                       const std::vector<const char*>& names, const FsOptions& options) {
  return Edit(imagePath, newPath, names, options, &Fs::RenameFile);
}

sys::Status Fs::SetAttribute(const char* imagePath, const char* newPath,
                             const std::vector<const char*>& names, const FsOptions& options) {
  return Edit(imagePath, newPath, names, options, &Fs::ChangeAttribute);
}

sys::Status Fs::Put(const char* imagePath, const char* newPath,
                    const std::vector<const char*>& files, const FsOptions& options) {
  return Edit(imagePath, newPath, files, options, &Fs::PutFiles);
}

sys::Status Fs::Remove(const char* imagePath, const char* newPath,
                       const std::vector<const char*>& names, const FsOptions& options) {
  return Edit(imagePath, newPath, names, options, &Fs::RemoveFiles);
}

// Puts the files into the editor one after another, so each sees the space and entries the earlier
// ones left. It stops at the first refusal; the new image does not exist yet, so nothing has to be
// undone. PlanEdit must have set target and wholeBefore, which this reads.
sys::Status Fs::PutFiles(fs::Editor& editor, const std::vector<const char*>& files,
                         const FsOptions& options) {
  const fs::FileSystem& system = editor.Now().System();
  const int64_t capacity = editor.Now().Capacity();
  const int32_t sectorSize = editor.Now().SectorSize();
  std::set<fs::StoredName> seen;
  for (const char* path : files) {
    const std::string shown = text::ShowUtf8(path);
    // With a name given by `as`, every path gets that same name, so a second file is refused below
    // as given twice.
    const std::string host = options.as.empty() ? BaseName(path) : options.as;
    fs::StoredName stored;
    if (const sys::Status why = system.storedName(host, &stored); !why.ok()) {
      return sys::Refused(text::ShowUtf8(host) + ": the disk cannot hold this name (" +
                          why.message + ")");
    }
    if (!seen.insert(stored).second) return sys::Refused(text::ShowUtf8(host) + ": given twice");
    sys::InputFile file;
    std::vector<uint8_t> bytes;
    const int opened = file.Open(path);
    fs::DateTime modified;  // the host file's, which a new file gets
    sys::LocalTime time;
    if (opened == 0 && sys::ModifiedTime(file, &time) == 0) {
      modified = {true, true, time.year, time.month, time.day, time.hour, time.minute, time.second};
    }
    if (opened == sys::kNotRegularFile) {
      // A pipe or a FIFO (<(command)): read to its end, no further than the
      // disk could hold.
      if (const int error = sys::ReadStream(path, capacity, &bytes)) {
        // A stream that breaks off while being read is a failure, whereas a path that cannot be
        // opened at all is a refusal, just below.
        return {kFailed, error, shown + ": " + sys::ErrorText(error)};
      }
    } else if (opened != 0) {
      return sys::Refused(shown + ": " + sys::ErrorText(opened));
    } else if (file.Size() > capacity) {
      return sys::Refused(shown + ": larger than the whole disk");
    } else if (const int error = sys::ReadToEnd(file, capacity, &bytes); error != 0) {
      return {kFailed, error, shown + ": " + sys::ErrorText(error)};
    }
    // Judges the bytes really read. A stream has no size to ask for beforehand, so this is the
    // test that bounds it.
    if (bytes.size() > static_cast<size_t>(capacity)) {
      return sys::Refused(shown + ": larger than the whole disk");
    }

    const fs::Entry* before = editor.Now().Find(stored);
    // Characters are converted before line ends and the end of the text, the reverse of the order
    // in which AsGiven takes a file out.
    if (options.utf8) {
      sys::Cp932Encoder encoder;
      std::string shiftJis;
      if (!encoder.Encode(std::string(bytes.begin(), bytes.end()), &shiftJis)) {
        return sys::Refused(shown + ": is no UTF-8, or holds a character that Shift-JIS lacks");
      }
      bytes.assign(shiftJis.begin(), shiftJis.end());
    }
    if (options.text) {
      // The old contents are looked up under the edited image and the entry's slot. A new file, or
      // one that did not read whole, has none, and an empty vector takes their place.
      const auto was =
          before != nullptr ? wholeBefore.find({target, before->slot}) : wholeBefore.end();
      const std::vector<uint8_t> old =
          was != wholeBefore.end() ? was->second : std::vector<uint8_t>();
      bytes = fs::ToDiskText(bytes, fs::ToHostText(old).ends, old, sectorSize);
    }
    // A new file of no kind given gets the one its bytes show.
    std::string kind = options.kind;
    // Whether to tell the user that the kind came from the bytes. Where the first kind and the
    // binary kind are the same there was nothing to choose, so nothing is said.
    const bool byBytes = kind.empty() && before == nullptr &&
                         std::strcmp(system.kinds.front(), system.binaryKind) != 0;
    if (kind.empty() && before == nullptr)
      kind = fs::LooksLikeText(bytes) ? system.kinds.front() : system.binaryKind;
    const std::string near =
        before == nullptr ? fs::Resembling(editor.Now(), system.hostName(stored)) : std::string();
    // What is needed of the old entry is copied now, because `before` points into the editor's
    // volume, which the Put below may change. The slot -1 marks a file that is new.
    const int32_t beforeSlot = before != nullptr ? before->slot : -1;
    const std::vector<int32_t> beforeChain =
        before != nullptr ? before->chain : std::vector<int32_t>();
    const int32_t beforeAttribute = before != nullptr ? before->attribute : 0;
    fs::Done result;
    // Applies to the next file the editor creates, so it has to come before Put and be given anew
    // for each file.
    editor.NextNewFileTime(modified);
    // Negative addresses mean that none was given. If either is given, the entry may change
    // although the bytes do not, which the comparison further down allows for.
    const bool addressed = options.load >= 0 || options.exec >= 0;
    if (addressed) {
      if (const sys::Status why = editor.NextFileAddresses(options.load, options.exec); !why.ok()) {
        std::string words = options.load >= 0 ? "--load: " : "--exec: ";
        words += system.title;
        words += " ";
        words += why.message;
        return {why.kind, why.code, words};
      }
    }
    const std::vector<uint8_t> rawBefore = before != nullptr ? before->raw : std::vector<uint8_t>();
    if (const sys::Status why = editor.Put(stored, bytes, kind, &result); !why.ok()) {
      return {why.kind, why.code, text::ShowUtf8(host) + ": " + why.message};
    }
    const std::string name = system.hostName(stored);
    // The bytes as the disk will give them back: exact where the file system records sizes in
    // bytes, otherwise filled up to whole sectors. ChangesNothingElse compares with this form, so
    // the unpadded one would look like a change.
    std::vector<uint8_t> padded =
        system.sizedInBytes ? std::move(bytes) : Padded(std::move(bytes), sectorSize);
    const auto old = wholeBefore.find({target, beforeSlot});
    // Addresses given may change the entry alone.
    const fs::Entry* after = addressed ? editor.Now().Find(stored) : nullptr;
    // A file counts as unchanged only if its bytes, clusters and attribute are the same, and with
    // addresses given its raw entry too. Equal bytes in other clusters are still a change to the
    // image. This must be worked out before `padded` is moved away.
    const bool same = beforeSlot >= 0 && old != wholeBefore.end() && old->second == padded &&
                      beforeChain == result.chain && beforeAttribute == result.attribute &&
                      (!addressed || (after != nullptr && after->raw == rawBefore));
    // Recorded for unchanged files as well, so the later check holds the new container against
    // every file of this put.
    given.emplace_back(stored, std::move(padded));
    if (same) {
      done.push_back(name + " unchanged");
      continue;
    }
    done.push_back(std::string(result.kind == fs::Done::Kind::kAdded ? "added " : "replaced ") +
                   name + " (" + result.words + ", " +
                   Bytes(static_cast<long long>(given.back().second.size())) + ", clusters " +
                   ClusterWords(result.chain) + ")" +
                   (byBytes ? std::string(", the kind its bytes show") : std::string()) +
                   (near.empty() ? std::string() : "; " + near + " differs from it only in case"));
  }
  return {};
}

sys::Status Fs::RemoveFiles(fs::Editor& editor, const std::vector<const char*>& names,
                            const FsOptions&) {
  const fs::FileSystem& system = editor.Now().System();
  // Every name and pattern is held against the volume as read, before any
  // removal: the order of overlapping ones changes nothing.
  std::vector<std::pair<const char*, fs::StoredName>> chosen;
  // Two sets tell an overlap from a mistake. With a pattern and then A.BAS, which the pattern
  // chose already, one removal results; A.BAS given twice by name is refused.
  std::set<fs::StoredName> seen;   // chosen
  std::set<fs::StoredName> named;  // given by name
  for (const char* name : names) {
    if (fs::IsPattern(name)) {
      const std::vector<const fs::Entry*> matches = fs::Matching(editor.Now(), name);
      if (matches.empty()) {
        return sys::Refused(text::ShowUtf8(name) + ": no file on the disk matches it");
      }
      for (const fs::Entry* entry : matches) {
        if (seen.insert(entry->name).second) chosen.emplace_back(name, entry->name);
      }
      continue;
    }
    fs::StoredName stored;
    if (const sys::Status why = system.storedName(name, &stored); !why.ok()) {
      return sys::Refused(text::ShowUtf8(name) + ": no name a disk can hold (" + why.message + ")");
    }
    // A name that a pattern chose already is no second removal.
    if (!named.insert(stored).second) return sys::Refused(text::ShowUtf8(name) + ": given twice");
    if (seen.insert(stored).second) chosen.emplace_back(name, stored);
  }
  for (const auto& [name, stored] : chosen) {
    // A file a pattern chose is named as the disk has it.
    const std::string shown = fs::IsPattern(name) ? system.hostName(stored) : text::ShowUtf8(name);
    // Looked up before the removal, while the volume still shows what the user may have meant.
    const std::string near = fs::Resembling(editor.Now(), name);
    fs::Done result;
    if (const sys::Status why = editor.Remove(stored, &result); !why.ok()) {
      return {why.kind, why.code,
              shown + ": " + why.message +
                  (near.empty() ? std::string() : "; did you mean " + near + "?")};
    }
    done.push_back("removed " + system.hostName(stored) + " (clusters " +
                   ClusterWords(result.chain) + " freed)");
  }
  return {};
}

// Turns a name into the stored form of a file that the volume holds now, or says why not. Rename
// and the attribute change start with it, so both give the same words for a missing file.
sys::Status Fs::OneFile(const fs::Editor& editor, const char* name, fs::StoredName* stored) {
  const fs::FileSystem& system = editor.Now().System();
  if (const sys::Status why = system.storedName(name, stored); !why.ok()) {
    return sys::Refused(text::ShowUtf8(name) + ": no name a disk can hold (" + why.message + ")");
  }
  if (editor.Now().Find(*stored) != nullptr) return {};
  const std::string near = fs::Resembling(editor.Now(), name);
  return sys::Refused(text::ShowUtf8(name) + ": no such file on the disk" +
                      (near.empty() ? std::string() : "; did you mean " + near + "?"));
}

// Takes the old name from names[0] and the new one from names[1], so the caller must pass at least
// two. Whether the new name is already in use is left to the editor to decide.
sys::Status Fs::RenameFile(fs::Editor& editor, const std::vector<const char*>& names,
                           const FsOptions&) {
  const fs::FileSystem& system = editor.Now().System();
  fs::StoredName old;
  if (sys::Status why = OneFile(editor, names[0], &old); !why.ok()) return why;
  fs::StoredName to;
  if (const sys::Status why = system.storedName(names[1], &to); !why.ok()) {
    return sys::Refused(text::ShowUtf8(names[1]) + ": the disk cannot hold this name (" +
                        why.message + ")");
  }
  fs::Done result;
  if (const sys::Status why = editor.Rename(old, to, &result); !why.ok()) {
    return {why.kind, why.code, text::ShowUtf8(names[0]) + ": " + why.message};
  }
  done.push_back("renamed " + system.hostName(old) + " to " + system.hostName(to));
  return {};
}

sys::Status Fs::ChangeAttribute(fs::Editor& editor, const std::vector<const char*>& names,
                                const FsOptions& options) {
  const fs::FileSystem& system = editor.Now().System();
  fs::StoredName stored;
  if (sys::Status why = OneFile(editor, names[0], &stored); !why.ok()) return why;
  // Copied before the change, because the line in `done` tells both the new kind and the old one.
  // Find cannot come back empty here, as OneFile has just found the file.
  const std::string was = editor.Now().Find(stored)->kind;
  fs::Done result;
  if (const sys::Status why = editor.SetAttribute(stored, options.kind, options.readOnly, &result);
      !why.ok()) {
    return {why.kind, why.code, text::ShowUtf8(names[0]) + ": " + why.message};
  }
  done.push_back(system.hostName(stored) + ": " + result.words + " (was " + was + ")");
  return {};
}

// Opens the container that was made with a second reader and compares each volume, file by file,
// with what it ought to hold: the editor's state for the edited image, the first reading for the
// others. An ok status lets the writing go on; any difference refuses it and names the first file
// concerned.
sys::Status Fs::ChangesNothingElse(const std::vector<Found>& volumes, const fs::Editor& editor,
                                   sys::ByteSource& made) {
  checker.Open(made);
  std::string changed;
  for (const Found& found : volumes) {
    const fs::FileSystem& system = found.volume->System();
    std::unique_ptr<fs::Volume> now;
    sys::Status why = sys::Refused("its header cannot be read");
    // Opened with the file system that took the image before, and not by asking them all again,
    // since the question is whether it is still that kind of disk.
    if (Check().SelectDisk(found.index)) why = system.open(Check(), &now);
    if (!why.ok()) {
      changed = "leave image " + Number(found.index) + " no " + system.title + " disk (" +
                why.message + ")";
      break;
    }
    const fs::Volume& expected = found.index == target ? editor.Now() : *found.volume;
    for (const fs::Entry& entry : expected.Entries()) {
      if (entry.deleted) continue;
      const std::vector<uint8_t>* bytes = nullptr;
      // A file that was put must read back as the bytes given. Any other file falls back to what
      // it read as before the edit, found by image and slot.
      if (found.index == target) {
        for (const auto& [name, put] : given) {
          if (name == entry.name) bytes = &put;
        }
      }
      const auto old = wholeBefore.find({found.index, entry.slot});
      if (bytes == nullptr && old != wholeBefore.end()) bytes = &old->second;
      if (bytes == nullptr) continue;  // it was not whole before either
      const std::vector<fs::Entry>& nowEntries = now->Entries();
      const auto same = std::find_if(nowEntries.begin(), nowEntries.end(),
                                     [&](const fs::Entry& e) { return e.slot == entry.slot; });
      // The end of the list is tested first, as `same` may be dereferenced only after that. The
      // bytes are read last, when entry and clusters already agree.
      bool unchanged =
          same != nowEntries.end() && same->raw == entry.raw && same->chain == entry.chain;
      if (unchanged) {
        const fs::FileRead read = now->Read(Check(), *same, 0);
        unchanged = read.whole && read.bytes == *bytes;
      }
      if (!unchanged) {
        // Asks in the same order as the tests above, so the message names the first thing that
        // differs; the bytes are what remains when entry and clusters are equal.
        const std::string what = same == nowEntries.end()     ? "remove the directory entry of "
                                 : same->raw != entry.raw     ? "change the directory entry of "
                                 : same->chain != entry.chain ? "change the clusters of "
                                                              : "change the bytes of ";
        changed = what + system.hostName(entry.name) + " (image " + Number(found.index) + ")";
        break;
      }
    }
    if (!changed.empty()) break;
  }
  // Taken before the reader is closed, and judged before `changed`: a difference found through a
  // failed read says nothing about the container, so the read error is reported in its place.
  readError = Check().GetError();
  checker.Close();
  if (readError != 0) return CannotRead(readError);
  if (changed.empty()) return {};
  // The container made, read again, is not what was planned: a fault of
  // the disk's layout that the edit did not foresee, said as the file it
  // would harm.
  Say(std::string(putting ? "the put" : "the change") + " would " + changed +
      ": nothing was written");
  return Said(kRefused);
}

// Sets up the callbacks and leaves their order and the writing to put::Run. `volumes` and `editor`
// are filled by the plan and used again by the check, both by reference, so they have to live here
// until Run returns.
sys::Status Fs::Edit(const char* imagePath, const char* newPath,
                     const std::vector<const char*>& args, const FsOptions& options, Edits edits) {
  Reset();
  imageName = text::ShowUtf8(imagePath);
  putting = edits == &Fs::PutFiles;
  std::vector<Found> volumes;
  std::unique_ptr<fs::Editor> editor;
  put::Command command;
  command.deniedFails = true;
  command.anyFormat = true;
  command.program = "d88fs";
  command.refuseNew = [&](const sys::NewFile& output) {
    const std::string file = edits == &Fs::PutFiles ? FileToPut(output, args) : std::string();
    if (file.empty()) return sys::Status();
    return sys::Refused(text::ShowUtf8(newPath) + " is " + file +
                        ", one of the files to put: name another new file");
  };
  command.plan = [&](sys::ByteSource& source, std::vector<d88::Patch>* patches) {
    return PlanEdit(source, args, options, edits, &volumes, &editor, patches);
  };
  command.check = [&](sys::ByteSource& made) { return ChangesNothingElse(volumes, *editor, made); };
  const put::Outcome outcome = put::Run(printer, imagePath, newPath, command);
  wrote = outcome.wrote;
  keptOff = outcome.keptOff;
  // The edits add their lines to `done` while planning, before anything is written. They are
  // printed only now, so a refused or failed edit never claims to have changed a file.
  if (wrote) {
    for (const std::string& line : done) printer.OutText(line + "\n");
    printer.OutText("wrote " + text::ShowUtf8(newPath) + "\n");
  }
  return outcome.status;
}

// Guards a put against writing the new image over one of its own sources. Files are compared by
// identity and not by path, so another spelling or a link to the same file is found too. A path
// that does not open is passed over here; PutFiles reports it.
std::string Fs::FileToPut(const sys::NewFile& output, const std::vector<const char*>& files) const {
  sys::FileIdentity replaced;
  if (!output.Replaces(&replaced)) return "";
  for (const char* path : files) {
    sys::InputFile file;
    if (file.Open(path) == 0 && file.Identity() == replaced) {
      return text::ShowUtf8(path);
    }
  }
  return "";
}

// Finds the one volume to edit, records what its neighbours and its own files read as, runs the
// edit in memory and turns the sectors it rewrites into patches. Each step may end the plan with a
// refusal or a read failure, and the image itself is not touched.
sys::Status Fs::PlanEdit(sys::ByteSource& source, const std::vector<const char*>& args,
                         const FsOptions& options, Edits edits, std::vector<Found>* volumes,
                         std::unique_ptr<fs::Editor>* editor, std::vector<d88::Patch>* patches) {
  // The sequence serves a file of another format as its D88 form, and
  // writes NEW in its own format from the D88 container made.
  if (!FindVolumes(source, formats::Reading(), options, volumes)) return NoVolume();
  if (volumes->size() > 1) {
    std::string indexes;
    std::vector<std::string> titles;
    for (const Found& found : *volumes) {
      if (!indexes.empty()) indexes += ", ";
      indexes += Number(found.index);
      const std::string title = found.volume->System().title;
      if (std::find(titles.begin(), titles.end(), title) == titles.end()) titles.push_back(title);
    }
    std::string held;
    for (const std::string& title : titles) held += (held.empty() ? "" : " and ") + title;
    Say(imageName + " holds " + held + " disks in images " + indexes + ": choose one with --image");
    return Said(kRefused);
  }
  // What every file that reads whole reads now, to hold the new container
  // against; and the sectors of the edited volume that the image flags,
  // which an edit rewrites only when asked.
  const Found& found = volumes->front();
  // Starts with the file system's own flagged sectors and grows below by those of the edited
  // volume's files, so that FlaggedWrites can name either kind.
  std::vector<fs::FlaggedMetadata> flagged = found.volume->Flagged();
  for (const Found& each : *volumes) {
    Image().SelectDisk(each.index);
    for (const fs::Entry& entry : each.volume->Entries()) {
      if (entry.deleted) continue;
      fs::FileRead read = each.volume->Read(Image(), entry, 0);
      if (each.index == found.index) {
        for (const disk::FlaggedPiece& piece : read.flagged) {
          // A piece without a matching sector has no position to compare a write with, so it
          // cannot join the list.
          if (static_cast<size_t>(piece.piece) >= read.sectors.size()) continue;
          flagged.push_back({each.volume->System().hostName(entry.name), piece.place, piece.flags,
                             read.sectors[static_cast<size_t>(piece.piece)]});
        }
      }
      // Files that do not read whole are left out, so the later check makes no claim about them.
      // The bytes are moved, so `read` must not be used for them after this.
      if (read.whole) wholeBefore[{each.index, entry.slot}] = std::move(read.bytes);
    }
  }
  // Set before the edit runs, since PutFiles uses it to find the old contents. The disk is
  // selected again because the loop above went through all the volumes.
  target = found.index;
  Image().SelectDisk(target);
  if (const int error = Image().GetError()) return CannotRead(error);
  const bool writeProtected = Image().GetWriteProtect() != 0;
  SayNotes(found);
  *editor = found.volume->Edit(Image(), options.force);
  const sys::Status edited = (this->*edits)(**editor, args, options);
  // Asked before the edit's own status: a refusal may be the mere result of sectors that could not
  // be read, and then the read error is the true reason.
  if (const int error = Image().GetError()) return CannotRead(error);
  if (!edited.ok()) {
    if (edited.kind == kFailed) Fail(edited.code);
    Say(edited.message);
    return failed ? Said(kFailed, failure) : Said(kRefused);
  }
  std::vector<fs::SectorWrite> writes;
  if (const sys::Status status = (*editor)->Writes(source, &writes); !status.ok()) {
    return CannotRead(status.code);
  }
  // An edit that rewrites no sector is refused, so no new file appears that is only a copy of the
  // image. This comes before the question of write protection, which matters only if something
  // would be written.
  if (writes.empty()) {
    Say(edits == &Fs::PutFiles ? "nothing to put: every file reads as " + imageName + " holds it"
                               : "nothing to change: " + imageName + " holds it so already");
    return Said(kRefused);
  }
  // Only a put that changes the image writes into it.
  if (writeProtected && !options.force) {
    Say(imageName + " image " + Number(target) +
        " is write-protected (--force writes into it all the same)");
    return Said(kRefused);
  }
  const sys::Status rewrites = FlaggedWrites(flagged, writes, options, patches);
  // Its look at each written sector's record is a read of the image too.
  if (const int error = Image().GetError()) return CannotRead(error);
  if (!rewrites.ok()) return rewrites;
  // FlaggedWrites was the last step that reads through this reader. The volumes stay in memory for
  // the check, which uses a reader of its own.
  reader.Close();
  for (const fs::SectorWrite& write : writes) {
    // Added after the patches that clear flags. Each one is a position in the D88 container with
    // the bytes that replace what stands there.
    patches->push_back(
        {write.where.position,
         std::string(reinterpret_cast<const char*>(write.bytes.data()), write.bytes.size())});
  }
  return sys::Status();
}

sys::Status Fs::FlaggedWrites(const std::vector<fs::FlaggedMetadata>& flagged,
                              const std::vector<fs::SectorWrite>& writes, const FsOptions& options,
                              std::vector<d88::Patch>* patches) {
  // Each flagged sector that a write rewrites, by its name: the volume's
  // and its files' by theirs, any other (a file's last cluster past its
  // end) by its record.
  std::vector<std::pair<std::string, fs::FlaggedMetadata>> rewritten;
  for (const fs::SectorWrite& write : writes) {
    // Sectors are matched by their position in the container, which is one of a kind, whereas the
    // numbers in a sector's record may repeat on a disk.
    const auto known = std::find_if(flagged.begin(), flagged.end(), [&](const auto& sector) {
      return sector.where.position == write.where.position;
    });
    disk::SectorRecord record;
    if (known != flagged.end()) {
      rewritten.emplace_back(FlaggedName(*known), *known);
    } else if (Image().RecordBefore(write.where.position, &record) && record.flags.Flagged()) {
      rewritten.emplace_back("data sector " + disk::ToString(record),
                             fs::FlaggedMetadata{"", {}, record.flags, write.where});
    }
  }
  // Without the option the first flagged sector refuses the edit. With it, each one is cleared and
  // gets a line in `done`, so the user learns which flags are gone from the new image.
  for (const auto& [name, sector] : rewritten) {
    const std::string flag = disks::FlagText(sector.flags);
    if (!options.rewriteFlagged) {
      Say(name + " is flagged (" + flag + "): " + (putting ? "the put" : "the change") +
          " would rewrite it, keeping the flag; nothing was written (--rewrite-flagged writes it "
          "with its flag cleared)");
      return Said(kRefused);
    }
    // The sector is written as one read well: its record says so too.
    disk::FlagPlaces places;
    if (!Image().FlagPlacesOf(sector.where.position, &places)) {
      Say(name + " is flagged (" + flag +
          "), and its container keeps the flag where it cannot be cleared: nothing was written");
      return Said(kRefused);
    }
    // The two bytes of the record are patched separately, and only where they differ from normal,
    // so a sector flagged in one way gets one patch.
    if (sector.flags.deleted != 0) patches->push_back({places.deleted, std::string(1, '\0')});
    if (sector.flags.status != disk::kStatusNormal) {
      patches->push_back({places.status, std::string(1, '\0')});
    }
    done.push_back("rewrote " + name + " with its flag (" + flag + ") cleared");
  }
  return {};
}

// Ends an edit with a failure whose code is the read error. It first drops the problems collected
// so far, so this line is the only one the user sees.
sys::Status Fs::CannotRead(int error) {
  // What the edit said may come of what it could not read.
  problems.clear();
  Say(imageName + ": cannot be read whole (" + sys::ErrorText(error) + ")");
  return Said(kFailed, error);
}

// Each command begins with this, directly or through Edit, so one object can run several. Stale
// entries in `given` or `wholeBefore` would make the check compare the new container with files of
// an earlier image.
void Fs::Reset() {
  problems.clear();
  done.clear();
  given.clear();
  wholeBefore.clear();
  others.clear();
  readError = 0;
  failure = 0;
  failed = false;
  wrote = false;
  target = -1;
}

void Fs::Fail(int reason) {
  // The first reason is kept, as later ones often follow from it. `failed` is a flag of its own,
  // so a failure whose reason is 0 still counts.
  if (!failed) failure = reason;
  failed = true;
}

}  // namespace d88fs
