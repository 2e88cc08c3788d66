#!/bin/sh
# Renders the README's pictures again with the snapshot tool (no display needed): the
# default character at its start view, and the default character opened as a user model,
# framed, playing Run. Builds the tool and the default data first.
set -eu
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target glimvar-snapshot default_data
./build/glimvar-snapshot --data build/run --frames 30 --out docs/viewer.png
cd build/run/Model/SMD/Tobble_Red
../../../../glimvar-snapshot Ref_Red.smd "Ani_Red(Attack).smd" "Ani_Red(Run).smd" \
    --animation "Ani_Red(Run)" --frames 40 --size 640x480 --out ../../../../../docs/user_model.png
