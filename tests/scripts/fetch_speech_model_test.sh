#!/usr/bin/env bash
# scripts/fetch-speech-model.sh against an HTTP server of our own on 127.0.0.1 with a stand-in
# model: a download whose sum matches is installed and written into msc.cfg; a wrong sum, an
# interrupted download and a model without a known sum install nothing and leave msc.cfg alone;
# an installed model that checks out is not fetched again, one that does not is replaced.
#   fetch_speech_model_test.sh PATH/TO/fetch-speech-model.sh
set -euo pipefail
script=$1
work=$(mktemp -d)
server_pid=""
trap '[ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null; rm -rf "$work"' EXIT

mkdir -p "$work/www" "$work/home"
head -c 300000 /dev/urandom >"$work/www/ggml-base.bin"
cp "$work/www/ggml-base.bin" "$work/www/ggml-base.en.bin"
good=$(sha256sum "$work/www/ggml-base.bin" | cut -d' ' -f1)
bad=$(echo x | sha256sum | cut -d' ' -f1)

# The server: files from www/, and under /cut/ the same files broken off after a third.
cat >"$work/server.py" <<'PY'
import http.server, os, sys
root = sys.argv[1]
class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass
    def do_GET(self):
        cut = self.path.startswith("/cut/")
        path = os.path.join(root, os.path.basename(self.path))
        if not os.path.isfile(path):
            self.send_error(404)
            return
        data = open(path, "rb").read()
        self.send_response(200)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data[: len(data) // 3] if cut else data)
        self.wfile.flush()
        if cut:
            self.close_connection = True
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
PY
python3 "$work/server.py" "$work/www" >"$work/port" &
server_pid=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.05; done
port=$(cat "$work/port")
url="http://127.0.0.1:$port"
closed="http://127.0.0.1:9"  # nothing listens there: a download would fail

export XDG_DATA_HOME="$work/home" QV_MODEL_BASE_URL="$url"
models="$work/home/quorvex/models"
cfg="$work/bin/msc.cfg"
failures=0
fail() { echo "FAIL $1"; failures=$((failures + 1)); }

# run EXPECTED-STATUS ARGS...: runs the script, keeps its messages in $work/err.
run() {
  local expected=$1 status=0
  shift
  bash "$script" "$@" --config "$cfg" 2>"$work/err" || status=$?
  [ "$status" -eq "$expected" ] || { echo "  exit $status, expected $expected:"; cat "$work/err"; return 1; }
}
# No partial download beside the models, no half-written msc.cfg beside it.
no_leftovers() {
  [ -z "$(find "$models" -name '.*' -type f)" ] &&
    [ -z "$(find "$(dirname "$cfg")" -type f ! -name msc.cfg)" ]
}

# 1. A good sum: installed, and msc.cfg gains the two lines, keeping its others.
mkdir -p "$work/bin"
printf '# mine\nappid_allow = 7d3e21a9\nmodel.zh_cn = /old/model.bin\nmodel.zh_cn.cantonese = /opt/yue\n' >"$cfg"
if run 0 base --sha256 "$good" && cmp -s "$models/ggml-base.bin" "$work/www/ggml-base.bin" &&
   [ "$(cat "$cfg")" = "$(printf '# mine\nappid_allow = 7d3e21a9\nmodel.zh_cn.cantonese = /opt/yue\nmodel.zh_cn = %s\nmodel.en_us = %s' "$models/ggml-base.bin" "$models/ggml-base.bin")" ] &&
   no_leftovers; then
  echo "ok   a good sum installs the model and writes msc.cfg"
else
  fail "a good sum installs the model and writes msc.cfg"; cat "$cfg"
fi

# 2. An installed model that checks out is not fetched again (the address would fail).
if run 0 base --sha256 "$good" --url "$closed/ggml-base.bin" && grep -q "already installed" "$work/err"; then
  echo "ok   an installed model is not fetched again"
else
  fail "an installed model is not fetched again"
fi

# 3. A bad sum: nothing installed, msc.cfg untouched.
before=$(cat "$cfg")
if run 1 base.en --sha256 "$bad" && [ ! -e "$models/ggml-base.en.bin" ] &&
   [ "$(cat "$cfg")" = "$before" ] && no_leftovers; then
  echo "ok   a bad sum installs nothing"
else
  fail "a bad sum installs nothing"
fi

# 4. The sum the script carries (whisper.cpp's published SHA-1 for tiny) refuses the stand-in.
cp "$work/www/ggml-base.bin" "$work/www/ggml-tiny.bin"
if run 1 tiny && [ ! -e "$models/ggml-tiny.bin" ] && grep -q "does not match" "$work/err"; then
  echo "ok   the carried sum is checked"
else
  fail "the carried sum is checked"
fi

# 5. An interrupted download: nothing installed, msc.cfg untouched, no partial file left.
if run 1 base.en --sha256 "$good" --url "$url/cut/ggml-base.en.bin" &&
   [ ! -e "$models/ggml-base.en.bin" ] && [ "$(cat "$cfg")" = "$before" ] && no_leftovers; then
  echo "ok   an interrupted download installs nothing"
else
  fail "an interrupted download installs nothing"
fi

# 6. A model without a known sum is refused without --sha256, before any download.
if run 1 tiny-q5_1 --url "$closed/x" && grep -q "no checksum" "$work/err" &&
   [ ! -e "$models/ggml-tiny-q5_1.bin" ]; then
  echo "ok   a model without a known sum is refused"
else
  fail "a model without a known sum is refused"
fi

# 7. A damaged installed model is replaced; an English-only model writes the English line only.
head -c 1000 /dev/urandom >"$models/ggml-base.en.bin"
if run 0 base.en --sha256 "$good" && cmp -s "$models/ggml-base.en.bin" "$work/www/ggml-base.en.bin" &&
   [ "$(grep -c '^model\.' "$cfg")" = 3 ] &&
   grep -qx "model.en_us = $models/ggml-base.en.bin" "$cfg" &&
   grep -qx "model.zh_cn = $models/ggml-base.bin" "$cfg"; then
  echo "ok   a damaged model is replaced; .en models serve English only"
else
  fail "a damaged model is replaced; .en models serve English only"; cat "$cfg"
fi

# 8. Names and options it does not know.
if run 2 no-such-model && run 2 base --sha256 1234; then
  echo "ok   unknown names and malformed sums are refused"
else
  fail "unknown names and malformed sums are refused"
fi

[ "$failures" -eq 0 ]
