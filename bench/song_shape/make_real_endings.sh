#!/usr/bin/env bash
# Makes endings from real recorded songs for real_ending_bench: fades of every
# sox shape and 3 to 15 s starting over a beat, a break, a swell or plain music;
# cold cuts with and without a short decay; and endings that deserve no
# suggestion (applause-like noise under the music, a spoken outro over or after
# it, strong and mild reverb tails, a cut mid-phrase). Each is 30 s of music
# before its ending, so where its ending begins is known from how it was made.
#
# Songs: Frets on Fire's song packs (rock and metal; GPL) and Drascula's
# soundtrack (orchestral, jazz, folk, ambient; freeware, redistributable).
# The made audio is large and stays out of git:
#   bench/song_shape/make_real_endings.sh build/real-endings
# writes FLAC files and truth.tsv there (song, half, case, file, kind, begins).
set -euo pipefail

out=${1:?usage: make_real_endings.sh OUTPUT_FOLDER}
for p in sox espeak-ng fretsonfire-songs-muldjord fretsonfire-songs-sectoid drascula-music; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' \
    || { echo "missing package $p: scripts/setup.sh --bench installs it" >&2; exit 1; }
done
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

songs=()
for d in /usr/share/games/fretsonfire/data/songs/*/*/; do songs+=("fof:$d"); done
for n in 1 2 3 5 6 7 8 9 10 11 13 14 16 18 19 20 22 23 24 26; do
  songs+=("ogg:/usr/share/scummvm/drascula/audio/track$n.ogg")
done

