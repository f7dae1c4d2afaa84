#include "disks/file_tables.h"

namespace disks {

const CutEntry kSystemDiskFiles[] = {
    {"PROG", 3, 1, 0x2D00},        {"DATA", 4, 21, 0x2000},       {"OP", 9, 20, 0x4C00},
    {"NORMAL1", 24, 22, 0x2F00},   {"NORMAL2", 15, 26, 0x7000},   {"POCO1", 38, 9, 0x5000},
    {"POCO2", 42, 7, 0x6100},      {"POCO3", 47, 5, 0x5000},      {"SASURAI1", 55, 22, 0x3400},
    {"SASURAI2", 58, 24, 0x7200},  {"SASURAI3", 67, 19, 0x6900},  {"SASURAI4", 102, 1, 0x1300},
    {"SASURAI5", 103, 1, 0x1400},  {"SASURAI6", 104, 1, 0x1200},  {"SASURAI7", 105, 1, 0x1400},
    {"SASURAI8", 106, 1, 0x1200},  {"SASURAI9", 107, 1, 0x1300},  {"SASURAI10", 108, 1, 0x1200},
    {"SASURAI11", 109, 1, 0x1300}, {"SASURAI12", 110, 1, 0x1400}, {"SASURAI13", 111, 1, 0x1200},
    {"SASURAI14", 112, 1, 0x1200}, {"SASURAI15", 113, 1, 0x1300}, {"", 0, 0, 0},
};

const CutEntry kExciteDiskFiles[] = {
    {"EXCITE1", 3, 9, 0x4E00},
    {"EXCITE2", 6, 14, 0x4E00},
    {"EXCITE3", 11, 10, 0x5300},
    {"", 0, 0, 0},
};

}  // namespace disks
