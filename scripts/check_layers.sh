#!/usr/bin/env bash
# Checks that includes between the folders of src/ run one way: each folder
# may include only itself and the folders listed for it below (the windows over
# the subsystems over common). Prints every include that breaks this.
set -euo pipefail
cd "$(dirname "$0")/../src"

declare -A may_use=(
  [common]="common"
  [song_shape]="song_shape common"
  [store]="store common"
  [forms]="forms store common"
  [player]="player forms song_shape common"
  [catalogue]="catalogue forms store common"
  [tag_editor]="tag_editor catalogue player forms store song_shape common"
  [catalogue_tool]="catalogue_tool store common"
  [app]="app tag_editor player forms store song_shape catalogue common"
)

broken=0
for folder in */; do
  folder=${folder%/}
  if [ -z "${may_use[$folder]+set}" ]; then
    echo "src/$folder is not in the list of folders: say what it may use." >&2
    broken=1
    continue
  fi
  while IFS=: read -r file line text; do
    [[ $text =~ \#include\ \"([^/\"]+)/ ]]
    used=${BASH_REMATCH[1]}
    if [[ " ${may_use[$folder]} " != *" $used "* ]]; then
      echo "$file:$line: $folder may not include $used: $text" >&2
      broken=1
    fi
  done < <(grep -n '#include "[^"/]*/' "$folder"/*.cpp "$folder"/*.h /dev/null || true)
done
exit $broken
