#!/usr/bin/env bash
# Operating-system calls live in src/platform alone, so the engine, the window and the programs
# build for Windows as they stand: no POSIX header or call in src/engine, src/gui or src/app.
set -euo pipefail
src=$1
headers='#\s*include\s*<(unistd|dlfcn|fcntl|poll|pwd|spawn|link|signal|pthread|termios|dirent|netdb)\.h>|#\s*include\s*<(sys|arpa|netinet)/|#\s*include\s*<csignal>'
calls='\b(fork|getpid|getppid|waitpid|sigaction|sigaltstack|pthread_[a-z_]+|dlopen|dlsym|posix_spawnp?|mkfifo|setenv|unsetenv)\s*\('
if grep -rnE "$headers|$calls" "$src/src/engine" "$src/src/gui" "$src/src/app"; then
  echo "POSIX headers or calls outside src/platform (above)"; exit 1
fi
echo "no POSIX header or call outside src/platform"
