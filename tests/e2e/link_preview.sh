#!/usr/bin/env bash
# The real program on an X server opens a board whose link card has no preview yet: the preview
# is fetched through the system's proxy setting (http_proxy, here a small web server on this
# machine standing in for the site), shown on the card and saved in board.json.
# Usage: link_preview.sh PINORA_EXECUTABLE
set -euo pipefail
pinora=$1
for tool in xvfb-run xdotool python3; do
  command -v "$tool" >/dev/null || { echo "missing $tool"; exit 1; }
done
if [ -z "${INSIDE_XVFB:-}" ]; then
  INSIDE_XVFB=1 exec xvfb-run -a -s "-screen 0 1400x900x24" "$0" "$@"
fi
unset QT_QPA_PLATFORM
home=$(mktemp -d)
server_pid=
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  rm -rf "$home"
}
trap cleanup EXIT
export HOME=$home XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config XDG_CACHE_HOME=$home/cache
export XDG_RUNTIME_DIR=$home/run
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
data=$XDG_DATA_HOME/com.pinora.app
mkdir -p "$data"

# The site: answers requests for http://93.184.216.34/ made through it as a proxy. The address is
# a public one, so the program's local-address guard lets it through; the request never leaves
# this machine.
python3 - "$home/port" <<'PY' &
import http.server, struct, sys, zlib

def png(w, h, rgb):
    row = b"\x00" + bytes(rgb) * w
    raw = zlib.compress(row * h)
    chunk = lambda t, d: struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xffffffff)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) + \
        chunk(b"IDAT", raw) + chunk(b"IEND", b"")

PAGE = b"""<html><head><title>Fallback</title>
<meta property="og:title" content="Pinora end to end">
<meta property="og:description" content="A page served through the proxy">
<meta property="og:image" content="http://93.184.216.34/picture.png">
</head><body>hello</body></html>"""
PICTURE = png(1200, 630, (12, 200, 90))

class Site(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        path = self.path.replace("http://93.184.216.34", "")
        if path == "/story":
            body, kind = PAGE, "text/html; charset=utf-8"
        elif path == "/picture.png":
            body, kind = PICTURE, "image/png"
        else:
            self.send_error(404)
            return
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *args):
        sys.stderr.write("site: " + (args[0] % args[1:]) + "\n")

server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Site)
open(sys.argv[1], "w").write(str(server.server_address[1]))
server.serve_forever()
PY
server_pid=$!
for _ in $(seq 50); do [ -s "$home/port" ] && break; sleep 0.1; done
port=$(cat "$home/port")

t="2026-01-01T00:00:00.000Z"
cat > "$data/board.json" <<JSON
{"version":6,"state":{"boards":{"h":{"id":"h","name":"Home","parentBoardId":null,"createdAt":"$t","updatedAt":"$t"}},
"nodesByBoard":{"h":[{"id":"link-1","type":"url","position":{"x":300,"y":120},"width":320,"createdAt":"$t","updatedAt":"$t",
"data":{"url":"http://93.184.216.34/story"}}]},
"rootBoardId":"h","currentBoardId":"h","viewportByBoard":{"h":{"x":0,"y":0,"zoom":1}},"recentBoardIds":["h"]}}
JSON

unset no_proxy NO_PROXY
http_proxy=http://127.0.0.1:$port HTTP_PROXY=http://127.0.0.1:$port "$pinora" &
pid=$!
timeout 60 xdotool search --sync --onlyvisible --name "^Pinora\$" >/dev/null

# Saved: the preview with its picture, in board.json.
python3 - "$data" <<'PY'
import json, os, sys, time
data = sys.argv[1]
deadline = time.time() + 40
while True:
    try:
        card = json.load(open(os.path.join(data, "board.json")))["state"]["nodesByBoard"]["h"][0]
        preview = card["data"].get("preview")
    except (ValueError, KeyError, IndexError):
        preview = None
    if preview:
        break
    if time.time() > deadline:
        sys.exit("no preview saved in board.json")
    time.sleep(0.25)
assert preview["title"] == "Pinora end to end", preview
assert preview["description"] == "A page served through the proxy", preview
assert (preview["imageWidth"], preview["imageHeight"]) == (1200, 630), preview
assert preview["kind"] == "page" and preview["fetchedAt"], preview
files = os.listdir(os.path.join(data, "assets"))
assert any(f.startswith(preview["imageAssetId"]) for f in files), (preview, files)
print("link preview saved: ok")
PY

# Shown: the picture band (320 x 168 at zoom 1) appears on the screen in the picture's colour.
sleep 1
/usr/bin/python3 - <<'PY'
import ctypes, sys, time
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XGetImage.restype = ctypes.c_void_p
x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                        ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
x.XGetPixel.restype = ctypes.c_ulong
x.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
display = x.XOpenDisplay(None)
root = x.XDefaultRootWindow(display)
w, h = 1400, 900
for attempt in range(20):
    image = x.XGetImage(display, root, 0, 0, w, h, 0xffffffff, 2)  # ZPixmap
    count = 0
    for yy in range(0, h, 4):
        for xx in range(0, w, 4):
            p = x.XGetPixel(image, xx, yy)
            r, g, b = (p >> 16) & 255, (p >> 8) & 255, p & 255
            if abs(r - 12) < 6 and abs(g - 200) < 6 and abs(b - 90) < 6:
                count += 1
    # Sampled every 4th pixel both ways: the band is about 320 * 168 / 16 = 3360 samples.
    if count > 2500:
        print(f"link preview shown: ok ({count} samples)")
        sys.exit(0)
    time.sleep(0.5)
sys.exit(f"the preview picture is not on the screen ({count} samples)")
PY

xdotool key ctrl+q
timeout 30 tail --pid="$pid" -f /dev/null
pid=
