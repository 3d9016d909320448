#!/usr/bin/env bash
# Installs a whisper model for offline dictation in Mandarin, Cantonese and English, and writes
# the speech library's msc.cfg lines that use it.
#   scripts/fetch-speech-model.sh NAME [--sha256 SUM] [--config FILE] [--url URL]
#     NAME        tiny, tiny.en, base, base.en, small, small.en, medium, medium.en, large-v3,
#                 large-v3-turbo, ... (scripts/fetch-speech-model.sh --list); ".en" models hear
#                 English only, the others also Mandarin and Cantonese
#     --sha256    the model's SHA-256, checked instead of the sum this script carries (needed
#                 for the models it carries none for)
#     --config    the msc.cfg to write (default: the one beside the program that
#                 scripts/run.sh starts, build/release/bin/msc.cfg)
#     --url       where to download from (default: whisper.cpp's own address for the model)
# The model lands in ${XDG_DATA_HOME:-~/.local/share}/quorvex/models/ggml-NAME.bin; it is
# downloaded beside it, checked, and only then put in place, so that an interrupted or damaged
# download leaves nothing behind. An installed model that passes the check is not fetched again.
# Exit status: 0 installed, 1 refused or failed, 2 a bad command line.
#
# Checksums: whisper.cpp publishes SHA-1 sums (models/README.md of whisper.cpp 1.9.1) for the
# models listed below with one; no SHA-256 is published for them anywhere that reaches this
# project offline, so those published SHA-1 sums are what is checked. For every other model
# no sum is available at all: the script refuses it unless --sha256 SUM is given.
set -euo pipefail

# The models whisper.cpp's download script offers, with the SHA-1 its documentation publishes
# ("-" where it publishes none).
models='
tiny                bd577a113a864445d4c299885e0cb97d4ba92b5f
tiny.en             c78c86eb1a8faa21b369bcd33207cc90d64ae9df
tiny-q5_1           -
tiny.en-q5_1        -
tiny-q8_0           -
base                465707469ff3a37a2b9b8d8f89f2f99de7299dac
base.en             137c40403d78fd54d454da0f9bd998f78703390c
base-q5_1           -
base.en-q5_1        -
base-q8_0           -
small               55356645c2b361a969dfd0ef2c5a50d530afd8d5
small.en            db8a495a91d927739e50b3fc1cc4c6b8f6c2d022
small.en-tdrz       b6c6e7e89af1a35c08e6de56b66ca6a02a2fdfa1
small-q5_1          -
small.en-q5_1       -
small-q8_0          -
medium              fd9727b6e1217c2f614f9b698455c4ffd82463b4
medium.en           8c30f0e44ce9560643ebd10bbe50cd20eafd3723
medium-q5_0         -
medium.en-q5_0      -
medium-q8_0         -
large-v1            b1caaf735c4cc1429223d5a74f0f4d0b9b59a299
large-v2            0f4c8e34f21cf1a914c59d8b3ce882345ad349d6
large-v2-q5_0       00e39f2196344e901b3a2bd5814807a769bd1630
large-v2-q8_0       -
large-v3            ad82bf6a9043ceed055076d0fd39f5f186ff8062
large-v3-q5_0       e6e2ed78495d403bef4b7cff42ef4aaadcfea8de
large-v3-turbo      4af2b29d7ec73d781377bfd1758ca957a807e941
large-v3-turbo-q5_0 e050f7970618a659205450ad97eb95a18d69c9ee
large-v3-turbo-q8_0 -
'
# whisper.cpp's download addresses (models/download-ggml-model.sh).
base_url=${QV_MODEL_BASE_URL:-https://huggingface.co/ggerganov/whisper.cpp/resolve/main}
tdrz_url=${QV_MODEL_BASE_URL:-https://huggingface.co/akashmjn/tinydiarize-whisper.cpp/resolve/main}

say() { echo "fetch-speech-model: $*" >&2; }
usage() { sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }

here=$(cd "$(dirname "$0")" && pwd)
name="" sum="" config="$here/../build/release/bin/msc.cfg" url=""
while [ $# -gt 0 ]; do
  case "$1" in
    --list) echo "$models" | awk 'NF { print $1 }'; exit 0 ;;
    --sha256) [ $# -ge 2 ] || usage; sum=$(echo "$2" | tr 'A-F' 'a-f'); shift 2 ;;
    --config) [ $# -ge 2 ] || usage; config=$2; shift 2 ;;
    --url) [ $# -ge 2 ] || usage; url=$2; shift 2 ;;
    -h|--help) usage ;;
    -*) say "unknown option $1"; usage ;;
    *) [ -z "$name" ] || usage; name=$1; shift ;;
  esac
