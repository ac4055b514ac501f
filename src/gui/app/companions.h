#pragma once
// The companion programs Pulsetap and Unibridge: started with the first instance when their
// window is not there yet, asked to close by the last instance that ends.

#include <string>

namespace fw {
class TFlarewaveSettings;
}

// The window class every instance's windows carry; instances count one another by it.
inline constexpr const char* MainWindowClass = "TformFlarewave";

void LaunchCompanions(const fw::TFlarewaveSettings& settings, const std::string& programFolder);
void CloseCompanions(const fw::TFlarewaveSettings& settings);
