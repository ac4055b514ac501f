#pragma once
// The program's icon, drawn rather than loaded so it needs no image files.

#include <QIcon>
#include <QPixmap>

// A flare over a wave, square, drawn for the given size in device pixels.
QPixmap FlarewaveIconPixmap(int size);

// The icon at the sizes window managers and task bars ask for.
QIcon FlarewaveIcon();
