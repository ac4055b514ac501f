// flarewave: the light-show controller's window.

#include <exception>
#include <iostream>

#include "gui/app/application.h"

// Hands the command line to RunFlarewave and turns an escaping std::exception into a stderr line
// and exit code 1.
int main(int argc, char** argv) {
    try {
        return RunFlarewave(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "Flarewave: " << e.what() << '\n';
        return 1;
    }
}