done
[ -n "$name" ] || usage
published=$(echo "$models" | awk -v n="$name" '$1 == n { print $2 }')
[ -n "$published" ] || { say "no model called $name (see --list)"; exit 2; }
if [ -n "$sum" ]; then
  [[ "$sum" =~ ^[0-9a-f]{64}$ ]] || { say "--sha256 needs 64 hexadecimal digits"; exit 2; }
  check=sha256sum expected=$sum
elif [ "$published" != "-" ]; then
  check=sha1sum expected=$published
else
  say "no checksum of ggml-$name.bin is known offline (whisper.cpp publishes none for it);" \
      "refusing to install it unchecked. Give its SHA-256 with --sha256 SUM."
  exit 1
fi
if [ -z "$url" ]; then
  case "$name" in
    *tdrz*) url="$tdrz_url/ggml-$name.bin" ;;
    *) url="$base_url/ggml-$name.bin" ;;
  esac
fi

dir=${XDG_DATA_HOME:-$HOME/.local/share}/quorvex/models
file=$dir/ggml-$name.bin
mkdir -p "$dir"
matches() { [ "$($check "$1" | cut -d' ' -f1)" = "$expected" ]; }

if [ -f "$file" ] && matches "$file"; then
  say "$file is already installed and checked"
else
  command -v curl >/dev/null || { say "curl is needed (Debian package curl)"; exit 1; }
  part=$(mktemp "$dir/.ggml-$name.bin.XXXXXX")
  trap 'rm -f "$part"' EXIT
  say "downloading $url"
  if ! curl -fL --retry 3 --retry-delay 2 --connect-timeout 20 -o "$part" "$url"; then
    say "the download of $url failed; nothing was installed"
    exit 1
  fi
  if ! matches "$part"; then
    say "ggml-$name.bin from $url does not match its $check ($expected); nothing was installed"
    exit 1
  fi
  chmod 644 "$part"
  mv -f "$part" "$file"
  trap - EXIT
  say "installed $file"
fi

# The msc.cfg lines: English-only models serve English, the others also Mandarin (with every
# dialect and Cantonese through it). Lines for other keys stay as they were.
case "$name" in
  *.en*) keys="en_us" ;;
  *) keys="zh_cn en_us" ;;
esac
mkdir -p "$(dirname "$config")"
tmp=$(mktemp "$config.XXXXXX")
trap 'rm -f "$tmp"' EXIT
if [ -f "$config" ]; then
  awk -v keys="$keys" '
    BEGIN { n = split(keys, k, " ") }
    {
      line = tolower($0); sub(/^[ \t]+/, "", line)
      for (i = 1; i <= n; ++i)
        if (line ~ "^model\\." k[i] "[ \t]*=") next
      print
    }' "$config" >"$tmp"
fi
for k in $keys; do
  echo "model.$k = $file" >>"$tmp"
done
chmod 644 "$tmp"
mv -f "$tmp" "$config"
trap - EXIT
say "$config now says: $(echo $keys | sed 's/[^ ]*/model.& = ggml-'"$name"'.bin/g' | sed 's/ model/, model/g')"
