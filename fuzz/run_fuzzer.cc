// Runs d88cut on a container in a private directory and checks that it
// prints exactly the lines and writes exactly the files that the model's
// reading of the container calls for: no file holds a byte that its sectors
// lack. The outcome that both commands take their verdicts from is checked
// against the model too, and d88info is run over the input.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "d88/d88_image.h"
#include "d88cut/messages.h"
#include "d88cut/run.h"
#include "d88info/run.h"
#include "d88put/run.h"
#include "disks/file_tables.h"
#include "disks/known_disks.h"
#include "disks/outcome.h"
#include "disks/signatures.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/model.h"
#include "testing/capture.h"
#include "testing/image_builder.h"

namespace {

using d88fuzz::Bytes;
using d88fuzz::Check;
using d88fuzz::Model;

constexpr char kInput[] = "input.d88";

// What the tool is expected to do.
struct Expected {
  std::string out;
  std::string err;
  std::map<std::string, Bytes> files;      // the last cut of each name wins
  std::map<std::string, int32_t> cutFrom;  // the image each of those files came from
  // What d88info's JSON says of each file of a known disk, in order.
  std::vector<std::string> verdicts;
};

// How d88info's JSON begins its object for a file of `size` bytes of which
// the model reads `read`.
std::string JsonVerdict(const char* name, int32_t size, size_t read) {
  const char* verdict = read == 0                           ? "skipped"
                        : read == static_cast<size_t>(size) ? "whole"
                                                            : "short";
  return std::string("{\"name\":\"") + name + "\",\"verdict\":\"" + verdict +
         "\",\"bytes\":" + std::to_string(read) + ",";
}

// `text` without d88info's content digest lines.
std::string WithoutDigests(const std::string& text) {
  std::string kept;
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size() - 1) + 1;
    const std::string line = text.substr(at, end - at);
    if (line.rfind("  content SHA-1: ", 0) != 0) kept += line;
    at = end;
  }
  return kept;
}

std::string Format(const char* format, const char* name, int wanted, int got) {
  char line[512];
  std::snprintf(line, sizeof line, format, name, wanted, got);
  return line;
}

// Checks the outcome of `run` against the model's bytes of it; false when
// the run is skipped.
void CheckOutcome(const disks::Outcome& outcome, const disks::SectorRun& run, const Bytes& read) {
  const auto got = static_cast<int32_t>(read.size());
  Check(outcome.kept == got, "the outcome keeps the bytes the model reads");
  Check((outcome.verdict == disks::Verdict::kSkipped) == (got == 0), "skipped when none is read");
  Check((outcome.verdict == disks::Verdict::kWhole) == (got == run.size),
        "whole when every byte is read");
}

void ExpectCuts(d88::D88Image& reader, const Model& model, const disks::CutEntry* table,
                int32_t index, Expected* expected) {
  static unsigned char buffer[disks::kTransferBufferSize];
  for (const disks::CutEntry* entry = table; entry->size != 0; ++entry) {
    std::vector<Model::Flagged> flagged;
    const Bytes run = model.Sectors(entry->track, entry->track >> 1, entry->track & 1,
                                    entry->sector, 1, entry->size, &flagged);
    CheckOutcome(disks::ReadRun(reader, disks::RunOf(*entry), buffer), disks::RunOf(*entry), run);
    expected->verdicts.push_back(JsonVerdict(entry->name, entry->size, run.size()));
    if (run.empty()) continue;
    expected->out += std::string("cutting ... ") + entry->name + "\n";
    if (static_cast<int32_t>(run.size()) < entry->size) {
      expected->err += Format(d88cut::kShortReadMessage.shiftJis, entry->name, entry->size,
                              static_cast<int>(run.size()));
    }
    expected->files[entry->name] = run;
    expected->cutFrom[entry->name] = index;
    if (flagged.empty()) continue;
    const Model::Flagged& first = flagged.front();
    const std::string where =
        disk::ToString(disk::SectorPlace{first.track, first.c, first.h, first.r}) + " " +
        disks::FlagText({0, first.deleted, first.status});
    char line[512];
    std::snprintf(line, sizeof line, d88cut::kFlaggedMessage.shiftJis, entry->name,
                  static_cast<int>(flagged.size()), where.c_str());
    expected->err += line;
  }
}

bool Starts(const Bytes& id, const char* signature) {
  return std::memcmp(id.data(), signature, disks::kSignatureLength) == 0;
}

