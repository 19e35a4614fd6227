// zeph: the front end of dispmod. `zeph help` lists the commands.
#include "front/zeph.h"

int main(int argc, char** argv) { return front::zeph_main(argc, argv); }
