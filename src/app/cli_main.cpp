// flarewave-cli: the engine without a window.

#include <cstdio>
#include <exception>
#include <iostream>
#include <string>

#include "engine/app/catalog.h"
#include "engine/app/catalog_report.h"
#include "platform/files.h"

namespace {

int Usage() {
    std::cerr << "usage: flarewave-cli catalog\n"
                 "  catalog   list the extensions found beside this program, the menus they make\n"
                 "            and every file that was left out, with the reason\n";
    return 2;
}

int RunCatalog() {
    fw::TCatalog catalog(fw::ExecutableFolder());
    catalog.Discover();
    fw::WriteCatalogReport(catalog, std::cout);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    std::string command = argv[1];
    try {
        if (command == "catalog" && argc == 2) return RunCatalog();
    } catch (const std::exception& e) {
        std::cerr << "flarewave-cli: " << e.what() << '\n';
        return 1;
    }
    return Usage();
}
