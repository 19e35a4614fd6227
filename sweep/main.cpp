// dmsweep SWEEP.toml [options]: the sweep command as a program of its own.
#include "sweep/sweep.h"

int main(int argc, char** argv) { return sweep::sweep_command(argc, argv); }
