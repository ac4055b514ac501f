#pragma once
// An up-down (spin box) whose edit carries a name of its own, so tests and key handling find it.

class QSpinBox;
class QWidget;

QSpinBox* NewUpDown(QWidget* parent, const char* name, const char* editName, int low, int high);