# Points of a song (seconds) to start endings at, from its loudness per 50 ms:
# over a beat (the most uneven 4 s), before a break (a dip of 8 dB or more for
# under a second between loud music), before a swell (a rise of 4 dB over the
# next 6 s), plain music, and for cuts the loudest of the rest.
pick_points() {
  sox "$1" -t raw -r 4000 -c 1 -b 16 -e signed - 2>/dev/null | python3 -c '
import sys, array, math
a = array.array("h"); a.frombytes(sys.stdin.buffer.read())
hop = 200
db = []
for i in range(0, len(a) - hop, hop):
    s = sum(x * x for x in a[i:i + hop]) / hop
    db.append(10 * math.log10(s + 1))
n = len(db); sec = lambda i: i * 0.05
def mean(i, j): return 10 * math.log10(sum(10 ** (d / 10) for d in db[i:j]) / max(1, j - i))
lo, hi = int(32 / 0.05), n - int(20 / 0.05)
if hi <= lo: sys.exit(1)
typical = sorted(db[lo:hi])[(hi - lo) // 2]
cands = range(lo, hi, 10)
def spread(i): w = db[i:i + 80]; return max(w) - min(w)
beat = max(cands, key=lambda i: spread(i) if mean(i, i + 80) > typical - 3 else -1)
brk = None
for i in cands:
    for j in range(i + 10, i + 60):
        if db[j] < mean(j - 20, j) - 8 and mean(j + 20, j + 40) > typical - 4 and mean(j - 20, j) > typical - 4 \
           and any(db[k] > db[j] + 6 for k in range(j + 2, j + 20)):
            brk = i; break
    if brk: break
swell = max(cands, key=lambda i: mean(i + 80, i + 120) - mean(i, i + 20))
plain = lo + (hi - lo) // 2
loud = max(cands, key=lambda i: mean(i - 20, i) if abs(i - beat) > 200 else -99)
mid = lo + (hi - lo) // 3
print(" ".join("%.2f" % sec(i) for i in (beat, brk if brk else lo + (hi - lo) // 4, swell, plain, loud, mid)),
      "yes" if brk else "no")
'
}

shapes=(q h t l p)
lengths=(3 5 8 12 15 4 10)
printf 'song\thalf\tcase\tfile\tkind\tbegins\n' > "$out/truth.tsv"
index=0
for entry in "${songs[@]}"; do
  kind=${entry%%:*} path=${entry#*:}
  name=$(basename "$path" .ogg | tr ' ' '_')
  song="$work/song.wav"
  if [ "$kind" = fof ]; then
    parts=()
    for part in song guitar rhythm; do [ -f "$path/$part.ogg" ] && parts+=("$path/$part.ogg"); done
    if [ ${#parts[@]} -gt 1 ]; then sox -m "${parts[@]}" -r 44100 -c 2 "$song" norm -1; else sox "${parts[0]}" -r 44100 -c 2 "$song"; fi
  else
    sox "$path" -r 44100 -c 2 "$song"
  fi
  points=$(pick_points "$song") || { echo "skipping $name: too short" >&2; continue; }
  read -r beat brk swell plain loud mid found_break <<< "$points"
  half=$(( index % 2 == 0 ? 1 : 2 ))
  rms=$(sox "$song" -n trim "$((${plain%.*} - 20))" 20 stats 2>&1 | awk '/RMS lev dB/ {print $4}')
  # The gain (dB) that brings a sound's RMS to `level` dB about the music's.
  to_level() {
    python3 -c "print(round($rms + $2 - $(sox "$1" -n stats 2>&1 | awk '/RMS lev dB/ {print $4}'), 1))"
  }
  emit() {  # case, file, kind, begins
    printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$name" "$half" "$1" "$2" "$3" "$4" >> "$out/truth.tsv"
  }
  clip() {  # start of ending, seconds after it: 30 s of music before the ending
    sox "$song" "$3" trim "$(python3 -c "print($1 - 30)")" "$(python3 -c "print(30 + $2)")"
  }
  # Fades: every shape, over a beat, a break, a swell and plain music.
  at=("$beat" "$brk" "$swell" "$plain" "$beat" "$swell" "$brk")
  where=(beat break swell plain beat swell break)
  [ "$found_break" = yes ] || where[1]=plain where[6]=plain
  for k in 0 1 2 3 4 5 6; do
    shape=${shapes[$(( (k + index) % 5 ))]} length=${lengths[$(( (k + 2 * index) % 7 ))]}
    file="$name-fade-$shape-$length-${where[$k]}.flac"
    clip "${at[$k]}" "$length" "$work/c.wav"
    sox "$work/c.wav" "$out/$file" fade "$shape" 0 "$(python3 -c "print(30 + $length)")" "$length" pad 0 1.5
    emit "fade $shape ${length}s ${where[$k]}" "$file" Fade 30
  done
  # Cold cuts at full level: bare, and with a 0.25 s decay (20 dB down 0.225 s in).
  clip "$loud" 0 "$work/c.wav"
  sox "$work/c.wav" "$out/$name-cold.flac" pad 0 2
  emit "cold" "$name-cold.flac" Cold 30
  clip "$loud" 0.25 "$work/c.wav"
  sox "$work/c.wav" "$out/$name-cold-decay.flac" fade t 0 30.25 0.25 pad 0 2
  emit "cold, short decay" "$name-cold-decay.flac" Cold 30.225
  # No suggestion: applause-like noise under the music, which stops; the
  # noise goes on for 6 s and ends in a 1.5 s fade.
  for level in -6 -12 -18; do
    clip "$loud" 0 "$work/c.wav"
    sox -n -r 44100 -c 2 "$work/n0.wav" synth 37.5 pinknoise highpass 300 lowpass 9000 tremolo 11 25 fade t 0 37.5 1.5
    sox "$work/n0.wav" "$work/n.wav" gain "$(to_level "$work/n0.wav" "$level")"
    file="$name-applause$level.flac"
    sox -m -v 1 "$work/c.wav" -v 1 "$work/n.wav" "$out/$file" norm -1 pad 0 1
    emit "applause ${level} dB" "$file" None 0
  done
  # A spoken outro at the music's level, over the music's last 3 s and after it.
  espeak-ng -s 150 -w "$work/s.wav" "That was the last one for tonight. Stay with us, the news comes up after the break." 2>/dev/null
  sox "$work/s.wav" -r 44100 -c 2 "$work/sn.wav"
  gain=$(to_level "$work/sn.wav" 0)
  clip "$loud" 0 "$work/c.wav"
  sox "$work/sn.wav" "$work/so.wav" gain "$gain" pad 27
  sox -m -v 1 "$work/c.wav" -v 1 "$work/so.wav" "$out/$name-speech-over.flac" pad 0 1
  emit "speech over the end" "$name-speech-over.flac" None 0
  sox "$work/sn.wav" "$work/sa.wav" gain "$gain" pad 30.3
  sox -m -v 1 "$work/c.wav" -v 1 "$work/sa.wav" "$out/$name-speech-after.flac" pad 0 1
  emit "speech after" "$name-speech-after.flac" None 0
  # Reverb tails: the music stops and the hall rings on.
  clip "$loud" 0 "$work/c.wav"
  sox "$work/c.wav" "$work/r.wav" pad 0 6 reverb 100 20 100 100 0 0 norm -1
  sox "$work/r.wav" "$out/$name-reverb-strong.flac"
  emit "reverb, strong" "$name-reverb-strong.flac" None 0
  sox "$work/c.wav" "$work/r.wav" pad 0 4 reverb 60 50 70 100 0 -4 norm -1
  sox "$work/r.wav" "$out/$name-reverb-mild.flac"
  emit "reverb, mild" "$name-reverb-mild.flac" None 0
  # A cut mid-phrase, then silence: made as a cold cut is, so its truth is
  # what a listener would want, which the loudness alone cannot tell; shown
  # apart from the goals.
  clip "$mid" 0 "$work/c.wav"
  sox "$work/c.wav" "$out/$name-cut-midphrase.flac" pad 0 4
  emit "cut mid-phrase" "$name-cut-midphrase.flac" Cut 30
  index=$((index + 1))
  echo "made $name (half $half)" >&2
done
echo "$(($(wc -l < "$out/truth.tsv") - 1)) endings in $out" >&2
