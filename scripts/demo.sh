#!/usr/bin/env bash
# The main job: builds everything, makes a self-extractor of samples/demo, runs it (the console
# self-extractor on Linux, answering its destination prompt), and shows that the tree came back.
# The Windows self-extractor of the same folder is left in out/demo-sfx.exe.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top"
jobs=$(nproc)

bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DQZA_TESTS=OFF >/dev/null
cmake --build build -j"$jobs"
cmake -S . -B build-mingw -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
      -DCMAKE_BUILD_TYPE=MinSizeRel -DQZA_BUILD_TOOL=OFF >/dev/null
cmake --build build-mingw -j"$jobs"

qza=build/tool/qza
rm -rf out && mkdir -p out
echo "--- qza sfx: Windows and Linux self-extractors of samples/demo"
"$qza" sfx --stub windows out/demo-sfx.exe samples/demo
"$qza" sfx --stub linux out/demo-sfx samples/demo
ls -l out/demo-sfx.exe out/demo-sfx
echo "--- qza list out/demo-sfx"
"$qza" list out/demo-sfx
echo "--- running out/demo-sfx, answering its prompt with out/restored"
mkdir -p out/restored
printf '%s\n' "$top/out/restored" | out/demo-sfx
echo "--- comparing"
diff -r samples/demo out/restored/demo && echo "restored tree matches samples/demo"
