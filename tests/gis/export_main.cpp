// The export command on its own: `gis_export export [options]` runs what
// `zeph export [options]` runs, in the current folder.
#include "gis/export.h"

int main(int argc, char** argv) {
    if (argc < 2) return gis::export_command(1, argv);  // no command word: usage checks still apply
    return gis::export_command(argc - 1, argv + 1);
}
