#pragma once
// The catalog as text: entries, the menus as the main menu shows them, and the skipped files.

#include <ostream>

namespace fw {

class TCatalog;

void WriteCatalogReport(const TCatalog& catalog, std::ostream& out);

} // namespace fw
