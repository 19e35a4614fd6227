// scrmgr: the terminal screen manager. `scrmgr dispmod` in a case folder
// runs a whole dispmod session by keys: the screens of SCREENS.LBR, the
// message line, the map, and the replies dispmod reads.
#include "screen/app.h"

int main(int argc, char** argv) { return scrmgr::scrmgr_main(argc, argv); }
