/* The yardstick for a whole run of d88cut: the least a program can do to cut
 * the same files. It maps the container, finds each sector by walking its
 * track in memory, gathers each file's sectors and writes the file in one
 * call. It trusts its input and checks next to nothing: it is for timing
 * d88cut on well-formed containers such as the sample, and for nothing else.
 * With `safe`, the least a safe writer can do: each file goes to a new
 * temporary created exclusively, written in one call, closed and renamed
 * over its name, so that no byte lands in a file that existed.
 * With `fat8`, the least d88fs get can do on a PC-9801 2HD disk BASIC disk:
 * it follows each directory entry's chain through the first FAT copy,
 * gathers the chain's sectors and writes the file as `safe` does.
 * With `fat12` and `hu`, the same on a PC-9801 2HD MS-DOS disk (its root
 * directory) and on a Sharp X1 2HD Hu-BASIC disk (its root directory).
 * With `put`, the same for d88put: it reads the container into memory,
 * writes each file of the current directory over its run's sectors, and
 * writes the result to a new file beside NEW, flushed and renamed over it;
 * into the images INDEX... only, where they are given.
 * With `copy`, the least d88conv can do once it has its output's bytes:
 * INPUT read into memory and written to a new file beside NEW, created
 * exclusively, flushed, closed and renamed over it, and NEW's folder
 * flushed after the rename. Given a file of the size d88conv writes, it
 * costs what d88conv's reads and writes cost without the conversion.
 *
 *   floor IMAGE
 *   floor safe IMAGE
 *   floor fat8 IMAGE
 *   floor fat12 IMAGE
 *   floor hu IMAGE
 *   floor put IMAGE NEW [INDEX...]
 *   floor copy INPUT NEW
 */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

struct entry {
  const char* name;
  int track, sector, size;
};

static const struct entry system_files[] = {
    {"PROG", 3, 1, 0x2D00},        {"DATA", 4, 21, 0x2000},       {"OP", 9, 20, 0x4C00},
    {"NORMAL1", 24, 22, 0x2F00},   {"NORMAL2", 15, 26, 0x7000},   {"POCO1", 38, 9, 0x5000},
    {"POCO2", 42, 7, 0x6100},      {"POCO3", 47, 5, 0x5000},      {"SASURAI1", 55, 22, 0x3400},
    {"SASURAI2", 58, 24, 0x7200},  {"SASURAI3", 67, 19, 0x6900},  {"SASURAI4", 102, 1, 0x1300},
    {"SASURAI5", 103, 1, 0x1400},  {"SASURAI6", 104, 1, 0x1200},  {"SASURAI7", 105, 1, 0x1400},
    {"SASURAI8", 106, 1, 0x1200},  {"SASURAI9", 107, 1, 0x1300},  {"SASURAI10", 108, 1, 0x1200},
    {"SASURAI11", 109, 1, 0x1300}, {"SASURAI12", 110, 1, 0x1400}, {"SASURAI13", 111, 1, 0x1200},
    {"SASURAI14", 112, 1, 0x1200}, {"SASURAI15", 113, 1, 0x1300}, {NULL, 0, 0, 0},
};
static const struct entry excite_files[] = {
    {"EXCITE1", 3, 9, 0x4E00},
    {"EXCITE2", 6, 14, 0x4E00},
    {"EXCITE3", 11, 10, 0x5300},
    {NULL, 0, 0, 0},
};

static const unsigned char* file;
static int safe;
static unsigned char buffer[77 * 2 * 26 * 256];

static unsigned le16(const unsigned char* p) { return p[0] | p[1] << 8; }
static unsigned le32(const unsigned char* p) { return le16(p) | le16(p + 2) << 16; }

/* The data of sector (track, R) of size code N of the image at `image`, or NULL. */
static const unsigned char* find_n(size_t image, int track, int r, int n) {
  const unsigned offset = le32(file + image + 0x20 + 4 * track);
  if (offset == 0) return NULL;
  const unsigned char* record = file + image + offset;
  for (unsigned p = 0, count = le16(record + 4); p < count; ++p) {
    if (record[0] == track >> 1 && record[1] == (track & 1) && record[2] == r && record[3] == n) {
      return record + 16;
    }
    record += 16 + le16(record + 14);
  }
  return NULL;
}

