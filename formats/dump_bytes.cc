#include "formats/dump_bytes.h"

#include <algorithm>
#include <cstdio>

#include "sys/file.h"

namespace formats {

sys::Status ReadDump(sys::ByteSource& source, const char* format, std::vector<uint8_t>* bytes) {
  const int64_t size = source.Size();
  if (size > kMaxDumpSize) {
    std::string why = format;
    why += ": ";
    why += std::to_string(size);
    why += " bytes, more than the ";
    why += std::to_string(kMaxDumpSize);
    why += " any dump of one disk takes";
    return sys::Refused(why);
  }
  bytes->assign(static_cast<size_t>(size), 0);
  int64_t at = 0;
  while (at < size) {
    const int32_t count = static_cast<int32_t>(std::min<int64_t>(size - at, 1 << 20));
    // A read that fails is asked again, twice, before it counts, as the D88
    // reader asks: a passing fault of the device costs nothing.
    int error = 0;
    int32_t got = 0;
    for (int attempt = 0; attempt < 3 && got != count; ++attempt) {
      got = source.ReadAt(at, bytes->data() + at, count, &error);
    }
    if (got != count) {
      std::string why = format;
      why += ": a read failed: ";
      why += sys::ErrorText(error);
      return {sys::Status::Kind::kFailed, error, why};
    }
    at += count;
  }
  return {};
}

bool ReadHead(sys::ByteSource& source, int32_t count, std::vector<uint8_t>* head) {
  if (source.Size() < count) return false;
  head->assign(static_cast<size_t>(count), 0);
  int error = 0;
  return source.ReadAt(0, head->data(), count, &error) == count;
}

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%02X", value);
  return text;
}

std::string StatusText(uint8_t status) {
  std::string text = "FDC status ";
  text += Hex(status);
  switch (status) {
    case disk::kStatusDeleted:
      text += " (deleted data)";
      break;
    case disk::kStatusIdCrcError:
      text += " (ID CRC error)";
      break;
    case disk::kStatusDataCrcError:
      text += " (data CRC error)";
      break;
    case disk::kStatusNoAddressMark:
      text += " (no address mark)";
      break;
    case disk::kStatusNoDataMark:
      text += " (no data mark)";
      break;
    default:
      break;
  }
  return text;
}

void DropEmptyTail(std::vector<disk::Track>* tracks) {
  while (!tracks->empty() && tracks->back().sectors.empty()) tracks->pop_back();
}

}  // namespace formats
