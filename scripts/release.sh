#!/usr/bin/env bash
# Builds the release packages (.deb and .tar.gz), signs each with minisign and writes the release
# manifest that running copies of Pinora read to learn of the new version.
#
#   scripts/release.sh --secret-key FILE --public-key FILE --base-url URL
#                      [--notes TEXT] [--minimum VERSION] [--message TEXT]
#                      [--build-dir DIR] [--out DIR]
#
# --secret-key  the minisign secret key to sign with; it must live outside this repository
# --public-key  its public key, built into the app so it only installs releases signed with the pair
# --base-url    where the files of --out will be served from (the manifest points there)
# --minimum     the lowest version allowed to keep running (older ones are blocked until updated)
# --message     a notice shown to every user of the app
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
secret="" public="" base_url="" notes="" minimum="" message=""
build="$here/build-release" out="$here/release"
usage() { sed -n '5,15p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
while [ $# -gt 0 ]; do
  case "$1" in
    --secret-key) secret="$2"; shift 2 ;;
    --public-key) public="$2"; shift 2 ;;
    --base-url) base_url="${2%/}"; shift 2 ;;
    --notes) notes="$2"; shift 2 ;;
    --minimum) minimum="$2"; shift 2 ;;
    --message) message="$2"; shift 2 ;;
    --build-dir) build="$2"; shift 2 ;;
    --out) out="$2"; shift 2 ;;
    -h|--help) usage ;;
    *) echo "release.sh: unknown argument $1" >&2; usage ;;
  esac
done
[ -n "$secret" ] && [ -n "$public" ] && [ -n "$base_url" ] || usage
[ -f "$secret" ] || { echo "release.sh: no secret key at $secret" >&2; exit 1; }
[ -f "$public" ] || { echo "release.sh: no public key at $public" >&2; exit 1; }
case "$(realpath "$secret")" in
  "$here"/*) echo "release.sh: the secret key must not live inside the repository" >&2; exit 1 ;;
esac
command -v minisign >/dev/null || { echo "release.sh: minisign is not installed" >&2; exit 1; }

# The pair must match, or every copy built now would refuse every release signed later.
probe="$(mktemp)"
trap 'rm -f "$probe" "$probe.minisig"' EXIT
echo probe >"$probe"
minisign -S -s "$secret" -m "$probe" -x "$probe.minisig" -t "key check" >/dev/null
minisign -V -q -p "$public" -m "$probe" -x "$probe.minisig" \
  || { echo "release.sh: the public key does not belong to the secret key" >&2; exit 1; }

public_b64="$(base64 -w0 "$public")"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPINORA_UPDATE_PUBLIC_KEY="$public_b64" >/dev/null
cmake --build "$build" -j"$(nproc)" --target pinora pinora-cli
(cd "$build" && cpack -G "DEB;TGZ" >/dev/null)

version="$(sed -n 's/^project(Pinora VERSION \([0-9.]*\).*/\1/p' "$here/CMakeLists.txt")"
arch="$(uname -m)"
mkdir -p "$out"
tarball="pinora-$version-linux-$arch.tar.gz"
deb="$(cd "$build" && ls pinora_"$version"_*.deb | head -n1)"
cp "$build/$tarball" "$build/$deb" "$out/"
for f in "$tarball" "$deb"; do
  minisign -S -s "$secret" -m "$out/$f" -x "$out/$f.minisig" -t "pinora $version $f" >/dev/null
done

VERSION="$version" NOTES="$notes" MINIMUM="$minimum" MESSAGE="$message" TARGET="linux-$arch" \
URL="$base_url/$tarball" SIG="$out/$tarball.minisig" python3 - >"$out/latest.json" <<'PY'
import base64, datetime, json, os
manifest = {
    "version": os.environ["VERSION"],
    "notes": os.environ["NOTES"],
    "pub_date": datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ"),
}
for key, var in (("minimumVersion", "MINIMUM"), ("message", "MESSAGE")):
    if os.environ[var].strip():
        manifest[key] = os.environ[var].strip()
with open(os.environ["SIG"], "rb") as sig:
    signature = base64.b64encode(sig.read()).decode()
manifest["platforms"] = {os.environ["TARGET"]: {"url": os.environ["URL"], "signature": signature}}
print(json.dumps(manifest, indent=2))
PY
echo "Release $version in $out: $tarball, $deb (each with .minisig) and latest.json"
