// The process entry: the command line is accepted and ignored.
#include "runtime/startup.h"
#include "runtime/strict_arithmetic.h"
#include "study/driver.h"

int main() { adequacy::runtime::program_entry(adequacy::study::run_study); }