// What d88cut should do, from the model, with the reader's outcomes checked
// against the model on the way; for image `only` alone where it is not -1.
Expected Predict(const uint8_t* data, size_t size, int32_t only = -1) {
  static d88::D88Image* const reader = new d88::D88Image;
  Check(reader->Open(kInput), "the input opens");
  Model model(data, size);
  model.SetSectorRange(1, 26);
  Expected expected;
  for (int32_t index = 0; index < model.DiskCount(); ++index) {
    if (only >= 0 && index != only) continue;
    model.Select(index);
    disks::SelectForReading(*reader, index);
    const Bytes id = model.Sectors(disks::kIdTrack, disks::kIdCylinder, disks::kIdHead,
                                   disks::kIdSector, disks::kIdSizeCode, disks::kIdSectorSize);
    unsigned char idBuffer[disks::kIdSectorSize];
    CheckOutcome(disks::ReadRun(*reader, disks::IdSectorRun(), idBuffer), disks::IdSectorRun(), id);
    if (id.empty()) continue;
    if (Starts(id, disks::kSystemDiskSignature)) {
      expected.out += d88cut::kSystemDiskMessage.shiftJis;
      ExpectCuts(*reader, model, disks::kSystemDiskFiles, index, &expected);
    } else if (Starts(id, disks::kExciteDiskSignature)) {
      expected.out += d88cut::kExciteDiskMessage.shiftJis;
      ExpectCuts(*reader, model, disks::kExciteDiskFiles, index, &expected);
    } else if (Starts(id, disks::kUserDiskSignature)) {
      expected.out += d88cut::kUserDiskMessage.shiftJis;
    }
  }
  reader->Open(nullptr);
  return expected;
}

template <typename Visit>
void ForEachOutputName(Visit visit) {
  for (const disks::CutEntry* table : {disks::kSystemDiskFiles, disks::kExciteDiskFiles}) {
    for (const disks::CutEntry* entry = table; entry->size != 0; ++entry) visit(entry->name);
  }
}

void CheckCutFiles(const Expected& expected, const std::string& folder = "") {
  ForEachOutputName([&](const char* name) {
    const std::string path = folder + name;
    const bool exists = std::filesystem::exists(path);
    const auto wanted = expected.files.find(name);
    Check(exists == (wanted != expected.files.end()), "a file is written if and only if cut");
    if (exists) Check(d88test::ReadFile(path) == wanted->second, "a cut file holds its run");
  });
}

// Runs a command in process on the input, its output captured in `out` and
// `err`; returns its exit status.
int RunCaptured(int (*run)(int, char**), std::vector<std::string> argv, const char* out,
                const char* err, const char* after = nullptr) {
  argv.emplace_back(kInput);
  if (after != nullptr) argv.emplace_back(after);
  std::vector<char*> pointers;
  for (std::string& arg : argv) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  const d88test::CapturedOutput captured(out, err);
  return run(static_cast<int>(argv.size()), pointers.data());
}

// d88cut -C into a folder of its own, of the last image alone: it cuts what
// the model says of that image, there and nowhere else.
void CheckOneImageIntoAFolder(const uint8_t* data, size_t size) {
  const int32_t count = Model(data, size).DiskCount();
  if (count == 0) return;
  std::filesystem::remove_all("one");
  std::filesystem::create_directory("one");
  const Expected expected = Predict(data, size, count - 1);
  const int status =
      RunCaptured(d88cut::Run, {"d88cut", "-C", "one", "--image", std::to_string(count - 1)},
                  "one-stdout.txt", "one-stderr.txt");
  Check(status == 0, "a run of one image into a folder succeeds");
  Check(d88test::ReadText("one-stdout.txt") == expected.out,
        "one image's run prints exactly that image's lines");
  Check(d88test::ReadText("one-stderr.txt") == expected.err, "and its messages");
  CheckCutFiles(expected, "one/");
}

