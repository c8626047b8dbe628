#!/usr/bin/env bash
# Lays out a Kiosk demo folder: the program and its "Data/" images, "Settings.txt" for a 1280x720
# window, a "Tools.set" that chains three sets over several shapes, "Sets/", two small "Menus/",
# "Logs/", and "Pictures/" pools filled from the photographs of the mate-backgrounds package.
# Usage: scripts/make-demo-folder.sh DEMO_FOLDER PROGRAM_FOLDER [PHOTO_FOLDER]
#   PROGRAM_FOLDER holds qvkiosk and its Data/ (build/kiosk); PHOTO_FOLDER defaults to
#   /usr/share/backgrounds/mate. An existing demo folder keeps its Logs/ and any files you added.
set -euo pipefail

demo="${1:?demo folder}"
program="${2:?folder holding qvkiosk}"
photos="${3:-/usr/share/backgrounds/mate}"

if [ ! -x "$program/qvkiosk" ]; then
  echo "make-demo-folder: no qvkiosk in $program" >&2
  exit 1
fi
if [ ! -d "$photos" ]; then
  echo "make-demo-folder: no photographs in $photos (install mate-backgrounds)" >&2
  exit 1
fi

mkdir -p "$demo"/{Data,Sets,Logs,Pictures/Nature,Pictures/Abstract,Pictures/Backdrops}
mkdir -p "$demo/Menus/1 Flowers" "$demo/Menus/2 Weather"

# The program reads everything beside itself, so it is copied in (a link would lead it back to the
# build folder).
cp "$program/qvkiosk" "$demo/qvkiosk"
cp "$program"/Data/*.png "$demo/Data/"

# Whether a picture shows anything drawn over black, as the show draws it: at least 1 % of its pixels
# has a channel of 32 or more once its alpha has laid it onto black. Some desktop pictures are overlays,
# black in every pixel with their pattern in the alpha channel, made to lie over a desktop colour; as a
# backdrop such a picture leaves the whole screen black.
shows_colour() {  # picture
  local share
  share="$(convert "$1[0]" -background black -alpha remove -alpha off -sample '256x256>' \
    -channel RGB -separate +channel -evaluate-sequence max -threshold 12.5% -format '%[fx:mean]' info: 2>/dev/null)" ||
    return 1
  awk -v share="$share" 'BEGIN { exit !(share >= 0.01) }'
}

# Pools: file names are kept, so a card's "Touched" log line names its photograph. A picture that shows
# nothing over black is left out, also from a demo folder made before.
copy_photos() {  # folder-under-photos destination-pool [name pattern]
  local pattern="${3:-*}" photo
  while IFS= read -r -d '' photo; do
    if shows_colour "$photo"; then
      cp "$photo" "$demo/Pictures/$2/"
    else
      rm -f "$demo/Pictures/$2/$(basename "$photo")"
      echo "make-demo-folder: left out $photo: it shows nothing drawn over black"
    fi
  done < <(find "$photos/$1" -maxdepth 1 -type f -name "$pattern" -size -10M -print0 | sort -z)
}
copy_photos nature Nature '*.jpg'
copy_photos abstract Abstract
copy_photos desktop Backdrops

# Menus: a few cards each, the first one the menu's cover.
menu_photo() {  # menu file-under-photos
  if [ -f "$photos/$2" ]; then cp "$photos/$2" "$demo/Menus/$1/"; fi
}
menu_photo "1 Flowers" nature/FreshFlower.jpg
menu_photo "1 Flowers" nature/YellowFlower.jpg
menu_photo "1 Flowers" nature/LadyBird.jpg
menu_photo "2 Weather" nature/Storm.jpg
menu_photo "2 Weather" nature/RainDrops.jpg
menu_photo "2 Weather" nature/Dune.jpg

# Texture quality 3 (512-pixel textures), pointer shown, a 1280x720 window at 60 Hz, a VRAM scope of
# 256 MB, the loading screen's counts shown, the default picture limit, and 128 MB of object memory. The
# scope fits the root set's backdrops (4 MB each) within its quarter and every set's cards and
# backdrops in the rest; at the 64 MB default the root set keeps two of them and Nature holds some
# of its backdrops back ("Trimmed 7 elements from Tools", "Held back ... of set Nature" in the log).
# Picture textures count as object memory: with the root set's backdrops all kept, the demo's pictures
# hold about 92 MB, so 128 MB keeps every pool loaded instead of evicting the ones not on show.
printf '3\n0\n1280\n720\n60\n256\n1\n0\n128\n' > "$demo/Settings.txt"

# Set files: pictures, backgrounds, shapes, seconds per shape, follow-ups, randomize.
printf '\nBackdrops\n\n0\nNature, Abstract, Mixed\n0\n' > "$demo/Tools.set"
printf 'Nature\nBackdrops\n1, 5, 8\n8\nAbstract, Mixed\n1\n' > "$demo/Sets/Nature.set"
printf 'Abstract\nBackdrops\n8, 5, 10\n8\nMixed, Nature\n1\n' > "$demo/Sets/Abstract.set"
printf 'Nature, Abstract\nBackdrops\n2, 3, 14, 11\n6\nNature, Abstract\n1\n' > "$demo/Sets/Mixed.set"

echo "make-demo-folder: $demo ready ($(find "$demo/Pictures" -type f | wc -l) pictures)"
