#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Every source file says its licence in its first lines: SPDX-License-Identifier.
set -eu
cd "$1"
missing=$(find . -path ./build -prune -o -path ./.git -prune -o -path ./fuzz/corpus -prune -o -path ./tests/data -prune -o \
  -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.in' -o -name 'CMakeLists.txt' -o -name '*.sh' -o -name '*.ui' \
  -o -name '*.desktop' \) -print | while read -r file; do
    head -n 3 "$file" | grep -q 'SPDX-License-Identifier: ' || echo "$file"
  done)
for script in scripts/* .ci/run; do
  head -n 3 "$script" | grep -q 'SPDX-License-Identifier: ' || missing="$missing $script"
done
if [ -n "$missing" ]; then
  echo "no SPDX-License-Identifier in the first lines of:" $missing
  exit 1
fi
