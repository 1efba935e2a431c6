/*
 * Hands the command line to run_application and returns its exit status.
 */
#include "shell_application.hpp"

int main(int argc, char** argv) {
  return tarvel::shell::run_application(argc, argv);
}
