#pragma once
// The program's icon, drawn rather than loaded so it needs no image files, and its title.

#include <QIcon>
#include <QPixmap>

// A flare over a wave, square, drawn for the given size in device pixels.
QPixmap FlarewaveIconPixmap(int size);

// The icon at the sizes window managers and task bars ask for.
QIcon FlarewaveIcon();

// The application title: the tray icon's tip and the caption of a plain message.
inline constexpr const char* ApplicationTitle = "Flarewave";