/* The same of a sector of 256 bytes. */
static const unsigned char* find(size_t image, int track, int r) { return find_n(image, track, r, 1); }

/* Writes `got` bytes of the buffer as `name` as `safe` does. */
static void write_safe(const char* name, int got) {
  char temporary[300];
  snprintf(temporary, sizeof temporary, ".%s.floor.tmp", name);
  const int fd = open(temporary, O_WRONLY | O_CREAT | O_EXCL, 0666);
  if (fd < 0 || write(fd, buffer, (size_t)got) != got || close(fd) != 0 ||
      rename(temporary, name) != 0) {
    perror(name);
  }
}

/* The host name of a stored name of `length` bytes and extension of
 * `extension` bytes, blanks trimmed, in `name`. */
static void host_name(const unsigned char* stored, int length, int extension, char* name) {
  int at = 0, end = length;
  while (end > 0 && stored[end - 1] == ' ') --end;
  for (int i = 0; i < end; ++i) name[at++] = (char)stored[i];
  int tail = length + extension;
  while (tail > length && stored[tail - 1] == ' ') --tail;
  if (tail > length) name[at++] = '.';
  for (int i = length; i < tail; ++i) name[at++] = (char)stored[i];
  name[at] = 0;
}

static void cut(size_t image, const struct entry* files) {
  for (const struct entry* e = files; e->name != NULL; ++e) {
    int track = e->track, r = e->sector, got = 0;
    for (; got < e->size; got += 256) {
      const unsigned char* data = find(image, track, r);
      if (data == NULL) break;
      memcpy(buffer + got, data, 256);
      if (r == 26) {
        ++track;
        r = 1;
      } else {
        ++r;
      }
    }
    if (got == 0) continue;
    printf("cutting ... %s\n", e->name);
    if (!safe) {
      const int fd = open(e->name, O_WRONLY | O_CREAT | O_TRUNC, 0666);
      if (fd < 0 || write(fd, buffer, (size_t)got) != got || close(fd) != 0) perror(e->name);
      continue;
    }
    char temporary[300];
    snprintf(temporary, sizeof temporary, ".%s.floor.tmp", e->name);
    const int fd = open(temporary, O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd < 0 || write(fd, buffer, (size_t)got) != got || close(fd) != 0 ||
        rename(temporary, e->name) != 0) {
      perror(e->name);
    }
  }
}

/* Every file of the 2HD disk BASIC disk at `image`: its metadata on track
 * 70 (cylinder 35 head 0), the directory in R 1-22, the FAT in R 24; a
 * cluster is a track. */
static void fat8(size_t image) {
  const unsigned char* fat = find(image, 70, 24);
  for (int slot = 0; fat != NULL && slot < 22 * 16; ++slot) {
    const unsigned char* sector = find(image, 70, 1 + slot / 16);
    const unsigned char* entry = sector + slot % 16 * 16;
    if (entry[0] == 0x00 || entry[0] == 0xFF) continue;
    char name[16];
    int length = 0;
    for (int i = 0; i < 6 && entry[i] != ' '; ++i) name[length++] = (char)entry[i];
    if (entry[6] != ' ') name[length++] = '.';
    for (int i = 6; i < 9 && entry[i] != ' '; ++i) name[length++] = (char)entry[i];
    name[length] = 0;
    int got = 0;
    for (int cluster = entry[10], steps = 0; steps < 154; ++steps) {
      const int value = fat[cluster];
      const int sectors = value >= 0xC0 ? value - 0xC0 : 26;
      for (int r = 1; r <= sectors; ++r, got += 256) memcpy(buffer + got, find(image, cluster, r), 256);
      if (value >= 0xC0) break;
      cluster = value;
    }
    printf("wrote %s (%d bytes)\n", name, got);
    write_safe(name, got);
  }
}

/* Logical sector `l` of a PC-9801 2HD MS-DOS disk: 8 sectors of 1,024
 * bytes a track. */
static const unsigned char* fat12_sector(size_t image, int l) {
  return find_n(image, l / 8, l % 8 + 1, 3);
}

/* Every file of the root of the PC-9801 2HD MS-DOS disk at `image`: one
 * reserved sector, two FAT copies of two sectors, a root of six, then
 * clusters of one sector from logical sector 11. */
