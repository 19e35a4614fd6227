// plotview: redraws the hazard plot of TSTDSPLT.DAT in the current folder.
#include <iostream>

#include "viewer/plotview.h"

int main() { return viewer::plotview_main(std::cin, std::cout, std::cerr); }
