// The entry of quillspan: the arguments go to cli_main; its texts are written to the two
// streams and its status becomes the exit status.
#include "cli/entry.h"
#include "cli/run.h"

int main(int argc, char** argv) { return quillspan::run_program(argc, argv, quillspan::cli_main); }
