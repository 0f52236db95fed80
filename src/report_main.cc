// The entry of quillspan-report: the arguments go to report_cli_main; its texts are written
// to the two streams and its status becomes the exit status.
#include "cli/entry.h"
#include "cli/report_run.h"

int main(int argc, char** argv) {
  return quillspan::run_program(argc, argv, quillspan::report_cli_main);
}