// Puts back what the cut gave, into the images it came from: the container
// made is the input, byte for byte, and once a file is edited a cut of the
// new container gives the edit, unless the put is refused because the
// edited run reaches bytes that something else reads.
void CheckTheWayBack(const Expected& expected) {
  if (expected.files.empty()) return;
  std::set<int32_t> images;
  for (const auto& [name, index] : expected.cutFrom) images.insert(index);
  std::vector<std::string> argv = {"d88put"};
  for (const int32_t index : images) argv.insert(argv.end(), {"--image", std::to_string(index)});
  // Files of one kind from two images cannot go back in one put.
  std::map<std::string, std::set<int32_t>> kinds;
  for (const auto& [name, index] : expected.cutFrom) {
    kinds[disks::DiskOfFile(name.c_str())->key].insert(index);
  }
  for (const auto& [kind, indices] : kinds) {
    if (indices.size() > 1) return;
  }
  std::remove("new.d88");
  int status = RunCaptured(d88put::Run, argv, "put.txt", "put-errors.txt", "new.d88");
  Check(status == 1 &&
            d88test::ReadText("put-errors.txt").find("nothing to put") != std::string::npos,
        "putting back what was cut changes nothing, and says so");
  Check(!std::filesystem::exists("new.d88"), "a put that changes nothing writes nothing");

  const auto& [name, bytes] = *expected.files.begin();
  Bytes edited = bytes;
  edited[0] ^= 0xFF;
  d88test::WriteFile(name, edited);
  status = RunCaptured(d88put::Run, argv, "put.txt", "put-errors.txt", "new.d88");
  if (status == 1) {
    Check(d88test::ReadText("put-errors.txt").find("would change") != std::string::npos,
          "an edit is refused only where it would change something else");
    Check(!std::filesystem::exists("new.d88"), "a refused put writes nothing");
    return;
  }
  Check(status == 0, "an edited file goes back");
  {
    // The original put back over the edit gives the input, byte for byte.
    d88test::WriteFile(name, bytes);
    std::vector<std::string> back = argv;
    back.insert(back.end(), {"new.d88", "back.d88"});
    std::vector<char*> pointers;
    for (std::string& arg : back) pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    std::remove("back.d88");
    {
      const d88test::CapturedOutput captured("put.txt", "put-errors.txt");
      status = d88put::Run(static_cast<int>(back.size()), pointers.data());
    }
    Check(status == 0 && d88test::ReadFile("back.d88") == d88test::ReadFile(kInput),
          "the original put back over an edit gives the same container");
    d88test::WriteFile(name, edited);
  }
  ForEachOutputName([](const char* file) { std::remove(file); });
  // Copied, not renamed: on Windows the reader of the last cut may still
  // hold edited.d88 open, which keeps it from being replaced or removed.
  d88test::WriteFile("edited.d88", d88test::ReadFile("new.d88"));
  {
    std::string program = "d88cut", image = "edited.d88";
    char* args[] = {program.data(), image.data(), nullptr};
    const d88test::CapturedOutput captured("cut-again.txt", "cut-again-errors.txt");
    d88cut::Run(2, args);
  }
  // Nothing else reads otherwise: every other file is cut as before, and
  // d88info says of the new container what it said of the input.
  Expected after = expected;
  after.files[name] = edited;
  CheckCutFiles(after);
  {
    std::string program = "d88info", tracks = "--tracks", image = "edited.d88";
    char* args[] = {program.data(), tracks.data(), image.data(), nullptr};
    const d88test::CapturedOutput captured("info-edited.txt", "info-edited-errors.txt");
    d88info::Run(3, args);
  }
  // The put changes the content, and so the content digest lines: the rest
  // is what must read the same.
  const std::string said = WithoutDigests(d88test::ReadText("info.txt"));
  Check(WithoutDigests(d88test::ReadText("info-edited.txt")) ==
            "edited.d88" + said.substr(std::strlen(kInput)),
        "d88info says the same of the new container");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const d88test::WorkingDirectory privateDirectory(d88fuzz::PrivateDirectory());
  ForEachOutputName([](const char* name) { std::remove(name); });
  d88fuzz::WriteInput(kInput, data, size);

  int status = RunCaptured(d88cut::Run, {"d88cut"}, "stdout.txt", "stderr.txt");
  Check(status == 0, "the run succeeds once the file is open");

  const Expected expected = Predict(data, size);
  Check(d88test::ReadText("stdout.txt") == expected.out,
        "standard output holds exactly the tool's lines");
  Check(d88test::ReadText("stderr.txt") == expected.err,
        "standard error holds exactly the short-read and flagged-sector lines");
  CheckCutFiles(expected);

  status = RunCaptured(d88info::Run, {"d88info", "--tracks"}, "info.txt", "info-errors.txt");
  const bool notD88 = d88test::ReadText("info.txt").find("\nproblem: not ") != std::string::npos;
  Check(status == (notD88 ? 1 : 0), "d88info says 1 exactly for a file that its format refuses");
  Check(d88test::ReadText("info-errors.txt").empty(), "d88info reports no failure");

  status = RunCaptured(d88info::Run, {"d88info", "--json"}, "info.json", "info-errors.txt");
  Check(status == (notD88 ? 1 : 0), "d88info --json says the same");
  const std::string json = d88test::ReadText("info.json");
  // The model reads D88 as d88cut does; d88info reads by the format table,
  // which takes a file that begins with another format's signature, and
  // reads as it, for that format.
  const bool readAsD88 = json.find("\"format\":\"D88\"") != std::string::npos;
  size_t at = 0;
  for (const std::string& verdict : readAsD88 ? expected.verdicts : std::vector<std::string>()) {
    at = json.find(verdict, at);
    Check(at != std::string::npos, "the JSON says of every file what the model reads of it");
  }
  CheckOneImageIntoAFolder(data, size);
  CheckTheWayBack(expected);
  return 0;
}
