// dispmod: the dispersion program. Drives the screen manager through the
// console (standard output carries the command records, standard input the
// replies) and works on the case files of the current folder. Exit status 0
// for every normal end, 1 when the input deck cannot be used or the
// computation reaches a value that is not finite, 2 for the file-error stop,
// 3 when no graphics mode can be set.
#include <iostream>

#include "run/dispmod.h"

int main() {
    run::Console con{std::cin, std::cout};
    return run::dispmod_main(con, std::cerr);
}