static void fat12(size_t image) {
  unsigned char fat[2048];
  memcpy(fat, fat12_sector(image, 1), 1024);
  memcpy(fat + 1024, fat12_sector(image, 2), 1024);
  for (int slot = 0; slot < 192; ++slot) {
    const unsigned char* entry = fat12_sector(image, 5 + slot / 32) + slot % 32 * 32;
    if (entry[0] == 0x00) break;
    if (entry[0] == 0xE5 || (entry[11] & 0x18) != 0) continue;
    char name[16];
    host_name(entry, 8, 3, name);
    const int size = (int)le32(entry + 28);
    int got = 0;
    for (int cluster = (int)le16(entry + 26), steps = 0; got < size && steps < 1221; ++steps) {
      memcpy(buffer + got, fat12_sector(image, 11 + cluster - 2), 1024);
      got += 1024;
      const unsigned pair = le16(fat + cluster * 3 / 2);
      const int next = (int)(cluster & 1 ? pair >> 4 : pair & 0xFFF);
      if (next >= 0xFF8) break;
      cluster = next;
    }
    if (got > size) got = size;
    printf("wrote %s (%d bytes)\n", name, got);
    write_safe(name, got);
  }
}

/* Logical sector `l` of a Sharp X1 2HD Hu-BASIC disk: 26 sectors a track. */
static const unsigned char* hu_sector(size_t image, int l) { return find(image, l / 26, l % 26 + 1); }

/* Every file of the root of the Sharp X1 2HD Hu-BASIC disk at `image`: the
 * FAT in logical sectors 28 and 29 (the low parts of 128 clusters, then
 * their high parts), the root in 32 to 47, clusters of 16 sectors. */
static void hu(size_t image) {
  unsigned char fat[512];
  memcpy(fat, hu_sector(image, 28), 256);
  memcpy(fat + 256, hu_sector(image, 29), 256);
  for (int slot = 0; slot < 128; ++slot) {
    const unsigned char* entry = hu_sector(image, 32 + slot / 8) + slot % 8 * 32;
    if (entry[0] == 0xFF) break;
    if (entry[0] == 0x00 || (entry[0] & 0x80) != 0) continue;
    char name[24];
    host_name(entry + 1, 13, 3, name);
    const int size = (int)le16(entry + 0x12);
    int got = 0;
    for (int cluster = entry[0x1E] | entry[0x1F] << 7 | entry[0x1D] << 14, steps = 0;
         got < size && steps < 250; ++steps) {
      const unsigned char* part = fat + cluster / 128 * 256 + cluster % 128;
      const int low = part[0], high = part[128];
      const int sectors = low >= 0x80 ? low - 0x80 + 1 : 16;
      for (int s = 0; s < sectors; ++s, got += 256) {
        memcpy(buffer + got, hu_sector(image, cluster * 16 + s), 256);
      }
      if (low >= 0x80) break;
      cluster = low | high << 7;
    }
    if (got > size) got = size;
    printf("wrote %s (%d bytes)\n", name, got);
    write_safe(name, got);
  }
}

static void put(size_t image, const struct entry* files) {
  for (const struct entry* e = files; e->name != NULL; ++e) {
    const int fd = open(e->name, O_RDONLY);
    if (fd < 0) continue;
    const ssize_t got = read(fd, buffer, (size_t)e->size);
    close(fd);
    int track = e->track, r = e->sector;
    for (ssize_t at = 0; at < got; at += 256) {
      unsigned char* data = (unsigned char*)find(image, track, r);
      if (data == NULL) break;
      memcpy(data, buffer + at, got - at < 256 ? (size_t)(got - at) : 256);
      if (r == 26) {
        ++track;
        r = 1;
      } else {
        ++r;
      }
    }
    printf("put %s\n", e->name);
  }
}

