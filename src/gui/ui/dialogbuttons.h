#pragma once
// The "&OK" (default) and "&Cancel" buttons at the bottom right of a dialog.

class QBoxLayout;
class QDialog;

void AddOkCancelButtons(QDialog& dialog, QBoxLayout& layout);
