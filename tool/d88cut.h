// The whole run of the tool, apart from the process entry point.
#ifndef TOOL_D88CUT_H_
#define TOOL_D88CUT_H_

namespace d88cut {

// Takes the image file named by argv[1], reports every image it recognises
// and cuts the files of the system and Excite disks into the current
// directory. Returns 0 once the file is open, 1 on a wrong argument count or
// a file that cannot be opened.
int Run(int argc, char** argv);

}  // namespace d88cut

#endif  // TOOL_D88CUT_H_
