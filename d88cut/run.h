// The whole run of d88cut, apart from the process entry point.
#ifndef D88CUT_RUN_H_
#define D88CUT_RUN_H_

namespace d88cut {

// Takes the image file named by argv[1], reports every image it recognises
// and cuts the files of the system and Excite disks into the current
// directory. Returns 0 once the file is open, 1 on a wrong argument count or
// a file that cannot be opened.
int Run(int argc, char** argv);

}  // namespace d88cut

#endif  // D88CUT_RUN_H_