static int put_main(int argc, char** argv) {
  const int fd = open(argv[2], O_RDONLY);
  struct stat status;
  if (fd < 0 || fstat(fd, &status) != 0) {
    perror(argv[2]);
    return 1;
  }
  const size_t size = (size_t)status.st_size;
  unsigned char* copy = malloc(size);
  if (copy == NULL || read(fd, copy, size) != (ssize_t)size) {
    perror(argv[2]);
    return 1;
  }
  close(fd);
  file = copy;
  size_t image = 0;
  for (int disk = 0; disk < 64 && image + 0x2B0 <= size; ++disk) {
    int chosen = argc == 4;
    for (int i = 4; i < argc; ++i) chosen = chosen || atoi(argv[i]) == disk;
    const unsigned char* id = chosen ? find(image, 2, 1) : NULL;
    if (id != NULL && memcmp(id, "IPL:QWILTO :1.0", 15) == 0) put(image, system_files);
    if (id != NULL && memcmp(id, "EXC:QWILTO :1.0", 15) == 0) put(image, excite_files);
    image += le32(file + image + 0x1C);
  }
  char temporary[4096];
  snprintf(temporary, sizeof temporary, "%s.tmp", argv[3]);
  const int out = open(temporary, O_WRONLY | O_CREAT | O_EXCL, 0666);
  if (out < 0 || write(out, copy, size) != (ssize_t)size || fsync(out) != 0 || close(out) != 0 ||
      rename(temporary, argv[3]) != 0) {
    perror(argv[3]);
    return 1;
  }
  free(copy);
  return 0;
}

static int copy_main(char** argv) {
  const int fd = open(argv[2], O_RDONLY);
  struct stat status;
  if (fd < 0 || fstat(fd, &status) != 0) {
    perror(argv[2]);
    return 1;
  }
  const size_t size = (size_t)status.st_size;
  unsigned char* copy = malloc(size);
  if (copy == NULL || read(fd, copy, size) != (ssize_t)size) {
    perror(argv[2]);
    return 1;
  }
  close(fd);
  char temporary[4096];
  snprintf(temporary, sizeof temporary, "%s.tmp", argv[3]);
  const int out = open(temporary, O_WRONLY | O_CREAT | O_EXCL, 0666);
  if (out < 0 || write(out, copy, size) != (ssize_t)size || fsync(out) != 0 || close(out) != 0 ||
      rename(temporary, argv[3]) != 0) {
    perror(argv[3]);
    return 1;
  }
  char folder[4096];
  snprintf(folder, sizeof folder, "%s", argv[3]);
  char* slash = strrchr(folder, '/');
  if (slash == NULL) {
    snprintf(folder, sizeof folder, ".");
  } else {
    slash[1] = 0;
  }
  const int dir = open(folder, O_RDONLY | O_DIRECTORY);
  if (dir < 0 || fsync(dir) != 0 || close(dir) != 0) {
    perror(folder);
    return 1;
  }
  free(copy);
  return 0;
}

int main(int argc, char** argv) {
  if (argc >= 4 && strcmp(argv[1], "put") == 0) return put_main(argc, argv);
  if (argc == 4 && strcmp(argv[1], "copy") == 0) return copy_main(argv);
  int layout = 0; /* 1 fat8, 2 fat12, 3 hu */
  if (argc == 3) {
    const char* const modes[] = {"safe", "fat8", "fat12", "hu"};
    for (int m = 0; m < 4; ++m) {
      if (strcmp(argv[1], modes[m]) == 0) {
        safe = 1;
        layout = m;
        --argc;
        ++argv;
        break;
      }
    }
  }
  if (argc != 2) {
    fprintf(stderr, "usage: %s IMAGE\n", argv[0]);
    return 1;
  }
  const int fd = open(argv[1], O_RDONLY);
  struct stat status;
  if (fd < 0 || fstat(fd, &status) != 0) {
    perror(argv[1]);
    return 1;
  }
  const size_t size = (size_t)status.st_size;
  file = mmap(NULL, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (file == MAP_FAILED) {
    perror(argv[1]);
    return 1;
  }
  if (layout == 1) fat8(0);
  if (layout == 2) fat12(0);
  if (layout == 3) hu(0);
  if (layout != 0) return 0;
  size_t image = 0;
  for (int disk = 0; disk < 64 && image + 0x2B0 <= size; ++disk) {
    const unsigned char* id = find(image, 2, 1);
    if (id != NULL && memcmp(id, "IPL:QWILTO :1.0", 15) == 0) {
      printf("Disk A\n");
      cut(image, system_files);
    } else if (id != NULL && memcmp(id, "EXC:QWILTO :1.0", 15) == 0) {
      printf("Disk B\n");
      cut(image, excite_files);
    }
    image += le32(file + image + 0x1C);
  }
  return 0;
}
