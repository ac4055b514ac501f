#pragma once

// The program's start-up sequence, message loop and shutdown; returns the exit code.
int RunFlarewave(int argc, char** argv);
