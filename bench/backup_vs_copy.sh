#!/bin/sh
# Side by side: exporting and restoring a data folder of generated pictures with pinora-cli
# against copying the same folder with cp -r on the same disk. By default 1,000 pictures of
# about 200 KB; PICTURES and PICTURE_BYTES change that (3000 and 2097152 make a 6 GiB library,
# beyond 4 GiB and so a ZIP64 backup).
#
#   [PICTURES=N] [PICTURE_BYTES=B] bench/backup_vs_copy.sh PINORA_CLI [WORK_DIR]
#
# Prepares WORK_DIR (default: a new temp folder) and prints the commands to time side by side
# (each several runs after a warm-up; quote medians), for example with /usr/bin/time -v or
# hyperfine. Every command overwrites its own output, so it can run again and again.
set -eu
cli=$(realpath "$1")
work=${2:-$(mktemp -d)}
mkdir -p "$work"
work=$(realpath "$work")

python3 - "$work/data" "${PICTURES:-1000}" "${PICTURE_BYTES:-200000}" <<'PY'
import json, os, random, sys, uuid
root, count, mean = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
os.makedirs(os.path.join(root, "assets"), exist_ok=True)
rng = random.Random(7)
stamp = "2024-03-05T09:07:01.250Z"
cards = []
# Random bytes once, each picture a different slice of them with a header of its own: as
# incompressible as photographs, and quick to make by the gigabyte.
noise = rng.randbytes(mean * 2)
for i in range(count):
    asset = str(uuid.UUID(int=rng.getrandbits(128), version=4))
    size = mean + rng.randrange(-mean // 10, mean // 10)
    start = rng.randrange(0, mean // 2)
    with open(os.path.join(root, "assets", asset + ".jpg"), "wb") as f:
        f.write(asset.encode() + noise[start:start + size - 36])
    cards.append({"id": "n%d" % i, "type": "image", "position": {"x": (i % 40) * 340, "y": (i // 40) * 260},
                  "width": 320, "height": 240, "createdAt": stamp, "updatedAt": stamp,
                  "data": {"assetId": asset, "naturalWidth": 640, "naturalHeight": 480}})
state = {"boards": {"h": {"id": "h", "name": "Home", "parentBoardId": None, "createdAt": stamp, "updatedAt": stamp}},
         "nodesByBoard": {"h": cards}, "rootBoardId": "h", "currentBoardId": "h",
         "viewportByBoard": {}, "recentBoardIds": ["h"]}
with open(os.path.join(root, "board.json"), "w") as f:
    json.dump({"state": state, "version": 6}, f, separators=(",", ":"))
PY

# The archive the restore reads, and a folder to restore into and to copy into.
"$cli" backup export "$work/backup.zip" --data "$work/data" >/dev/null 2>&1
mkdir -p "$work/restored" "$work/copy"
"$cli" backup restore "$work/backup.zip" --yes --data "$work/restored" >/dev/null 2>&1

echo "prepared $work: $(du -sh "$work/data" | cut -f1) in $(ls "$work/data/assets" | wc -l) pictures"
echo "export:  $cli backup export $work/backup.zip --data $work/data"
echo "restore: $cli backup restore $work/backup.zip --yes --data $work/restored"
echo "copy:    cp -rT $work/data $work/copy"
